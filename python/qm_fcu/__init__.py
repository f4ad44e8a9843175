"""qm_fcu: fisheye correction of video frames held in numpy arrays.

A :class:`Corrector` is made for one frame size and the rectangle of the
frame that holds the fisheye circle; it then gives corrected views of
frames of that size (:meth:`Corrector.source`, :meth:`~Corrector.pano360`,
:meth:`~Corrector.pano180`, :meth:`~Corrector.lookup`,
:meth:`~Corrector.ptz`, :meth:`~Corrector.rectilinear`), traces the outline
of a PTZ or rectilinear window onto another view (:meth:`~Corrector.outline`,
:meth:`~Corrector.rectilinear_outline`) and maps points between views
(:meth:`~Corrector.transform_point`, :meth:`~Corrector.correct_point`,
:meth:`~Corrector.rectilinear_point`).

Frames are numpy uint8 arrays in one of these forms:

``"i420"``
    one (H * 3 / 2, W) block: Y rows, then U and V (even sides only);
``"i420_planes"``
    a tuple ``(Y, U, V)`` of (H, W), (Hc, Wc) and (Hc, Wc) arrays, with
    Wc = (W + 1) // 2 and Hc = (H + 1) // 2;
``"nv12"``
    one (H * 3 / 2, W) block: Y rows, then rows of interleaved U, V pairs
    (pass ``fmt="nv12"``, as the shape is that of I420);
``"nv12_planes"``
    a pair ``(Y, UV)`` with UV of (Hc, 2 * Wc) or (Hc, Wc, 2);
``"bgr"``
    one (H, W, 3) array, as OpenCV holds pictures, converted with libyuv
    (BT.601 limited range, or full range with ``full_range=True``).

Planes may lie apart row by row (a slice of rows of a larger array), but
the bytes of a row must follow each other. A view comes back in the form
its frame came in unless ``out=`` names another. Every refusal raises an
:class:`Error` whose ``name`` is the library's error code name
(:class:`ParamError` for ``FCU_ERR_PARAM`` ...); a refused call writes
nothing anywhere. The library works without the interpreter lock, so
correctors on several threads run at once; calls on one corrector wait for
each other. ``Corrector(threads=N)`` (or ``corrector.threads = N``) lends the
library a pool of N threads for each call (0: one per core), with the same
bytes as one thread.
"""

from __future__ import annotations

import math
import numbers
from dataclasses import dataclass
from typing import List, Optional, Sequence, Tuple, Union

import numpy as np

from . import _qm_fcu
from ._errors import (
    Error,
    NoCircleError,
    NoMemError,
    NotAvailableError,
    NullPtrError,
    ExecError,
    ParamError,
)

__version__: str = _qm_fcu.__version__


def library_version() -> str:
    """The version of the loaded libqm_algo_fcu, "major.minor.patch"; any
    1.x library at or above the version the package was built for serves it."""
    return _qm_fcu.library_version()


__all__ = [
    "Corrector",
    "Geometry",
    "Circle",
    "detect_circle",
    "Error",
    "ParamError",
    "NullPtrError",
    "NoMemError",
    "NoCircleError",
    "NotAvailableError",
    "ExecError",
    "bgr_to_i420",
    "i420_to_bgr",
    "library_version",
    "MOUNTS",
    "VIEWS",
    "LENSES",
    "MAX_THREADS",
    "__version__",
]

Frame = Union[np.ndarray, Tuple[np.ndarray, ...], List[np.ndarray]]
Rect = Tuple[float, float, float, float]

#: Mount names and the library's mount types.
MOUNTS = {
    "wall": _qm_fcu.MOUNT_WALL,
    "desktop": _qm_fcu.MOUNT_DESKTOP,
    "ceiling": _qm_fcu.MOUNT_CEILING,
}

