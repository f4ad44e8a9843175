/*
 * The coordinate-mapping table of a handle: for a point of the PTZ plane or
 * the wall plane, the pixel of the source view, of a 360-degree panorama or
 * of the lookup-table view that shows the same part of the scene, and
 * whether it lies inside that view. The functions only read their records;
 * the table owns the records, built at configuration and released with it.
 */
#include "mapping/fcu_coord_map.h"

#include <math.h>
#include <string.h>

#include "base/fcu_alloc.h"
#include "core/fcu_context.h"
#include "base/fcu_numeric.h"
#include "model/fcu_model.h"

int32_t FCU_InitCoordMap(FCU_COORD_MAP_S *pstMap, const FCU_CONTEXT_S *pstCtx)
{
    FCU_COORD_COMMON_S *pstCommon;
    FCU_COORD_PANO_S *pstCeil;
    FCU_COORD_PANO_S *pstDesk;
    FCU_COORD_LUT_S *pstLut;
    FCU_COORD_SRC_S *pstSrc;
    const FCU_MAP_PLANE_S *pstPano;
    const FCU_MAP_PLANE_S *pstWall;

    if (pstMap == NULL || pstCtx == NULL) {
        return FCU_ERR_NULLPTR;
    }
    pstCommon = (FCU_COORD_COMMON_S *)FCU_Malloc(pstCtx->iSeg, (int32_t)sizeof(FCU_COORD_COMMON_S));
    pstCeil = pstCommon != NULL ? (FCU_COORD_PANO_S *)FCU_Malloc(pstCtx->iSeg, (int32_t)sizeof(FCU_COORD_PANO_S)) : NULL;
    pstDesk = pstCeil != NULL ? (FCU_COORD_PANO_S *)FCU_Malloc(pstCtx->iSeg, (int32_t)sizeof(FCU_COORD_PANO_S)) : NULL;
    pstLut = pstDesk != NULL ? (FCU_COORD_LUT_S *)FCU_Malloc(pstCtx->iSeg, (int32_t)sizeof(FCU_COORD_LUT_S)) : NULL;
    pstSrc = pstLut != NULL ? (FCU_COORD_SRC_S *)FCU_Malloc(pstCtx->iSeg, (int32_t)sizeof(FCU_COORD_SRC_S)) : NULL;
    if (pstSrc == NULL) {
        /* The records obtained so far are not attached to the table: give them back. */
        FCU_Free(pstLut);
        FCU_Free(pstDesk);
        FCU_Free(pstCeil);
        FCU_Free(pstCommon);
        return FCU_ERR_NOMEM;
    }

    pstCommon->iWorkWidth = pstCtx->iWorkWidth;
    pstCommon->iWorkHeight = pstCtx->iWorkHeight;
    pstCommon->iHalfWidth = pstCtx->iHalfWidth;
    pstCommon->iHalfHeight = pstCtx->iHalfHeight;
    pstCommon->iPtzHalfW = pstCtx->stPtzPlane.stMain.iWidth >> 1;
    pstCommon->iPtzHalfH = pstCtx->stPtzPlane.stMain.iHeight >> 1;
    pstCommon->iWallHalfW = pstCtx->stPtzPlane.stAux.iWidth >> 1;
    pstCommon->iWallHalfH = pstCtx->stPtzPlane.stAux.iHeight >> 1;
    pstCommon->f32RadiusWide = pstCtx->f32RadiusWide;
    pstCommon->f32RadiusThird = pstCtx->f32RadiusThird;

    /* Both panorama entries take the size of the ceiling record: the two
     * panoramas have the same size. */
    pstPano = &pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING].stMain;
    pstCeil->iPanoWidth = pstPano->iWidth;
    pstCeil->iPanoHeight = pstPano->iHeight;
    pstCeil->iCenterX = pstCtx->iCenterX;
    pstCeil->iCenterY = pstCtx->iCenterY;
    pstCeil->iInnerRadius = pstCtx->iInnerRadius;
    pstCeil->iOuterRadius = pstCtx->iRadiusUse;
    pstCeil->pstCommon = pstCommon;
    *pstDesk = *pstCeil;

    pstWall = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
    pstLut->iLutWidth = pstWall->iWidth;
    pstLut->iLutHeight = pstWall->iHeight;
    pstLut->iLutHalfW = pstWall->iWidth >> 1;
    pstLut->iLutHalfH = pstWall->iHeight >> 1;
    pstLut->iCenterX = pstCtx->iCenterX;
    pstLut->iCenterY = pstCtx->iCenterY;
    pstLut->iRadiusUse = pstCtx->iRadiusUse;
    pstLut->pstCommon = pstCommon;

    pstSrc->iSquareX = pstCtx->iSquareX;
    pstSrc->iSquareY = pstCtx->iSquareY;
    pstSrc->pstCommon = pstCommon;

    pstMap->stSource.pfnMap = FCU_MapPTZToSource;
    pstMap->stSource.pvParam = pstSrc;
    pstMap->stPanoCeiling.pfnMap = FCU_MapPTZToPanoCeiling;
    pstMap->stPanoCeiling.pvParam = pstCeil;
    pstMap->stPanoDesktop.pfnMap = FCU_MapPTZToPanoDesktop;
    pstMap->stPanoDesktop.pvParam = pstDesk;
    pstMap->stWallView.pfnMap = FCU_MapWallToWallView;
    pstMap->stWallView.pvParam = pstLut;
    return 0;
}

