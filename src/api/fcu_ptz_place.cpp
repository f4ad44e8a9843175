/*
 * Window sizes and PTZ window placement. A wall window is placed on the wall
 * plane where the target lies and clamped so that it stays inside the
 * lookup-table view; a ceiling or desktop window is placed straight above
 * the PTZ plane's centre at the target's distance, and the target's
 * direction goes to the renderer, which turns the view towards it.
 * Writes only the view request and the two exported centre globals.
 */
#include "api/fcu_ptz_place.h"

#include <math.h>

#include "api/fcu_numeric.h"
#include "ptz/fcu_ptz_geometry.h"

/* Below this radius the zoom is fixed at 1 and the largest window is lower. */
#define FCU_SMALL_CIRCLE_RADIUS 320
/* Smallest working-frame side that the PTZ tables cannot address. */
#define FCU_PTZ_WORK_MAX 8192

void FCU_CalcWindowSizes(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, FCU_WINDOW_SIZE_S *pstSize)
{
    const int32_t r = pstCtx->iRadius;
    const int32_t iMaxW = (((14 * r) / 10) / 8) * 8;
    const int32_t iMaxH = (((8 * r) / 10) / 4) * 4;
    int32_t iBaseW = (pstReq->iOutWidth / 8) * 8;
    /* 75 * height is formed in 64 bits; the quotient fits again. */
    int32_t iBaseH = (int32_t)((((int64_t)75 * pstReq->iOutHeight) / 100) / 4) * 4;
    float z = pstReq->f32Zoom;

    if (pstReq->iSizeMode == FCU_SIZE_MODE_MAX) {
        iBaseW = iMaxW;
        iBaseH = r >= FCU_SMALL_CIRCLE_RADIUS ? iMaxH : iMaxH - 8;
    }
    if (z < 0.5f) {
        z = 0.5f;
    }
    if (r < FCU_SMALL_CIRCLE_RADIUS) {
        z = 1.0f;
    }
    pstSize->iW = (FCU_Min32(FCU_TruncF((float)iBaseW * z), iMaxW) / 8) * 8;
    pstSize->iH = (FCU_Min32(FCU_TruncF((float)iBaseH * z), iMaxH) / 4) * 4;
    pstSize->iBaseW = iBaseW;
    pstSize->iBaseH = iBaseH;
    pstSize->f32Zoom = z;
}

double FCU_WallMargin(float f32Zoom, int32_t iW)
{
    return ((double)(f32Zoom - 0.5f) * 0.03 + 0.04) * (double)iW;
}

/* Wall: the target's row keeps its height and is stretched to the chord. */
static int32_t FCU_PlaceWall(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq,
                             const FCU_WINDOW_SIZE_S *pstSize, FCU_VIEW_REQ_S *pstView)
{
    const int32_t R = pstCtx->iRadiusUse;
    const FCU_MAP_PLANE_S *pstWall = &pstCtx->stPtzPlane.stAux;
    const FCU_MAP_PLANE_S *pstLut = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
    const int32_t w = pstSize->iW;
    const int32_t h = pstSize->iH;
    const int32_t dx = FCU_TruncD(
        (double)((float)pstCtx->iSquareW * pstReq->f32PosX + (float)pstCtx->iSquareX - (float)pstCtx->iHalfWidth) + 0.5);
    const int32_t dy = FCU_TruncD(
        (double)((float)pstCtx->iSquareH * pstReq->f32PosY + (float)pstCtx->iSquareY - (float)pstCtx->iHalfHeight) + 0.5);
    const int32_t iChord = R * R - dy * dy;
    /* A row beyond the circle has no chord: the window goes to its left bound. */
    const int32_t xo = iChord > 0 ? FCU_TruncF((float)(dx * R) / sqrtf((float)iChord) + 0.5f) : INT32_MIN;
    const int32_t yo = FCU_TruncF((float)dy + 0.5f);
    const double d64Margin = FCU_WallMargin(pstSize->f32Zoom, w);
    int32_t m;
    int32_t x = xo + (pstWall->iWidth >> 1);
    int32_t y = yo + (pstWall->iHeight >> 1);

    /* A margin as large as the plane leaves no row for the window (and would
     * not fit the integer bounds below). */
    if (!(d64Margin < (double)pstWall->iHeight)) {
        return FCU_ERR_PARAM;
    }
    m = FCU_TruncD(d64Margin);

    x = FCU_Min32(x, pstLut->iWidth / 2 - w / 2 + R);
    x = FCU_Max32(x, w / 2 - pstLut->iWidth / 2 + R);
    y = FCU_Min32(y, pstLut->iHeight / 2 - h / 2 - m + R);
    y = FCU_Max32(y, R + h / 2 - pstLut->iHeight / 2 + m);
    if (x < 0 || x > pstWall->iWidth - 1 || y < 0 || y > pstWall->iHeight - 1) {
        return FCU_ERR_PARAM;
    }
    pstView->iPtzX = x;
    pstView->iPtzY = y;
    pstView->iOutWidth = pstSize->iBaseW;
    pstView->iOutHeight = pstSize->iBaseH;
    return 0;
}

