/*
 * The point correction behind QmAlgo_FCU_CorrectPoint: moves a fisheye point, given as fractions of the
 * working frame, to where the caller's request can be served: a wall point
 * so that its PTZ window fits the lookup-table view, a PTZ target of the
 * other mounts no farther out than a view of its zoom can be aimed, and a
 * source or 180-degree point into fractions of the whole source frame.
 * Reads only the handle and allocates nothing; of the request it writes the
 * zoom, as a PTZ request of that zoom would use it. It never fails on valid
 * pointers: a point that cannot be moved without a NaN is given back as it
 * came. The input is read whole before the result is written, so both may be
 * the same record.
 */
#include <math.h>

#include "mapping/fcu_points.h"

/* The one PTZ code that is limited; the second takes the source fractions. */
#define FCU_CORRECT_PTZ_MODE 0x100
/* Below this radius a PTZ view is aimed at zoom 1 whatever the request says. */
#define FCU_CORRECT_SMALL_RADIUS 350

/* Wall: keeps a PTZ window centred on the point inside the lookup-table
 * view, working in lookup pixels through the chord stretch and back. */
static void FCU_FitWallWindow(const FCU_CONTEXT_S *pstCtx, FCU_PROC_PARAM_S *pstReq, FCU_POINTF_S stIn,
                              FCU_POINTF_S *pstOut)
{
    const FCU_MAP_PLANE_S *pstLut = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
    const int32_t W = pstCtx->iWorkWidth;
    const int32_t H = pstCtx->iWorkHeight;
    const int32_t Ru = pstCtx->iRadiusUse;
    const int32_t LW = pstLut->iWidth;
    const int32_t LH = pstLut->iHeight;
    FCU_LUT_WINDOW_S stWin;
    float f32RuSq;
    float f32Ox;
    float f32Oy;
    float f32Root;
    float f32Lx;
    float f32Ly;
    float f32Oy2;
    float f32Ox2;
    float f32S;

    if (pstReq->f32Zoom < 0.5f) {
        pstReq->f32Zoom = 0.5f;
    }
    if (FCU_CalcLutWindow(pstCtx, Ru, pstReq->f32Zoom, &stWin) != 0 || W <= 0 || H <= 0 || Ru <= 0) {
        *pstOut = stIn;
        return;
    }
    f32RuSq = (float)(Ru * Ru);
    f32Oy = (float)H * stIn.f32Y - (float)pstCtx->iHalfHeight;
    f32Ox = (float)W * stIn.f32X - (float)pstCtx->iHalfWidth;
    /* A row beyond the circle has no chord to stretch (written so that a NaN
     * takes this road too). */
    f32Root = f32RuSq - f32Oy * f32Oy;
    if (!(f32Root >= 0.0f)) {
        *pstOut = stIn;
        return;
    }
    /* On the circle's top or bottom the chord has no length: its middle
     * stays on the middle column, as on every other row, instead of 0 / 0. */
    if (f32Root == 0.0f && f32Ox == 0.0f) {
        f32Lx = (float)(LW >> 1);
    } else {
        f32Lx = (f32Ox * (float)Ru) / sqrtf(f32Root) + (float)(LW >> 1);
    }
    f32Ly = (float)(LH >> 1) + f32Oy;

    /* Half a window from the sides, half a window plus the margin from the
     * top and bottom. */
    if (f32Lx > (float)(LW - stWin.iW / 2)) {
        f32Lx = (float)(LW - stWin.iW / 2);
    }
    if ((float)(stWin.iW / 2) > f32Lx) {
        f32Lx = (float)(stWin.iW / 2);
    }
    if (f32Ly > (float)(LH - stWin.iH / 2) - stWin.f32Margin) {
        f32Ly = (float)(LH - stWin.iH / 2) - stWin.f32Margin;
    }
    if ((float)(stWin.iH / 2) + stWin.f32Margin > f32Ly) {
        f32Ly = (float)(stWin.iH / 2) + stWin.f32Margin;
    }

    /* A margin so large that the clamped row leaves the circle has no chord
     * to undo. */
    f32Oy2 = f32Ly - (float)(LH >> 1);
    f32Root = f32RuSq - f32Oy2 * f32Oy2;
    if (!(f32Root >= 0.0f)) {
        *pstOut = stIn;
        return;
    }
    f32S = sqrtf(f32Root);
    f32Ox2 = f32Lx - (float)(LW >> 1);
    pstOut->f32Y = ((float)pstCtx->iHalfHeight + f32Oy2) / (float)H;
    pstOut->f32X = ((f32S * f32Ox2) / (float)Ru + (float)pstCtx->iHalfWidth) / (float)W;
}

