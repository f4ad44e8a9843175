/*
 * qm_algo_fcu: fisheye correction for planar YUV 4:2:0 frames.
 *
 * A caller creates a handle, configures it once with the size of its source
 * frames and the rectangle that holds the fisheye circle, and then asks, frame
 * by frame, for one corrected view: a copy of the source, a 360-degree
 * panorama turned by an angle, a two-half panorama, the chord-stretch view of
 * a wall camera, or a virtual PTZ view steered by a target point and a zoom.
 * Points can be mapped between views and the outline of a PTZ window can be
 * traced onto other views.
 *
 * Plain C ABI. Every function that can fail returns 0 or one of the negative
 * FCU_ERR_* codes; QmAlgo_FCU_Creat returns null on failure. The library starts
 * no threads and reads no files or environment. One handle must not be used by
 * two calls at the same time; separate handles may be used on separate threads.
 * docs/api.md (installed as share/doc/qm_algo_fcu/api.md) describes every
 * function, record and error.
 *
 * Images (FCU_IMAGE_S): the luma plane is iWidth x iHeight bytes, rows back to
 * back (the stride is the width). A source whose two chroma pointers are both
 * null is taken as contiguous and the library writes
 *   pu8U = pu8Y + iWidth * iHeight
 *   pu8V = pu8U + (iWidth * iHeight) / 4
 * into the caller's record. Result images are always written contiguously
 * from the caller's pu8Y; the library sets pu8U, pu8V, iWidth and iHeight.
 *
 * Buffer sizes, with W x H the source size, Wc = (W + 1) >> 1 and
 * Hc = (H + 1) >> 1. Each chroma plane of a source is Wc x Hc bytes, rows of
 * Wc bytes; reads stay inside the planes whatever the configuration.
 *   contiguous source:  W * H + (W * H) / 4 + Wc * Hc bytes from pu8Y
 *                       (W * H * 3 / 2 for even sides; for odd sides the
 *                       placement above makes V overlap the end of U and
 *                       end past W * H * 3 / 2)
 *   source copy:        W * H + 2 * ((W * H) / 4) bytes
 *   360-degree and two-half panorama, lookup-table view, PTZ view: with
 *   w x h the view's size as the result reports it for the 360-degree
 *   panorama, the lookup-table view and the PTZ view (the two-half panorama
 *   has the bytes of the 360-degree one),
 *                       w * h + 2 * (((w + 1) >> 1) * ((h + 1) >> 1)) bytes,
 *                       which is w * h * 3 / 2 for the table views (their
 *                       sides are even).
 */
#ifndef QM_ALGO_FCU_H
#define QM_ALGO_FCU_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(FCU_BUILDING_LIBRARY)
#    define FCU_API __declspec(dllexport)
#  else
#    define FCU_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define FCU_API __attribute__((visibility("default")))
#else
#  define FCU_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Version of this header. QmAlgo_FCU_GetVersion returns the version of the
 * library that is loaded, in the same form; a program built against 1.y runs
 * with any library 1.x with x >= y (exports are only ever added). */
#define FCU_VERSION_MAJOR 1
#define FCU_VERSION_MINOR 1
#define FCU_VERSION_PATCH 0
#define FCU_VERSION ((FCU_VERSION_MAJOR << 16) | (FCU_VERSION_MINOR << 8) | FCU_VERSION_PATCH)

/* Error codes. */
#define FCU_OK            0
#define FCU_ERR_PARAM   (-2) /* a value out of range, a window that does not fit, an inconsistent request */
#define FCU_ERR_NULLPTR (-8) /* a required pointer or table is missing */
#define FCU_ERR_NOMEM   (-9) /* an allocation failed */
#define FCU_ERR_NOCIRCLE (-11) /* no fisheye circle found in the plane */
#define FCU_ERR_EXEC   (-12) /* the executor skipped or repeated a task (QmAlgo_FCU_SetExecutor); output undefined */

/* Mount types (FCU_PROC_PARAM_S.iMountType, FCU_POINT_PARAM_S.iMountType). */
#define FCU_MOUNT_WALL    1 /* on a wall, optical axis horizontal */
#define FCU_MOUNT_DESKTOP 2 /* on a desk or floor, looking up */
#define FCU_MOUNT_CEILING 3 /* on a ceiling, looking down */

/* View flags, chosen from the view mode codes of a request. */
#define FCU_VIEW_SOURCE   1
#define FCU_VIEW_PTZ      2
#define FCU_VIEW_PANO180  4
#define FCU_VIEW_PANO360  8
#define FCU_VIEW_REMAP   16

/* View mode codes of FCU_PROC_PARAM_S.iViewMode and FCU_POINT_PARAM_S.
 * Any value not listed selects the lookup-table view (FCU_VIEW_REMAP). */
#define FCU_MODE_SOURCE   0x500  /* also 0x1000, 0x40000 */
#define FCU_MODE_PTZ      0x100  /* also 0x50000 */
#define FCU_MODE_PANO180  0x200  /* also 0x2000, 0x10000 */
#define FCU_MODE_PANO360  0x300  /* also 0x3000, 0x20000 */
#define FCU_MODE_REMAP    0x700

