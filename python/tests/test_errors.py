"""Every bad argument is refused with the exception of the library's code,
and nothing is written anywhere on a refusal: the frames given are
read-only arrays throughout."""

from __future__ import annotations

import numpy as np
import pytest

import qm_fcu
from conftest import block, noise_frame, read_only

FULL = (0.0, 1.0, 0.0, 1.0)
P, N = qm_fcu.ParamError, qm_fcu.NullPtrError


@pytest.fixture(scope="module")
def c():
    return qm_fcu.Corrector(1080, 1080, rect=FULL)


@pytest.fixture(scope="module")
def frame():
    f = block(noise_frame(1080, 1080))
    f.flags.writeable = False
    return f


def _bad_frames(f):
    y, u, v = f[:1080], f[1080:1350].reshape(540, 540), f[1350:].reshape(540, 540)
    return [
        ("int16", f.astype(np.int16)),
        ("float32", f.astype(np.float32)),
        ("bool", f.astype(bool)),
        ("int8", f.astype(np.int8)),
        ("one dimension", f.ravel()),
        ("too few rows", f[:-2]),
        ("too wide", np.zeros((1620, 1082), np.uint8)),
        ("another size", block(noise_frame(1920, 1080))),
        ("columns apart", np.zeros((1620, 2160), np.uint8)[:, ::2]),
        ("rows backwards", f[::-1]),
        ("Fortran order", np.asfortranarray(f)),
        ("rows apart (one-block I420)", np.zeros((1620, 1200), np.uint8)[:, :1080]),
        ("broadcast rows", np.broadcast_to(f[:1], (1620, 1080))),
        ("rows 2**32 + 1080 bytes apart",
         (np.lib.stride_tricks.as_strided(y, (1080, 1080), (2**32 + 1080, 1), writeable=False), u, v)),
        ("a list", f.tolist()[:3]),
        ("a string", "frame"),
        ("two planes of I420", (y, u)),
        ("four planes", (y, u, v, v)),
        ("U of the wrong size", (y, u[:-1], v)),
        ("V of the wrong dtype", (y, u, v.astype(np.uint16))),
        ("V as one row", (y, u, v.ravel())),
        ("BGR of another size", np.zeros((1080, 1081, 3), np.uint8)),
        ("BGR with four channels", np.zeros((1080, 1080, 4), np.uint8)),
        ("BGR channels apart", np.zeros((1080, 1080, 6), np.uint8)[:, :, ::2]),
        ("NV12 UV of the wrong size", (y, np.zeros((540, 1078), np.uint8))),
        ("NV12 UV (Hc, Wc, 3)", (y, np.zeros((540, 540, 3), np.uint8))),
    ]


@pytest.mark.parametrize("view", ["source", "pano360", "ptz"])
def test_bad_frames_are_refused(c, frame, view):
    for name, bad in _bad_frames(frame):
        with pytest.raises(P) as e:
            if view == "ptz":
                c.ptz(bad, 0.5, 0.3)
            else:
                getattr(c, view)(bad)
        assert e.value.code == -2 and e.value.name == "FCU_ERR_PARAM", name
        assert str(e.value).startswith("FCU_ERR_PARAM: "), name
    with pytest.raises(N) as e:
        c.source(None)
    assert e.value.name == "FCU_ERR_NULLPTR"


BAD_CALLS = [
    ("unknown fmt", lambda c, f: c.source(f, fmt="yuv"), P),
    ("unknown out", lambda c, f: c.source(f, out="rgb"), P),
    ("BGR frame as planes", lambda c, f: c.source((f,), fmt="bgr"), P),
    ("NV12 given three planes", lambda c, f: c.source((f[:1080], f[1080:1350], f[1350:]), fmt="nv12"), P),
    ("angle as text", lambda c, f: c.pano360(f, "90"), P),
    ("angle None", lambda c, f: c.pano360(f, None), P),
    ("angle beyond float", lambda c, f: c.pano360(f, 1e300), P),
    ("x as text", lambda c, f: c.ptz(f, "0.5", 0.3), P),
    ("zoom as a list", lambda c, f: c.ptz(f, 0.5, 0.3, zoom=[1]), P),
    ("out_size of three", lambda c, f: c.ptz(f, 0.5, 0.3, out_size=(640, 480, 3)), P),
    ("out_size of floats", lambda c, f: c.ptz(f, 0.5, 0.3, out_size=(640.0, 480.0)), P),
    ("out_size beyond int32", lambda c, f: c.ptz(f, 0.5, 0.3, out_size=(2**31, 480)), P),
    ("out_size negative", lambda c, f: c.ptz(f, 0.5, 0.3, out_size=(-8, 480)), P),
    ("channel as a float", lambda c, f: c.ptz(f, 0.5, 0.3, channel=1.0), P),
    ("max_window as 1", lambda c, f: c.ptz(f, 0.5, 0.3, max_window=1), P),
    ("PTZ target off the frame", lambda c, f: c.ptz(f, 5.0, 0.3), P),
    ("PTZ target NaN", lambda c, f: c.ptz(f, float("nan"), 0.3), P),
    ("PTZ target at the centre", lambda c, f: c.ptz(f, 0.5, 0.5), P),
    ("PTZ zoom infinite", lambda c, f: c.ptz(f, 0.5, 0.3, zoom=float("inf")), P),
    ("PTZ channel negative", lambda c, f: c.ptz(f, 0.5, 0.3, channel=-1), P),
    ("out_size above 10240", lambda c, f: c.ptz(f, 0.5, 0.3, out_size=(10241, 480)), P),
    ("PTZ output of no pixels", lambda c, f: c.ptz(f, 0.5, 0.3, out_size=(0, 0)), P),
    ("outline onto a PTZ view", lambda c, f: c.outline(0.5, 0.5, onto="nowhere"), P),
    ("point view unknown", lambda c, f: c.transform_point(0.5, 0.5, dst="sky"), P),
    ("point zoom NaN", lambda c, f: c.transform_point(0.5, 0.5, zoom=float("nan")), P),
    ("point zoom huge", lambda c, f: c.transform_point(0.5, 0.5, zoom=1e9), P),
    ("correct view unknown", lambda c, f: c.correct_point(0.5, 0.5, view="fisheye"), P),
    ("mount unknown", lambda c, f: setattr(c, "mount", "floor"), P),
]


