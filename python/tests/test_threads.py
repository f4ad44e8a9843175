"""Correctors on several Python threads give the single-threaded results;
calls on one corrector from several threads wait for each other; a
corrector lent a pool of threads gives the bytes of one thread whatever the
count, changed between any two calls."""

from __future__ import annotations

import threading
import time

import numpy as np
import pytest

import qm_fcu
from conftest import SANITIZED, block, noise_frame

FULL = (0.0, 1.0, 0.0, 1.0)


def _requests(c: qm_fcu.Corrector, frame):
    out = []
    for i in range(12):
        out.append(c.pano360(frame, angle=7.0 * i) if c.mount != "wall" else c.lookup(frame))
        out.append(c.ptz(frame, 0.3 + 0.03 * i, 0.35 + 0.02 * i, zoom=1.0 + 0.1 * i, channel=i % 9))
        out.append(np.asarray(c.transform_point(0.2 + 0.05 * i, 0.45, dst="pano360" if c.mount != "wall" else "lookup")))
    return out


def _run_threads(jobs):
    results = [None] * len(jobs)
    errors = []

    def work(k):
        try:
            results[k] = jobs[k]()
        except BaseException as e:  # reported by the main thread
            errors.append(e)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors, errors
    return results


def _same(a, b):
    assert len(a) == len(b)
    for x, y in zip(a, b):
        assert x.shape == y.shape and x.tobytes() == y.tobytes()


def test_two_correctors_on_two_threads_give_the_single_threaded_results():
    frames = [block(noise_frame(1080, 1080, seed=1)), block(noise_frame(1920, 1080, seed=2))]
    configs = [dict(width=1080, height=1080, rect=FULL, mount="wall"),
               dict(width=1920, height=1080, rect=(0.21875, 0.78125, 0.0, 1.0), mount="ceiling")]
    single = [_requests(qm_fcu.Corrector(**cfg), f) for cfg, f in zip(configs, frames)]
    correctors = [qm_fcu.Corrector(**cfg) for cfg in configs]
    for _ in range(2):
        both = _run_threads([lambda k=k: _requests(correctors[k], frames[k]) for k in range(2)])
        for s, b in zip(single, both):
            _same(s, b)


def test_one_corrector_shared_by_threads_serialises_its_calls():
    frame = block(noise_frame(1080, 1080, seed=5))
    c = qm_fcu.Corrector(1080, 1080, rect=FULL)
    single = _requests(c, frame)
    for r in _run_threads([lambda: _requests(c, frame) for _ in range(4)]):
        _same(single, r)


# ---------------------------------------------------------------- threads lent to the library

COUNTS = (1, 2, 3, 0)  # 0: one per core


def _views(c: qm_fcu.Corrector, frame):
    """A panorama (or the wall's lookup view), two PTZ views (one kept from
    the last call's table, one rebuilt) and a rectilinear view, as bytes."""
    out = [c.pano360(frame, angle=30.0) if c.mount != "wall" else c.lookup(frame),
           c.ptz(frame, 0.3, 0.6, zoom=1.2, channel=1), c.ptz(frame, 0.3, 0.6, zoom=1.2, channel=1),
           c.ptz(frame, 0.6, 0.4, max_window=True, channel=2),
           c.rectilinear(frame, pan=40.0, tilt=55.0, hfov=70.0, size=(320, 240))]
    return [np.ascontiguousarray(a).tobytes() if isinstance(a, np.ndarray) else
            b"".join(np.ascontiguousarray(p).tobytes() for p in a) for a in out]