/* Largest number of outline points a caller's buffer must hold. */
#define FCU_OUTLINE_MAX_POINTS 8192
#define FCU_OUTLINE_MAX_LINES  16

/* Size mode of FCU_PROC_PARAM_S.iSizeMode: the largest window the circle allows. */
#define FCU_SIZE_MODE_MAX 4

/* A point in pixels. */
typedef struct QM_ALG_POINT_S {
    int32_t iX;
    int32_t iY;
} QM_ALG_POINT_S;

/* A point as fractions of a view's width and height; 1.0 names the last pixel. */
typedef struct FCU_POINTF_S {
    float f32X;
    float f32Y;
} FCU_POINTF_S;

/* A planar YUV 4:2:0 image (see the top of this file for the plane placement). */
typedef struct FCU_IMAGE_S {
    int32_t iWidth;  /* width in pixels, also the luma row stride */
    int32_t iHeight; /* height in pixels */
    uint8_t *pu8Y;   /* luma plane */
    uint8_t *pu8U;   /* first chroma plane */
    uint8_t *pu8V;   /* second chroma plane */
} FCU_IMAGE_S;

/* Configuration of QmAlgo_FCU_Init and QmAlgo_FCU_Ctrl.
 * The rectangle may reach beyond 0..1 (a circle cut off by the frame), but
 * both calls refuse with FCU_ERR_PARAM, leaving the handle as it was, a
 * rectangle with an edge that is not a finite number, a right edge left of
 * the left one or a bottom above the top, or one without a part inside the
 * frame in either direction; the working frame moves the left and top
 * edges inwards by a few thousandths, and a rectangle whose crop window
 * then starts past the last column or row is refused too. An empty rectangle (equal left and right, or
 * equal top and bottom) is taken by Init as the whole frame; Ctrl keeps it
 * as given, and its empty side must then lie at 0 <= edge < 1. */
typedef struct FCU_INIT_PARAM_S {
    int32_t iReserved;   /* stored, not used */
    int32_t iSrcWidth;   /* source frame width, 1..10240 */
    int32_t iSrcHeight;  /* source frame height, 1..10240 */
    int32_t iTableMode;  /* Init: 1 builds the panorama and lookup tables; Ctrl: 2 rebuilds everything */
    float f32Left;       /* rectangle holding the fisheye circle, fractions of the source width ... */
    float f32Right;
    float f32Top;        /* ... and of the source height */
    float f32Bottom;
    int32_t aiReserved[25]; /* stored, not used */
} FCU_INIT_PARAM_S;

/* One frame request of QmAlgo_FCU_Process. */
typedef struct FCU_PROC_PARAM_S {
    int32_t iReserved0;
    int32_t iMountType;  /* FCU_MOUNT_* */
    int32_t iViewMode;   /* view mode code */
    int32_t iReserved1;
    int32_t iPtzChannel; /* PTZ channel; one table cache per channel, taken modulo 9 */
    float f32PosX;       /* PTZ target, fraction 0 <= x < 1 */
    float f32PosY;       /* PTZ target, fraction 0 <= y < 1 */
    float f32Zoom;       /* PTZ window size factor */
    int32_t iOutWidth;   /* requested PTZ output width */
    int32_t iOutHeight;  /* requested PTZ output height (three quarters of it are used) */
    int32_t iOutline;    /* non-zero: trace the PTZ window's outline instead of rendering */
    float f32Angle;      /* panorama rotation in degrees */
    int32_t iSizeMode;   /* FCU_SIZE_MODE_MAX: the largest window the circle allows */
} FCU_PROC_PARAM_S;

/* One polyline of an outline. */
typedef struct FCU_POLYLINE_S {
    int32_t iPointNum;
    FCU_POINTF_S *pstPoints;
} FCU_POLYLINE_S;

/* Outline result: the caller sets astLine[0].pstPoints to a buffer of
 * FCU_OUTLINE_MAX_POINTS points before the request. */
typedef struct FCU_OUTLINE_S {
    int32_t iLineNum;
    FCU_POLYLINE_S astLine[FCU_OUTLINE_MAX_LINES];
} FCU_OUTLINE_S;

/* Result record of QmAlgo_FCU_Process. */
typedef struct FCU_PROC_OUT_S {
    uint64_t pReserved;
    FCU_IMAGE_S *pstImage;     /* result image; its pu8Y points to the caller's buffer */
    FCU_OUTLINE_S *pstOutline; /* filled by an outline request */
} FCU_PROC_OUT_S;

/* Request of QmAlgo_FCU_Point_Transform. */
typedef struct FCU_POINT_PARAM_S {
    int32_t iReserved0;
    int32_t iMountType; /* FCU_MOUNT_* */
    int32_t iReserved1;
    float f32PosX;      /* the point, fractions of its view */
    float f32PosY;
    int32_t iSrcMode;   /* view mode code of the view the point is given in */
    int32_t iDstMode;   /* view mode code of the view it is wanted in */
    int32_t iZoom;      /* PTZ zoom factor times 10000 */
    int32_t iSizeMode;  /* as FCU_PROC_PARAM_S.iSizeMode */
} FCU_POINT_PARAM_S;

