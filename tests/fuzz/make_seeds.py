#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz corpus (corpus/<target>/seed-*).

Each seed spells out, byte by byte, the fields a target reads with its
Input reader (fuzz_common.h): a table index for a fraction, a raw float
after 0xE0, a small integer as a marker byte and two bytes, and so on.
Files found by fuzzing sit beside them under their own names."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

FRACTIONS = [0.0, 0.5, 1.0, 0.25, 0.75, 0.1, 0.9, 0.999, 0.001, -0.5, 1.5, -0.0, 0.3, 0.6, 2.0, -1.0,
             1e10, -1e10, 1e30, -1e30, 3e38, -3e38, 1e-30, 0.125, 0.13, 0.31, 1.7, 0.0001, 0.9999,
             1.00001, 0.49999, 0.0005]
VIEW_MODES = [0x500, 0x1000, 0x40000, 0x100, 0x50000, 0x200, 0x2000, 0x10000, 0x300, 0x3000,
              0x20000, 0x700, 0x12345]
MOUNTS = [1, 2, 3, 0, 4]


def u8(v):
    return bytes([v & 0xFF])


def i32(v):
    return struct.pack('<i', v)


def frac(f):
    """A fraction: the table's index when it holds f, else a raw float."""
    for i, t in enumerate(FRACTIONS):
        if struct.pack('<f', t) == struct.pack('<f', f):
            return u8(i)
    return u8(0xF0) + struct.pack('<f', f)


def nan():
    return u8(0xC8)


def small(v, lo, hi):
    """An integer of Input::Small(lo, hi): in range as an offset, else raw."""
    if lo <= v <= hi:
        off = v - lo
        return u8(0) + u8(off >> 8) + u8(off)
    return u8(0xF0) + i32(v)


def one_of(table, v):
    return u8(table.index(v))


def write(target, name, data):
    d = os.path.join(HERE, 'corpus', target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, 'seed-' + name), 'wb') as f:
        f.write(data)


def init_record(w, h, mode, rect):
    keep = 4  # sizes and table mode spelled out
    b = u8(keep) + u8(0) + small(w, 1, 128) + small(h, 1, 128) + small(mode, -1, 3)
    for e in rect:
        b += nan() if e != e else frac(e)
    return b + u8(0) + i32(0)


def init_ctrl():
    nan_ = float('nan')
    # (Init?, width, height, table mode, rectangle, accepted?): points are
    # mapped after an accepted record only, so only then do they take bytes.
    cases = {
        'full-tables': [(True, 128, 128, 1, (0, 1, 0, 1), True)],
        'elliptic-then-ctrl': [(True, 128, 96, 1, (0.1, 0.9, 0, 1), True),
                               (False, 128, 96, 2, (0.1, 0.9, 0.1, 0.9), True)],
        'right-far-left': [(True, 2048, 2048, 0, (1, -1e10, 0.13, 0.31), False)],
        'nan-left': [(True, 2048, 2048, 0, (nan_, 1.7, 0.0001, 0.125), False)],
        'left-1e30': [(True, 120, 120, 1, (0, 1, 0, 1), True), (False, 120, 120, 0, (1e30, 1, 0, 1), False)],
        'empty-init-and-ctrl': [(True, 100, 100, 1, (0.5, 0.5, 0.2, 0.8), True),
                                (False, 100, 100, 0, (0.5, 0.5, 0, 1), True)],
        'cut-by-frame': [(True, 120, 120, 1, (-0.5, 0.5, -0.5, 0.5), True),
                         (False, 120, 120, 2, (0, 1.5, 0, 1), True)],
    }
    for name, calls in cases.items():
        b = u8(1) + u8(len(calls) - 1)
        for k, (is_init, w, h, mode, rect, ok) in enumerate(calls):
            if k > 0:
                b += u8(1 if is_init else 0)
            b += init_record(w, h, mode, rect)
            if not ok:
                continue
            # two points on the result: ceiling PTZ and wall lookup view
            b += u8(2)
            b += one_of(MOUNTS, 3) + one_of(VIEW_MODES, 0x100) + frac(0.25) + u8(0) + frac(0.5) + frac(0.3)
            b += one_of(VIEW_MODES, 0x500) + one_of(VIEW_MODES, 0x300) + small(10000, 0, 40000)
            b += one_of(MOUNTS, 1) + one_of(VIEW_MODES, 0x700) + frac(0.25) + u8(0) + frac(0.6) + frac(0.5)
            b += one_of(VIEW_MODES, 0x700) + one_of(VIEW_MODES, 0x500) + small(10000, 0, 40000)
        write('init_ctrl', name, b)


def proc_request(mount, mode, x, y, zoom4, w, h, angle=0.0, size_max=False, outline=False):
    b = one_of(MOUNTS, mount) + one_of(VIEW_MODES, mode) + small(0, -20, 20) + frac(x) + frac(y) + frac(zoom4)
    b += small(w, -16, 480 if not outline else 2048) + small(h, -16, 480 if not outline else 2048)
    if outline:
        b += u8(1)
    b += frac(angle) + (u8(1) if size_max else u8(0) + small(0, -2, 6))
    return b


def process():
    for cfg in (0, 1, 3, 4):
        for mount, mode in ((3, 0x500), (3, 0x100), (1, 0x100), (2, 0x200), (3, 0x300), (1, 0x700)):
            b = u8(cfg) + u8(0) + proc_request(mount, mode, 0.5, 0.25, 0.25, 320, 240, 0.25) + u8(0)
            write('process', 'cfg%d-mount%d-mode%x' % (cfg, mount, mode), b)
    # the large circle, whose PTZ window sizes follow the zoom
    write('process', 'large-ptz', u8(0xFF) + u8(0) + proc_request(3, 0x100, 0.5, 0.3, 0.5, 320, 320) + u8(0))
    write('process', 'no-source', u8(0) + u8(0) + proc_request(1, 0x100, 0.5, 0.5, 0.25, 64, 64) + u8(0x0C))


