/*
 * The point transform behind QmAlgo_FCU_Point_Transform: one point, given as fractions of its view,
 * converted between the fisheye frame and the lookup-table view (wall mount)
 * or the 360-degree panorama (ceiling and desktop mounts), with the point
 * forms of the chord stretch and of the panorama projection. Reads only the
 * handle and the request, allocates nothing, and writes the result only when
 * it returns 0. A step that would divide by zero or take the root of a
 * negative number refuses the point instead, so that no input, however far
 * outside its view, leaves a NaN or undefined behaviour behind.
 */
#include <math.h>
#include <string.h>

#include "mapping/fcu_points.h"

/* The PTZ code with which a panorama point is corrected. */
#define FCU_POINT_PTZ_MODE 0x100

/* Pixel of a fisheye fraction along one side of the circle's square; the
 * full working size names the last pixel. */
static int32_t FCU_FishPixel(float f32Frac, int32_t iSide, int32_t iOrigin, int32_t iFull)
{
    const int32_t iP = FCU_TruncF((float)iSide * f32Frac + (float)iOrigin + 0.5f);

    return iP == iFull ? iP - 1 : iP;
}

/* Pixel of a fraction of a panorama or lookup-table side; 1.0 names the last pixel. */
static int32_t FCU_ViewPixel(float f32Frac, int32_t iFull)
{
    const int32_t iP = FCU_TruncF((float)iFull * f32Frac + 0.5f);

    return iP == iFull ? iP - 1 : iP;
}

/* Zoom of a point request, a factor times 10000, raised to the smallest window. */
static float FCU_PointZoom(int32_t iZoom)
{
    float z = (float)iZoom / 10000.0f;

    if (z < 0.5f) {
        z = 0.5f;
    }
    return z;
}

/* Cosine of a point's angle from its offset and distance. Far outside the
 * circle the float distance can round below the offset, which would leave
 * the domain of acos; such a point lies on the axis. */
static float FCU_CosRatio(float f32Offset, float f32Dist)
{
    const float f32C = f32Offset / f32Dist;

    if (f32C > 1.0f) {
        return 1.0f;
    }
    if (f32C < -1.0f) {
        return -1.0f;
    }
    return f32C;
}

/* Wall: a fisheye point to the lookup-table view, its row stretched to the
 * circle's chord at that height. */
static int32_t FCU_FishToLut(const FCU_CONTEXT_S *pstCtx, float f32X, float f32Y, FCU_POINTF_S *pstOut)
{
    const FCU_MAP_PLANE_S *pstLut = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
    const int32_t LW = pstLut->iWidth;
    const int32_t LH = pstLut->iHeight;
    /* Offsets in 64 bits: a truncated INT32_MIN minus the centre leaves 32 bits. */
    const int64_t i64X =
        (int64_t)FCU_FishPixel(f32X, pstCtx->iSquareW, pstCtx->iSquareX, pstCtx->iWorkWidth) - pstCtx->iCenterX;
    const int64_t i64Y =
        (int64_t)FCU_FishPixel(f32Y, pstCtx->iSquareH, pstCtx->iSquareY, pstCtx->iWorkHeight) - pstCtx->iCenterY;
    const int64_t i64Rm = (int64_t)pstCtx->iRadiusUse + 2;
    const int64_t i64Chord = i64Rm * i64Rm - i64Y * i64Y;
    double d64S;
    int32_t iCol;

    if (LW <= 0 || LH <= 0) {
        return FCU_ERR_PARAM;
    }
    /* Outside the circle; and its top and bottom, where the chord has no
     * length to stretch (zero over zero). Past the first test the chord is
     * positive and at most Rm * Rm, so the second cannot overflow. */
    if (i64Chord <= 0 || i64Chord - i64X * i64X < 0) {
        return FCU_ERR_PARAM;
    }
    /* Inside the circle every value is within a radius: 32-bit results. */
    d64S = sqrt((double)(float)i64Chord);
    iCol = FCU_TruncD((double)(i64X * i64Rm) / d64S + (double)(LW / 2) + 0.5);
    pstOut->f32X = (float)iCol / (float)LW;
    pstOut->f32Y = (float)(i64Y + LH / 2) / (float)LH;
    return 0;
}