/* The geometry a configured handle derived: all sizes in pixels. Points of a
 * view are exchanged as fractions of that view's size as given here. */
typedef struct FCU_GEOMETRY_S {
    int32_t iSrcWidth;      /* configured source size */
    int32_t iSrcHeight;
    int32_t iWorkWidth;     /* working frame in which the circle is computed */
    int32_t iWorkHeight;
    int32_t iElliptic;      /* 1: anamorphic source, stretched back to the crop window */
    int32_t iCropX;         /* the working frame's place in the source */
    int32_t iCropY;
    int32_t iCropW;
    int32_t iCropH;
    int32_t iCenterX;       /* the fisheye circle, in working-frame pixels */
    int32_t iCenterY;
    int32_t iRadius;
    int32_t iRadiusUse;     /* outer radius sampled by the table views */
    int32_t iSquareX;       /* the square around the circle (fisheye point fractions) */
    int32_t iSquareY;
    int32_t iSquareSide;
    int32_t iPtzPlaneW;     /* plane of the ceiling and desktop PTZ windows */
    int32_t iPtzPlaneH;
    int32_t iWallPlaneSide; /* plane of the wall PTZ windows */
    int32_t iPanoWidth;     /* 360-degree panorama, nominal (point fractions, outlines) */
    int32_t iPanoHeight;
    int32_t iPanoViewWidth; /* 360-degree panorama as delivered (half the nominal size for large circles) */
    int32_t iPanoViewHeight;
    int32_t iLookupWidth;   /* lookup-table view of the wall mount */
    int32_t iLookupHeight;
    int32_t iHasTables;     /* 1 when the panorama and lookup-table views can be made */
    int32_t iCtrlDone;      /* 1 once QmAlgo_FCU_Ctrl has run: outlines are served */
} FCU_GEOMETRY_S;

/* Lifecycle. The handle is an opaque pointer owned by the library. */
FCU_API void *QmAlgo_FCU_Creat(int32_t iSeg);
FCU_API int32_t QmAlgo_FCU_Init(void *pvHandle, const FCU_INIT_PARAM_S *pstParam);
FCU_API int32_t QmAlgo_FCU_Ctrl(void *pvHandle, const FCU_INIT_PARAM_S *pstParam);
FCU_API int32_t QmAlgo_FCU_Release(void *pvHandle);
FCU_API int32_t QmAlgo_FCU_GetLibInfo(void *pvInfo); /* returns 0 and writes nothing */
/* Run-time version of the loaded library, in the form of FCU_VERSION. */
FCU_API int32_t QmAlgo_FCU_GetVersion(void);
/* Fills the geometry of a configured handle. 0, or FCU_ERR_NULLPTR. */
FCU_API int32_t QmAlgo_FCU_GetGeometry(void *pvHandle, FCU_GEOMETRY_S *pstGeometry);

/*
 * Threads lent by the caller. The library starts no threads; a caller that
 * wants one frame (or one configuration) computed on several cores gives the
 * handle a parallel-for of its own. The library then splits each call's work
 * into bands of whole rows and calls
 *     pfnRun(pvCtx, pfnTask, pvArg, iCount)
 * once per pass of two bands or more (a pass of one band, such as a view of
 * one row, runs on the calling thread), from the thread that made the
 * library call. pfnRun must call pfnTask(pvArg, i) for every i in 0 ..
 * iCount - 1 exactly once, on any threads, in any order, at once or one
 * after another (all on the calling thread is fine), and return only when
 * every one of those calls has returned. The tasks of one pass write disjoint rows and never call pfnRun;
 * pfnRun must not call into the library with the same handle.
 *
 * The bytes of every view and table are the same whatever the executor, the
 * thread count and the order the tasks run in. A pass whose tasks did not
 * all run (pfnRun returned early, skipped an index, or ran one twice) is
 * detected when pfnRun returns: the library call returns FCU_ERR_EXEC, never
 * a success with half a view; a task run after pfnRun has returned is outside
 * what the library can guard against.
 *
 * QmAlgo_FCU_SetExecutor sets the handle's executor: iThreads (1 ..
 * FCU_EXEC_THREADS_MAX) is how many threads pfnRun runs tasks on at once and
 * sets how many bands a pass is split into (a few per thread). A null pfnRun
 * (with a null pvCtx; iThreads is then not read) gives the handle back one
 * thread: every call runs on the calling thread exactly as with no executor
 * ever set, which is also how a new handle starts. Returns 0, FCU_ERR_NULLPTR
 * for a null handle, or FCU_ERR_PARAM for a null pfnRun with a non-null pvCtx
 * or iThreads outside 1 .. FCU_EXEC_THREADS_MAX; on an error the handle keeps
 * the executor it had. Like every call on a handle, not at the same time as
 * another call on it.
 */
#define FCU_EXEC_THREADS_MAX 64
typedef void (*FCU_TASK_PFN)(void *pvArg, int32_t iIndex);
typedef void (*FCU_RUN_PFN)(void *pvCtx, FCU_TASK_PFN pfnTask, void *pvArg, int32_t iCount);
FCU_API int32_t QmAlgo_FCU_SetExecutor(void *pvHandle, FCU_RUN_PFN pfnRun, void *pvCtx, int32_t iThreads);

