#!/usr/bin/env python3
"""Turns the JSON report of fcu_bench into the Markdown tables of
docs/performance.md: the table views, Init, the PTZ views, the PTZ table
builds and the scaler. Run the benchmark with --benchmark_repetitions=N
(N >= 2, so that the report holds aggregates) and
--benchmark_out_format=json.

usage: fcu_bench_table.py REPORT.json [STATISTIC] [--peers]
       STATISTIC: median (the default) or mean
       --peers: the paired ratios against floors, portable kernels and peers
       (from a run of --benchmark_filter='^(Ratio|Peer|Build|Resize)')
"""
import json
import sys

VIEWS = ["source", "pano360", "pano360_a37", "pano180", "lookup"]
PTZ_VIEWS = ["ptz_ceiling", "ptz_desktop", "ptz_wall"]
PTZ_LABELS = {
    "ptz_ceiling": "PTZ ceiling 640 x 360",
    "ptz_desktop": "PTZ desktop 640 x 360",
    "ptz_wall": "PTZ wall 640 x 360",
}
LABELS = {
    "source": "source copy (0x500)",
    "pano360": "360-degree panorama, angle 0 (0x300)",
    "pano360_a37": "360-degree panorama, angle 37 (0x300)",
    "pano180": "two-half panorama (0x200)",
    "lookup": "lookup-table view (0x700)",
}


def load(path, stat):
    with open(path) as f:
        report = json.load(f)
    runs = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "aggregate":
            continue
        name = b["run_name"].replace("/manual_time", "")
        runs.setdefault(name, {})[b["aggregate_name"]] = b
    return {n: a for n, a in runs.items() if stat in a}


def us(agg, stat):
    b = agg[stat]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    return b["real_time"] * scale


def cv(agg):
    return "%.0f%%" % (100.0 * agg["cv"]["real_time"]) if "cv" in agg else "-"


def ms_cv(agg, stat):
    return "%.2f (%s)" % (us(agg, stat) / 1e3, cv(agg)) if agg else "-"


