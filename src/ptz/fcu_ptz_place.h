/*
 * Window sizes of a frame request, the per-mount PTZ record (placement, fit
 * test, map builder, home point, memory tags) and the placement of a PTZ
 * window on its plane: the wall plane for the wall mount, the PTZ plane for
 * the ceiling and desktop mounts. The outline request shares the target and
 * centre steps.
 */
#ifndef FCU_PTZ_PLACE_H
#define FCU_PTZ_PLACE_H

#include "base/fcu_mem_tags.h"
#include "core/fcu_context.h"
#include "ptz/fcu_ptz_geometry.h"

/* Sizes a request asks for: the window on the plane, the base output and the
 * zoom as used. */
typedef struct FCU_WINDOW_SIZE_S {
    int32_t iW;
    int32_t iH;
    int32_t iBaseW;
    int32_t iBaseH;
    float f32Zoom;
} FCU_WINDOW_SIZE_S;

/*
 * One PTZ producer per mount, chosen once per request by FCU_PTZMountOf:
 * everything that differs between the wall plane and the PTZ plane.
 */
typedef struct FCU_PTZ_MOUNT_S {
    int32_t iMountIdx;
    /* Places the window of a checked request on the plane and fills the
     * view request's centre, output size (and direction). 0 or FCU_ERR_PARAM. */
    int32_t (*pfnPlace)(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, const FCU_WINDOW_SIZE_S *pstSize,
                        FCU_VIEW_REQ_S *pstView);
    /* Publishes the corners of a window and tests that it fits the circle. */
    int32_t (*pfnFit)(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx);
    /* Builds (or keeps) the channel slot's tables for a window. */
    int32_t (*pfnBuildMap)(FCU_CONTEXT_S *pstCtx, int32_t iSlot, const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx,
                           int32_t iDirX, int32_t iDirY);
    /* The image of the circle centre on the plane: the pull-in moves towards it. */
    void (*pfnHome)(const FCU_CONTEXT_S *pstCtx, int32_t *piX, int32_t *piY);
    /* Wall: the base output must have pixels, and the view is rendered only
     * if its final window fits (a pulled-in ceiling window renders anyway). */
    int32_t iWall;
    FCU_MEM_TAG_S astPlaneAlloc[3];
    FCU_MEM_TAG_S astPlaneFree[3];
} FCU_PTZ_MOUNT_S;

/* The record of a mount type, or null for a type without a plane and a
 * producer that agree (anything but wall, desktop and ceiling). */
const FCU_PTZ_MOUNT_S *FCU_PTZMountOf(int32_t iMountType);
/* The record of a mount index (0 ceiling, 1 desktop, 2 wall). */
const FCU_PTZ_MOUNT_S *FCU_PTZMountOfIndex(int32_t iMountIdx);

void FCU_CalcWindowSizes(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, FCU_WINDOW_SIZE_S *pstSize);

/* The vertical margin that keeps a wall window inside the wall view. */
double FCU_WallMargin(float f32Zoom, int32_t iW);

/* The target of a request as an offset from the working frame's centre,
 * rounded half up. */
void FCU_TargetOffset(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, int32_t *piDx, int32_t *piDy);
/* Ceiling and desktop: the centre of a window straight above the PTZ plane's
 * centre at the distance of target offset (dx, dy). */
void FCU_PlaneWindowCentre(const FCU_CONTEXT_S *pstCtx, int64_t i64Dx, int64_t i64Dy, int32_t *piX, int32_t *piY);
/* Wall: the unclamped centre of the window of target offset (dx, dy) on the
 * wall plane, and its column clamped so that a window of width w stays in
 * the wall view. */
void FCU_WallWindowCentre(const FCU_CONTEXT_S *pstCtx, int64_t i64Dx, int64_t i64Dy, int32_t *piX, int32_t *piY);
int32_t FCU_ClampWallColumn(const FCU_CONTEXT_S *pstCtx, int32_t x, int32_t w);

/* Checks the target of a PTZ request, picks its mount's record, places its
 * window, publishes the centre in g_iPTZ_x and g_iPTZ_y and fills the PTZ
 * members of the view request. 0, or FCU_ERR_PARAM with nothing published. */
int32_t FCU_PlacePTZWindow(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq,
                           const FCU_WINDOW_SIZE_S *pstSize, FCU_VIEW_REQ_S *pstView);

/* The same placement without publishing anything (the size query), and the
 * publication of a placed window's centre. */
int32_t FCU_PlacePTZWindowOnly(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq,
                               const FCU_WINDOW_SIZE_S *pstSize, FCU_VIEW_REQ_S *pstView);
void FCU_PublishPTZCentre(const FCU_VIEW_REQ_S *pstView);

#endif /* FCU_PTZ_PLACE_H */