/* Frames, points and outlines. A refused frame request writes no byte of the
 * result, with one exception: a PTZ window that does not fit the circle is
 * rendered from the nearest position that does and reported with
 * FCU_ERR_PARAM. The result record's plane pointers (and for a PTZ view its
 * size) may hold the view's placement after a refusal. QmAlgo_FCU_Point_Transform writes *pstOut only
 * when it returns 0, and only a finite point; a result that would not be
 * finite is refused with FCU_ERR_PARAM. QmAlgo_FCU_CorrectPoint returns 0 on
 * valid pointers and gives the point back unchanged when its correction
 * would not be finite. */
FCU_API int32_t QmAlgo_FCU_Process(void *pvHandle, FCU_IMAGE_S *pstSrc, const FCU_PROC_PARAM_S *pstReq,
                                   FCU_PROC_OUT_S *pstOut);
FCU_API int32_t QmAlgo_FCU_Point_Transform(void *pvHandle, const FCU_POINT_PARAM_S *pstReq,
                                           FCU_POINTF_S *pstOut);
FCU_API int32_t QmAlgo_FCU_CorrectPoint(void *pvHandle, FCU_PROC_PARAM_S *pstReq, const FCU_POINTF_S *pstIn,
                                        FCU_POINTF_S *pstOut);

/*
 * Frames as decoders deliver them: QmAlgo_FCU_ProcessFrame gives every view of
 * QmAlgo_FCU_Process (the source copy, both panoramas, the lookup-table view,
 * the PTZ view of every mount and size mode; not outlines) from a source of
 * any row stride in I420 or NV12 into a result of any row stride in I420 or
 * NV12. Its bytes are those of the contiguous I420 view of QmAlgo_FCU_Process,
 * rearranged; the one difference: the source copy of an odd-sized frame
 * copies the whole Wc x Hc chroma planes, where the contiguous copy moves
 * (W * H) / 4 bytes of each.
 *
 * Planes, with w x h a frame's size, wc = (w + 1) >> 1, hc = (h + 1) >> 1:
 *   I420: Y  h rows of w bytes, U and V hc rows of wc bytes each;
 *   NV12: Y  h rows of w bytes, UV hc rows of 2 * wc bytes (U, V pairs);
 *         apu8Plane[2] and aiStride[2] are not read.
 * Row r of plane p starts at apu8Plane[p] + r * aiStride[p]; a stride is at
 * least its row's bytes, and a plane's extent ((rows - 1) * stride + row
 * bytes) is at most INT32_MAX. Only the rows' bytes are read or written:
 * the padding between rows of a result is left as it was.
 *
 * Source: iWidth and iHeight the configured source size. Result: on input,
 * iWidth and iHeight are the most its planes hold (their strides are checked
 * against that width); the call refuses a view larger than that, and on
 * return they hold the view's size, which QmAlgo_FCU_GetViewSize gives
 * beforehand.
 *
 * Cost of a stride other than the width: none for the PTZ view, whose
 * sampler addresses rows by their stride. The panoramas and the
 * lookup-table view read the source through tables of byte offsets: the
 * tables a view reads are re-encoded in place for the source's layout (luma
 * stride, chroma stride, and for NV12 two bytes per chroma sample) by the
 * first such view of a new layout, one pass over their entries (about 10 ms
 * for a panorama's tables and 3.5 ms for the lookup-table view's at
 * 1920 x 1080, some five to eight views), and again whenever
 * QmAlgo_FCU_Process or a frame of another layout reads them: keep one
 * layout per handle and no frame pays it. An I420 source
 * for a table view must give U and V the same stride (one table serves
 * both).
 */
#define FCU_FORMAT_I420 0 /* three planes */
#define FCU_FORMAT_NV12 1 /* luma plane and one interleaved U/V plane (apu8Plane[2] unused) */

/* A frame of QmAlgo_FCU_ProcessFrame (see above). */
typedef struct FCU_FRAME_S {
    int32_t iFormat;       /* FCU_FORMAT_* */
    int32_t iWidth;        /* source: the frame's size; result: in, the most the planes hold; out, the view's size */
    int32_t iHeight;
    int32_t aiStride[3];   /* bytes from one row to the next, per plane */
    uint8_t *apu8Plane[3]; /* Y, U (NV12: UV), V */
} FCU_FRAME_S;

/* Sizes of the view a request gives. */
typedef struct FCU_VIEW_SIZE_S {
    int32_t iWidth;
    int32_t iHeight;
    int32_t iWidthC;   /* chroma plane width ((iWidth + 1) >> 1); NV12 rows hold 2 * iWidthC bytes */
    int32_t iHeightC;  /* chroma plane height ((iHeight + 1) >> 1) */
} FCU_VIEW_SIZE_S;

