/*
 * Window sizes and PTZ window placement. A wall window is placed on the wall
 * plane where the target lies and clamped so that it stays inside the
 * lookup-table view; a ceiling or desktop window is placed straight above
 * the PTZ plane's centre at the target's distance, and the target's
 * direction goes to the renderer, which turns the view towards it.
 * Writes only the view request and the two exported centre globals.
 */
#include "ptz/fcu_ptz_place.h"

#include <math.h>

#include "base/fcu_numeric.h"
#include "base/fcu_publish.h"
#include "model/fcu_model.h"
#include "ptz/fcu_ptz_map.h"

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

void FCU_TargetOffset(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, int32_t *piDx, int32_t *piDy)
{
    *piDx = FCU_TruncD((double)((float)pstCtx->iWorkWidth * pstReq->f32PosX - (float)pstCtx->iHalfWidth) + 0.5);
    *piDy = FCU_TruncD((double)((float)pstCtx->iWorkHeight * pstReq->f32PosY - (float)pstCtx->iHalfHeight) + 0.5);
}

void FCU_PlaneWindowCentre(const FCU_CONTEXT_S *pstCtx, int64_t i64Dx, int64_t i64Dy, int32_t *piX, int32_t *piY)
{
    const FCU_MAP_PLANE_S *pstPlane = &pstCtx->stPtzPlane.stMain;
    const int32_t iRho = FCU_TruncD(sqrt((double)(i64Dx * i64Dx + i64Dy * i64Dy)));
    int32_t iU;
    int32_t iV;

    FCU_FishToPTZ(0, -iRho, &iU, &iV, pstCtx->iRadius);
    *piX = iU + (pstPlane->iWidth >> 1);
    *piY = iV + (pstPlane->iHeight >> 1);
}

void FCU_WallWindowCentre(const FCU_CONTEXT_S *pstCtx, int64_t i64Dx, int64_t i64Dy, int32_t *piX, int32_t *piY)
{
    const FCU_MAP_PLANE_S *pstWall = &pstCtx->stPtzPlane.stAux;
    int32_t iU;
    int32_t iV;

    FCU_FishToWall(i64Dx, i64Dy, pstCtx->iRadiusUse, &iU, &iV);
    *piX = iU + (pstWall->iWidth >> 1);
    *piY = iV + (pstWall->iHeight >> 1);
}

int32_t FCU_ClampWallColumn(const FCU_CONTEXT_S *pstCtx, int32_t x, int32_t w)
{
    const int32_t R = pstCtx->iRadiusUse;
    const FCU_MAP_PLANE_S *pstView = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;

    x = FCU_Min32(x, pstView->iWidth / 2 - w / 2 + R);
    return FCU_Max32(x, w / 2 - pstView->iWidth / 2 + R);
}

/* Wall: the target's row keeps its height and is stretched to the chord. The
 * target is taken on the circle's square. */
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
    const double d64Margin = FCU_WallMargin(pstSize->f32Zoom, w);
    int32_t m;
    int32_t x;
    int32_t y;

    /* A row beyond the circle has no chord: the window goes to its left bound. */
    FCU_WallWindowCentre(pstCtx, dx, dy, &x, &y);
    /* A margin as large as the plane leaves no row for the window (and would
     * not fit the integer bounds below). */
    if (!(d64Margin < (double)pstWall->iHeight)) {
        return FCU_ERR_PARAM;
    }
    m = FCU_TruncD(d64Margin);

    x = FCU_ClampWallColumn(pstCtx, x, w);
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
    int32_t px;
    int32_t py;
    int32_t x;
    int32_t y;

    FCU_TargetOffset(pstCtx, pstReq, &px, &py);
    FCU_PlaneWindowCentre(pstCtx, px, py, &x, &y);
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

static void FCU_PlaneHome(const FCU_CONTEXT_S *pstCtx, int32_t *piX, int32_t *piY)
{
    *piX = pstCtx->iPtzHomeX;
    *piY = pstCtx->iPtzHomeY;
}

static void FCU_WallHome(const FCU_CONTEXT_S *pstCtx, int32_t *piX, int32_t *piY)
{
    *piX = pstCtx->iWallHomeX;
    *piY = pstCtx->iWallHomeY;
}

