/*
 * Geometry of the two PTZ planes: the PTZ plane of the ceiling and desktop
 * mounts and the wall plane of the wall mount. Their sizes and home points,
 * the point conversions between plane and fisheye offsets, the four corners
 * of a window, and the publication of the corners of the current window in
 * the exported arrays with the test that the window fits the circle.
 */
#ifndef FCU_PTZ_GEOMETRY_H
#define FCU_PTZ_GEOMETRY_H

#include "api/fcu_internal.h"

/* A window on its plane: centre and size, in plane pixels (the iPtzX ..
 * iPtzH members of a view request, in that order). */
typedef struct FCU_PTZ_WINDOW_S {
    int32_t iX;
    int32_t iY;
    int32_t iW;
    int32_t iH;
} FCU_PTZ_WINDOW_S;

/* Fisheye offset (a, b) from the circle centre to a plane offset (u, v) from
 * the plane centre, for a circle of radius iRadius. Needs
 * |a| * sqrt(a^2 + b^2 + 1) <= iRadius^2. Returns 0. */
int32_t FCU_FishToPTZ(int32_t a, int32_t b, int32_t *piU, int32_t *piV, int32_t iRadius);

/* Plane offset (u, v) to fisheye offset by the stretched arc model that PTZ
 * views are rendered with, turned by f32Rotation radians. */
void FCU_PTZToFish(float f32U, float f32V, float *pf32X, float *pf32Y, int32_t iRadius, float f32Rotation);

/* The stretched arc model up to the turn: distance and angle (from +y
 * towards +x) of plane offset (u, v). Shared by the point conversion and the
 * table builder, which keeps these per pixel. */
void FCU_PTZToPolar(float f32U, float f32V, int32_t iRadius, float *pf32Rho, float *pf32Theta);

/* Sizes the PTZ plane (stPtzPlane.stMain) from the circle. Returns 0. */
int32_t FCU_InitPTZPlane(FCU_CONTEXT_S *pstCtx);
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

/* Stores one point into an exported array. The arrays are process-wide and
 * written by calls on any handle, so each value is stored atomically. */
void FCU_PublishPoint(QM_ALG_POINT_S *pstDst, int32_t iX, int32_t iY);
void FCU_PublishInt(int32_t *piDst, int32_t iValue);

#endif /* FCU_PTZ_GEOMETRY_H */
