"""Every view of the package gives the bytes of the fcu program (the C
library through its own caller) for the same raw I420 frame and settings;
every frame form in and out gives the same bytes; BGR goes through libyuv
exactly as libyuv converts."""

from __future__ import annotations

import ctypes
import ctypes.util

import numpy as np
import pytest

import qm_fcu
from conftest import block, noise_frame, raw_bytes, read_only, rect_arg

FULL = (0.0, 1.0, 0.0, 1.0)
CEILING_1920 = (0.21875, 0.78125, 0.0, 1.0)

# (width, height, rect, mount, tables, view, settings): the settings are the
# package's keyword arguments; the fcu options are made from them.
CASES = [
    (1080, 1080, FULL, "ceiling", True, "source", {}),
    (1080, 1080, FULL, "ceiling", True, "pano360", {}),
    (1080, 1080, FULL, "ceiling", True, "pano360", {"angle": 37.0}),
    (1080, 1080, FULL, "ceiling", True, "pano360", {"angle": -90.0}),
    (1080, 1080, FULL, "ceiling", True, "pano180", {"angle": 90.0}),
    (1080, 1080, FULL, "ceiling", True, "ptz", {"x": 0.5, "y": 0.25}),
    (1080, 1080, FULL, "ceiling", True, "ptz", {"x": 0.75, "y": 0.5, "zoom": 1.5, "channel": 2}),
    (1080, 1080, FULL, "ceiling", True, "ptz", {"x": 0.3, "y": 0.7, "max_window": True}),
    (1080, 1080, FULL, "desktop", True, "pano360", {"angle": 10.0}),
    (1080, 1080, FULL, "desktop", True, "ptz", {"x": 0.3, "y": 0.7, "out_size": (800, 600)}),
    (1080, 1080, FULL, "wall", True, "lookup", {}),
    (1080, 1080, FULL, "wall", True, "ptz", {"x": 0.3, "y": 0.5}),
    (1080, 1080, FULL, "wall", True, "ptz", {"x": 0.6, "y": 0.4, "zoom": 2.0, "out_size": (320, 240)}),
    (1920, 1080, CEILING_1920, "ceiling", True, "pano360", {}),
    (1920, 1080, CEILING_1920, "ceiling", True, "pano180", {}),
    (1920, 1080, CEILING_1920, "ceiling", True, "ptz", {"x": 0.75, "y": 0.5, "channel": 1}),
    (641, 479, FULL, "ceiling", False, "source", {}),
    (641, 479, FULL, "ceiling", False, "ptz", {"x": 0.4, "y": 0.3}),
]


def fcu_options(view, rect, mount, s):
    opts = ["--view", view, "--mount", mount, "--rect", rect_arg(rect)]
    if "angle" in s:
        opts += ["--angle", repr(s["angle"])]
    if view == "ptz":
        opts += ["--ptz", "%r,%r" % (s["x"], s["y"]), "--zoom", repr(s.get("zoom", 1.0)),
                 "--out-size", "%dx%d" % s.get("out_size", (640, 480)), "--channel", str(s.get("channel", 0))]
        if s.get("max_window"):
            opts.append("--max-window")
    return opts


def render(c: qm_fcu.Corrector, view, frame, s, **kw):
    if view == "ptz":
        return c.ptz(frame, **s, **kw)
    return getattr(c, view)(frame, **s, **kw)


_correctors = {}


def corrector(w, h, rect, mount, tables):
    key = (w, h, rect, mount, tables)
    if key not in _correctors:
        _correctors[key] = qm_fcu.Corrector(w, h, rect=rect, mount=mount, tables=tables)
    return _correctors[key]


@pytest.mark.parametrize("w,h,rect,mount,tables,view,s", CASES)
def test_view_equals_fcu_program(fcu, w, h, rect, mount, tables, view, s):
    planes = read_only(noise_frame(w, h, seed=w + h))
    got = render(corrector(w, h, rect, mount, tables), view, planes, s)
    want = fcu.view(planes, w, h, *fcu_options(view, rect, mount, s))
    assert raw_bytes(got) == want