static int32_t FCU_BuildWallMapDir(FCU_CONTEXT_S *pstCtx, int32_t iSlot, const FCU_PTZ_WINDOW_S *pstWin,
                                   int32_t iMountIdx, int32_t iDirX, int32_t iDirY)
{
    /* The wall view looks along the plane: it has no direction to turn to. */
    (void)iDirX;
    (void)iDirY;
    return FCU_BuildWallMap(pstCtx, iSlot, pstWin, iMountIdx);
}

/* By mount index. */
static const FCU_PTZ_MOUNT_S s_astMount[FCU_MOUNT_IDX_NUM] = {
    {FCU_MOUNT_IDX_CEILING, FCU_PlacePlane, FCU_PTZCornersToFish, FCU_BuildPTZMap, FCU_PlaneHome, 0,
     FCU_TAG_PTZ_PLANE_ALLOC, FCU_TAG_PTZ_PLANE_FREE},
    {FCU_MOUNT_IDX_DESKTOP, FCU_PlacePlane, FCU_PTZCornersToFish, FCU_BuildPTZMap, FCU_PlaneHome, 0,
     FCU_TAG_PTZ_PLANE_ALLOC, FCU_TAG_PTZ_PLANE_FREE},
    {FCU_MOUNT_IDX_WALL, FCU_PlaceWall, FCU_WallCornersToFish, FCU_BuildWallMapDir, FCU_WallHome, 1,
     FCU_TAG_WALL_PLANE_ALLOC, FCU_TAG_WALL_PLANE_FREE},
};

const FCU_PTZ_MOUNT_S *FCU_PTZMountOfIndex(int32_t iMountIdx)
{
    return iMountIdx >= 0 && iMountIdx < FCU_MOUNT_IDX_NUM ? &s_astMount[iMountIdx] : NULL;
}

const FCU_PTZ_MOUNT_S *FCU_PTZMountOf(int32_t iMountType)
{
    /* Only the three mounts have a plane and a producer that agree: any other
     * type would be placed on the PTZ plane and rendered on the wall plane. */
    if (iMountType < FCU_MOUNT_WALL || iMountType > FCU_MOUNT_CEILING) {
        return NULL;
    }
    return FCU_PTZMountOfIndex(FCU_MountIndexOf(iMountType));
}

int32_t FCU_PlacePTZWindowOnly(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq,
                               const FCU_WINDOW_SIZE_S *pstSize, FCU_VIEW_REQ_S *pstView)
{
    const FCU_PTZ_MOUNT_S *pstMount = FCU_PTZMountOf(pstReq->iMountType);
    int32_t iRet;

    if (pstMount == NULL) {
        return FCU_ERR_PARAM;
    }
    /* Table positions are 16-bit in 1/8 pixel: working frames from 8192
     * pixels on cannot be addressed. */
    if (pstCtx->iWorkWidth >= FCU_PTZ_WORK_MAX || pstCtx->iWorkHeight >= FCU_PTZ_WORK_MAX) {
        return FCU_ERR_PARAM;
    }
    /* A window or result without pixels has nothing to show. */
    if (pstSize->iW <= 0 || pstSize->iH <= 0 || (pstMount->iWall && (pstSize->iBaseW <= 0 || pstSize->iBaseH <= 0))) {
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
    iRet = pstMount->pfnPlace(pstCtx, pstReq, pstSize, pstView);
    if (iRet != 0) {
        return iRet;
    }
    pstView->pstPtzMount = pstMount;
    return 0;
}

void FCU_PublishPTZCentre(const FCU_VIEW_REQ_S *pstView)
{
    FCU_PublishInt(&g_iPTZ_x, pstView->iPtzX);
    FCU_PublishInt(&g_iPTZ_y, pstView->iPtzY);
}

int32_t FCU_PlacePTZWindow(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq,
                           const FCU_WINDOW_SIZE_S *pstSize, FCU_VIEW_REQ_S *pstView)
{
    const int32_t iRet = FCU_PlacePTZWindowOnly(pstCtx, pstReq, pstSize, pstView);

    if (iRet == 0) {
        FCU_PublishPTZCentre(pstView);
    }
    return iRet;
}
