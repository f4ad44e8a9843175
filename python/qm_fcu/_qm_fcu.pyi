"""The compiled half of qm_fcu (use the qm_fcu package instead)."""

from typing import List, Tuple, Union

import numpy as np

__version__: str

def library_version() -> str: ...
MOUNT_WALL: int
MOUNT_DESKTOP: int
MOUNT_CEILING: int
MODE_SOURCE: int
MODE_PTZ: int
MODE_PANO180: int
MODE_PANO360: int
MODE_REMAP: int
SIZE_MODE_MAX: int
ERR_PARAM: int
ERR_NULLPTR: int
ERR_NOMEM: int
EXEC_THREADS_MAX: int
LENS_EQUIDISTANT: int
LENS_EQUISOLID: int
LENS_STEREOGRAPHIC: int
LENS_ORTHOGRAPHIC: int
RECT_FISH_TO_VIEW: int
RECT_VIEW_TO_FISH: int
RECT_OUTLINE_SOURCE: int
RECT_OUTLINE_PANO360: int

_Frame = Union[np.ndarray, Tuple[np.ndarray, ...]]
# mount, channel, lens, lens_fov, pan, tilt, roll, hfov, out_width, out_height
_RectRequest = Tuple[int, int, int, float, float, float, float, float, int, int]

class Handle:
    def __init__(
        self,
        width: int,
        height: int,
        left: float,
        right: float,
        top: float,
        bottom: float,
        tables: bool,
        threads: int = ...,
    ) -> None: ...
    threads: int
    def close(self) -> None: ...
    def ctrl(
        self, width: int, height: int, left: float, right: float, top: float, bottom: float, table_mode: int
    ) -> None: ...
    def geometry(self) -> dict: ...
    def view(
        self,
        frame: object,
        format: str,
        out: str,
        full_range: bool,
        mode: int,
        mount: int,
        angle: float,
        x: float,
        y: float,
        zoom: float,
        out_width: int,
        out_height: int,
        channel: int,
        size_mode: int,
    ) -> _Frame: ...
    def view_size(
        self,
        mode: int,
        mount: int,
        x: float,
        y: float,
        zoom: float,
        out_width: int,
        out_height: int,
        channel: int,
        size_mode: int,
    ) -> Tuple[int, int]: ...
    @property
    def frames_rearranged(self) -> int: ...
    def outline(
        self,
        mode: int,
        mount: int,
        x: float,
        y: float,
        zoom: float,
        out_width: int,
        out_height: int,
        channel: int,
        size_mode: int,
    ) -> List[np.ndarray]: ...
    def point_transform(
        self, mount: int, x: float, y: float, src_mode: int, dst_mode: int, zoom: int, size_mode: int
    ) -> Tuple[float, float]: ...
    def correct_point(
        self, mode: int, mount: int, x: float, y: float, zoom: float, size_mode: int
    ) -> Tuple[float, float, float]: ...
    def rectilinear(self, frame: object, format: str, out: str, full_range: bool, request: _RectRequest) -> _Frame: ...
    def rectilinear_point(self, direction: int, x: float, y: float, request: _RectRequest) -> Tuple[float, float]: ...
    def rectilinear_outline(self, target: int, request: _RectRequest) -> List[np.ndarray]: ...

def bgr_to_i420(bgr: np.ndarray, full_range: bool = ...) -> np.ndarray: ...
def i420_to_bgr(i420: np.ndarray, full_range: bool = ...) -> np.ndarray: ...
HAS_DETECTOR: bool

def detect_circle(frame: object, format: str, width: int, height: int, full_range: bool) -> dict: ...
