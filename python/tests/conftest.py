"""Shared pieces of the qm_fcu tests: frames, the fcu program as the
reference for views and points, raw I420 files."""

from __future__ import annotations

import json
import os
import subprocess

import numpy as np
import pytest

import qm_fcu


def noise_frame(width: int, height: int, seed: int = 1) -> tuple:
    """I420 planes of noise: every output byte depends on its exact source
    bytes, so a misplaced sample shows."""
    rng = np.random.default_rng(seed)
    wc, hc = (width + 1) // 2, (height + 1) // 2
    return (rng.integers(0, 256, (height, width), dtype=np.uint8),
            rng.integers(0, 256, (hc, wc), dtype=np.uint8),
            rng.integers(0, 256, (hc, wc), dtype=np.uint8))


def block(planes) -> np.ndarray:
    """Three planes of even sides as one (H * 3 / 2, W) block."""
    y, u, v = planes
    return np.concatenate([y.ravel(), u.ravel(), v.ravel()]).reshape(-1, y.shape[1])


def planes_of(raw: bytes, width: int, height: int) -> tuple:
    a = np.frombuffer(raw, dtype=np.uint8)
    wc, hc = (width + 1) // 2, (height + 1) // 2
    n = width * height
    assert a.size == n + 2 * wc * hc
    return (a[:n].reshape(height, width), a[n:n + wc * hc].reshape(hc, wc), a[n + wc * hc:].reshape(hc, wc))


def raw_bytes(planes) -> bytes:
    return b"".join(np.ascontiguousarray(p).tobytes() for p in planes)


def read_only(planes):
    out = []
    for p in planes:
        p = p.copy()
        p.flags.writeable = False
        out.append(p)
    return tuple(out)


class FcuProgram:
    """The fcu program on the same raw frames and settings."""

    def __init__(self, path: str, tmp_path):
        self.path = path
        self.tmp = tmp_path

    def run(self, *args) -> str:
        # A sanitizer runtime preloaded into the interpreter is not the fcu
        # program's own (a sanitized fcu carries its runtime inside).
        env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
        res = subprocess.run([self.path, *map(str, args)], capture_output=True, text=True, env=env)
        assert res.returncode == 0, res.stderr
        return res.stdout

    def view(self, planes, width, height, *args):
        src = self.tmp / "in.yuv"
        dst = self.tmp / "out.yuv"
        src.write_bytes(raw_bytes(planes))
        self.run("view", src, "--size", "%dx%d" % (width, height), *args, "-o", dst)
        return dst.read_bytes()

    def json(self, *args) -> dict:
        return json.loads(self.run(*args, "--json"))


@pytest.fixture
def fcu(tmp_path):
    path = os.environ.get("FCU_PROGRAM")
    if not path or not os.path.exists(path):
        pytest.skip("the fcu program is not built (FCU_BUILD_TOOLS)")
    return FcuProgram(path, tmp_path)


#: Set by CTest when the extension is built with a sanitizer: figures of
#: memory and fresh builds mean nothing then.
SANITIZED = bool(os.environ.get("FCU_SANITIZED"))


def rect_arg(rect) -> str:
    return ",".join(repr(float(v)) for v in rect)