/* Wall: a lookup-table point to the fisheye frame, first moved so that a PTZ
 * window centred on it lies inside the view with the vertical margin. */
static int32_t FCU_LutToFish(const FCU_CONTEXT_S *pstCtx, int32_t iZoom, float f32X, float f32Y, FCU_POINTF_S *pstOut)
{
    const FCU_MAP_PLANE_S *pstLut = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
    const int32_t LW = pstLut->iWidth;
    const int32_t LH = pstLut->iHeight;
    const int32_t Ru = pstCtx->iRadiusUse;
    FCU_LUT_WINDOW_S stWin;
    int32_t iX;
    int32_t iY1;
    int32_t iY2;
    int32_t iFx;
    int64_t i64Dy;
    float f32Y0;
    float f32Lo;
    float f32Hi;
    float f32Root;
    double d64S;

    if (FCU_CalcLutWindow(pstCtx, pstCtx->iRadius, FCU_PointZoom(iZoom), &stWin) != 0 || Ru <= 0 ||
        pstCtx->iSquareW <= 0 || pstCtx->iSquareH <= 0) {
        return FCU_ERR_PARAM;
    }
    iX = FCU_ViewPixel(f32X, LW);
    iX = FCU_Min32(iX, LW - stWin.iW / 2);
    iX = FCU_Max32(iX, stWin.iW / 2);
    /* The rows are bounded in float, with the margin, then truncated. */
    f32Y0 = (float)FCU_ViewPixel(f32Y, LH);
    f32Lo = (float)(LH - stWin.iH / 2) - stWin.f32Margin;
    iY1 = FCU_TruncF(f32Y0 < f32Lo ? f32Y0 : f32Lo);
    f32Hi = (float)(stWin.iH / 2) + stWin.f32Margin;
    iY2 = FCU_TruncF(f32Hi > (float)iY1 ? f32Hi : (float)iY1);
    /* A very large zoom pushes the row beyond the circle, where no chord
     * exists to undo; the 64-bit square keeps such a row exact. */
    i64Dy = (int64_t)iY2 - (LH >> 1);
    f32Root = (float)((int64_t)Ru * Ru - i64Dy * i64Dy);
    if (f32Root < 0.0f) {
        return FCU_ERR_PARAM;
    }
    d64S = sqrt((double)f32Root);
    iFx = FCU_TruncD(d64S * (double)(iX - (LW >> 1)) / (double)Ru + (double)pstCtx->iCenterX + 0.5);
    pstOut->f32X = (float)(iFx - pstCtx->iSquareX) / (float)pstCtx->iSquareW;
    pstOut->f32Y = (float)(pstCtx->iCenterY + i64Dy - pstCtx->iSquareY) / (float)pstCtx->iSquareH;
    return 0;
}

/* Wall: a lookup-table point kept where a PTZ window centred on it fits,
 * clamped directly in fractions. A NaN fraction passes as it came. */
static int32_t FCU_LutToLut(const FCU_CONTEXT_S *pstCtx, int32_t iZoom, float f32X, float f32Y, FCU_POINTF_S *pstOut)
{
    const FCU_MAP_PLANE_S *pstLut = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
    FCU_LUT_WINDOW_S stWin;
    float f32L;
    float f32R;

    if (FCU_CalcLutWindow(pstCtx, pstCtx->iRadius, FCU_PointZoom(iZoom), &stWin) != 0 || pstLut->iWidth <= 0 ||
        pstLut->iHeight <= 0) {
        return FCU_ERR_PARAM;
    }
    f32L = (float)stWin.iW / (float)(2 * pstLut->iWidth);
    f32R = ((float)stWin.iH - stWin.f32Margin) / (float)(2 * pstLut->iHeight);
    if (f32X < f32L) {
        f32X = f32L;
    }
    if (f32X > 1.0f - f32L) {
        f32X = 1.0f - f32L;
    }
    if (f32Y < f32R) {
        f32Y = f32R;
    }
    if (f32Y > 1.0f - f32R) {
        f32Y = 1.0f - f32R;
    }
    pstOut->f32X = f32X;
    pstOut->f32Y = f32Y;
    return 0;
}

