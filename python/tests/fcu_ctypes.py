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


class Frame(ctypes.Structure):
    _fields_ = [("iFormat", i32), ("iWidth", i32), ("iHeight", i32), ("aiStride", i32 * 3), ("apu8Plane", u8p * 3)]


class RectParam(ctypes.Structure):
    _fields_ = [
        ("iMountType", i32), ("iChannel", i32), ("iLens", i32), ("f32LensFov", f32), ("f32Pan", f32),
        ("f32Tilt", f32), ("f32Roll", f32), ("f32HFov", f32), ("iOutWidth", i32), ("iOutHeight", i32),
        ("aiReserved", i32 * 4),
    ]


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
        ("QmAlgo_FCU_ProcessRectilinear", [ctypes.c_void_p, ctypes.POINTER(Frame), ctypes.POINTER(RectParam),
                                           ctypes.POINTER(Frame)]),
        ("QmAlgo_FCU_RectilinearPoint", [ctypes.c_void_p, ctypes.POINTER(RectParam), i32, ctypes.POINTER(PointF),
                                         ctypes.POINTER(PointF)]),
        ("QmAlgo_FCU_RectilinearOutline", [ctypes.c_void_p, ctypes.POINTER(RectParam), i32,
                                           ctypes.POINTER(Outline)]),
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

    def rectilinear(self, planes, req: RectParam) -> bytes:
        """The rectilinear view of contiguous I420 planes (Y, U, V) into a
        packed I420 result: its bytes, or the library's code as an int."""
        y, u, v = (np.ascontiguousarray(p) for p in planes)
        wc = (self.width + 1) // 2
        src = Frame(iFormat=0, iWidth=self.width, iHeight=self.height)
        src.aiStride[:] = [self.width, wc, wc]
        for k, p in enumerate((y, u, v)):
            src.apu8Plane[k] = p.ctypes.data_as(u8p)
        w, h = req.iOutWidth, req.iOutHeight
        luma, chroma = w * h, (w // 2) * (h // 2)
        result = np.zeros(luma + 2 * chroma, dtype=np.uint8)
        dst = Frame(iFormat=0, iWidth=w, iHeight=h)
        dst.aiStride[:] = [w, w // 2, w // 2]
        base = result.ctypes.data
        for k, off in enumerate((0, luma, luma + chroma)):
            dst.apu8Plane[k] = ctypes.cast(base + off, u8p)
        ret = self.lib.QmAlgo_FCU_ProcessRectilinear(self.h, ctypes.byref(src), ctypes.byref(req), ctypes.byref(dst))
        return ret if ret != 0 else result.tobytes()

    def rectilinear_point(self, req: RectParam, direction: int, x: float, y: float):
        out = PointF()
        ret = self.lib.QmAlgo_FCU_RectilinearPoint(self.h, ctypes.byref(req), direction,
                                                   ctypes.byref(PointF(x, y)), ctypes.byref(out))
        assert ret == 0
        return out.f32X, out.f32Y

    def rectilinear_outline(self, req: RectParam, target: int):
        points = (PointF * 8192)()
        outline = Outline()
        outline.astLine[0].pstPoints = ctypes.cast(points, ctypes.POINTER(PointF))
        assert self.lib.QmAlgo_FCU_RectilinearOutline(self.h, ctypes.byref(req), target, ctypes.byref(outline)) == 0
        return [np.array([(outline.astLine[j].pstPoints[i].f32X, outline.astLine[j].pstPoints[i].f32Y)
                          for i in range(outline.astLine[j].iPointNum)], dtype=np.float32).reshape(-1, 2)
                for j in range(outline.iLineNum)]