#: View names and the library's view mode codes. "fisheye" is the source
#: frame as points name it.
VIEWS = {
    "source": _qm_fcu.MODE_SOURCE,
    "fisheye": _qm_fcu.MODE_SOURCE,
    "ptz": _qm_fcu.MODE_PTZ,
    "pano180": _qm_fcu.MODE_PANO180,
    "pano360": _qm_fcu.MODE_PANO360,
    "lookup": _qm_fcu.MODE_REMAP,
}

#: Lens models of the rectilinear view and the library's codes.
LENSES = {
    "equidistant": _qm_fcu.LENS_EQUIDISTANT,
    "equisolid": _qm_fcu.LENS_EQUISOLID,
    "stereographic": _qm_fcu.LENS_STEREOGRAPHIC,
    "orthographic": _qm_fcu.LENS_ORTHOGRAPHIC,
}

#: The most threads a corrector may be given.
MAX_THREADS: int = _qm_fcu.EXEC_THREADS_MAX

_FORMATS = ("i420", "nv12", "bgr")
_FORMS = ("i420", "i420_planes", "nv12", "nv12_planes", "bgr")
_INT32 = (-(2**31), 2**31 - 1)


@dataclass(frozen=True)
class Geometry:
    """The geometry a configured corrector derived; sizes in pixels.

    Points of a view are fractions of that view's size as given here (the
    panorama's points and outlines: ``pano_width`` x ``pano_height``).
    """

    source_width: int
    source_height: int
    work_width: int  #: working frame in which the circle is computed
    work_height: int
    elliptic: bool  #: anamorphic source, stretched back to the crop window
    crop_x: int  #: the working frame's place in the source
    crop_y: int
    crop_width: int
    crop_height: int
    center_x: int  #: the fisheye circle, in working-frame pixels
    center_y: int
    radius: int
    radius_use: int  #: outer radius the table views sample
    square_x: int  #: the square around the circle (fisheye point fractions)
    square_y: int
    square_side: int
    ptz_plane_width: int  #: plane of the ceiling and desktop PTZ windows
    ptz_plane_height: int
    wall_plane_side: int  #: plane of the wall PTZ windows
    pano_width: int  #: 360-degree panorama, nominal (points, outlines)
    pano_height: int
    pano_view_width: int  #: 360-degree panorama as delivered
    pano_view_height: int
    lookup_width: int  #: lookup-table view of the wall mount
    lookup_height: int
    has_tables: bool  #: the panoramas and the lookup-table view can be made
    reconfigured: bool  #: reconfigure() has run: outlines are served

    @property
    def ptz_max_size(self) -> Tuple[int, int]:
        """The largest PTZ window the circle allows (``max_window=True``)."""
        return ((14 * self.radius) // 10) // 8 * 8, ((8 * self.radius) // 10) // 4 * 4

    @property
    def pano180_size(self) -> Tuple[int, int]:
        """The two-half panorama as delivered."""
        return self.pano_view_width // 2, 2 * self.pano_view_height


# ---------------------------------------------------------------- arguments


def _int(value, what: str, lo: int = _INT32[0], hi: int = _INT32[1]) -> int:
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (numbers.Integral, np.integer)):
        raise ParamError("%s must be an integer, not %r" % (what, value))
    v = int(value)
    if not lo <= v <= hi:
        raise ParamError("%s is %d, out of %d..%d" % (what, v, lo, hi))
    return v


def _float(value, what: str) -> float:
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (numbers.Real, np.floating, np.integer)):
        raise ParamError("%s must be a number, not %r" % (what, value))
    v = float(value)
    if abs(v) > 3.4028234663852886e38 and not math.isinf(v):
        raise ParamError("%s is %r, beyond the range of a 32-bit float" % (what, v))
    return v


def _bool(value, what: str) -> bool:
    if not isinstance(value, (bool, np.bool_)):
        raise ParamError("%s must be True or False, not %r" % (what, value))
    return bool(value)


def _mount(value) -> int:
    if isinstance(value, str):
        if value not in MOUNTS:
            raise ParamError("unknown mount %r (%s)" % (value, ", ".join(MOUNTS)))
        return MOUNTS[value]
    return _int(value, "mount")


