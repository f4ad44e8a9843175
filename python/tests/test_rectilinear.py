"""The rectilinear view through the package gives the bytes of the library's
own call (QmAlgo_FCU_ProcessRectilinear through ctypes on the same planes)
for every mount and lens and for frames of every form; its points and
outlines are the library's; bad requests are refused with nothing made."""

from __future__ import annotations

import math

import numpy as np
import pytest

import fcu_ctypes
import qm_fcu
from conftest import block, noise_frame

# (frame size, rectangle, mount, lens, lens field, pan, tilt, roll, hfov, size, channel)
CASES = [
    ((720, 720), (0.0, 1.0, 0.0, 1.0), "ceiling", "equidistant", 180.0, 0.0, 60.0, 0.0, 90.0, (320, 240), 0),
    ((720, 720), (0.0, 1.0, 0.0, 1.0), "ceiling", "equisolid", 190.0, 135.0, 80.0, 10.0, 60.0, (256, 256), 3),
    ((960, 720), (0.125, 0.875, 0.0, 1.0), "desktop", "stereographic", 180.0, -70.0, 45.0, 0.0, 100.0, (400, 224), 1),
    ((960, 720), (0.125, 0.875, 0.0, 1.0), "wall", "orthographic", 170.0, 200.0, 30.0, -20.0, 40.0, (162, 98), 8),
    # An elliptic source: a circle squeezed across (the rectangle is wider than tall in pixels).
    ((1000, 600), (0.1, 0.9, 0.0, 1.0), "wall", "equidistant", 180.0, 90.0, 0.0, 0.0, 120.0, (320, 180), 2),
]


def _request(mount, lens, lens_fov, pan, tilt, roll, hfov, size, channel) -> fcu_ctypes.RectParam:
    return fcu_ctypes.RectParam(iMountType=qm_fcu.MOUNTS[mount], iChannel=channel, iLens=qm_fcu.LENSES[lens],
                                f32LensFov=lens_fov, f32Pan=pan, f32Tilt=tilt, f32Roll=roll, f32HFov=hfov,
                                iOutWidth=size[0], iOutHeight=size[1])


def _kwargs(mount, lens, lens_fov, pan, tilt, roll, hfov, size, channel) -> dict:
    return dict(mount=mount, lens=lens, lens_fov=lens_fov, pan=pan, tilt=tilt, roll=roll, hfov=hfov, size=size,
                channel=channel)


def _bytes(result) -> bytes:
    if isinstance(result, np.ndarray):
        return np.ascontiguousarray(result).tobytes()
    return b"".join(np.ascontiguousarray(p).tobytes() for p in result)


def _padded(plane: np.ndarray, pad: int) -> np.ndarray:
    """The plane as rows of a wider array: its rows lie apart."""
    big = np.full((plane.shape[0], plane.shape[1] + pad) + plane.shape[2:], 0xE5, dtype=np.uint8)
    big[:, :plane.shape[1]] = plane
    return big[:, :plane.shape[1]]


@pytest.fixture(scope="module")
def lib():
    return fcu_ctypes.load()