/*
 * The size of the view a request gives, exactly as QmAlgo_FCU_Process and
 * QmAlgo_FCU_ProcessFrame then report it, without placing, publishing or
 * rendering anything: the globals and the PTZ channel caches stay as they
 * were. 0 and *pstSize written, or, with nothing written, the code the
 * request itself would return before rendering: FCU_ERR_NULLPTR (a null
 * argument; a table view of a handle without tables), FCU_ERR_PARAM (an
 * outline request, a handle not configured, a panorama of the wall mount, a
 * PTZ window that cannot be placed). A PTZ view the query sizes may still be
 * refused when rendered: a wall window that does not fit after being pulled
 * in (FCU_ERR_PARAM, nothing written); a pulled-in ceiling or desktop window
 * is rendered at this size and reports FCU_ERR_PARAM.
 */
FCU_API int32_t QmAlgo_FCU_GetViewSize(void *pvHandle, const FCU_PROC_PARAM_S *pstReq, FCU_VIEW_SIZE_S *pstSize);

/*
 * The view of a request from a frame of any layout into a frame of any
 * layout (see above). Returns what QmAlgo_FCU_Process returns for the same
 * request, with these refusals first, before anything is read or written:
 *   FCU_ERR_NULLPTR  a null handle, frame or request; a null plane of a format
 *                    that needs it;
 *   FCU_ERR_PARAM    iOutline non-zero (outlines stay with QmAlgo_FCU_Process),
 *                    an unknown format, a source not of the configured size,
 *                    a result capacity below 1 x 1, a stride below its row's
 *                    bytes, a plane extent above INT32_MAX or beyond the end
 *                    of the address space, a view larger than the result's
 *                    capacity, a table view of an I420 source whose U and V
 *                    strides differ.
 * pstDst->iWidth and iHeight are written whenever the view was rendered:
 * on 0, and for a pulled-in PTZ window with FCU_ERR_PARAM.
 */
FCU_API int32_t QmAlgo_FCU_ProcessFrame(void *pvHandle, const FCU_FRAME_S *pstSrc, const FCU_PROC_PARAM_S *pstReq,
                                        FCU_FRAME_S *pstDst);

/*
 * The rectilinear (perspective) view: what a pinhole camera turned towards
 * a direction would see, for a stated lens model. Straight lines of the
 * scene stay straight. Directions, in degrees (docs/rectilinear.md has the
 * picture):
 *   f32Pan   clockwise from the top of the fisheye image as it lies in the
 *            frame;
 *   f32Tilt  away from the optical axis: 0 looks along the axis, 90 at the
 *            horizon of a ceiling or desktop camera;
 *   f32Roll  0 keeps the view upright (the scene's up is the view's up: for
 *            a ceiling camera the view's top points away from the image
 *            centre, for a desktop camera towards it; a wall camera's up is
 *            the top of its image); positive turns the view's up clockwise;
 *   f32HFov  the view's horizontal field of view, in (0, 180); the vertical
 *            one follows from the output's aspect (square pixels).
 * The lens: iLens FCU_LENS_* with f32LensFov degrees across the circle, in
 * (0, 360] (orthographic at most 180, stereographic below 360). The circle
 * is the handle's (the configured rectangle's); an elliptic source is
 * stretched back as in the other views.
 * One table cache per channel (iChannel modulo 9, apart from the PTZ
 * channels): it is rebuilt only when the mount, lens, direction, field of
 * view or size changes, or the handle is configured anew.
 */
#define FCU_LENS_EQUIDISTANT   0 /* r = f * theta (the default) */
#define FCU_LENS_EQUISOLID     1 /* r = 2 f sin(theta / 2) */
#define FCU_LENS_STEREOGRAPHIC 2 /* r = 2 f tan(theta / 2) */
#define FCU_LENS_ORTHOGRAPHIC  3 /* r = f sin(theta) */

typedef struct FCU_RECTILINEAR_S {
    int32_t iMountType;   /* FCU_MOUNT_WALL, FCU_MOUNT_DESKTOP or FCU_MOUNT_CEILING */
    int32_t iChannel;     /* table cache, taken modulo 9 (not negative) */
    int32_t iLens;        /* FCU_LENS_* */
    float f32LensFov;     /* degrees across the circle, (0, 360]; 180 the usual */
    float f32Pan;         /* degrees, any finite value */
    float f32Tilt;        /* degrees, any finite value that leaves part of the view inside the lens's field */
    float f32Roll;        /* degrees, any finite value */
    float f32HFov;        /* degrees, (0, 180) */
    int32_t iOutWidth;    /* even, 2..10240 */
    int32_t iOutHeight;   /* even, 2..10240 */
    int32_t aiReserved[4]; /* must be 0 */
} FCU_RECTILINEAR_S;

/*
 * Renders the rectilinear view of a request from a frame of any layout into
 * a frame of any layout (the frame rules above), bilinear, I420 or NV12.
 * 0 and pstDst->iWidth, iHeight set to the view's size, or, with nothing
 * written: FCU_ERR_NULLPTR (a null argument or plane), FCU_ERR_PARAM (a
 * handle not configured, the frame refusals of QmAlgo_FCU_ProcessFrame, a
 * request outside the ranges above, a direction whose view lies wholly
 * outside the lens's field, a view larger than the result's capacity),
 * FCU_ERR_NOMEM; or FCU_ERR_EXEC when the handle's executor skipped or
 * repeated a task of the sampling pass (the result's rows then undefined).
 */
