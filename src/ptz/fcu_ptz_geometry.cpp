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

#include "api/fcu_numeric.h"

void FCU_PublishInt(int32_t *piDst, int32_t iValue)
{
    __atomic_store_n(piDst, iValue, __ATOMIC_RELAXED);
}

void FCU_PublishPoint(QM_ALG_POINT_S *pstDst, int32_t iX, int32_t iY)
{
    FCU_PublishInt(&pstDst->iX, iX);
    FCU_PublishInt(&pstDst->iY, iY);
}

int32_t FCU_FishToPTZ(int32_t a, int32_t b, int32_t *piU, int32_t *piV, int32_t iRadius)
{
    /* The squares in 64 bits: an outline may place a target far off the plane. */
    const float f = (float)(iRadius * iRadius) / sqrtf((float)((int64_t)a * a + (int64_t)b * b) + 1.0f);
    const float t = asinf((float)a / f);

    *piU = FCU_TruncF(t * f);
    *piV = FCU_TruncF((f - cosf(t) * f) + (float)b);
    return 0;
}

void FCU_PTZToPolar(float f32U, float f32V, int32_t iRadius, float *pf32Rho, float *pf32Theta)
{
    const float f32Q = (float)(iRadius * iRadius);
    /* The small offset keeps the division finite on the centre row. */
    const float w = f32V + 0.0001f;
    const float f = f32Q / w;
    /* The arc angle, stretched by 1.2, and the horizontal compression: 0.7
     * on the centre row, 1.0 at a row as far from the centre as the radius. */
    const float a = (f32U * 1.2f) / f;
    const float k = (w * w * 0.3f) / f32Q + 0.7f;
    const float h = sinf(a) * (k * f);
    const float m = cosf(a) * f - (f - w);
    const float r = sqrtf(m * m + h * h);
    /* The plane point that is the circle centre itself has no angle (0 / 0);
     * any angle places it on the centre. */
    float f32Theta = r > 0.0f ? acosf(h / r) : 0.0f;

    if (m > 0.0f) {
        f32Theta = (float)(6.2831852 - (double)f32Theta);
    }
    *pf32Rho = r;
    *pf32Theta = f32Theta;
}

void FCU_PTZToFish(float f32U, float f32V, float *pf32X, float *pf32Y, int32_t iRadius, float f32Rotation)
{
    float f32Rho;
    float f32Theta;

    FCU_PTZToPolar(f32U, f32V, iRadius, &f32Rho, &f32Theta);
    f32Theta = f32Theta + f32Rotation;
    *pf32X = sinf(f32Theta) * f32Rho;
    *pf32Y = cosf(f32Theta) * f32Rho;
}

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

int32_t FCU_InitWallHome(FCU_CONTEXT_S *pstCtx)
{
    const int32_t iRp = pstCtx->iRadiusUse;
    const int32_t iSide = pstCtx->stPtzPlane.stAux.iWidth;
    const int32_t dx = pstCtx->iCenterX - pstCtx->iHalfWidth;
    const int32_t dy = pstCtx->iCenterY - pstCtx->iHalfHeight;
    const int32_t iU = FCU_TruncF((float)(dx * iRp) / sqrtf((float)(iRp * iRp - dy * dy)) + 0.5f);
    const int32_t iV = FCU_TruncF((float)dy + 0.5f);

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
        const int32_t x = astCorner[i].iX;
        const int32_t y = astCorner[i].iY;
        const int64_t i64Chord = (int64_t)iRp * iRp - (int64_t)y * y;
        int64_t X;

        /* A corner whose row lies beyond the circle has no chord: it does not fit. */
        if (i64Chord < 0) {
            return FCU_ERR_PARAM;
        }
        X = FCU_TruncF(sqrtf((float)i64Chord) * (float)x / (float)iRp);
        FCU_PublishPoint(&g_astPointOnFish[i], (int32_t)X, y);
        if (X * X + (int64_t)y * y > (int64_t)iRp * iRp) {
            return FCU_ERR_PARAM;
        }
    }
    return 0;
}