@pytest.mark.parametrize("case", CASES, ids=lambda c: "%s-%s-%gx%g" % (c[2], c[3], c[5], c[6]))
def test_every_form_gives_the_librarys_bytes(lib, case):
    (w, h), rect, *view = case
    planes = noise_frame(w, h, seed=w + h)
    ref = fcu_ctypes.Handle(lib, w, h, rect)
    want = ref.rectilinear(planes, _request(*view))
    ref.close()
    assert isinstance(want, bytes)
    y, u, v = planes
    uv = np.stack([u, v], axis=-1)
    forms = {
        "i420 block": (block(planes), None),
        "i420 planes, rows apart (U and V strides differ)": ((_padded(y, 40), _padded(u, 7), _padded(v, 19)), None),
        "nv12 block": (np.concatenate([y, uv.reshape(u.shape[0], -1)]), "nv12"),
        "nv12 planes, rows apart": ((_padded(y, 8), _padded(uv, 6)), None),
    }
    c = qm_fcu.Corrector(w, h, rect=rect)
    kw = _kwargs(*view)
    for name, (frame, fmt) in forms.items():
        got = c.rectilinear(frame, fmt=fmt, out="i420", **kw)
        assert got.shape == (kw["size"][1] * 3 // 2, kw["size"][0])
        assert got.tobytes() == want, name
    # The result in the frame's own form; the second call on the cached table.
    got = c.rectilinear(forms["nv12 planes, rows apart"][0], **kw)
    assert len(got) == 2 and got[1].shape == (kw["size"][1] // 2, kw["size"][0])
    assert _bytes(c.rectilinear(forms["i420 planes, rows apart (U and V strides differ)"][0], **kw)) == want


def test_the_direction_lens_and_size_each_change_the_view(lib):
    """The cache of a channel is rebuilt for every change: each request gives
    the library's bytes of a fresh handle, and no two are alike."""
    w = h = 720
    planes = noise_frame(w, h, seed=3)
    c = qm_fcu.Corrector(w, h, rect=(0.0, 1.0, 0.0, 1.0))
    ref = fcu_ctypes.Handle(lib, w, h, (0.0, 1.0, 0.0, 1.0))
    base = ("ceiling", "equidistant", 180.0, 30.0, 50.0, 0.0, 80.0, (240, 160), 0)
    changes = [base, base[:3] + (31.0,) + base[4:], base[:4] + (51.0,) + base[5:], base[:5] + (5.0,) + base[6:],
               base[:6] + (81.0,) + base[7:], base[:7] + ((242, 160),) + base[8:],
               base[:1] + ("equisolid",) + base[2:], base[:2] + (200.0,) + base[3:], ("desktop",) + base[1:]]
    seen = set()
    for view in changes:
        got = _bytes(c.rectilinear(block(planes), **_kwargs(*view)))
        assert got == ref.rectilinear(planes, _request(*view)), view
        seen.add(got)
    ref.close()
    assert len(seen) == len(changes)


def test_thread_counts_give_the_same_rectilinear_bytes(lib):
    (w, h), rect, *view = CASES[2]
    planes = noise_frame(w, h, seed=5)
    ref = fcu_ctypes.Handle(lib, w, h, rect)
    want = ref.rectilinear(planes, _request(*view))
    ref.close()
    c = qm_fcu.Corrector(w, h, rect=rect)
    for n in (1, 2, 3, 0, 7):
        c.threads = n
        kw = _kwargs(*view)
        assert _bytes(c.rectilinear(block(planes), **kw)) == want, "threads=%d" % n
        kw["channel"] = 5  # a table built on these threads
        kw["pan"] += n
        assert _bytes(c.rectilinear(block(planes), **kw)) == ref_view(lib, w, h, rect, planes, kw)


def ref_view(lib, w, h, rect, planes, kw):
    ref = fcu_ctypes.Handle(lib, w, h, rect)
    try:
        return ref.rectilinear(planes, _request(kw["mount"], kw["lens"], kw["lens_fov"], kw["pan"], kw["tilt"],
                                                kw["roll"], kw["hfov"], kw["size"], kw["channel"]))
    finally:
        ref.close()


@pytest.mark.parametrize("case", CASES[:4], ids=lambda c: "%s-%s" % (c[2], c[3]))
def test_points_and_outlines_are_the_librarys(lib, case):
    (w, h), rect, *view = case
    ref = fcu_ctypes.Handle(lib, w, h, rect)
    req = _request(*view)
    c = qm_fcu.Corrector(w, h, rect=rect)
    kw = _kwargs(*view)
    for vx, vy in ((0.5, 0.5), (0.0, 0.0), (1.0, 0.25), (0.3, 0.9)):
        sx, sy = c.rectilinear_point(vx, vy, to="source", **kw)
        assert (sx, sy) == ref.rectilinear_point(req, 1, vx, vy)
        back = c.rectilinear_point(sx, sy, to="view", **kw)
        assert back == ref.rectilinear_point(req, 0, sx, sy)
        # Round trip within a twentieth of a view pixel.
        assert abs(back[0] - vx) * (kw["size"][0] - 1) < 0.05 and abs(back[1] - vy) * (kw["size"][1] - 1) < 0.05
    onto = ["source"] + (["pano360"] if kw["mount"] != "wall" else [])
    for target in onto:
        got = c.rectilinear_outline(onto=target, **kw)
        want = ref.rectilinear_outline(req, 0 if target == "source" else 1)
        assert got and len(got) == len(want)
        for a, b in zip(got, want):
            assert a.dtype == np.float32 and a.shape[1] == 2 and np.array_equal(a, b)
    ref.close()


def test_bad_requests_are_refused():
    c = qm_fcu.Corrector(720, 720, rect=(0.0, 1.0, 0.0, 1.0))
    frame = block(noise_frame(720, 720, seed=9))
    good = dict(pan=10.0, tilt=40.0, hfov=90.0, size=(320, 240))
    bad = [
        dict(lens="fisheye"), dict(lens="EQUIDISTANT"), dict(lens=0),
        dict(hfov=0.0), dict(hfov=180.0), dict(hfov=-30.0), dict(hfov=math.nan),
        dict(lens_fov=0.0), dict(lens_fov=361.0), dict(lens="orthographic", lens_fov=200.0),
        dict(pan=math.inf), dict(tilt=math.nan), dict(roll=-math.inf),
        dict(lens_fov=60.0, tilt=150.0, hfov=20.0),  # looks wholly outside the lens's field
        dict(size=(321, 240)), dict(size=(320, 0)), dict(size=(10242, 240)), dict(size=(320,)),
        dict(channel=-1), dict(mount="sideways"),
    ]
    for b in bad:
        kw = dict(good, **b)
        with pytest.raises(qm_fcu.ParamError):
            c.rectilinear(frame, **kw)
        with pytest.raises(ValueError):
            c.rectilinear_point(0.5, 0.5, to="source", **kw)
        with pytest.raises(ValueError):
            c.rectilinear_outline(**kw)
    with pytest.raises(qm_fcu.ParamError):
        c.rectilinear_point(0.5, 0.5, to="fisheye", **good)
    with pytest.raises(qm_fcu.ParamError):
        c.rectilinear_outline(onto="lookup", **good)
    with pytest.raises(qm_fcu.ParamError):
        c.rectilinear_outline(onto="pano360", mount="wall", **good)
    with pytest.raises(qm_fcu.ParamError):
        c.rectilinear(block(noise_frame(722, 720)), **good)  # another frame size
    # A good request still works after all of that.
    assert c.rectilinear(frame, **good).shape == (360, 320)


def test_a_bgr_frame_is_the_view_of_its_i420_conversion(lib):
    (w, h), rect, *view = CASES[0]
    bgr = np.random.default_rng(7).integers(0, 256, (h, w, 3), dtype=np.uint8)
    i420 = qm_fcu.bgr_to_i420(bgr)
    ref = fcu_ctypes.Handle(lib, w, h, rect)
    want = ref.rectilinear((i420[:h], i420[h:h + h // 4].reshape(h // 2, w // 2),
                            i420[h + h // 4:].reshape(h // 2, w // 2)), _request(*view))
    ref.close()
    c = qm_fcu.Corrector(w, h, rect=rect)
    kw = _kwargs(*view)
    assert c.rectilinear(bgr, out="i420", **kw).tobytes() == want
    got = c.rectilinear(bgr, **kw)
    assert got.shape == (kw["size"][1], kw["size"][0], 3)
    assert got.tobytes() == qm_fcu.i420_to_bgr(np.frombuffer(want, np.uint8).reshape(-1, kw["size"][0])).tobytes()