/* Source view and 180-degree panorama: fractions of the working frame to
 * fractions of the whole source frame, through the circle's rectangle. */
static void FCU_ToSourceFractions(const FCU_CONTEXT_S *pstCtx, FCU_POINTF_S stIn, FCU_POINTF_S *pstOut)
{
    const FCU_INIT_PARAM_S *pstP = &pstCtx->stParam;

    pstOut->f32X = (pstP->f32Right - pstP->f32Left) * stIn.f32X + pstP->f32Left;
    pstOut->f32Y = (pstP->f32Bottom - pstP->f32Top) * stIn.f32Y + pstP->f32Top;
}

/* PTZ of the ceiling and desktop mounts: a target farther from the centre
 * than a view of this zoom can be aimed is moved along its ray onto the
 * circle of the largest distance. The larger the window, the nearer to the
 * centre its target must stay. */
static void FCU_LimitPtzDistance(const FCU_CONTEXT_S *pstCtx, FCU_PROC_PARAM_S *pstReq, FCU_POINTF_S stIn,
                                 FCU_POINTF_S *pstOut)
{
    const int32_t W = pstCtx->iWorkWidth;
    const int32_t H = pstCtx->iWorkHeight;
    const int32_t R = pstCtx->iRadius;
    const int32_t iX = FCU_TruncD((double)((float)W * stIn.f32X - (float)pstCtx->iHalfWidth) + 0.5);
    const int32_t iY = FCU_TruncD((double)((float)H * stIn.f32Y - (float)pstCtx->iHalfHeight) + 0.5);
    /* A distance beyond the int32 range truncates to INT32_MIN and is not limited. */
    const int32_t iDist = FCU_TruncD(sqrt((double)FCU_SumSquares(iX, iY)));
    float z;
    float f32Zc;
    float f32L;

    if (pstReq->f32Zoom < 0.5f) {
        pstReq->f32Zoom = 0.5f;
    }
    if (R < FCU_CORRECT_SMALL_RADIUS) {
        pstReq->f32Zoom = 1.0f;
    }
    z = pstReq->f32Zoom;
    f32L = (1.24f - z * 0.24f) * ((float)R / 1.26f);
    if (pstReq->iSizeMode == FCU_SIZE_MODE_MAX) {
        /* min(z, 1): a NaN zoom stays NaN and leaves the point alone. */
        f32Zc = 1.0f < z ? 1.0f : z;
        f32L = (1.66f - f32Zc * 0.66f) * ((float)R / 1.68f);
    }
    /* The centre itself has no ray to move along, and a limit that is no
     * finite float (an absurd zoom) no circle to move onto. */
    if (W > 0 && H > 0 && iDist > 0 && isfinite(f32L) && (float)iDist > f32L) {
        pstOut->f32X = (((float)iX * f32L) / (float)iDist + (float)pstCtx->iHalfWidth) / (float)W;
        pstOut->f32Y = (((float)iY * f32L) / (float)iDist + (float)pstCtx->iHalfHeight) / (float)H;
        return;
    }
    *pstOut = stIn;
}

int32_t FCU_CorrectPoint(const FCU_CONTEXT_S *pstCtx, FCU_PROC_PARAM_S *pstReq, const FCU_POINTF_S *pstIn,
                         FCU_POINTF_S *pstOut)
{
    FCU_POINTF_S stIn;
    int32_t iFlag;

    stIn = *pstIn;

    /* The mount decides first: a wall request is fitted whatever its view. */
    if (pstReq->iMountType == FCU_MOUNT_WALL) {
        FCU_FitWallWindow(pstCtx, pstReq, stIn, pstOut);
        return 0;
    }
    iFlag = FCU_ViewFlagOf(pstReq->iViewMode);
    if (iFlag == FCU_VIEW_PANO360 || iFlag == FCU_VIEW_REMAP) {
        *pstOut = stIn;
        return 0;
    }
    if (pstReq->iViewMode != FCU_CORRECT_PTZ_MODE) {
        FCU_ToSourceFractions(pstCtx, stIn, pstOut);
        return 0;
    }
    FCU_LimitPtzDistance(pstCtx, pstReq, stIn, pstOut);
    return 0;
}