def ptz_tables(runs, stat):
    cfgs = []
    for name in runs:
        if name.startswith("View/ptz_"):
            cfg = name.split("/")[-1]
            if cfg not in cfgs:
                cfgs.append(cfg)
    if not cfgs:
        return
    print()
    print("| configuration | view | bytes out | request (us) | floor (us) | request / floor "
          "| request / remap | builds per request | View/ alone (us, cv) | Floor/gather/ alone (us, cv) |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for cfg in cfgs:
        for view in PTZ_VIEWS:
            v = runs.get("View/%s/%s" % (view, cfg))
            r = runs.get("Ratio/%s/%s" % (view, cfg))
            q = runs.get("Ratio/ptz_remap/%s/%s" % (view, cfg))
            g = runs.get("Floor/gather/%s/%s" % (view, cfg))
            if v is None or r is None:
                continue
            # The mean over the repetitions: any build in any of them shows.
            builds = max(a["mean"]["builds_per_req"] for a in (v, r, q) if a is not None and "mean" in a)
            print("| %s | %s | %d | %.0f | %.0f | **%.2f** | %s | %g | %.0f (%s) | %s |" % (
                cfg, PTZ_LABELS[view], int(v[stat]["out_bytes"]), us(r, stat), r[stat]["floor_us"],
                r[stat]["x_floor"], "%.2f" % q[stat]["x_remap"] if q else "-", builds,
                us(v, stat), cv(v), "%.0f (%s)" % (us(g, stat), cv(g)) if g else "-"))
    print()
    print("| configuration | full build (ms, cv) | turn (ms, cv) | paired: turn (ms) | paired: full (ms) "
          "| turn / full | wall build (ms, cv) |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for cfg in cfgs:
        f = runs.get("Build/ptz_full/%s" % cfg)
        t = runs.get("Build/ptz_turn/%s" % cfg)
        w = runs.get("Build/wall/%s" % cfg)
        r = runs.get("Ratio/ptz_turn/%s" % cfg)
        print("| %s | %s | %s | %s | %s | %s | %s |" % (
            cfg, ms_cv(f, stat), ms_cv(t, stat),
            "%.2f" % (us(r, stat) / 1e3) if r else "-",
            "%.2f" % (r[stat]["full_us"] / 1e3) if r else "-",
            "**%.2f**" % r[stat]["x_full"] if r else "-", ms_cv(w, stat)))
    resizes = [n for n in runs if n.startswith("Resize/")]
    if resizes:
        print()
        print("| scaler | bytes out | time (us, cv) | ns per output byte |")
        print("|---|---:|---:|---:|")
        for n in resizes:
            a = runs[n]
            src, dst = n.split("/")[1].split("_")
            print("| %s to %s | %d | %.0f (%s) | %.2f |" % (
                src.replace("x", " x "), dst.replace("x", " x "), int(a[stat]["out_bytes"]), us(a, stat),
                cv(a), us(a, stat) * 1e3 / a[stat]["out_bytes"]))


def peer_tables(runs, stat):
    """The paired ratios against the floors, the portable kernels and the
    peers (cv::remap, libyuv), one row per view; needs only Ratio/ and Peer/."""
    def x(name, key):
        a = runs.get(name)
        return ("%.2f" % a[stat][key]) if a and key in a[stat] else "-"

    def t(name, key=None):
        a = runs.get(name)
        if not a:
            return "-"
        return "%.0f" % (a[stat][key] if key else us(a, stat))

    cfgs = []
    for name in runs:
        if name.startswith("Ratio/") or name.startswith("Peer/"):
            cfg = name.split("/")[-1]
            if cfg not in cfgs and "x" in cfg and not name.startswith("Peer/libyuv") \
                    and not name.startswith("Peer/portable/Resize"):
                cfgs.append(cfg)
    print()
    print("| configuration | view | view (us) | view / floor | view / portable | cv::remap nearest (us) "
          "| view / cv::remap |")
    print("|---|---|---:|---:|---:|---:|---:|")
    for cfg in cfgs:
        for view in VIEWS[1:]:
            if "Ratio/%s/%s" % (view, cfg) not in runs:
                continue
            print("| %s | %s | %s | **%s** | %s | %s | **%s** |" % (
                cfg, LABELS[view], t("Ratio/%s/%s" % (view, cfg)), x("Ratio/%s/%s" % (view, cfg), "x_floor"),
                x("Peer/portable/%s/%s" % (view, cfg), "x_portable"),
                t("Peer/cv_nearest/%s/%s" % (view, cfg), "cv_nearest_us"),
                x("Peer/cv_nearest/%s/%s" % (view, cfg), "x_cv_nearest")))
    print()
    print("| configuration | view | request (us) | request / floor | request / portable "
          "| cv::remap INTER_LINEAR (us) | request / cv::remap |")
    print("|---|---|---:|---:|---:|---:|---:|")
    for cfg in cfgs:
        for view in PTZ_VIEWS:
            if "Ratio/%s/%s" % (view, cfg) not in runs:
                continue
            print("| %s | %s | %s | **%s** | %s | %s | **%s** |" % (
                cfg, PTZ_LABELS[view], t("Ratio/%s/%s" % (view, cfg)), x("Ratio/%s/%s" % (view, cfg), "x_floor"),
                x("Peer/portable/%s/%s" % (view, cfg), "x_portable"),
                t("Peer/cv_linear/%s/%s" % (view, cfg), "cv_linear_us"),
                x("Peer/cv_linear/%s/%s" % (view, cfg), "x_cv_linear")))
    print()
    print("| scaler (three planes) | ours (us) | libyuv ScalePlane bilinear (us) | ours / libyuv "
          "| portable kernels (us) | ours / portable |")
    print("|---|---:|---:|---:|---:|---:|")
    for size in ["744x428_640x360", "640x360_1280x720"]:
        ly = "Peer/libyuv/Resize/%s" % size
        po = "Peer/portable/Resize/%s" % size
        if ly not in runs and po not in runs:
            continue
        src, dst = size.split("_")
        print("| %s to %s | %s | %s | **%s** | %s | %s |" % (
            src.replace("x", " x "), dst.replace("x", " x "), t(ly) if ly in runs else t(po),
            t(ly, "libyuv_us"), x(ly, "x_libyuv"), t(po, "portable_us"), x(po, "x_portable")))


def main():
    path = sys.argv[1]
    stat = sys.argv[2] if len(sys.argv) > 2 and not sys.argv[2].startswith("--") else "median"
    runs = load(path, stat)
    if "--peers" in sys.argv:
        peer_tables(runs, stat)
        ptz_tables(runs, stat)
        return
    cfgs = []
    for name in runs:
        cfg = name.split("/")[-1]
        if cfg not in cfgs:
            cfgs.append(cfg)

    print("| configuration | view | bytes out | view (us) | floor (us) | view / floor "
          "| memcpy floor (us) | View/ alone (us, cv) | Floor/gather/ alone (us, cv) |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for cfg in cfgs:
        for view in VIEWS:
            v = runs.get("View/%s/%s" % (view, cfg))
            r = runs.get("Ratio/%s/%s" % (view, cfg))
            if v is None or r is None:
                continue
            g = runs.get("Floor/gather/%s/%s" % (view, cfg))
            m = runs.get("Floor/memcpy/%s/%s" % (view, cfg))
            print("| %s | %s | %d | %.0f | %.0f %s | **%.2f** | %s | %.0f (%s) | %s |" % (
                cfg, LABELS[view], int(v[stat]["out_bytes"]), us(r, stat), r[stat]["floor_us"],
                "gather" if g else "memcpy", r[stat]["x_floor"],
                "%.1f" % us(m, stat) if m else "-", us(v, stat), cv(v),
                "%.0f (%s)" % (us(g, stat), cv(g)) if g else "-"))
    print()
    print("| configuration | Creat + Init + Release, tables built (ms) | cv | table bytes "
          "| the same without tables (us) |")
    print("|---|---:|---:|---:|---:|")
    for cfg in cfgs:
        i = runs.get("Init/%s" % cfg)
        n = runs.get("Init/notables/%s" % cfg)
        if i is None:
            continue
        print("| %s | %.1f | %s | %d | %s |" % (
            cfg, us(i, stat) / 1e3, cv(i), int(i[stat].get("table_bytes", 0)),
            "%.2f" % us(n, stat) if n else "-"))
    ptz_tables(runs, stat)
    thread_tables(runs, stat)


THREAD_WORK = ["pano360", "pano180", "lookup", "ptz", "ptz_wall_scaled", "ptz_build", "init"]
THREAD_LABELS = {
    "pano360": "360-degree panorama (0x300)",
    "pano180": "two-half panorama (0x200)",
    "lookup": "lookup-table view (0x700)",
    "ptz": "PTZ ceiling, largest window, cached tables",
    "ptz_wall_scaled": "PTZ wall, zoom 1.5, scaled to 1280 x 960",
    "ptz_build": "PTZ table build, polar + table pass",
    "init": "Creat + Init (tables) + Release",
}


def thread_tables(runs, stat):
    """Threads/<work>/<cfg>/<n>: speed-up of the banded call over the
    single-threaded one timed beside it."""
    names = [n for n in runs if n.startswith("Threads/")]
    if not names:
        return
    cfgs = []
    counts = []
    for n in names:
        parts = n.split("/")
        if parts[2] not in cfgs:
            cfgs.append(parts[2])
        if int(parts[3]) not in counts:
            counts.append(int(parts[3]))
    counts.sort()
    print()
    print("| configuration | work | 1 thread (ms) | " +
          " | ".join("x %d threads" % c for c in counts if c > 1) + " |")
    print("|---|---|---:|" + "---:|" * len([c for c in counts if c > 1]))
    for cfg in cfgs:
        for work in THREAD_WORK:
            row = []
            t1 = None
            for c in counts:
                r = runs.get("Threads/%s/%s/%d/min_time:0.300" % (work, cfg, c)) or \
                    runs.get("Threads/%s/%s/%d" % (work, cfg, c))
                if r is not None and t1 is None:
                    t1 = r[stat]["t1_us"] / 1e3
                if c > 1:
                    row.append("**%.2f**" % r[stat]["speedup"] if r is not None else "-")
            if t1 is None:
                continue
            print("| %s | %s | %.2f | %s |" % (cfg, THREAD_LABELS[work], t1, " | ".join(row)))


if __name__ == "__main__":
    main()