def _view(value, what: str, allowed: Sequence[str]) -> int:
    if isinstance(value, str):
        if value not in allowed:
            raise ParamError("unknown %s %r (%s)" % (what, value, ", ".join(allowed)))
        return VIEWS[value]
    return _int(value, what)


def _rect(value) -> Rect:
    if isinstance(value, str) or not isinstance(value, Sequence) and not isinstance(value, np.ndarray):
        raise ParamError("rect must be 'auto' or (left, right, top, bottom), not %r" % (value,))
    if len(value) != 4:
        raise ParamError("rect must be (left, right, top, bottom), not %d values" % len(value))
    names = ("left", "right", "top", "bottom")
    return tuple(_float(v, "rect " + n) for v, n in zip(value, names))  # type: ignore[return-value]


#: The largest side of a frame the library takes, and of a PTZ output here.
MAX_SIDE = 10240


def _size(value, what: str) -> Tuple[int, int]:
    if isinstance(value, str) or not isinstance(value, Sequence) or len(value) != 2:
        raise ParamError("%s must be (width, height), not %r" % (what, value))
    # The library would render a wall view of any size asked for, gigabytes
    # included: outputs are held to the sides a source may have.
    return _int(value[0], what + " width", 0, MAX_SIDE), _int(value[1], what + " height", 0, MAX_SIDE)


def _window(x, y, zoom, out_size, channel, max_window) -> Tuple:
    """The PTZ window arguments of a request, checked: x, y, zoom, output
    width and height, channel, size mode."""
    w, h = _size(out_size, "out_size")
    return (_float(x, "x"), _float(y, "y"), _float(zoom, "zoom"), w, h, _int(channel, "channel"),
            _qm_fcu.SIZE_MODE_MAX if _bool(max_window, "max_window") else 0)


def _threads(value) -> int:
    return _int(value, "threads", 0, MAX_THREADS)


def _lens(value) -> int:
    if isinstance(value, str):
        if value not in LENSES:
            raise ParamError("unknown lens %r (%s)" % (value, ", ".join(LENSES)))
        return LENSES[value]
    raise ParamError("lens must be one of %s, not %r" % (", ".join(LENSES), value))


def _choice(value, what: str, allowed: Sequence[str]) -> str:
    if value is None:
        return ""
    if not isinstance(value, str) or value not in allowed:
        raise ParamError("unknown %s %r (%s)" % (what, value, ", ".join(allowed)))
    return value


@dataclass(frozen=True)
class Circle:
    """A fisheye circle found in a frame by :func:`detect_circle`."""

    left: float  #: the rectangle Corrector takes (edges may lie outside 0..1
    right: float  #: when the frame cuts the circle off)
    top: float
    bottom: float
    elliptic: bool  #: anamorphic: the ellipse is not a circle in pixels
    confidence: float  #: 0..1
    center_x: float  #: pixels of the frame
    center_y: float
    radius_x: float
    radius_y: float

    @property
    def rect(self) -> Rect:
        """(left, right, top, bottom), as ``Corrector(rect=...)`` takes it."""
        return (self.left, self.right, self.top, self.bottom)


def _frame_size(frame, fmt: Optional[str]) -> Tuple[int, int]:
    """(width, height) of a frame of any form."""
    if frame is None:
        raise NullPtrError("no frame given")
    first = frame[0] if isinstance(frame, (tuple, list)) and len(frame) > 0 else frame
    if not isinstance(first, np.ndarray) or first.ndim not in (2, 3):
        raise ParamError("a frame must be a numpy array or a sequence of plane arrays, not %r" % type(frame).__name__)
    rows, width = first.shape[0], first.shape[1]
    if isinstance(frame, (tuple, list)) or first.ndim == 3 or fmt == "bgr":
        return width, rows
    if rows % 3 != 0:
        raise ParamError("a one-block frame has H * 3 / 2 rows, not %d" % rows)
    return width, rows // 3 * 2