def _forms(planes):
    """The same I420 frame in every form the package takes."""
    y, u, v = planes
    h, w = y.shape
    hc, wc = u.shape
    uv = np.stack([u, v], axis=-1)
    even = w % 2 == 0 and h % 2 == 0
    wide_y = np.zeros((h, w + 40), np.uint8)
    wide_y[:, 8:8 + w] = y
    wide_u = np.zeros((hc, wc + 24), np.uint8)
    wide_u[:, 4:4 + wc] = u
    wide_v = np.zeros((2 * hc, wc), np.uint8)
    wide_v[::2] = v
    wide_v2 = np.zeros((hc, wc + 24), np.uint8)
    wide_v2[:, 4:4 + wc] = v
    nv12 = np.concatenate([y, uv.reshape(hc, 2 * wc)]) if even else None
    wide_nv12 = np.zeros((h * 3 // 2, w + 16), np.uint8)
    if nv12 is not None:
        wide_nv12[:, 16:] = nv12
    return {
        "block": (block(planes) if even else None, None),
        "planes": ((y, u, v), None),
        "list of planes": ([y, u, v], None),
        "strided planes": ((wide_y[:, 8:8 + w], wide_u[:, 4:4 + wc], wide_v[::2]), None),
        "strided planes, one chroma stride": ((wide_y[:, 8:8 + w], wide_u[:, 4:4 + wc], wide_v2[:, 4:4 + wc]), None),
        "nv12 block": (nv12, "nv12"),
        "strided nv12 block": (wide_nv12[:, 16:], "nv12"),
        "nv12 planes": ((y, uv.reshape(hc, 2 * wc)), None),
        "nv12 planes (Hc, Wc, 2)": ((y, uv), None),
    }


@pytest.mark.parametrize("w,h,view,s", [
    (1080, 1080, "pano360", {"angle": 20.0}),
    (1080, 1080, "pano180", {}),
    (1080, 1080, "lookup", {}),
    (1080, 1080, "ptz", {"x": 0.6, "y": 0.3}),
    (1080, 1080, "source", {}),
    (641, 479, "source", {}),
    (641, 479, "ptz", {"x": 0.4, "y": 0.6}),
])
def test_every_input_form_gives_the_same_bytes(w, h, view, s):
    planes = noise_frame(w, h, seed=7)
    c = corrector(w, h, FULL, "wall" if view == "lookup" else "ceiling", w % 2 == 0)
    contiguous = block(planes) if w % 2 == 0 and h % 2 == 0 else planes
    want = raw_bytes(render(c, view, contiguous, s, out="i420_planes"))
    tables = view in ("pano360", "pano180", "lookup")
    for name, (frame, fmt) in _forms(planes).items():
        if "block" in name and (w % 2 or h % 2):
            continue  # odd sides have no one-block form
        before = c._h.frames_rearranged
        got = render(c, view, frame, s, fmt=fmt, out="i420_planes")
        assert raw_bytes(got) == want, name
        # Frames go to the library as they lie; only unequal U and V strides
        # are packed, for the views whose tables take one chroma stride.
        copied = c._h.frames_rearranged - before
        assert copied == (1 if tables and name == "strided planes" else 0), name
        # And the library writes NV12 results itself, the same bytes.
        y, u, v = got
        ny, nuv = render(c, view, frame, s, fmt=fmt, out="nv12_planes")
        assert np.array_equal(ny, y) and np.array_equal(nuv, np.stack([u, v], axis=-1).reshape(u.shape[0], -1)), name


@pytest.mark.parametrize("w,h,rect,mount,tables,view,s", CASES)
def test_view_size_is_the_size_rendered(w, h, rect, mount, tables, view, s):
    c = corrector(w, h, rect, mount, tables)
    y = render(c, view, noise_frame(w, h, seed=1), s, out="i420_planes")[0]
    size = {k: s[k] for k in ("x", "y", "zoom", "out_size", "channel", "max_window") if k in s}
    assert c.view_size(view, **size) == (y.shape[1], y.shape[0])


def test_view_size_refusals():
    c = corrector(1080, 1080, FULL, "wall", True)
    with pytest.raises(qm_fcu.ParamError):
        c.view_size("pano360")  # no panorama of the wall mount
    with pytest.raises(qm_fcu.ParamError):
        c.view_size("nothing")
    no_tables = corrector(641, 479, FULL, "ceiling", False)
    with pytest.raises(qm_fcu.NullPtrError):
        no_tables.view_size("pano360")


def _yuv():
    lib = ctypes.CDLL(ctypes.util.find_library("yuv") or "libyuv.so.0")
    return lib


def libyuv_bgr_to_i420(bgr, full_range):
    """libyuv's own conversion ("RGB24" is B, G, R in memory)."""
    lib = _yuv()
    h, w, _ = bgr.shape
    wc, hc = (w + 1) // 2, (h + 1) // 2
    y = np.empty((h, w), np.uint8)
    u = np.empty((hc, wc), np.uint8)
    v = np.empty((hc, wc), np.uint8)
    fn = lib.RGB24ToJ420 if full_range else lib.RGB24ToI420
    src = np.ascontiguousarray(bgr)
    p = ctypes.c_void_p
    assert fn(p(src.ctypes.data), 3 * w, p(y.ctypes.data), w, p(u.ctypes.data), wc, p(v.ctypes.data), wc, w, h) == 0
    return y, u, v


def libyuv_i420_to_bgr(planes, full_range):
    lib = _yuv()
    y, u, v = (np.ascontiguousarray(a) for a in planes)
    h, w = y.shape
    wc = u.shape[1]
    out = np.empty((h, w, 3), np.uint8)
    fn = lib.J420ToRGB24 if full_range else lib.I420ToRGB24
    p = ctypes.c_void_p
    assert fn(p(y.ctypes.data), w, p(u.ctypes.data), wc, p(v.ctypes.data), wc, p(out.ctypes.data), 3 * w, w, h) == 0
    return out


@pytest.mark.parametrize("full_range", [False, True])
def test_every_output_form_matches_libyuv(full_range):
    c = qm_fcu.Corrector(1080, 1080, rect=FULL, full_range=full_range)
    frame = block(noise_frame(1080, 1080, seed=3))
    for view, s in (("pano180", {}), ("ptz", {"x": 0.2, "y": 0.6})):
        y, u, v = render(c, view, frame, s, out="i420_planes")
        h, w = y.shape
        assert np.array_equal(render(c, view, frame, s), np.concatenate([y, u.reshape(-1, w), v.reshape(-1, w)]))
        interleaved = np.stack([u, v], axis=-1).reshape(u.shape[0], -1)
        assert np.array_equal(render(c, view, frame, s, out="nv12"), np.concatenate([y, interleaved]))
        ny, nuv = render(c, view, frame, s, out="nv12_planes")
        assert np.array_equal(ny, y) and np.array_equal(nuv, interleaved)
        assert np.array_equal(render(c, view, frame, s, out="bgr"), libyuv_i420_to_bgr((y, u, v), full_range))


@pytest.mark.parametrize("full_range", [False, True])
@pytest.mark.parametrize("w,h", [(1080, 1080), (641, 479)])
def test_bgr_round_trip_matches_libyuv(full_range, w, h):
    rng = np.random.default_rng(w)
    bgr = rng.integers(0, 256, (h, w, 3), dtype=np.uint8)
    bgr.flags.writeable = False
    yuv = libyuv_bgr_to_i420(bgr, full_range)
    c = qm_fcu.Corrector(w, h, rect=FULL, tables=False, full_range=full_range)
    # A BGR frame is converted as libyuv converts it, then corrected.
    assert raw_bytes(c.source(bgr, out="i420_planes")) == raw_bytes(c.source(yuv))
    assert raw_bytes(c.ptz(bgr, 0.4, 0.4, out="i420_planes")) == raw_bytes(c.ptz(yuv, 0.4, 0.4))
    # And back: the source view of a BGR frame is libyuv's round trip.
    assert np.array_equal(c.source(bgr), libyuv_i420_to_bgr(yuv, full_range))
    # A BGR frame with rows apart converts the same.
    wide = np.zeros((h, w + 3, 3), np.uint8)
    wide[:, 1:1 + w] = bgr
    assert np.array_equal(c.source(wide[:, 1:1 + w]), c.source(bgr))
    if w % 2 == 0 and h % 2 == 0:
        i420 = qm_fcu.bgr_to_i420(bgr, full_range)
        assert raw_bytes([i420]) == raw_bytes(yuv)
        assert np.array_equal(qm_fcu.i420_to_bgr(i420, full_range), libyuv_i420_to_bgr(yuv, full_range))


def test_results_own_their_memory():
    c = qm_fcu.Corrector(1080, 1080, rect=FULL)
    frame = block(noise_frame(1080, 1080))
    a = c.pano360(frame)
    b = c.pano360(frame)
    assert a.flags.c_contiguous and a.flags.writeable and a.ctypes.data != b.ctypes.data
    y, u, v = c.ptz(frame, 0.5, 0.3, out="i420_planes")
    del c, frame
    y[:] = 1  # the planes outlive the corrector and the frame
    assert int(u.sum()) >= 0 and int(v.sum()) >= 0
