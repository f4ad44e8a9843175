"""The OpenCV example of docs/python.md runs: a stand-in for cv2 plays a
few synthetic BGR frames, moves the mouse and turns the wheel."""

from __future__ import annotations

import os
import re
import sys
import types
from pathlib import Path

import numpy as np
import pytest

import qm_fcu


def _example() -> str:
    source = os.environ.get("FCU_SOURCE_DIR")
    doc = Path(source) / "docs" / "python.md" if source else Path(__file__).parents[2] / "docs" / "python.md"
    if not doc.is_file():
        pytest.skip("docs/python.md is not in this tree")
    blocks = re.findall(r"```python\n(.*?)```", doc.read_text(), re.S)
    return next(b for b in blocks if "cv2.VideoCapture" in b)


class FakeCv2(types.ModuleType):
    EVENT_MOUSEMOVE = 0
    EVENT_MOUSEWHEEL = 10

    def __init__(self, frames):
        super().__init__("cv2")
        self.frames = list(frames)
        self.shown = []
        self.lines = []
        self.callback = None
        self.moves = [(960, 300, 0, 0), (5, 5, 0, 0), (1200, 700, 0, 0), (0, 0, 10, 1), (700, 540, 0, 0)]

    def VideoCapture(self, path):
        cv2 = self

        class Capture:
            def read(self):
                return (True, cv2.frames.pop(0)) if cv2.frames else (False, None)

        return Capture()

    def namedWindow(self, name):
        pass

    def setMouseCallback(self, name, callback):
        self.callback = callback

    def imshow(self, name, image):
        assert image.dtype == np.uint8 and image.ndim == 3 and image.shape[2] == 3
        self.shown.append((name, image.shape))

    def polylines(self, image, lines, closed, colour, width):
        for line in lines:
            assert line.dtype == np.int32 and line.ndim == 2 and line.shape[1] == 2
            assert (line >= 0).all() and (line[:, 0] < image.shape[1]).all() and (line[:, 1] < image.shape[0]).all()
        self.lines.append(len(lines))

    def waitKey(self, delay):
        if self.moves:
            x, y, event, flags = self.moves.pop(0)
            self.callback(self.EVENT_MOUSEWHEEL if event else self.EVENT_MOUSEMOVE, x, y, flags, None)
        return -1


def test_opencv_example_runs(monkeypatch, capsys):
    rng = np.random.default_rng(4)
    fake = FakeCv2(rng.integers(0, 256, (1080, 1920, 3), dtype=np.uint8) for _ in range(6))
    monkeypatch.setitem(sys.modules, "cv2", fake)
    monkeypatch.setattr(sys, "argv", ["fisheye_viewer.py", "ceiling.mp4", "0.21875,0.78125,0,1"])
    exec(compile(_example(), "docs/python.md", "exec"), {"__name__": "__main__"})
    names = [n for n, _ in fake.shown]
    assert names.count("source") == 6 and names.count("panorama") == 6 and names.count("ptz") >= 4
    g = qm_fcu.Corrector(1920, 1080, rect=(0.21875, 0.78125, 0.0, 1.0), outlines=True).geometry
    assert ("panorama", (g.pano_view_height, g.pano_view_width, 3)) in fake.shown
    assert max(fake.lines) >= 1
    assert "Geometry(" in capsys.readouterr().out


def test_rectilinear_example_runs():
    source = os.environ.get("FCU_SOURCE_DIR")
    doc = Path(source) / "docs" / "python.md" if source else Path(__file__).parents[2] / "docs" / "python.md"
    if not doc.is_file():
        pytest.skip("docs/python.md is not in this tree")
    example = next(b for b in re.findall(r"```python\n(.*?)```", doc.read_text(), re.S) if ".rectilinear(" in b)
    scope = {"__name__": "__main__"}
    exec(compile(example, "docs/python.md", "exec"), scope)
    assert scope["view"].shape == (1080, 1280)
    assert scope["lines"] and all(line.shape[1] == 2 for line in scope["lines"])
    assert 0.5 < scope["centre"][0] < 1.0  # pan 90: towards the image's right