def points():
    for cfg in (0, 1, 6):
        for mount, src, dst in ((1, 0x500, 0x700), (1, 0x700, 0x500), (3, 0x300, 0x500), (2, 0x500, 0x300)):
            b = u8(cfg if cfg < 6 else 0xFF) + u8(1) + u8(0) + one_of(MOUNTS, mount) + u8(0) + frac(0.3) + frac(0.6)
            b += one_of(VIEW_MODES, src) + one_of(VIEW_MODES, dst) + small(10000, -100, 60000) + u8(0) + small(0, -2, 6)
            write('points', 'transform-cfg%d-%x-%x' % (cfg, src, dst), b)
        for mount, mode in ((1, 0x100), (3, 0x100), (3, 0x500)):
            b = u8(cfg if cfg < 6 else 0xFF) + u8(0) + u8(0) + one_of(MOUNTS, mount) + one_of(VIEW_MODES, mode)
            b += small(0, -20, 20) + frac(0.5) + small(640, -16, 2048) + small(480, -16, 2048) + frac(0) + u8(1)
            b += frac(0.9) + frac(0.1)
            write('points', 'correct-cfg%d-mount%d-%x' % (cfg, mount, mode), b)


def outline():
    for cfg in (0, 1, 5, 6):
        for mount, mode in ((3, 0x300), (3, 0x500), (1, 0x700), (2, 0x300)):
            b = u8(cfg if cfg < 6 else 0xFF) + u8(0) + proc_request(mount, mode, 0.3, 0.4, 0.25, 640, 480, outline=True)
            write('outline', 'cfg%d-mount%d-%x' % (cfg, mount, mode), b)


def mem_pool():
    def head(mask, shape, n, log=2):
        # failure mask, keep-mask byte, iUser, re-entry byte, log level (2: 8), shape, descriptions
        return struct.pack('<Q', mask) + u8(0) + i32(5) + u8(0) + u8(log) + u8(shape) + u8(n)

    tail = i32(0) + i32(0)
    cycle = u8(1) + u8(16) + u8(1) + u8(0)
    # every pool of QM_MEM_MALLOC, nothing fails, two handle cycles
    write('mem_pool', 'all-pools', head(0, 0x41, 0) + tail + cycle + cycle)
    # the same with allocations failing now and then
    write('mem_pool', 'all-pools-failing', head(0x9249249249249249, 0x01, 0) + tail + cycle)
    # pools with lock functions and objects, a repeated pool, a short block
    desc_locked = u8(0) + u8(3) + u8(0) + u8(3)
    desc_bad = u8(0) + u8(0) + u8(0) + u8(0)
    write('mem_pool', 'locked-pools', head(0, 0x01, 2) + desc_locked + desc_locked + tail + cycle)
    write('mem_pool', 'short-block', head(0, 0x00, 1) + desc_bad + tail)
    # release without allocation, null descriptions with a count
    write('mem_pool', 'release-without-alloc', head(0, 0x11, 0) + tail)
    write('mem_pool', 'null-pools', head(0, 0x05, 0) + tail)


def frame():
    # I420 and NV12 sources and results, with and without row padding
    for cfg in (0, 1, 3):
        for mount, mode in ((3, 0x500), (3, 0x100), (2, 0x300), (1, 0x700)):
            for shape, dst_fmt, pad in ((0x00, 0, 0), (0x08, 1, 9)):
                b = u8(cfg) + u8(0) + proc_request(mount, mode, 0.5, 0.25, 0.25, 320, 240, 0.25)
                b += u8(shape) + u8(pad) * 3 + u8(dst_fmt) + u8(0x09) + u8(pad) * 3 + u8(0)
                write('frame', 'cfg%d-mount%d-%x-%s' % (cfg, mount, mode, 'nv12' if shape else 'i420'), b)


def detect():
    def disc(cx, cy, r, inside, outside, noise, ellipse=False):
        b = u8(2 if ellipse else 3) + u8(cx) + u8(cy) + u8(r)
        if ellipse:
            b += u8(r // 2)
        return b + u8(inside) + u8(outside) + u8(noise) + i32(12345)

    write('detect', 'centred-disc', small(200, 16, 256) + u8(1) + u8(0) + u8(0) + disc(110, 110, 190, 220, 40, 8))
    write('detect', 'cut-off-disc', small(240, 16, 256) + u8(0) + small(160, 16, 256) + u8(7) + u8(0) +
          disc(128, 60, 230, 200, 20, 4))
    write('detect', 'ellipse', small(256, 16, 256) + u8(0) + small(144, 16, 256) + u8(0) + u8(0) +
          disc(110, 110, 150, 180, 10, 2, ellipse=True))
    write('detect', 'flat', small(64, 16, 256) + u8(1) + u8(0) + u8(0) + u8(0) + u8(128))
    write('detect', 'three-frames', small(128, 16, 256) + u8(1) + u8(0) + u8(3) + u8(2) +
          disc(110, 110, 190, 220, 40, 8) + u8(0) + u8(0) + disc(110, 110, 190, 220, 40, 30))
    write('detect', 'stride-below-width', small(100, 16, 256) + u8(1) + u8(0x81) + u8(0))


if __name__ == '__main__':
    targets = {'init_ctrl': init_ctrl, 'process': process, 'points': points, 'outline': outline,
               'mem_pool': mem_pool, 'frame': frame, 'detect': detect}
    for t in sys.argv[1:] or targets:
        targets[t]()
