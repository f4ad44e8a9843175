"""Cost of a qm_fcu call against the bare library call, paired in one run.

For one source (1080 x 1080 by default, circle filling the frame) it times,
interleaved round by round in a rotating order so that all see the same machine state:
  C       QmAlgo_FCU_Process through ctypes into a preallocated result, and
          into a new numpy array each call as the package returns one (the
          cost of the library's call, plus ctypes' microsecond or two);
  Python  Corrector.pano360(frame) (checks, the library's call, a new result
          array) and, for reference, the other input and output forms: NV12
          and row-strided planes go to the library as they lie, each on a
          corrector of its own (the table views re-encode their tables when
          the layout of a handle's frames changes).
Prints the median and mean per call and the ratio Python / C.

  PYTHONPATH=build/python python3 bench/python_overhead.py [--size 1080] [--rounds 300]
"""

from __future__ import annotations

import argparse
import os
import statistics
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "python", "tests"))
import fcu_ctypes  # noqa: E402
import qm_fcu  # noqa: E402


def main() -> None:
    ap = argparse.ArgumentParser()
    ap.add_argument("--size", type=int, default=1080)
    ap.add_argument("--rounds", type=int, default=300)
    ap.add_argument("--angle", type=float, default=0.0)
    args = ap.parse_args()
    n = args.size
    rng = np.random.default_rng(1)
    frame = rng.integers(0, 256, (n * 3 // 2, n), dtype=np.uint8)
    rect = (0.0, 1.0, 0.0, 1.0)

    c = qm_fcu.Corrector(n, n, rect=rect)
    g = c.geometry
    lib = fcu_ctypes.Handle(fcu_ctypes.load(), n, n, rect)
    bytes_ = g.pano_view_width * g.pano_view_height * 3 // 2
    src, req, out, result = lib.prepare(frame, qm_fcu.MOUNTS["ceiling"], qm_fcu.VIEWS["pano360"], args.angle, bytes_)
    assert lib.process(src, req, out) == 0
    assert result.tobytes() == c.pano360(frame, args.angle).tobytes()

    flat = frame.ravel()
    q = n * n // 4
    planes = (frame[:n], flat[n * n:n * n + q].reshape(n // 2, n // 2), flat[n * n + q:].reshape(n // 2, n // 2))
    nv12 = np.concatenate([planes[0], np.stack(planes[1:], axis=-1).reshape(n // 2, n)])
    wide = [np.zeros((p.shape[0], p.shape[1] + 64), np.uint8) for p in planes]
    for wp, p in zip(wide, planes):
        wp[:, 32:32 + p.shape[1]] = p
    strided = tuple(wp[:, 32:32 + p.shape[1]] for wp, p in zip(wide, planes))
    c_nv12 = qm_fcu.Corrector(n, n, rect=rect)
    c_strided = qm_fcu.Corrector(n, n, rect=rect)
    assert c_nv12.pano360(nv12, args.angle, fmt="nv12", out="i420").tobytes() == result.tobytes()
    assert c_strided.pano360(strided, args.angle, out="i420").tobytes() == result.tobytes()
    def c_fresh():
        r = np.empty(bytes_, np.uint8)
        out.pstImage.contents.pu8Y = r.ctypes.data_as(fcu_ctypes.u8p)
        lib.process(src, req, out)
        return r

    runs = {
        "C (ctypes, preallocated result)": lambda: lib.process(src, req, out),
        "C (ctypes, new numpy result)": c_fresh,
        "Python pano360(block)": lambda: c.pano360(frame, args.angle),
        "Python pano360(planes, out=i420_planes)": lambda: c.pano360(planes, args.angle),
        "Python pano360(block, out=bgr)": lambda: c.pano360(frame, args.angle, out="bgr"),
        "Python pano360(nv12 block)": lambda: c_nv12.pano360(nv12, args.angle, fmt="nv12"),
        "Python pano360(strided planes)": lambda: c_strided.pano360(strided, args.angle),
    }
    times = {k: [] for k in runs}
    for fn in runs.values():  # warm up: tables and pages touched once
        for _ in range(5):
            fn()
    keys = list(runs)
    for r in range(args.rounds):
        # Each call follows each other call equally often.
        for k in keys[r % len(keys):] + keys[:r % len(keys)]:
            fn = runs[k]
            t = time.perf_counter()
            fn()
            times[k].append(time.perf_counter() - t)
    base = statistics.median(times["C (ctypes, preallocated result)"])
    print("%dx%d source, 360-degree panorama %dx%d, angle %g, %d rounds" %
          (n, n, g.pano_view_width, g.pano_view_height, args.angle, args.rounds))
    print("%-42s %10s %10s %8s" % ("call", "median us", "mean us", "ratio"))
    for k, ts in times.items():
        med = statistics.median(ts)
        print("%-42s %10.1f %10.1f %8.3f" % (k, med * 1e6, statistics.mean(ts) * 1e6, med / base))
    lib.close()


if __name__ == "__main__":
    main()
