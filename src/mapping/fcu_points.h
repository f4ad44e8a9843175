/*
 * Pieces that the point transform and the point correction share: the PTZ
 * window that a point conversion keeps inside the lookup-table view, the
 * sum of squares of two pixel offsets, and the panorama-to-fisheye step
 * before its correction. They only read the handle; nothing here allocates
 * or writes handle state.
 */
#ifndef FCU_POINTS_H
#define FCU_POINTS_H

#include <float.h>

#include "core/fcu_context.h"
#include "base/fcu_numeric.h"
#include "ptz/fcu_ptz_place.h"

/* Size and vertical margin of a PTZ window on the lookup-table view. */
typedef struct FCU_LUT_WINDOW_S {
    int32_t iW;
    int32_t iH;
    float f32Margin;
} FCU_LUT_WINDOW_S;

/*
 * The window a wall PTZ request for a point would show, sized from a base
 * of a quarter of the source frame and the zoom as the caller raised it;
 * the radius bounds the largest window (the transform passes iRadius, the
 * correction iRadiusUse). FCU_ERR_PARAM when the margin is no finite float
 * (a NaN zoom, or one so large that the margin leaves the float range):
 * such a window cannot be placed.
 */
static inline int32_t FCU_CalcLutWindow(const FCU_CONTEXT_S *pstCtx, int32_t iRadius, float f32Zoom,
                                        FCU_LUT_WINDOW_S *pstWin)
{
    const int32_t iMaxW = (((iRadius * 14) / 10) / 8) * 8;
    const int32_t iMaxH = (((iRadius * 8) / 10) / 4) * 4;
    const int32_t iBaseW = ((pstCtx->stParam.iSrcWidth / 4) / 8) * 8;
    const int32_t iBaseH = ((((pstCtx->stParam.iSrcHeight / 4) * 75) / 100) / 4) * 4;
    double d64Margin;

    pstWin->iW = (FCU_Min32(iMaxW, FCU_TruncF((float)iBaseW * f32Zoom)) / 8) * 8;
    pstWin->iH = (FCU_Min32(iMaxH, FCU_TruncF((float)iBaseH * f32Zoom)) / 4) * 4;
    d64Margin = FCU_WallMargin(f32Zoom, pstWin->iW);
    /* Written so that a NaN fails; a double beyond the float range has no float. */
    if (!(d64Margin >= -(double)FLT_MAX && d64Margin <= (double)FLT_MAX)) {
        return FCU_ERR_PARAM;
    }
    pstWin->f32Margin = (float)d64Margin;
    return 0;
}

/*
 * X * X + Y * Y of two pixel offsets. A fraction far outside 0..1 truncates
 * to INT32_MIN, whose offset squared overflows 32 bits and whose two squares
 * together overflow a signed 64-bit sum; unsigned 64 bits hold every such
 * sum exactly, and for offsets whose sum fits 32 bits the value, and so its
 * conversion to float or double, is the same.
 */
static inline uint64_t FCU_SumSquares(int64_t i64X, int64_t i64Y)
{
    return (uint64_t)(i64X * i64X) + (uint64_t)(i64Y * i64Y);
}

/*
 * A 360-degree panorama point (fractions of the panorama) as fractions of
 * the fisheye square, before the correction of a PTZ view aimed at it;
 * iMountIdx is FCU_MOUNT_IDX_CEILING or FCU_MOUNT_IDX_DESKTOP. 0, or
 * FCU_ERR_PARAM with the result unchanged for a handle without a panorama
 * or a square.
 */
int32_t FCU_PanoToFishPoint(const FCU_CONTEXT_S *pstCtx, int32_t iMountIdx, float f32X, float f32Y,
                            FCU_POINTF_S *pstOut);

/* The two point entry points behind their null checks: a point moved from
 * one view to another, and a point corrected to where a PTZ view of the
 * request can be aimed. Every pointer is valid. */
int32_t FCU_PointTransform(const FCU_CONTEXT_S *pstCtx, const FCU_POINT_PARAM_S *pstReq, FCU_POINTF_S *pstOut);
int32_t FCU_CorrectPoint(const FCU_CONTEXT_S *pstCtx, FCU_PROC_PARAM_S *pstReq, const FCU_POINTF_S *pstIn,
                         FCU_POINTF_S *pstOut);

#endif /* FCU_POINTS_H */
