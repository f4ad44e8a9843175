"""The library's records mirrored in ctypes: an oracle that calls
libqm_algo_fcu directly, beside the package, for tests and the overhead
benchmark. The library is found through FCU_LIBRARY or beside the package's
extension (its run-time path)."""

from __future__ import annotations

import ctypes
import os

import numpy as np

i32 = ctypes.c_int32
f32 = ctypes.c_float
u8p = ctypes.POINTER(ctypes.c_uint8)


class InitParam(ctypes.Structure):
    _fields_ = [
        ("iReserved", i32), ("iSrcWidth", i32), ("iSrcHeight", i32), ("iTableMode", i32),
        ("f32Left", f32), ("f32Right", f32), ("f32Top", f32), ("f32Bottom", f32),
        ("aiReserved", i32 * 25),
    ]


class ProcParam(ctypes.Structure):
    _fields_ = [
        ("iReserved0", i32), ("iMountType", i32), ("iViewMode", i32), ("iReserved1", i32),
        ("iPtzChannel", i32), ("f32PosX", f32), ("f32PosY", f32), ("f32Zoom", f32),
        ("iOutWidth", i32), ("iOutHeight", i32), ("iOutline", i32), ("f32Angle", f32), ("iSizeMode", i32),
    ]


class PointF(ctypes.Structure):
    _fields_ = [("f32X", f32), ("f32Y", f32)]


class Polyline(ctypes.Structure):
    _fields_ = [("iPointNum", i32), ("pstPoints", ctypes.POINTER(PointF))]


class Outline(ctypes.Structure):
    _fields_ = [("iLineNum", i32), ("astLine", Polyline * 16)]


class Image(ctypes.Structure):
    _fields_ = [("iWidth", i32), ("iHeight", i32), ("pu8Y", u8p), ("pu8U", u8p), ("pu8V", u8p)]


class ProcOut(ctypes.Structure):
    _fields_ = [("pReserved", ctypes.c_uint64), ("pstImage", ctypes.POINTER(Image)),
                ("pstOutline", ctypes.POINTER(Outline))]


def load() -> ctypes.CDLL:
    path = os.environ.get("FCU_LIBRARY")
    if not path:
        import qm_fcu._qm_fcu as ext  # the extension has already loaded it

        with open("/proc/self/maps") as maps:
            for line in maps:
                if "libqm_algo_fcu.so" in line:
                    path = line.split()[-1]
                    break
        del ext
    lib = ctypes.CDLL(path)
    lib.QmAlgo_FCU_Creat.restype = ctypes.c_void_p
    lib.QmAlgo_FCU_Creat.argtypes = [i32]
    for name, args in (
        ("QmAlgo_FCU_Init", [ctypes.c_void_p, ctypes.POINTER(InitParam)]),
        ("QmAlgo_FCU_Ctrl", [ctypes.c_void_p, ctypes.POINTER(InitParam)]),
        ("QmAlgo_FCU_Release", [ctypes.c_void_p]),
        ("QmAlgo_FCU_Process", [ctypes.c_void_p, ctypes.POINTER(Image), ctypes.POINTER(ProcParam),
                                ctypes.POINTER(ProcOut)]),
    ):
        fn = getattr(lib, name)
        fn.argtypes = args
        fn.restype = i32
    return lib


class Handle:
    """A library handle configured as the package configures one."""

    def __init__(self, lib, width, height, rect, tables=True, ctrl=False):
        self.lib = lib
        self.h = lib.QmAlgo_FCU_Creat(1)
        rec = InitParam(iSrcWidth=width, iSrcHeight=height, iTableMode=1 if tables else 0,
                        f32Left=rect[0], f32Right=rect[1], f32Top=rect[2], f32Bottom=rect[3])
        assert lib.QmAlgo_FCU_Init(self.h, ctypes.byref(rec)) == 0
        if ctrl:
            rec.iTableMode = 0
            assert lib.QmAlgo_FCU_Ctrl(self.h, ctypes.byref(rec)) == 0
        self.width, self.height = width, height

    def close(self):
        self.lib.QmAlgo_FCU_Release(self.h)

    def outline(self, mount, mode, x, y, zoom=1.0, out_size=(640, 480), channel=0, size_mode=0):
        points = (PointF * 8192)()
        outline = Outline()
        outline.astLine[0].pstPoints = ctypes.cast(points, ctypes.POINTER(PointF))
        out = ProcOut(pstOutline=ctypes.pointer(outline))
        req = ProcParam(iMountType=mount, iViewMode=mode, iPtzChannel=channel, f32PosX=x, f32PosY=y,
                        f32Zoom=zoom, iOutWidth=out_size[0], iOutHeight=out_size[1], iOutline=1,
                        iSizeMode=size_mode)
        assert self.lib.QmAlgo_FCU_Process(self.h, None, ctypes.byref(req), ctypes.byref(out)) == 0
        lines = []
        for j in range(outline.iLineNum):
            line = outline.astLine[j]
            lines.append(np.array([(line.pstPoints[i].f32X, line.pstPoints[i].f32Y)
                                   for i in range(line.iPointNum)], dtype=np.float32).reshape(-1, 2))
        return lines

    def prepare(self, frame: np.ndarray, mount, mode, angle=0.0, result_bytes=None):
        """Records for one contiguous I420 block into a preallocated result,
        for timing the bare call."""
        src = Image(iWidth=self.width, iHeight=self.height,
                    pu8Y=frame.ctypes.data_as(u8p))
        result = np.empty(result_bytes, dtype=np.uint8)
        dst = Image(pu8Y=result.ctypes.data_as(u8p))
        out = ProcOut(pstImage=ctypes.pointer(dst))
        req = ProcParam(iMountType=mount, iViewMode=mode, f32Angle=angle, f32Zoom=1.0)
        return src, req, out, result

    def process(self, src, req, out):
        src.pu8U = None  # the library completes the chroma pointers of a block each call
        src.pu8V = None
        return self.lib.QmAlgo_FCU_Process(self.h, ctypes.byref(src), ctypes.byref(req), ctypes.byref(out))
