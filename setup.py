"""pip install --no-build-isolation . : builds the qm_fcu package with the
project's CMake (library and extension, nothing else) and bundles the shared
library beside the extension, so that the installed package stands alone.
Needs CMake, a C++17 compiler, pybind11, libyuv and this interpreter's
development files; downloads nothing."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
VERSION = re.search(r"project\(qm_algo_fcu VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        temp = Path(self.build_temp).resolve()
        build, stage = temp / "cmake", temp / "stage"
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "8")
        subprocess.check_call([
            "cmake", "-S", str(ROOT), "-B", str(build),
            "-DFCU_BUILD_TESTS=OFF", "-DFCU_BUILD_TOOLS=OFF", "-DFCU_BUILD_BENCH=OFF",
            "-DFCU_BUILD_PYTHON=ON", "-DPython3_EXECUTABLE=" + sys.executable,
            "-DFCU_PYTHON_INSTALL_DIR=.", "-DFCU_PYTHON_BUNDLE_LIBRARY=ON",
        ])
        subprocess.check_call(["cmake", "--build", str(build), "--target", "_qm_fcu", "-j", jobs])
        if stage.exists():
            shutil.rmtree(stage)
        subprocess.check_call(["cmake", "--install", str(build), "--prefix", str(stage), "--component", "python"])
        dest = Path(self.get_ext_fullpath(ext.name)).parent
        dest.mkdir(parents=True, exist_ok=True)
        # The extension, and the library under its soname (one file, not links).
        for f in list((stage / "qm_fcu").glob("_qm_fcu*.so")) + [stage / "qm_fcu" / "libqm_algo_fcu.so.1"]:
            shutil.copyfile(f, dest / f.name)


setup(
    version=VERSION,
    packages=["qm_fcu"],
    package_dir={"": "python"},
    package_data={"qm_fcu": ["*.pyi", "py.typed"]},
    ext_modules=[CMakeExtension("qm_fcu._qm_fcu")],
    cmdclass={"build_ext": CMakeBuild},
    # setuptools' own tree, apart from the CMake build directories.
    options={"build": {"build_base": "build-python"}, "egg_info": {"egg_base": "build-python"}},
    zip_safe=False,
)