int32_t FCU_ReleaseCoordMap(FCU_COORD_MAP_S *pstMap)
{
    FCU_COORD_ENTRY_S *apstEntry[4];
    int32_t i;

    if (pstMap == NULL) {
        return 0;
    }
    if (pstMap->stSource.pvParam != NULL) {
        FCU_COORD_SRC_S *pstSrc = (FCU_COORD_SRC_S *)pstMap->stSource.pvParam;
        FCU_Free(pstSrc->pstCommon);
        pstSrc->pstCommon = NULL;
    }
    apstEntry[0] = &pstMap->stSource;
    apstEntry[1] = &pstMap->stPanoCeiling;
    apstEntry[2] = &pstMap->stPanoDesktop;
    apstEntry[3] = &pstMap->stWallView;
    for (i = 0; i < 4; i++) {
        FCU_Free(apstEntry[i]->pvParam);
        apstEntry[i]->pvParam = NULL;
    }
    return 0;
}

int32_t FCU_PTZPointToWork(float f32X, float f32Y, float *pf32OutX, float *pf32OutY,
                           const FCU_COORD_COMMON_S *pstCommon, const FCU_TRACE_S *pstTrace)
{
    const float u = f32X - (float)pstCommon->iPtzHalfW;
    const float v = f32Y - (float)pstCommon->iPtzHalfH;
    const float d = (float)sqrt((double)(u * u + v * v));
    float f32Ox;
    float f32Oy;

    if (d == 0.0f) {
        *pf32OutX = (float)pstCommon->iHalfWidth;
        *pf32OutY = (float)pstCommon->iHalfHeight;
        return 0;
    }
    FCU_PTZToFish(u, v, &f32Ox, &f32Oy, pstTrace->iRadius, pstTrace->f32Rotation);
    *pf32OutX = (float)pstCommon->iHalfWidth + f32Ox;
    *pf32OutY = (float)pstCommon->iHalfHeight + f32Oy;
    return 0;
}

int32_t FCU_MapPTZToSource(float f32X, float f32Y, int32_t *piOutX, int32_t *piOutY, const void *pvParam,
                           const FCU_TRACE_S *pstTrace)
{
    const FCU_COORD_SRC_S *pstSrc = (const FCU_COORD_SRC_S *)pvParam;
    float fx;
    float fy;

    FCU_PTZPointToWork(f32X, f32Y, &fx, &fy, pstSrc->pstCommon, pstTrace);
    *piOutX = FCU_TruncF(fx - (float)pstSrc->iSquareX + 0.5f);
    *piOutY = FCU_TruncF(fy - (float)pstSrc->iSquareY + 0.5f);
    return 0;
}

/* Column and row of a working-frame point on a panorama. Column 0 lies
 * straight below the centre; the ceiling runs through the left first, the
 * desktop through the right, the inverse of the table directions. */