def detect_circle(frame: Frame, fmt: Optional[str] = None, full_range: bool = False) -> Circle:
    """Finds the fisheye circle in a frame of any form, with the library's
    detector (on the luma plane; BGR frames are converted first).

    Raises:
        NoCircleError: no circle was found.
        NotAvailableError: the library this package was built against has
            no detector.
    """
    if not _qm_fcu.HAS_DETECTOR:
        _qm_fcu.detect_circle(None, "", 0, 0, False)  # raises NotAvailableError
    w, h = _frame_size(frame, fmt)
    found = _qm_fcu.detect_circle(frame, _choice(fmt, "fmt", _FORMATS), w, h, _bool(full_range, "full_range"))
    return Circle(**found)


def _detect_rect(frame, fmt: Optional[str], full_range: bool, width: int, height: int) -> Rect:
    """The circle's rectangle found in ``frame`` (rect="auto")."""
    if not _qm_fcu.HAS_DETECTOR:
        _qm_fcu.detect_circle(None, "", 0, 0, False)  # raises NotAvailableError
    if frame is None:
        raise ParamError("rect='auto' finds the circle in a frame: pass frame=")
    if _frame_size(frame, fmt) != (width, height):
        raise ParamError("the frame is %dx%d, the corrector is for %dx%d" % (*_frame_size(frame, fmt), width, height))
    return detect_circle(frame, fmt, full_range).rect


# ---------------------------------------------------------------- the corrector


