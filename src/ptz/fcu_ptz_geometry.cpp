/*
 * The PTZ and wall planes: sizes, home points, the arc-model point
 * conversions, window corners and their publication with the fit test.
 * Single precision in the order written unless a step says double; every
 * conversion to an integer goes through the trunc helpers. Writes only the
 * handle's plane records and home points (at configuration) and the
 * exported corner arrays (per request).
 */
#include "ptz/fcu_ptz_geometry.h"

#include <math.h>

#include "base/fcu_numeric.h"
#include "base/fcu_publish.h"
#include "model/fcu_model.h"

int32_t FCU_InitPTZPlane(FCU_CONTEXT_S *pstCtx)
{
    FCU_MAP_PLANE_S *pstPlane = &pstCtx->stPtzPlane.stMain;
    int32_t iU;
    int32_t iV;

    /* The plane reaches from its centre to the rim of the circle of radius
     * iRadiusRef, both ways. */
    FCU_FishToPTZ(pstCtx->iRadiusRef, 0, &iU, &iV, pstCtx->iRadius);
    pstPlane->iWidth = (iU & ~1) * 2;
    FCU_FishToPTZ(0, pstCtx->iRadiusRef, &iU, &iV, pstCtx->iRadius);
    pstPlane->iHeight = (iV & ~1) * 2;
    pstPlane->iWidthC = (pstPlane->iWidth + 1) >> 1;
    pstPlane->iHeightC = (pstPlane->iHeight + 1) >> 1;
    pstPlane->iStride = pstCtx->iWorkStride;
    pstPlane->iStrideC = pstCtx->iWorkStrideC;
    pstPlane->pstLutY = NULL;
    pstPlane->pstLutC = NULL;
    return 0;
}

int32_t FCU_InitPTZHome(FCU_CONTEXT_S *pstCtx)
{
    const FCU_MAP_PLANE_S *pstPlane = &pstCtx->stPtzPlane.stMain;
    int32_t iU;
    int32_t iV;

    FCU_FishToPTZ(pstCtx->iCenterX - pstCtx->iHalfWidth, pstCtx->iCenterY - pstCtx->iHalfHeight, &iU, &iV,
                  pstCtx->iRadius);
    pstCtx->iPtzHomeX = pstPlane->iWidth / 2 + iU;
    pstCtx->iPtzHomeY = pstPlane->iHeight / 2 + iV;
    return 0;
}

/* The wall plane is a square of twice the usable radius, made even. */
void FCU_InitWallPlane(FCU_CONTEXT_S *pstCtx)
{
    FCU_MAP_PLANE_S *pstWall = &pstCtx->stPtzPlane.stAux;
    const int32_t iSide = 2 * (pstCtx->iRadiusUse & ~1);

    pstWall->iWidth = iSide;
    pstWall->iHeight = iSide;
    pstWall->iWidthC = (iSide + 1) >> 1;
    pstWall->iHeightC = (iSide + 1) >> 1;
    pstWall->iStride = pstCtx->iWorkStride;
    pstWall->iStrideC = pstCtx->iWorkStrideC;
    pstWall->pstLutY = NULL;
    pstWall->pstLutC = NULL;
}

int32_t FCU_InitWallHome(FCU_CONTEXT_S *pstCtx)
{
    const int32_t iSide = pstCtx->stPtzPlane.stAux.iWidth;
    int32_t iU;
    int32_t iV;

    FCU_FishToWall(pstCtx->iCenterX - pstCtx->iHalfWidth, pstCtx->iCenterY - pstCtx->iHalfHeight,
                   pstCtx->iRadiusUse, &iU, &iV);
    pstCtx->iWallHomeX = iSide / 2 + iU;
    pstCtx->iWallHomeY = iSide / 2 + iV;
    return 0;
}