@pytest.mark.parametrize("name,call,exc", BAD_CALLS, ids=[b[0] for b in BAD_CALLS])
def test_bad_arguments_are_refused(c, frame, name, call, exc):
    assert c.ptz(frame, 0.5, 0.3).shape == (540, 640)  # the request the PTZ cases spoil
    with pytest.raises(exc):
        call(c, frame)


def test_library_refusals_carry_their_code(frame):
    wall = qm_fcu.Corrector(1080, 1080, rect=FULL, mount="wall", tables=False)
    with pytest.raises(P):
        wall.pano360(frame)  # a wall mount has no panorama
    with pytest.raises(N) as e:
        wall.lookup(frame)  # built without tables
    assert e.value.code == -8
    planes = read_only(noise_frame(641, 479))
    odd = qm_fcu.Corrector(641, 479, rect=FULL, tables=False)
    with pytest.raises(P, match="odd sides"):
        odd.source(planes, out="i420")  # an odd-sided result has no one-block form
    with pytest.raises(P, match="odd sides"):
        odd.source(np.zeros((718, 641), np.uint8))
    wall.close()
    with pytest.raises(N):
        wall.source(frame)
    with pytest.raises(N):
        wall.geometry


@pytest.mark.parametrize("args,kw,exc", [
    ((0, 1080), {"rect": FULL}, P),
    ((10241, 1080), {"rect": FULL}, P),
    ((2**40, 1080), {"rect": FULL}, P),
    ((1080.0, 1080), {"rect": FULL}, P),
    ((1080, 1080), {"rect": (0.0, 1.0, 0.0)}, P),
    ((1080, 1080), {"rect": "full"}, P),
    ((1080, 1080), {"rect": FULL, "mount": "floor"}, P),
    ((1080, 1080), {"rect": FULL, "tables": "yes"}, P),
])
def test_bad_configurations_are_refused(args, kw, exc):
    with pytest.raises(exc):
        qm_fcu.Corrector(*args, **kw)


def test_auto_rect_needs_the_detector_and_a_frame():
    dark = np.zeros((1620, 1080), np.uint8)
    if not qm_fcu._qm_fcu.HAS_DETECTOR:
        for kw in ({}, {"rect": "auto", "frame": dark}):
            with pytest.raises(qm_fcu.NotAvailableError, match="give rect="):
                qm_fcu.Corrector(1080, 1080, **kw)
        with pytest.raises(qm_fcu.NotAvailableError):
            qm_fcu.detect_circle(dark)
        return
    with pytest.raises(P):
        qm_fcu.Corrector(1080, 1080)  # no frame to look at
    with pytest.raises(P):
        qm_fcu.Corrector(1080, 1080, frame=block(noise_frame(1920, 1080)))
    with pytest.raises(qm_fcu.NoCircleError):
        qm_fcu.Corrector(1080, 1080, frame=dark)


def test_exception_classes():
    assert issubclass(qm_fcu.ParamError, ValueError) and issubclass(qm_fcu.NoMemError, MemoryError)
    assert issubclass(qm_fcu.NotAvailableError, NotImplementedError)
    for cls in (qm_fcu.ParamError, qm_fcu.NullPtrError, qm_fcu.NoMemError, qm_fcu.NoCircleError,
                qm_fcu.NotAvailableError):
        assert issubclass(cls, qm_fcu.Error)


def test_refusals_leave_the_frames_and_the_corrector_as_they_were(c, frame):
    before = c.pano360(frame, 10.0)
    for name, bad in _bad_frames(frame):
        if isinstance(bad, np.ndarray) and bad.dtype == np.uint8 and bad.flags.writeable:
            copy = bad.copy()
            with pytest.raises(P):
                c.pano360(bad, 10.0)
            assert np.array_equal(bad, copy), name
    assert np.array_equal(c.pano360(frame, 10.0), before)