int32_t FCU_PanoToFishPoint(const FCU_CONTEXT_S *pstCtx, int32_t iMountIdx, float f32X, float f32Y,
                            FCU_POINTF_S *pstOut)
{
    /* Both panoramas have the size of the ceiling record. */
    const FCU_MAP_PLANE_S *pstPano = &pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING].stMain;
    const int32_t PW = pstPano->iWidth;
    const int32_t PH = pstPano->iHeight;
    const int32_t Ru = pstCtx->iRadiusUse;
    const int32_t Ri = pstCtx->iInnerRadius;
    int32_t iCol;
    int32_t iRow;
    float f32Step;
    float f32Theta;
    float f32Sn;
    float f32Cn;
    float f32Rho;
    float f32Fx;

    if (PW <= 0 || PH <= 0 || pstCtx->iSquareW <= 0 || pstCtx->iSquareH <= 0) {
        return FCU_ERR_PARAM;
    }
    iCol = FCU_ViewPixel(f32X, PW);
    iRow = FCU_ViewPixel(f32Y, PH);
    /* Negative: the radius falls from the outer to the inner edge down the panorama. */
    f32Step = (float)(Ri - Ru) / (float)PH;
    f32Theta = (float)((double)iCol * 6.2831852 / (double)PW);
    f32Sn = (float)sin((double)f32Theta);
    f32Cn = (float)cos((double)f32Theta);
    if (iMountIdx == FCU_MOUNT_IDX_CEILING) {
        /* Row 0 is the outer rim. */
        f32Rho = (float)iRow * f32Step + (float)Ru;
        f32Fx = (float)pstCtx->iCenterX - f32Rho * f32Sn;
    } else {
        /* Row 0 is the inner radius. */
        f32Rho = (float)Ri - (float)iRow * f32Step;
        f32Fx = f32Rho * f32Sn + (float)pstCtx->iCenterX;
    }
    pstOut->f32X = (f32Fx - (float)pstCtx->iSquareX) / (float)pstCtx->iSquareW;
    pstOut->f32Y = (f32Rho * f32Cn + (float)pstCtx->iCenterY - (float)pstCtx->iSquareY) / (float)pstCtx->iSquareH;
    return 0;
}

/* Ceiling and desktop: a panorama point to the fisheye frame, then moved to
 * where a PTZ view of the request's zoom can be aimed. */
static int32_t FCU_PanoToFish(const FCU_CONTEXT_S *pstCtx, int32_t iMountIdx,
                              const FCU_POINT_PARAM_S *pstReq, FCU_POINTF_S *pstOut)
{
    FCU_PROC_PARAM_S stPtz;
    FCU_POINTF_S stFish;
    FCU_POINTF_S stRes;
    int32_t iRet;

    iRet = FCU_PanoToFishPoint(pstCtx, iMountIdx, pstReq->f32PosX, pstReq->f32PosY, &stFish);
    if (iRet != 0) {
        return iRet;
    }
    /* Mount type 0 makes the correction apply the PTZ distance limit of the
     * ceiling and desktop mounts. */
    memset(&stPtz, 0, sizeof(stPtz));
    stPtz.iViewMode = FCU_POINT_PTZ_MODE;
    stPtz.f32Zoom = FCU_PointZoom(pstReq->iZoom);
    stPtz.iSizeMode = pstReq->iSizeMode;
    stRes.f32X = 0.0f;
    stRes.f32Y = 0.0f;
    (void)FCU_CorrectPoint(pstCtx, &stPtz, &stFish, &stRes);
    *pstOut = stRes;
    return 0;
}

/* Ceiling and desktop: a fisheye point to the panorama. The angle is taken
 * from acos of the vertical offset, mirrored by the sign of x. */