class Corrector:
    """Fisheye correction of frames of one size.

    Args:
        width, height: the size of the source frames, 1..10240.
        rect: ``(left, right, top, bottom)``, the rectangle of the frame that
            holds the fisheye circle, as fractions of the width and height;
            ``"auto"`` finds it in ``frame`` with the library's circle
            detector (:class:`NotAvailableError` while the library has none).
        mount: ``"ceiling"`` (looking down), ``"desktop"`` (looking up) or
            ``"wall"`` (looking ahead); the mount of every request.
        tables: build the tables of the panoramas and the lookup-table view
            (about 20 MB and 40 ms for a 1080 x 1080 circle); without them
            only the source copy and PTZ views can be made.
        outlines: reconfigure once right away, with the same configuration,
            so that :meth:`outline` is served (the library traces outlines
            only on a reconfigured handle).
        full_range: BGR frames in and out are full-range YUV (the JPEG form)
            instead of BT.601 limited range.
        threads: the threads each call works on, 1..MAX_THREADS (64), or 0
            for one per core; see :attr:`threads`.
        frame: the frame ``rect="auto"`` looks at (``fmt`` as for the views).

    Raises:
        ParamError: a size or rectangle the library refuses.
        NoMemError: the tables cannot be allocated.
    """

    def __init__(
        self,
        width: int,
        height: int,
        rect: Union[str, Sequence[float]] = "auto",
        mount: Union[str, int] = "ceiling",
        tables: bool = True,
        *,
        outlines: bool = False,
        full_range: bool = False,
        threads: int = 1,
        frame: Optional[Frame] = None,
        fmt: Optional[str] = None,
    ) -> None:
        self._width = _int(width, "width")
        self._height = _int(height, "height")
        self._mount = _mount(mount)
        self._tables = _bool(tables, "tables")
        self.full_range = _bool(full_range, "full_range")
        _bool(outlines, "outlines")
        self._threads = _threads(threads)
        if isinstance(rect, str) and rect == "auto":
            rect = _detect_rect(frame, fmt, self.full_range, self._width, self._height)
        self._rect = _rect(rect)
        self._h = _qm_fcu.Handle(self._width, self._height, *self._rect, self._tables, self._threads)
        if outlines:
            self._h.ctrl(self._width, self._height, *self._rect, 0)

    # -- configuration

    @property
    def width(self) -> int:
        """Width of the source frames."""
        return self._width

    @property
    def height(self) -> int:
        """Height of the source frames."""
        return self._height

    @property
    def rect(self) -> Rect:
        """The circle's rectangle (left, right, top, bottom)."""
        return self._rect

    @property
    def mount(self) -> str:
        """The mount of every request: "ceiling", "desktop" or "wall"."""
        for name, code in MOUNTS.items():
            if code == self._mount:
                return name
        return str(self._mount)

    @mount.setter
    def mount(self, value: Union[str, int]) -> None:
        self._mount = _mount(value)

    @property
    def threads(self) -> int:
        """The threads each call of this corrector works on: 1 (the default)
        is the calling thread alone; N > 1 a pool of N threads owned by the
        corrector (the calling thread among them), which the library splits
        each view, table build and reconfiguration into bands for; 0 one
        thread per CPU this process may run on. The bytes are the same
        whatever the count. Settable at any time, between any two calls;
        a count outside 0..MAX_THREADS raises ParamError and keeps the old
        one."""
        return self._threads

    @threads.setter
    def threads(self, value: int) -> None:
        n = _threads(value)
        self._h.threads = n
        self._threads = n

    @property
    def threads_used(self) -> int:
        """The threads the library works on now (``threads=0`` resolved)."""
        return self._h.threads

    @property
    def tables(self) -> bool:
        """Whether the corrector was built with the panorama and lookup tables."""
        return self._tables

    @property
    def geometry(self) -> Geometry:
        """The geometry the library derived for this configuration."""
        return Geometry(**self._h.geometry())

    def reconfigure(
        self,
        rect: Union[None, str, Sequence[float]] = None,
        width: Optional[int] = None,
        height: Optional[int] = None,
        mount: Union[None, str, int] = None,
        rebuild: bool = True,
        *,
        frame: Optional[Frame] = None,
        fmt: Optional[str] = None,
    ) -> None:
        """Reconfigures the live corrector (QmAlgo_FCU_Ctrl).

        Unnamed settings stay as they are. ``rebuild=True`` derives
        everything again from the circle on (the tables too, if the
        corrector has them); ``rebuild=False`` only re-derives the working
        frame and crop window, which keeps the size. After any
        reconfiguration :meth:`outline` is served. On a refusal the
        corrector keeps its configuration.
        """
        w = self._width if width is None else _int(width, "width")
        h = self._height if height is None else _int(height, "height")
        m = self._mount if mount is None else _mount(mount)
        rebuild = _bool(rebuild, "rebuild")
        if rect is None:
            r = self._rect
        elif isinstance(rect, str) and rect == "auto":
            r = _rect(_detect_rect(frame, fmt, self.full_range, w, h))
        else:
            r = _rect(rect)
        self._h.ctrl(w, h, *r, 2 if rebuild else 0)
        self._width, self._height, self._rect, self._mount = w, h, r, m

    def close(self) -> None:
        """Releases the library handle; later calls raise NullPtrError."""
        self._h.close()

    def __enter__(self) -> "Corrector":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __repr__(self) -> str:
        return "Corrector(%d, %d, rect=%r, mount=%r, tables=%r, threads=%d)" % (
            self._width,
            self._height,
            self._rect,
            self.mount,
            self._tables,
            self._threads,
        )

    # -- views

    def _view(self, frame, fmt, out, mode, angle=0.0, window=(0.0, 0.0, 1.0, 0, 0, 0, 0)):
        """A view; ``window`` the checked PTZ arguments :func:`_window` gives."""
        return self._h.view(
            frame,
            _choice(fmt, "fmt", _FORMATS),
            _choice(out, "out", _FORMS),
            self.full_range,
            mode,
            self._mount,
            angle,
            *window,
        )

    def source(self, frame: Frame, *, fmt: Optional[str] = None, out: Optional[str] = None) -> Frame:
        """A copy of the source frame, made by the library.

        Args:
            frame: a frame of the configured size (see the module's forms).
            fmt: "i420", "nv12" or "bgr"; only needed for an NV12 block.
            out: the form of the result; default the frame's own form.
        """
        return self._view(frame, fmt, out, _qm_fcu.MODE_SOURCE)

    def pano360(self, frame: Frame, angle: float = 0.0, *, fmt: Optional[str] = None, out: Optional[str] = None) -> Frame:
        """The 360-degree panorama of a ceiling or desktop camera, turned by
        ``angle`` degrees (-360..360). Needs ``tables=True``."""
        return self._view(frame, fmt, out, _qm_fcu.MODE_PANO360, angle=_float(angle, "angle"))

    def pano180(self, frame: Frame, angle: float = 0.0, *, fmt: Optional[str] = None, out: Optional[str] = None) -> Frame:
        """The panorama in two 180-degree halves, one above the other, turned
        by ``angle`` degrees. Needs ``tables=True``."""
        return self._view(frame, fmt, out, _qm_fcu.MODE_PANO180, angle=_float(angle, "angle"))

    def lookup(self, frame: Frame, *, fmt: Optional[str] = None, out: Optional[str] = None) -> Frame:
        """The chord-stretch (lookup-table) view of a wall camera. Needs
        ``tables=True``."""
        return self._view(frame, fmt, out, _qm_fcu.MODE_REMAP)

    def ptz(
        self,
        frame: Frame,
        x: float,
        y: float,
        zoom: float = 1.0,
        out_size: Tuple[int, int] = (640, 480),
        channel: int = 0,
        max_window: bool = False,
        *,
        fmt: Optional[str] = None,
        out: Optional[str] = None,
    ) -> Frame:
        """A virtual PTZ view.

        Args:
            x, y: the target, fractions 0 <= x, y < 1 of the circle's working
                frame (wall mount: of its square).
            zoom: window size factor (the library raises values below 0.5).
            out_size: requested output (width, height), sides up to 10240;
                the library takes the width down to a multiple of 8 and three
                quarters of the height down to a multiple of 4. Ceiling and
                desktop views come out at their window's size, wall views at
                this size.
            channel: PTZ channel 0..8, one table cache each.
            max_window: the largest window the circle allows.
        """
        return self._view(frame, fmt, out, _qm_fcu.MODE_PTZ, window=_window(x, y, zoom, out_size, channel, max_window))

    def _rect_request(self, pan, tilt, hfov, size, roll, lens, lens_fov, mount, channel) -> Tuple:
        """The rectilinear request the handle takes, checked: mount, channel, lens,
        lens field, pan, tilt, roll, horizontal field, output width and height."""
        w, h = _size(size, "size")
        return (self._mount if mount is None else _mount(mount), _int(channel, "channel"), _lens(lens),
                _float(lens_fov, "lens_fov"), _float(pan, "pan"), _float(tilt, "tilt"), _float(roll, "roll"),
                _float(hfov, "hfov"), w, h)

    def rectilinear(
        self,
        frame: Frame,
        pan: float,
        tilt: float,
        hfov: float = 90.0,
        size: Tuple[int, int] = (640, 480),
        *,
        roll: float = 0.0,
        lens: str = "equidistant",
        lens_fov: float = 180.0,
        mount: Union[None, str, int] = None,
        channel: int = 0,
        fmt: Optional[str] = None,
        out: Optional[str] = None,
    ) -> Frame:
        """A rectilinear (perspective) view: what a pinhole camera turned
        towards (pan, tilt) would see; straight lines of the scene stay
        straight (QmAlgo_FCU_ProcessRectilinear, docs/rectilinear.md).

        Args:
            pan: degrees clockwise from the top of the fisheye image as it
                lies in the frame.
            tilt: degrees away from the optical axis: 0 looks along it, 90 at
                the horizon of a ceiling or desktop camera.
            hfov: the view's horizontal field of view, degrees in (0, 180);
                the vertical one follows from ``size`` (square pixels).
            size: the output (width, height), even sides 2..10240.
            roll: degrees; 0 keeps the view upright, positive turns its up
                clockwise.
            lens: the camera's lens model, "equidistant" (r = f theta),
                "equisolid", "stereographic" or "orthographic".
            lens_fov: degrees the lens covers across the circle, (0, 360].
            mount: the mount of this view; default the corrector's.
            channel: table cache 0..8 (rebuilt only when the direction,
                fields, size, lens or mount change), apart from the PTZ ones.

        Raises:
            ParamError: an unknown lens, a field of view or size out of range,
                a non-finite angle, a direction whose view lies wholly outside
                the lens's field.
        """
        return self._h.rectilinear(
            frame,
            _choice(fmt, "fmt", _FORMATS),
            _choice(out, "out", _FORMS),
            self.full_range,
            self._rect_request(pan, tilt, hfov, size, roll, lens, lens_fov, mount, channel),
        )

    def rectilinear_point(
        self,
        x: float,
        y: float,
        pan: float,
        tilt: float,
        hfov: float = 90.0,
        size: Tuple[int, int] = (640, 480),
        *,
        to: str = "view",
        roll: float = 0.0,
        lens: str = "equidistant",
        lens_fov: float = 180.0,
        mount: Union[None, str, int] = None,
        channel: int = 0,
    ) -> Tuple[float, float]:
        """Maps a point between the source frame and the rectilinear view of
        these settings (as :meth:`rectilinear` takes them):
        ``to="view"`` from the source onto the view, ``to="source"`` back.
        Points are fractions (x, y) where 0 is the first pixel's centre and 1
        the last's, of the source frame and of the view; a view point may lie
        outside 0..1 (seen by the lens, outside the window). A source point
        behind the view raises ParamError."""
        if to not in ("view", "source"):
            raise ParamError("to must be 'view' or 'source', not %r" % (to,))
        direction = _qm_fcu.RECT_FISH_TO_VIEW if to == "view" else _qm_fcu.RECT_VIEW_TO_FISH
        return self._h.rectilinear_point(
            direction, _float(x, "x"), _float(y, "y"),
            self._rect_request(pan, tilt, hfov, size, roll, lens, lens_fov, mount, channel))

    def rectilinear_outline(
        self,
        pan: float,
        tilt: float,
        hfov: float = 90.0,
        size: Tuple[int, int] = (640, 480),
        *,
        onto: str = "source",
        roll: float = 0.0,
        lens: str = "equidistant",
        lens_fov: float = 180.0,
        mount: Union[None, str, int] = None,
        channel: int = 0,
    ) -> List[np.ndarray]:
        """The edges of the rectilinear view of these settings traced onto
        ``onto="source"`` (fractions of the source frame, as
        :meth:`rectilinear_point` gives them) or ``"pano360"`` (fractions of
        the unturned 360-degree panorama, 1.0 its last pixel; ceiling and
        desktop mounts, a corrector with tables). Returns a list of (N, 2)
        float32 polylines: an edge is cut where it leaves the lens's field
        or crosses the panorama's seam. Served on any corrector."""
        targets = {"source": _qm_fcu.RECT_OUTLINE_SOURCE, "pano360": _qm_fcu.RECT_OUTLINE_PANO360}
        if onto not in targets:
            raise ParamError("unknown onto %r (source, pano360)" % (onto,))
        return self._h.rectilinear_outline(
            targets[onto], self._rect_request(pan, tilt, hfov, size, roll, lens, lens_fov, mount, channel))

    def view_size(
        self,
        view: str,
        x: float = 0.0,
        y: float = 0.0,
        zoom: float = 1.0,
        out_size: Tuple[int, int] = (640, 480),
        channel: int = 0,
        max_window: bool = False,
    ) -> Tuple[int, int]:
        """The (width, height) of the view that the method named ``view``
        ("source", "pano360", "pano180", "lookup" or "ptz", with the same
        settings) returns, asked of the library without rendering anything.
        A PTZ window sized here may still be refused when rendered (a wall
        window that does not fit after being pulled in)."""
        mode = _view(view, "view", tuple(VIEWS))
        return self._h.view_size(mode, self._mount, *_window(x, y, zoom, out_size, channel, max_window))

    # -- outlines and points

    def outline(
        self,
        x: float,
        y: float,
        onto: str = "source",
        zoom: float = 1.0,
        out_size: Tuple[int, int] = (640, 480),
        max_window: bool = False,
        channel: int = 0,
    ) -> List[np.ndarray]:
        """The outline of the PTZ window that :meth:`ptz` with these settings
        shows, on another view: ``onto="source"`` or ``"pano360"`` (the
        unturned panorama) for ceiling and desktop windows, ``"lookup"`` for
        wall windows.

        Returns a list of polylines, each an (N, 2) float32 array of points
        as fractions (x, y) of that view's width and height (1.0 names the
        last pixel). The list is empty until the corrector has been
        reconfigured (``outlines=True`` or :meth:`reconfigure`).
        """
        onto_mode = _view(onto, "onto", ("source", "pano360", "lookup", "pano180", "ptz"))
        return self._h.outline(onto_mode, self._mount, *_window(x, y, zoom, out_size, channel, max_window))

    def transform_point(
        self,
        x: float,
        y: float,
        src: str = "fisheye",
        dst: str = "pano360",
        zoom: float = 1.0,
        max_window: bool = False,
    ) -> Tuple[float, float]:
        """Converts a point between the fisheye frame (fractions of the
        circle's square), the 360-degree panorama ("pano360", ceiling and
        desktop mounts) and the lookup-table view ("lookup", wall mount).

        ``zoom`` and ``max_window`` size the PTZ window a lookup-table point
        is kept inside; a panorama point is pulled in as far as a PTZ view of
        that zoom can be aimed. Returns (x, y), fractions of ``dst``.
        """
        names = ("fisheye", "source", "pano360", "lookup", "pano180", "ptz")
        z = _float(zoom, "zoom") * 10000.0
        if math.isnan(z) or abs(z) > 2**31 - 1:
            raise ParamError("zoom is %r, out of the range the library takes" % zoom)
        return self._h.point_transform(
            self._mount,
            _float(x, "x"),
            _float(y, "y"),
            _view(src, "src", names),
            _view(dst, "dst", names),
            int(math.copysign(math.floor(abs(z) + 0.5), z)),  # rounded half away from zero
            _qm_fcu.SIZE_MODE_MAX if _bool(max_window, "max_window") else 0,
        )

    def correct_point(
        self,
        x: float,
        y: float,
        view: str = "ptz",
        zoom: float = 1.0,
        max_window: bool = False,
    ) -> Tuple[float, float, float]:
        """Corrects a fisheye point (fractions of the working frame) for the
        request it is to be shown with (``view`` "ptz", "source", "pano180",
        "pano360" or "lookup"). Returns (x, y, zoom): the point and the zoom
        a PTZ request would use."""
        return self._h.correct_point(
            _view(view, "view", ("ptz", "source", "pano180", "pano360", "lookup")),
            self._mount,
            _float(x, "x"),
            _float(y, "y"),
            _float(zoom, "zoom"),
            _qm_fcu.SIZE_MODE_MAX if _bool(max_window, "max_window") else 0,
        )


def bgr_to_i420(bgr: np.ndarray, full_range: bool = False) -> np.ndarray:
    """An (H, W, 3) BGR picture as one (H * 3 / 2, W) I420 block (even sides),
    converted with libyuv as the views convert BGR frames."""
    return _qm_fcu.bgr_to_i420(bgr, _bool(full_range, "full_range"))


def i420_to_bgr(i420: np.ndarray, full_range: bool = False) -> np.ndarray:
    """One (H * 3 / 2, W) I420 block as an (H, W, 3) BGR picture, converted
    with libyuv as the views convert their results."""
    return _qm_fcu.i420_to_bgr(i420, _bool(full_range, "full_range"))