static int32_t FCU_MapToPano(float f32X, float f32Y, int32_t *piOutX, int32_t *piOutY, const FCU_COORD_PANO_S *pstPano,
                             const FCU_TRACE_S *pstTrace, int32_t iDesktop)
{
    const int32_t W = pstPano->iPanoWidth;
    const int32_t H = pstPano->iPanoHeight;
    float fx;
    float fy;
    float dx;
    float dy;
    float d;
    double a;
    int32_t iCol;
    int32_t iRow;

    FCU_PTZPointToWork(f32X, f32Y, &fx, &fy, pstPano->pstCommon, pstTrace);
    dx = fx - (float)pstPano->iCenterX;
    dy = fy - (float)pstPano->iCenterY;
    d = sqrtf(dx * dx + dy * dy);
    /* The centre itself has no angle. */
    if (!(d > 0.0f)) {
        *piOutX = 0;
        *piOutY = 0;
        return FCU_TRACE_BREAK;
    }
    if (iDesktop) {
        iRow = FCU_TruncF(0.5f - ((float)pstPano->iInnerRadius - d));
        a = dx > 0.0f ? acos((double)(dy / d)) * (double)W : (acos((double)(-dy / d)) + 3.1415926) * (double)W;
    } else {
        iRow = FCU_TruncF(0.5f - (d - (float)pstPano->iOuterRadius));
        a = dx < 0.0f ? acos((double)(dy / d)) * (double)W : (acos((double)(-dy / d)) + 3.1415926) * (double)W;
    }
    /* 3.1415926 and 6.2831852, not more exact values: the columns depend on them. */
    iCol = FCU_TruncD(a / 6.2831852 + 0.5);
    *piOutX = iCol;
    *piOutY = iRow;
    return (iCol >= 0 && iCol < W && iRow >= 0 && iRow < H) ? 0 : FCU_TRACE_BREAK;
}

int32_t FCU_MapPTZToPanoCeiling(float f32X, float f32Y, int32_t *piOutX, int32_t *piOutY, const void *pvParam,
                                const FCU_TRACE_S *pstTrace)
{
    return FCU_MapToPano(f32X, f32Y, piOutX, piOutY, (const FCU_COORD_PANO_S *)pvParam, pstTrace, 0);
}

int32_t FCU_MapPTZToPanoDesktop(float f32X, float f32Y, int32_t *piOutX, int32_t *piOutY, const void *pvParam,
                                const FCU_TRACE_S *pstTrace)
{
    return FCU_MapToPano(f32X, f32Y, piOutX, piOutY, (const FCU_COORD_PANO_S *)pvParam, pstTrace, 1);
}

int32_t FCU_MapWallToWallView(float f32X, float f32Y, int32_t *piOutX, int32_t *piOutY, const void *pvParam,
                            const FCU_TRACE_S *pstTrace)
{
    const FCU_COORD_LUT_S *pstLut = (const FCU_COORD_LUT_S *)pvParam;
    const float C = (float)pstLut->iRadiusUse;
    const float C2 = (float)(pstLut->iRadiusUse * pstLut->iRadiusUse);
    const int32_t w = pstTrace->iWinW;
    const float e = f32X - (float)pstTrace->iWinDX;
    const float s = f32Y < 0.0f ? -1.0f : 1.0f;
    const float h = (float)(((w / 2) * w) / 2);
    float q;
    float u;
    float v;
    float y1;
    float A;
    float t;
    float B;
    float X;
    float Y;

    *piOutX = 0;
    *piOutY = 0;
    /* The square of an arc radius C^2 / (|y| + 1), shrinking away from the
     * centre row: a horizontal window edge bows outwards by the difference
     * of the arc heights at e and at the window's half width. */
    q = (C * C) / (f32Y + s);
    q = q * q;
    if (!(q - e * e >= 0.0f) || !(q - h >= 0.0f)) {
        return FCU_TRACE_BREAK;
    }
    u = sqrtf(q - e * e);
    v = sqrtf(q - h);
    y1 = f32Y + (u - v) * s;
    if (!(C2 - y1 * y1 >= 0.0f)) {
        return FCU_TRACE_BREAK;
    }
    A = sqrtf(C2 - y1 * y1);
    t = (float)((double)((A * f32X) / C) + 0.5);
    B = (float)((double)y1 + 0.5);
    if (!(C2 - B * B >= 0.0f)) {
        return FCU_TRACE_BREAK;
    }
    /* Limited from above only: a point past the right or bottom edge is
     * drawn on the last column or row. */
    X = (C * t) / sqrtf(C2 - B * B) + (float)pstLut->iLutHalfW;
    if (X > (float)(pstLut->iLutWidth - 1)) {
        X = (float)(pstLut->iLutWidth - 1);
    }
    Y = (float)pstLut->iLutHalfH + B;
    if (Y > (float)(pstLut->iLutHeight - 1)) {
        Y = (float)(pstLut->iLutHeight - 1);
    }
    *piOutX = FCU_TruncF(X);
    *piOutY = FCU_TruncF(Y);
    return (*piOutX >= 0 && *piOutX < pstLut->iLutWidth && *piOutY >= 0 && *piOutY < pstLut->iLutHeight)
               ? 0
               : FCU_TRACE_BREAK;
}