FCU_API int32_t QmAlgo_FCU_ProcessRectilinear(void *pvHandle, const FCU_FRAME_S *pstSrc,
                                              const FCU_RECTILINEAR_S *pstReq, FCU_FRAME_S *pstDst);

/* Directions of QmAlgo_FCU_RectilinearPoint. */
#define FCU_RECT_FISH_TO_VIEW 0
#define FCU_RECT_VIEW_TO_FISH 1

/*
 * One point between the source frame and the rectilinear view of a
 * request. Points are fractions: 0 names the first pixel's centre and 1 the
 * last's, of the source frame (iSrcWidth x iSrcHeight) and of the view
 * (iOutWidth x iOutHeight). 0 and *pstOut, or FCU_ERR_NULLPTR,
 * FCU_ERR_PARAM (as QmAlgo_FCU_ProcessRectilinear; a non-finite point; a
 * source point whose ray lies behind the view, which has no view point).
 * A view point may lie outside 0..1 (the ray is seen but outside the
 * window). Nothing is written on failure; no cache changes.
 */
FCU_API int32_t QmAlgo_FCU_RectilinearPoint(void *pvHandle, const FCU_RECTILINEAR_S *pstReq, int32_t iDirection,
                                            const FCU_POINTF_S *pstIn, FCU_POINTF_S *pstOut);

/* Targets of QmAlgo_FCU_RectilinearOutline. */
#define FCU_RECT_OUTLINE_SOURCE 0 /* fractions of the source frame, as the points above */
#define FCU_RECT_OUTLINE_PANO360 1 /* fractions of the 360-degree panorama (ceiling and desktop) */

/*
 * The edges of a request's view traced onto the source frame or onto the
 * 360-degree panorama of the mount (1.0 the last pixel, as the panorama's
 * points of QmAlgo_FCU_Point_Transform). The caller sets
 * astLine[0].pstPoints to a buffer of FCU_OUTLINE_MAX_POINTS points; the
 * polylines are written one after another into it (astLine[k].pstPoints
 * point into it), at most FCU_OUTLINE_MAX_LINES of them: an edge is cut
 * where it leaves the lens's field or crosses the panorama's seam. 0, or
 * FCU_ERR_NULLPTR, FCU_ERR_PARAM (as QmAlgo_FCU_ProcessRectilinear, an
 * unknown target, the panorama of a wall camera or of a handle without
 * one); nothing is written on failure.
 */
FCU_API int32_t QmAlgo_FCU_RectilinearOutline(void *pvHandle, const FCU_RECTILINEAR_S *pstReq, int32_t iTarget,
                                              FCU_OUTLINE_S *pstOutline);

/* Process-wide state published by PTZ requests; the last writer wins whatever
 * the handle. g_astPointOn360 and g_Fish_x .. g_Lat_y are never written and read 0. */
FCU_API extern int32_t g_iPTZ_x;
FCU_API extern int32_t g_iPTZ_y;
FCU_API extern QM_ALG_POINT_S g_astPointOnPTZ[4];
FCU_API extern QM_ALG_POINT_S g_astPointOnFish[4];
FCU_API extern QM_ALG_POINT_S g_astPointOn360[4];
FCU_API extern int32_t g_Fish_x;
FCU_API extern int32_t g_Fish_y;
FCU_API extern int32_t g_Lat_x;
FCU_API extern int32_t g_Lat_y;

/*
 * Circle detection: finds the rectangle that holds the fisheye circle, for
 * a caller that does not know it.
 *
 * The detector works from the edge of the image circle: a coarse estimate
 * on a downsampled copy of the plane (background and interior levels from
 * its histogram, rays from the bright region's median point, on each ray the
 * strongest outward transition beyond which the ray stays dark), a robust
 * fit of an axis-aligned ellipse to those edge points, then sub-pixel edge
 * positions along 360 rays of the full-resolution plane and a reweighted
 * fit of a circle and of an ellipse; the ellipse is kept only when its two
 * radii differ by more than 2 pixels and 0.75 %. It handles circles off
 * centre, circles cut at the top and bottom by the frame, anamorphic
 * ellipses, vignetting, dark scenes, noise and JPEG blocking, soft rims,
 * grey borders (16 in limited-range video) and text burned into the
 * corners. Circles below about a quarter of the shorter side may be missed.
 *
 * Coordinates: the plane's top-left corner is (0, 0) and pixel (i, j)
 * covers [i, i + 1) x [j, j + 1). The rectangle is the ellipse's bounding
 * box as fractions of the plane: f32Left = (f32CenterX - f32RadiusX) /
 * iWidth, f32Right = (f32CenterX + f32RadiusX) / iWidth, and the same with
 * the height for f32Top and f32Bottom; it is what FCU_INIT_PARAM_S takes.
 * A circle cut off by the frame gives edges outside 0..1 (the rectangle is
 * that of the whole circle); Init clamps the crop window's origin to the
 * frame, so such a circle is not placed where it is. Init takes its anamorphic branch only when the
 * rectangle is 30 or more pixels wider than high (or higher than wide).
 *
 * f32Confidence is the fraction of the rays that could see the edge whose
 * edge point fits the result, times the edge contrast relative to 20 grey
 * levels (capped at 1). Below 0.5 a result deserves a look before use.
 *
 * Several frames of one stream: a dark or blank first frame should not
 * decide, so QmAlgo_FCU_DetectCircleFrames takes the per-pixel median of up
 * to 16 frames (the first ones of a video, or frames some seconds apart)
 * and detects on it; it allocates one plane of iWidth x iHeight bytes
 * through the memory service for the median.
 *
 * Planes are read only inside iWidth x iHeight (rows iStride bytes apart).
 * Neither function keeps state or starts threads; both may run on several
 * threads at once. The allocations (a work area of at most 140 KiB, and
 * the median plane) go through the memory service (segment 0).
 */
