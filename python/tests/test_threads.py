"""Correctors on several Python threads give the single-threaded results;
calls on one corrector from several threads wait for each other."""

from __future__ import annotations

import threading

import numpy as np

import qm_fcu
from conftest import block, noise_frame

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