int32_t FCU_GetPTZCorners(const FCU_PTZ_WINDOW_S *pstWin, QM_ALG_POINT_S astCorner[4], int32_t iHomeX,
                          int32_t iHomeY, int32_t iMountIdx)
{
    int32_t aiA[4];
    int32_t aiB[4];
    int32_t iHw;
    int32_t iHh;
    int32_t dx;
    int32_t dy;
    float L;
    int32_t i;

    if (pstWin == NULL || astCorner == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iHw = pstWin->iW >> 1;
    iHh = pstWin->iH >> 1;
    aiA[0] = -iHw;
    aiB[0] = -iHh;
    aiA[1] = pstWin->iW - iHw;
    aiB[1] = -iHh;
    aiA[2] = -iHw;
    aiB[2] = pstWin->iH - iHh;
    aiA[3] = pstWin->iW - iHw;
    aiB[3] = pstWin->iH - iHh;

    if (iMountIdx == FCU_MOUNT_IDX_WALL) {
        const int32_t iX0 = pstWin->iX - iHw - iHomeX;
        const int32_t iY0 = pstWin->iY - iHh - iHomeY;
        for (i = 0; i < 4; i++) {
            astCorner[i].iX = iX0 + aiA[i] + iHw;
            astCorner[i].iY = iY0 + aiB[i] + iHh;
        }
        return 0;
    }

    /* The window's vertical axis runs along the line from the home point to
     * its centre; the ceiling turns it the other way round. */
    dx = pstWin->iX - iHomeX;
    dy = pstWin->iY - iHomeY;
    /* Products in 64 bits: an outline may place its window far off the plane. */
    L = sqrtf((float)((int64_t)dx * dx + (int64_t)dy * dy)) * (iMountIdx == FCU_MOUNT_IDX_DESKTOP ? 1.0f : -1.0f);
    if (fabs((double)L) < 0.2) {
        /* The centre is the home point: there is no axis to turn along. */
        for (i = 0; i < 4; i++) {
            astCorner[i].iX = pstWin->iX + aiA[i];
            astCorner[i].iY = pstWin->iY + aiB[i];
        }
        return FCU_ERR_PARAM;
    }
    for (i = 0; i < 4; i++) {
        const int32_t a = aiA[i];
        const int32_t b = aiB[i];
        astCorner[i].iX = iHomeX + FCU_TruncF(((float)dx - (float)((int64_t)a * dy + (int64_t)b * dx) / L) + 0.5f);
        astCorner[i].iY = iHomeY + FCU_TruncF(((float)((int64_t)a * dx - (int64_t)b * dy) / L + (float)dy) + 0.5f);
    }
    return fabsf(L) < 10.0f ? FCU_ERR_PARAM : 0;
}

int32_t FCU_PTZCornersToFish(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx)
{
    QM_ALG_POINT_S astCorner[4] = {};
    const FCU_MAP_PLANE_S *pstPlane = &pstCtx->stPtzPlane.stMain;
    const int32_t iR = pstCtx->iRadius;
    int64_t i64Lim;
    int32_t iRet;
    int32_t i;

    if (pstWin == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_GetPTZCorners(pstWin, astCorner, pstCtx->iPtzHomeX, pstCtx->iPtzHomeY, iMountIdx);
    for (i = 0; i < 4; i++) {
        FCU_PublishPoint(&g_astPointOnPTZ[i], astCorner[i].iX, astCorner[i].iY);
    }
    if (iRet != 0) {
        return iRet;
    }
    /* The circle accepted for corners is a little larger than the usable one. */
    i64Lim = (pstCtx->iRadiusUse * 1000) / 970;
    for (i = 0; i < 4; i++) {
        const int32_t iDu = astCorner[i].iX - (pstPlane->iWidth >> 1);
        const int32_t iDv = astCorner[i].iY - (pstPlane->iHeight >> 1);
        float f;
        float t;
        int64_t X;
        int64_t Y;

        /* The plain arc model has no arc for the centre row: such a corner
         * cannot be placed on the fisheye image and fails the test. */
        if (iDv == 0) {
            return FCU_ERR_PARAM;
        }
        f = (float)(iR * iR) / (float)iDv;
        t = (float)iDu / f;
        X = (int64_t)FCU_TruncF(sinf(t) * f) - pstCtx->iCenterX + pstCtx->iHalfWidth;
        Y = (int64_t)FCU_TruncF(cosf(t) * f - (f - (float)iDv)) - pstCtx->iCenterY + pstCtx->iHalfHeight;
        FCU_PublishPoint(&g_astPointOnFish[i], (int32_t)X, (int32_t)Y);
        if (X * X + Y * Y > i64Lim * i64Lim) {
            return FCU_ERR_PARAM;
        }
    }
    return 0;
}

int32_t FCU_WallCornersToFish(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx)
{
    QM_ALG_POINT_S astCorner[4] = {};
    const int32_t iRp = pstCtx->iRadiusUse;
    int32_t iRet;
    int32_t i;

    if (pstWin == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_GetPTZCorners(pstWin, astCorner, pstCtx->iWallHomeX, pstCtx->iWallHomeY, iMountIdx);
    for (i = 0; i < 4; i++) {
        FCU_PublishPoint(&g_astPointOnPTZ[i], astCorner[i].iX, astCorner[i].iY);
    }
    if (iRet != 0) {
        return iRet;
    }
    for (i = 0; i < 4; i++) {
        const int32_t y = astCorner[i].iY;
        int64_t X;

        /* A corner whose row lies beyond the circle has no chord: it does not fit. */
        if (FCU_WallToFish(astCorner[i].iX, y, iRp, &X) != 0) {
            return FCU_ERR_PARAM;
        }
        FCU_PublishPoint(&g_astPointOnFish[i], (int32_t)X, y);
        if (X * X + (int64_t)y * y > (int64_t)iRp * iRp) {
            return FCU_ERR_PARAM;
        }
    }
    return 0;
}