/* Ceiling and desktop: straight above the plane's centre at the target's distance. */
static int32_t FCU_PlacePlane(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq,
                              const FCU_WINDOW_SIZE_S *pstSize, FCU_VIEW_REQ_S *pstView)
{
    const FCU_MAP_PLANE_S *pstPlane = &pstCtx->stPtzPlane.stMain;
    const int32_t px =
        FCU_TruncD((double)((float)pstCtx->iWorkWidth * pstReq->f32PosX - (float)pstCtx->iHalfWidth) + 0.5);
    const int32_t py =
        FCU_TruncD((double)((float)pstCtx->iWorkHeight * pstReq->f32PosY - (float)pstCtx->iHalfHeight) + 0.5);
    const int32_t iRho = FCU_TruncD(sqrt((double)(px * px + py * py)));
    int32_t iU;
    int32_t iV;
    int32_t x;
    int32_t y;

    FCU_FishToPTZ(0, -iRho, &iU, &iV, pstCtx->iRadius);
    x = iU + (pstPlane->iWidth >> 1);
    y = iV + (pstPlane->iHeight >> 1);
    if (x < 0 || x > pstPlane->iWidth - 1 || y < 0 || y > pstPlane->iHeight - 1) {
        return FCU_ERR_PARAM;
    }
    pstView->iPtzX = x;
    pstView->iPtzY = y;
    pstView->iOutWidth = pstSize->iW;
    pstView->iOutHeight = pstSize->iH;
    pstView->iDirX = px;
    pstView->iDirY = py;
    return 0;
}

int32_t FCU_PlacePTZWindow(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, int32_t iMountIdx,
                           const FCU_WINDOW_SIZE_S *pstSize, FCU_VIEW_REQ_S *pstView)
{
    int32_t iRet;

    (void)iMountIdx;
    /* Only the three mounts have a plane and a producer that agree: any other
     * type would be placed on the PTZ plane and rendered on the wall plane. */
    if (pstReq->iMountType < FCU_MOUNT_WALL || pstReq->iMountType > FCU_MOUNT_CEILING) {
        return FCU_ERR_PARAM;
    }
    /* Table positions are 16-bit in 1/8 pixel: working frames from 8192
     * pixels on cannot be addressed. */
    if (pstCtx->iWorkWidth >= FCU_PTZ_WORK_MAX || pstCtx->iWorkHeight >= FCU_PTZ_WORK_MAX) {
        return FCU_ERR_PARAM;
    }
    /* A window or result without pixels has nothing to show. */
    if (pstSize->iW <= 0 || pstSize->iH <= 0 ||
        (pstReq->iMountType == FCU_MOUNT_WALL && (pstSize->iBaseW <= 0 || pstSize->iBaseH <= 0))) {
        return FCU_ERR_PARAM;
    }
    /* Written so that a NaN position fails. */
    if (!(pstReq->f32PosX >= 0.0f && pstReq->f32PosX < 1.0f && pstReq->f32PosY >= 0.0f &&
          pstReq->f32PosY < 1.0f)) {
        return FCU_ERR_PARAM;
    }
    pstView->iPtzChannel = pstReq->iPtzChannel;
    pstView->iPtzW = pstSize->iW;
    pstView->iPtzH = pstSize->iH;
    iRet = pstReq->iMountType == FCU_MOUNT_WALL ? FCU_PlaceWall(pstCtx, pstReq, pstSize, pstView)
                                                : FCU_PlacePlane(pstCtx, pstReq, pstSize, pstView);
    if (iRet != 0) {
        return iRet;
    }
    FCU_PublishInt(&g_iPTZ_x, pstView->iPtzX);
    FCU_PublishInt(&g_iPTZ_y, pstView->iPtzY);
    return 0;
}