# Smaller frames under the sanitizers, still many bands a view.
@pytest.mark.parametrize("mount,size,rect", [
    ("ceiling", (480, 480) if SANITIZED else (1080, 1080), FULL),
    ("wall", (480, 360) if SANITIZED else (960, 720), (0.125, 0.875, 0.0, 1.0)),
])
def test_every_thread_count_gives_the_bytes_of_one_thread(mount, size, rect):
    w, h = size
    planes = noise_frame(w, h, seed=11)
    nv12 = (planes[0], np.stack([planes[1], planes[2]], axis=-1))
    want = _views(qm_fcu.Corrector(w, h, rect=rect, mount=mount), block(planes))
    want_nv12 = _views(qm_fcu.Corrector(w, h, rect=rect, mount=mount), nv12)
    for n in COUNTS:
        # Given at construction (Init's tables built in bands) ...
        c = qm_fcu.Corrector(w, h, rect=rect, mount=mount, threads=n)
        assert c.threads == n and c.threads_used == (n or c.threads_used) and c.threads_used >= 1
        assert _views(c, block(planes)) == want, "threads=%d" % n
        assert _views(c, nv12) == want_nv12, "threads=%d, NV12 planes" % n
        # ... and set on a corrector that has worked on one thread.
        d = qm_fcu.Corrector(w, h, rect=rect, mount=mount)
        _views(d, block(planes))
        d.threads = n
        assert _views(d, block(planes)) == want, "threads=%d set later" % n


def test_changing_the_count_between_frames_keeps_the_bytes():
    side = 480 if SANITIZED else 1080
    planes = noise_frame(side, side, seed=12)
    frame = block(planes)
    c = qm_fcu.Corrector(side, side, rect=FULL, outlines=True)
    want = _views(c, frame)
    want_outline = c.outline(0.3, 0.6, zoom=1.2)
    for n in (4, 1, 3, 0, 2, 1, 16):
        c.threads = n
        assert _views(c, frame) == want, "after threads=%d" % n
        c.reconfigure(rebuild=True)  # Init's tables again, in bands
        assert _views(c, frame) == want, "after a rebuild on threads=%d" % n
    assert all(np.array_equal(a, b) for a, b in zip(c.outline(0.3, 0.6, zoom=1.2), want_outline))


def test_bad_thread_counts_are_refused_and_the_old_one_kept():
    c = qm_fcu.Corrector(256, 256, rect=FULL, threads=3)
    for bad in (-1, 65, 2**31, 1.5, "2", True, None):
        with pytest.raises(ValueError) as e:
            c.threads = bad
        assert isinstance(e.value, qm_fcu.ParamError)
        assert c.threads == 3 and c.threads_used == 3
        with pytest.raises(qm_fcu.ParamError):
            qm_fcu.Corrector(256, 256, rect=FULL, threads=bad)
    with pytest.raises(qm_fcu.ParamError):
        c._h.threads = -1  # the extension checks too
    assert c.threads_used == 3


def test_a_closed_corrector_refuses_a_thread_count():
    c = qm_fcu.Corrector(256, 256, rect=FULL, threads=2)
    c.close()
    with pytest.raises(qm_fcu.NullPtrError):
        c.threads = 4


def test_the_interpreter_runs_while_a_threaded_view_is_made():
    """The interpreter lock is let go while the library works: a Python loop
    on another thread never stalls for the length of a call."""
    side = 1024 if SANITIZED else 4096
    planes = noise_frame(side, side, seed=13)
    frame = block(planes)
    c = qm_fcu.Corrector(side, side, rect=FULL, tables=False, threads=2)

    def call(k):
        # A new table each time: one long call after another.
        c.ptz(frame, 0.3 + 0.01 * k, 0.6, max_window=True, channel=k % 9)

    t0 = time.perf_counter()
    call(0)
    one = time.perf_counter() - t0
    done = threading.Event()
    t = threading.Thread(target=lambda: ([call(k) for k in range(1, 9)], done.set()))
    gap = 0.0
    last = time.perf_counter()
    t.start()
    while not done.is_set():
        now = time.perf_counter()
        gap = max(gap, now - last)
        last = now
    t.join()
    # Held through a call, the lock would stop this loop for a whole call.
    assert gap < one / 2, "the loop stopped for %.0f ms, a call takes %.0f ms" % (1000 * gap, 1000 * one)
