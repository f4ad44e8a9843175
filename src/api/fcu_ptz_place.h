/*
 * Window sizes of a frame request and the placement of a PTZ window on its
 * plane: the wall plane for the wall mount, the PTZ plane for the ceiling
 * and desktop mounts.
 */
#ifndef FCU_PTZ_PLACE_H
#define FCU_PTZ_PLACE_H

#include "api/fcu_internal.h"

/* Sizes a request asks for: the window on the plane, the base output and the
 * zoom as used. */
typedef struct FCU_WINDOW_SIZE_S {
    int32_t iW;
    int32_t iH;
    int32_t iBaseW;
    int32_t iBaseH;
    float f32Zoom;
} FCU_WINDOW_SIZE_S;

void FCU_CalcWindowSizes(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, FCU_WINDOW_SIZE_S *pstSize);

/* The vertical margin that keeps a wall window inside the lookup-table view. */
double FCU_WallMargin(float f32Zoom, int32_t iW);

/* Checks the target of a PTZ request, places its window, publishes the
 * centre in g_iPTZ_x and g_iPTZ_y and fills the PTZ members of the view
 * request. 0, or FCU_ERR_PARAM with nothing published. */
int32_t FCU_PlacePTZWindow(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, int32_t iMountIdx,
                           const FCU_WINDOW_SIZE_S *pstSize, FCU_VIEW_REQ_S *pstView);

#endif /* FCU_PTZ_PLACE_H */