typedef struct FCU_CIRCLE_S {
    float f32Left;       /* the rectangle in the form FCU_INIT_PARAM_S takes: fractions of the frame */
    float f32Right;      /* (edges may lie outside 0..1 when the circle is cut off by the frame) */
    float f32Top;
    float f32Bottom;
    int32_t iElliptic;   /* 1: anamorphic (the ellipse is not a circle in pixels) */
    float f32Confidence; /* 0..1 */
    float f32CenterX;    /* pixels of the plane */
    float f32CenterY;
    float f32RadiusX;    /* pixels */
    float f32RadiusY;
} FCU_CIRCLE_S;

/* Finds the fisheye circle in one luma plane. 0 and *pstOut written, or FCU_ERR_NULLPTR,
 * FCU_ERR_PARAM (sizes below 16 or above 10240, stride below width), FCU_ERR_NOMEM,
 * FCU_ERR_NOCIRCLE (a rectilinear, flat or black frame); on failure nothing is written. */
FCU_API int32_t QmAlgo_FCU_DetectCircle(const uint8_t *pu8Y, int32_t iWidth, int32_t iHeight,
                                        int32_t iStride, FCU_CIRCLE_S *pstOut);
/* Several frames of one stream (the per-pixel median decides), iFrames 1..16; every
 * plane pointer must be non-null. The same results as QmAlgo_FCU_DetectCircle. */
FCU_API int32_t QmAlgo_FCU_DetectCircleFrames(const uint8_t *const *ppu8Y, int32_t iFrames,
                                              int32_t iWidth, int32_t iHeight, int32_t iStride,
                                              FCU_CIRCLE_S *pstOut);

/*
 * Memory service settings, process-wide, for the embedding program.
 *
 * Pool mode (0 at load): 0 lets the system heap serve every block; non-zero
 * serves blocks from the pools of QM_MEM_SetConfig below. Switch it only
 * while no handle holds memory: a block is released through the back-end
 * selected at release time, and a back-end refuses a block that is not its
 * own (the release is logged and the block stays allocated until the mode
 * is switched back).
 *
 * Log level (0 at load): messages of the memory service with a level at or
 * below it (7 or 8) are appended to the log file and printed to standard
 * output, or handed to the log sink when one is set; 0 writes nothing.
 *
 * Log path: the file the messages are appended to; null restores the default
 * "D:\log.txt". Returns 0, or FCU_ERR_PARAM for a path of 4096 bytes or more.
 *
 * Log sink: with a sink set, every message the log level lets through goes to
 * pfnSink(pvCtx, level, message) instead of the log file and standard output,
 * which are then left alone; null restores them. A message is one
 * zero-terminated string of at most 1023 bytes, usually ending in a newline.
 * The sink is called on the thread that logs, never by two threads at once,
 * and never again once QM_MEM_SetLogSink has returned with another sink (so
 * the old pvCtx may then be freed). It must not call back into the library;
 * QM_MEM_SetLogSink called from inside the sink does nothing.
 */
FCU_API void QM_MEM_SetPoolMode(int32_t iMode);
FCU_API void QM_MEM_SetLogLevel(int32_t iLevel);
FCU_API int32_t QM_MEM_SetLogPath(const char *pcPath);

/* Receives every message of the memory service instead of the log file and standard output. */
typedef void (*QM_MEM_LOG_SINK_PFN)(void *pvCtx, int32_t iLevel, const char *pcMsg);
FCU_API void QM_MEM_SetLogSink(QM_MEM_LOG_SINK_PFN pfnSink, void *pvCtx); /* null: back to file + stdout */

