/*
 * Geometry of the two PTZ planes: the PTZ plane of the ceiling and desktop
 * mounts and the wall plane of the wall mount. Their sizes and home points,
 * the point conversions between plane and fisheye offsets, the four corners
 * of a window, and the publication of the corners of the current window in
 * the exported arrays with the test that the window fits the circle.
 */
#ifndef FCU_PTZ_GEOMETRY_H
#define FCU_PTZ_GEOMETRY_H

#include "core/fcu_context.h"
#include "model/fcu_model.h"

/* A window on its plane: centre and size, in plane pixels (the iPtzX ..
 * iPtzH members of a view request, in that order). */
typedef struct FCU_PTZ_WINDOW_S {
    int32_t iX;
    int32_t iY;
    int32_t iW;
    int32_t iH;
} FCU_PTZ_WINDOW_S;

/* Sizes the PTZ plane (stPtzPlane.stMain) from the circle. Returns 0. */
int32_t FCU_InitPTZPlane(FCU_CONTEXT_S *pstCtx);
/* Sizes the wall plane (stPtzPlane.stAux) from the usable radius. */
void FCU_InitWallPlane(FCU_CONTEXT_S *pstCtx);
/* The images of the circle centre on the PTZ plane and on the wall plane. */
int32_t FCU_InitPTZHome(FCU_CONTEXT_S *pstCtx);
int32_t FCU_InitWallHome(FCU_CONTEXT_S *pstCtx);

/* The four corners P0..P3 (left-top, right-top, left-bottom, right-bottom in
 * the window's own frame) of a window: axis-aligned and relative to the home
 * point (iHomeX, iHomeY) for the wall mount (index 2), turned about the home
 * point for the others. FCU_ERR_PARAM for a ceiling or desktop window less
 * than 10 plane pixels from the home point (corners written all the same). */
int32_t FCU_GetPTZCorners(const FCU_PTZ_WINDOW_S *pstWin, QM_ALG_POINT_S astCorner[4], int32_t iHomeX,
                          int32_t iHomeY, int32_t iMountIdx);

/* Publish the corners of a window in g_astPointOnPTZ and, as far as the fit
 * test gets, their fisheye offsets in g_astPointOnFish. 0 when the window
 * fits, FCU_ERR_PARAM when it does not, FCU_ERR_NULLPTR for a null window. */
int32_t FCU_PTZCornersToFish(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx);
int32_t FCU_WallCornersToFish(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx);

#endif /* FCU_PTZ_GEOMETRY_H */