static int32_t FCU_FishToPano(const FCU_CONTEXT_S *pstCtx, int32_t iMountIdx, float f32X, float f32Y,
                              FCU_POINTF_S *pstOut)
{
    const FCU_MAP_PLANE_S *pstPano = &pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING].stMain;
    const int32_t PW = pstPano->iWidth;
    const int32_t PH = pstPano->iHeight;
    const int32_t Ru = pstCtx->iRadiusUse;
    const int32_t Ri = pstCtx->iInnerRadius;
    const int64_t i64X =
        (int64_t)FCU_FishPixel(f32X, pstCtx->iSquareW, pstCtx->iSquareX, pstCtx->iWorkWidth) - pstCtx->iCenterX;
    const int64_t i64Y =
        (int64_t)FCU_FishPixel(f32Y, pstCtx->iSquareH, pstCtx->iSquareY, pstCtx->iWorkHeight) - pstCtx->iCenterY;
    float f32Step;
    float f32D;
    float f32V;
    double d64A;

    if (PW <= 0 || PH <= 0) {
        return FCU_ERR_PARAM;
    }
    f32Step = (float)(Ri - Ru) / (float)PH;
    /* The centre has no angle, and a circle no larger than the inner radius no rows. */
    if ((i64X == 0 && i64Y == 0) || f32Step == 0.0f) {
        return FCU_ERR_PARAM;
    }
    f32D = sqrtf((float)FCU_SumSquares(i64X, i64Y));
    if (iMountIdx == FCU_MOUNT_IDX_CEILING) {
        f32V = ((f32D - (float)Ru) / f32Step) / (float)PH;
        if (i64X < 0) {
            d64A = acos((double)FCU_CosRatio((float)i64Y, f32D)) * (double)PW;
        } else {
            d64A = (acos((double)FCU_CosRatio((float)(-i64Y), f32D)) + 3.1415926) * (double)PW;
        }
        /* Outside the circle is the outer edge row; inside the inner radius stays beyond the other edge. */
        if (f32V < 0.0f) {
            f32V = 0.0f;
        }
    } else {
        f32V = (((float)Ri - f32D) / f32Step) / (float)PH;
        if (i64X > 0) {
            d64A = acos((double)FCU_CosRatio((float)i64Y, f32D)) * (double)PW;
        } else {
            d64A = (acos((double)FCU_CosRatio((float)(-i64Y), f32D)) + 3.1415926) * (double)PW;
        }
        if (f32V > 1.0f) {
            f32V = 1.0f;
        }
    }
    pstOut->f32X = (float)(d64A / 6.2831852) / (float)PW;
    pstOut->f32Y = f32V;
    return 0;
}

int32_t FCU_PointTransform(const FCU_CONTEXT_S *pstCtx, const FCU_POINT_PARAM_S *pstReq, FCU_POINTF_S *pstOut)
{
    int32_t iSrc;
    int32_t iDst;
    int32_t iMountIdx;

    iSrc = FCU_ViewFlagOf(pstReq->iSrcMode);
    iDst = FCU_ViewFlagOf(pstReq->iDstMode);
    iMountIdx = FCU_MountIndexOf(pstReq->iMountType);

    /* The wall mount has the lookup-table view; every other pair is refused. */
    if (iMountIdx == FCU_MOUNT_IDX_WALL) {
        if (iSrc == FCU_VIEW_SOURCE && iDst == FCU_VIEW_REMAP) {
            return FCU_FishToLut(pstCtx, pstReq->f32PosX, pstReq->f32PosY, pstOut);
        }
        if (iSrc == FCU_VIEW_REMAP && iDst == FCU_VIEW_SOURCE) {
            return FCU_LutToFish(pstCtx, pstReq->iZoom, pstReq->f32PosX, pstReq->f32PosY, pstOut);
        }
        if (iSrc == FCU_VIEW_REMAP && iDst == FCU_VIEW_REMAP) {
            return FCU_LutToLut(pstCtx, pstReq->iZoom, pstReq->f32PosX, pstReq->f32PosY, pstOut);
        }
        return FCU_ERR_PARAM;
    }
    /* Ceiling and desktop have the 360-degree panorama. */
    if (iSrc == FCU_VIEW_PANO360 && iDst == FCU_VIEW_SOURCE) {
        return FCU_PanoToFish(pstCtx, iMountIdx, pstReq, pstOut);
    }
    if (iSrc == FCU_VIEW_SOURCE && iDst == FCU_VIEW_PANO360) {
        return FCU_FishToPano(pstCtx, iMountIdx, pstReq->f32PosX, pstReq->f32PosY, pstOut);
    }
    return FCU_ERR_PARAM;
}
