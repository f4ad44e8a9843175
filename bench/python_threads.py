"""Speed-up of a qm_fcu corrector's thread counts, paired in one run.

For one source (2992 x 2992 by default, circle filling the frame) it times
each view at each thread count (1, 2, 4, 8 by default), round by round in a
rotating order so that all see the same machine state:
  pano360      the 360-degree panorama (a new result array each call);
  ptz          the largest ceiling PTZ window, its table kept;
  rectilinear  a 1280 x 720 rectilinear view in a new direction each call
               (its table built anew, then sampled).
Every count's results are checked against one thread's, byte for byte,
before timing. Prints the median per call and the speed-up over one thread.
Pin it (taskset -c ...) and say what the load was.

  PYTHONPATH=build/python python3 bench/python_threads.py [--size 2992] [--rounds 20] [--threads 1,2,4,8]
"""

from __future__ import annotations

import argparse
import statistics
import time

import numpy as np

import qm_fcu


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("--size", type=int, default=2992)
    ap.add_argument("--rounds", type=int, default=20)
    ap.add_argument("--threads", default="1,2,4,8")
    args = ap.parse_args()
    n = args.size
    counts = [int(t) for t in args.threads.split(",")]
    if 1 not in counts:
        counts.insert(0, 1)
    frame = np.random.default_rng(1).integers(0, 256, (n * 3 // 2, n), dtype=np.uint8)
    rect = (0.0, 1.0, 0.0, 1.0)
    # One corrector, its count set (and one call made, untimed) before each
    # timed call: one pool alive at a time, so no idle pool's spinning
    # workers take the cores.
    c = qm_fcu.Corrector(n, n, rect=rect)
    turn = [0]

    def rectilinear():
        turn[0] += 1
        return c.rectilinear(frame, pan=7.0 * turn[0], tilt=55.0, hfov=80.0, size=(1280, 720), channel=1)

    views = {
        "pano360": lambda: c.pano360(frame),
        "ptz": lambda: c.ptz(frame, 0.3, 0.6, max_window=True),
        "rectilinear": rectilinear,
    }
    for name, fn in views.items():
        c.threads = 1
        start = turn[0]
        want = fn()
        for t in counts[1:]:
            c.threads = t
            turn[0] = start
            assert fn().tobytes() == want.tobytes(), "%s at %d threads" % (name, t)
    keys = [(name, t) for name in views for t in counts]
    for name, t in keys:  # warm up: tables and pages touched once
        c.threads = t
        for _ in range(3):
            views[name]()
    times = {k: [] for k in keys}
    for r in range(args.rounds):
        for name, t in keys[r % len(keys):] + keys[:r % len(keys)]:
            c.threads = t
            views[name]()  # untimed: the new pool's threads up and running
            t0 = time.perf_counter()
            views[name]()
            times[(name, t)].append(time.perf_counter() - t0)
    print("%dx%d source, %d rounds" % (n, n, args.rounds))
    print("%-12s %8s %10s %9s" % ("view", "threads", "median ms", "speed-up"))
    for name in ("pano360", "ptz", "rectilinear"):
        one = statistics.median(times[(name, 1)])
        for t in counts:
            med = statistics.median(times[(name, t)])
            print("%-12s %8d %10.2f %9.2f" % (name, t, med * 1e3, one / med))


if __name__ == "__main__":
    main()