/*
 * Pool configuration of the memory service, for the embedding program.
 *
 * In pool mode every block comes from a pool of equal-sized blocks, one pool
 * per memory type and pool number. The pool number of a block is the size
 * class of its raw size (the size asked for plus the service's room: 144
 * bytes for plain blocks, the alignment plus 128 for zeroed ones): the
 * smallest k in 0..14 with raw size <= 4096 << k. The library asks only for
 * blocks of memory type QM_MEM_MALLOC. A pool starts empty, grows by one
 * block at a time through pfnAlloc and never shrinks while its configuration
 * is installed; a released block goes back to its pool. Pools of memory
 * types 1 and QM_MEM_NOCACHE cannot grow; QM_MEM_STAT_ONLY is counted and
 * hands out no memory.
 *
 * QM_MEM_SetConfig installs a copy of *pstCfg, replacing the configuration
 * installed before; null removes it. It returns 0, or FCU_ERR_PARAM and
 * leaves the installed configuration as it was when
 *  - a block taken from a pool has not been released yet (replacing or
 *    removing the pools under it is never done silently);
 *  - it is called from one of the configuration's own functions;
 *  - iPoolNum is negative or above QM_MEM_TYPE_NUM * QM_MEM_POOL_CLASSES, or
 *    pstPools is null while iPoolNum is positive;
 *  - a description has an eType outside 0..3, an iPoolID outside 0..14, the
 *    type and number of an earlier description, a block size below
 *    4096 << iPoolID (types 0..2; the block size of type 3 is not used),
 *    only one of pfnLock and pfnUnlock, or a lock object without them;
 *  - pfnRelease is given without pfnAlloc.
 * Replacing or removing a configuration hands every block its pools created
 * to pfnRelease, when given, and forgets them; without pfnRelease that memory
 * stays with the embedding program.
 *
 * A configuration that is missing or incomplete never crashes the library:
 * in pool mode an allocation that needs a pool that is not described, a pool
 * of QM_MEM_MALLOC that must grow while pfnAlloc is null, or any pool while
 * no configuration is installed, fails (QmAlgo_FCU_Creat returns null, the
 * other calls FCU_ERR_NOMEM) and the memory service logs why.
 *
 * Locks: a pool is locked from the moment an allocation or a release selects
 * it until that call returns, including the call of pfnAlloc when the pool
 * grows. With pfnLock and pfnUnlock the library calls them with pvLock; with
 * neither it locks the pool with a mutex of its own, so a configuration
 * without lock functions is safe on several threads too. pfnAlloc may thus
 * run on several threads at once for different pools: it must be
 * thread-safe, and none of the functions may call back into the library.
 * The lock objects and stParam.pvUser must stay valid while the
 * configuration is installed.
 *
 * Order of use: QM_MEM_SetConfig(&cfg), QM_MEM_SetPoolMode(1), handles;
 * after the last handle is released, QM_MEM_SetPoolMode(0) and
 * QM_MEM_SetConfig(NULL).
 */
#define QM_MEM_MALLOC       0  /* pools that grow through pfnAlloc */
#define QM_MEM_NOCACHE      2  /* pools that cannot grow, like type 1 */
#define QM_MEM_STAT_ONLY    3  /* counted only; hands out no memory */
#define QM_MEM_TYPE_NUM     4
#define QM_MEM_POOL_CLASSES 15 /* pool numbers 0..14: blocks of 4 KiB .. 64 MiB */
#define QM_MEM_POOL_BLK_MAX 2048 /* blocks one pool can hold */

/* Locks or unlocks a pool; receives the pool's pvLock. */
typedef void (*QM_MEM_LOCK_PFN)(void *pvLock);

/* One pool. */
typedef struct QM_MEM_POOL_DESC_S {
    int32_t eType;             /* memory type, 0..3 */
    int32_t iPoolID;           /* pool number, 0..14 */
    int32_t iBlkSize;          /* bytes of every block, at least 4096 << iPoolID */
    int32_t iReserved;         /* not read */
    void *pvLock;              /* the caller's lock object, or null */
    QM_MEM_LOCK_PFN pfnLock;   /* both or neither: see "Locks" above */
    QM_MEM_LOCK_PFN pfnUnlock;
} QM_MEM_POOL_DESC_S;

/* Parameter block of the dynamic allocation functions. Each call receives
 * its own copy of QM_MEM_CFG_S.stParam, valid during the call only. */
typedef struct QM_MEM_DYN_PARAM_S {
    int32_t iMemSize;      /* bytes wanted (or given back), written by the library */
    int32_t aiReserved[2]; /* written 0 by the library */
    int32_t iUser;         /* the caller's, passed unchanged */
    void *pvUser;          /* the caller's, passed unchanged */
} QM_MEM_DYN_PARAM_S;

/* Returns iMemSize bytes of any alignment, or null. */
typedef void *(*QM_MEM_DYN_ALLOC_PFN)(QM_MEM_DYN_PARAM_S *pstParam);
/* Takes back a block pfnAlloc returned; iMemSize is the size it was asked for. */
typedef void (*QM_MEM_DYN_RELEASE_PFN)(QM_MEM_DYN_PARAM_S *pstParam, void *pvAddr);

/* A complete pool configuration. Pools not described stay empty and cannot grow. */
typedef struct QM_MEM_CFG_S {
    const QM_MEM_POOL_DESC_S *pstPools; /* the pools, in any order */
    int32_t iPoolNum;                   /* entries of pstPools */
    int32_t iReserved;                  /* not read */
    QM_MEM_DYN_ALLOC_PFN pfnAlloc;      /* grows the pools of QM_MEM_MALLOC; null: they cannot grow */
    QM_MEM_DYN_RELEASE_PFN pfnRelease;  /* optional: takes the blocks back when the configuration goes */
    QM_MEM_DYN_PARAM_S stParam;         /* copied; passed to pfnAlloc and pfnRelease */
} QM_MEM_CFG_S;

FCU_API int32_t QM_MEM_SetConfig(const QM_MEM_CFG_S *pstCfg);

#ifdef __cplusplus
}
#endif

#endif /* QM_ALGO_FCU_H */
