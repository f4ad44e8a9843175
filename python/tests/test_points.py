"""Point transforms, point correction and the geometry give the values of
the fcu program; outlines give the points of the library called directly."""

from __future__ import annotations

import numpy as np
import pytest

import fcu_ctypes
import qm_fcu
from conftest import rect_arg

FULL = (0.0, 1.0, 0.0, 1.0)
CEILING_1920 = (0.21875, 0.78125, 0.0, 1.0)

# (width, height, rect, mount, x, y, src, dst, zoom, max_window)
TRANSFORMS = [
    (1080, 1080, FULL, "ceiling", 0.5, 0.25, "fisheye", "pano360", 1.0, False),
    (1080, 1080, FULL, "ceiling", 0.25, 0.0, "pano360", "fisheye", 1.0, False),
    (1080, 1080, FULL, "ceiling", 0.9, 0.52, "fisheye", "pano360", 2.5, True),
    (1080, 1080, FULL, "desktop", 0.7, 0.1, "pano360", "fisheye", 1.0, False),
    (1080, 1080, FULL, "wall", 0.75, 0.5, "fisheye", "lookup", 1.0, False),
    (1080, 1080, FULL, "wall", 0.2, 0.8, "lookup", "fisheye", 1.7, False),
    (1920, 1080, CEILING_1920, "ceiling", 0.3, 0.6, "fisheye", "pano360", 1.0, False),
]


def _point_args(w, h, rect, mount, x, y, zoom, max_window):
    args = ["point", "--size", "%dx%d" % (w, h), "--rect", rect_arg(rect), "--mount", mount,
            "--point", "%r,%r" % (x, y), "--zoom", repr(zoom)]
    return args + (["--max-window"] if max_window else [])


@pytest.mark.parametrize("w,h,rect,mount,x,y,src,dst,zoom,mw", TRANSFORMS)
def test_transform_point_equals_fcu_program(fcu, w, h, rect, mount, x, y, src, dst, zoom, mw):
    c = qm_fcu.Corrector(w, h, rect=rect, mount=mount, tables=False)
    got = c.transform_point(x, y, src=src, dst=dst, zoom=zoom, max_window=mw)
    want = fcu.json(*_point_args(w, h, rect, mount, x, y, zoom, mw), "--from", src, "--to", dst)
    assert got == (np.float32(want["result_x"]), np.float32(want["result_y"]))


@pytest.mark.parametrize("mount,view,x,y,zoom,mw", [
    ("ceiling", "ptz", 0.9, 0.5, 1.0, False),
    ("ceiling", "ptz", 0.95, 0.1, 0.3, False),
    ("desktop", "ptz", 0.1, 0.2, 2.0, True),
    ("wall", "ptz", 0.05, 0.5, 1.5, False),
    ("ceiling", "source", 0.3, 0.4, 1.0, False),
    ("ceiling", "pano180", 0.6, 0.7, 1.0, False),
])
def test_correct_point_equals_fcu_program(fcu, mount, view, x, y, zoom, mw):
    c = qm_fcu.Corrector(1920, 1080, rect=CEILING_1920, mount=mount, tables=False)
    got = c.correct_point(x, y, view=view, zoom=zoom, max_window=mw)
    want = fcu.json(*_point_args(1920, 1080, CEILING_1920, mount, x, y, zoom, mw), "--correct", "--to", view)
    assert got == (np.float32(want["result_x"]), np.float32(want["result_y"]), np.float32(want["zoom"]))


@pytest.mark.parametrize("w,h,rect", [(1080, 1080, FULL), (1920, 1080, CEILING_1920), (2048, 2048, FULL)])
def test_geometry_equals_fcu_info(fcu, w, h, rect):
    g = qm_fcu.Corrector(w, h, rect=rect).geometry
    info = fcu.json("info", "--size", "%dx%d" % (w, h), "--rect", rect_arg(rect))
    fields = dict(g.__dict__)
    assert fields.pop("reconfigured") is False
    assert {k: v for k, v in info.items() if k in fields} == fields
    assert g.ptz_max_size == (info["ptz_max_width"], info["ptz_max_height"])
    assert g.pano180_size == (info["pano180_width"], info["pano180_height"])


OUTLINES = [
    ("ceiling", "source", 0.75, 0.35, {}),
    ("desktop", "source", 0.3, 0.7, {"zoom": 2.0}),
    ("ceiling", "pano360", 0.75, 0.35, {"out_size": (800, 600)}),
    ("desktop", "pano360", 0.3, 0.7, {"max_window": True}),
    ("wall", "lookup", 0.5, 0.5, {}),
    ("wall", "lookup", 0.1, 0.9, {"zoom": 1.5}),
]


@pytest.mark.parametrize("mount,onto,x,y,s", OUTLINES)
def test_outline_equals_library(mount, onto, x, y, s):
    c = qm_fcu.Corrector(1080, 1080, rect=FULL, mount=mount, outlines=True)
    assert c.geometry.reconfigured
    got = c.outline(x, y, onto=onto, **s)
    lib = fcu_ctypes.Handle(fcu_ctypes.load(), 1080, 1080, FULL, ctrl=True)
    try:
        want = lib.outline(qm_fcu.MOUNTS[mount], qm_fcu.VIEWS[onto], x, y, s.get("zoom", 1.0),
                           s.get("out_size", (640, 480)), 0, 4 if s.get("max_window") else 0)
    finally:
        lib.close()
    assert len(got) == len(want) and len(got) >= 1
    for a, b in zip(got, want):
        assert a.dtype == np.float32 and a.shape == b.shape
        assert a.tobytes() == b.tobytes()


def test_outline_served_after_reconfigure_only():
    c = qm_fcu.Corrector(1080, 1080, rect=FULL)
    assert c.outline(0.5, 0.25) == []  # the library traces on a reconfigured handle only
    c.reconfigure(rebuild=False)
    assert c.geometry.reconfigured and len(c.outline(0.5, 0.25)) >= 1


def test_reconfigure_changes_the_geometry_and_keeps_it_on_refusal():
    c = qm_fcu.Corrector(1080, 1080, rect=FULL, tables=False)
    c.reconfigure(rect=(0.1, 0.9, 0.0, 1.0))
    g = c.geometry
    assert c.rect == (0.1, 0.9, 0.0, 1.0)
    assert g.elliptic and g.crop_x > 0 and g.reconfigured
    c.reconfigure(width=1920, height=1080, rect=CEILING_1920)
    assert (c.width, c.height, c.geometry.source_width) == (1920, 1080, 1920)
    with pytest.raises(qm_fcu.ParamError):
        c.reconfigure(width=1280, rebuild=False)  # a new size needs a rebuild
    assert (c.width, c.geometry.source_width) == (1920, 1920)
    assert c.geometry == qm_fcu.Corrector(1920, 1080, rect=CEILING_1920, tables=False, outlines=True).geometry
