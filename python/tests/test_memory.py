"""A long loop of calls, refusals included, leaves the process's memory
flat: no result, frame, exception or handle is kept."""

from __future__ import annotations

import gc
import os
import sys

import numpy as np
import pytest

import qm_fcu
from conftest import SANITIZED, block, noise_frame

CALLS = 10_000


def _rss() -> int:
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


@pytest.mark.skipif(SANITIZED, reason="the sanitizer's quarantine holds freed memory")
def test_ten_thousand_calls_leave_memory_flat():
    c = qm_fcu.Corrector(512, 512, rect=(0.0, 1.0, 0.0, 1.0), outlines=True)
    frame = block(noise_frame(512, 512))
    planes = noise_frame(512, 512)
    bgr = np.zeros((512, 512, 3), np.uint8)
    bad = frame.astype(np.int16)

    def refused():
        with pytest.raises(qm_fcu.ParamError):
            c.pano360(bad)

    calls = [
        lambda: c.pano360(frame, 12.0),
        lambda: c.ptz(planes, 0.3, 0.6, out="bgr"),
        lambda: c.pano180(frame, out="nv12_planes"),
        lambda: c.source(bgr),
        lambda: c.outline(0.5, 0.3),
        lambda: c.transform_point(0.4, 0.4),
        lambda: c.correct_point(0.4, 0.4),
        lambda: c.geometry,
        refused,
        lambda: qm_fcu.Corrector(64, 64, rect=(0.0, 1.0, 0.0, 1.0), tables=False).close(),
    ]
    for i in range(1000):
        calls[i % len(calls)]()
    gc.collect()  # also empties the interpreter's free lists
    rss, blocks = _rss(), sys.getallocatedblocks()
    for i in range(CALLS):
        calls[i % len(calls)]()
    gc.collect()
    grown = _rss() - rss
    assert grown < 1 << 20, "resident memory grew by %d bytes over %d calls" % (grown, CALLS)
    assert sys.getallocatedblocks() - blocks < 200
