"""The package imports after `cmake --install` into a prefix (with
PYTHONPATH) and after `pip install --no-build-isolation .` into a virtual
environment that sees the system's packages."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

import pytest

import qm_fcu

CHECK = "import qm_fcu, numpy; c = qm_fcu.Corrector(64, 64, rect=(0, 1, 0, 1), tables=False); " \
        "c.source(numpy.zeros((96, 64), numpy.uint8)); assert qm_fcu.library_version() == qm_fcu.__version__; " \
        "print(qm_fcu.__version__, qm_fcu.__file__)"


def _dirs():
    build, source = os.environ.get("FCU_BUILD_DIR"), os.environ.get("FCU_SOURCE_DIR")
    if not build or not source:
        pytest.skip("FCU_BUILD_DIR and FCU_SOURCE_DIR name the trees (set by CTest)")
    return Path(build), Path(source)


def _import_from(python, env, where):
    env = dict(env, PYTHONDONTWRITEBYTECODE="1")
    res = subprocess.run([python, "-c", CHECK], capture_output=True, text=True, env=env, cwd=where)
    assert res.returncode == 0, res.stderr
    version, path = res.stdout.split()
    assert version == qm_fcu.__version__
    return Path(path)


def test_cmake_install_into_a_prefix(tmp_path):
    build, _ = _dirs()
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", str(build), "--prefix", str(prefix)], check=True, capture_output=True)
    site = prefix / sysconfig.get_path("platlib", "posix_prefix", {"base": "", "platbase": ""}).lstrip("/")
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    path = _import_from(sys.executable, dict(env, PYTHONPATH=str(site)), tmp_path)
    assert path.is_relative_to(prefix)


def test_pip_install_into_a_venv(tmp_path):
    _, source = _dirs()
    if os.environ.get("FCU_SANITIZED"):
        pytest.skip("a fresh build under a preloaded sanitizer runtime: run in the plain build")
    # Asked of a fresh interpreter: importing setuptools here would upset pip's own import hooks.
    tools = subprocess.run([sys.executable, "-c", "import setuptools, pip, venv, ensurepip"], capture_output=True)
    if tools.returncode != 0:
        pytest.skip("needs pip, setuptools and venv (python3-pip, python3-venv)")
    tree = tmp_path / "src"
    shutil.copytree(source, tree, ignore=shutil.ignore_patterns(".git", "build*", "__pycache__", "gallery"))
    env_dir = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(env_dir)], check=True)
    python = str(env_dir / "bin" / "python")
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    res = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "-q", "."],
                         cwd=tree, env=env, capture_output=True, text=True)
    assert res.returncode == 0, res.stdout + res.stderr
    path = _import_from(python, env, tmp_path)
    assert path.is_relative_to(env_dir)
    assert (path.parent / "libqm_algo_fcu.so.1").is_file()
