/*
 * The outline request of a frame: the window a PTZ request describes is
 * placed as for rendering (without the position range and, for the ceiling
 * and desktop mounts, without the bound test) and handed to the outline
 * tracer. Nothing is rendered and the exported PTZ globals are not written.
 */
#include "api/fcu_outline.h"

#include <math.h>

#include "api/fcu_numeric.h"
#include "mapping/fcu_trace.h"
#include "ptz/fcu_ptz_geometry.h"

/* Farthest a target may lie from the centre, in pixels: far beyond every
 * plane, and near enough that the placement stays in integer range. */
#define FCU_OUTLINE_TARGET_MAX (1 << 20)

int32_t FCU_OutlineRequest(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, FCU_PROC_OUT_S *pstOut,
                           const FCU_WINDOW_SIZE_S *pstSize)
{
    const FCU_MAP_PLANE_S *pstLut = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
    const int32_t w = pstSize->iW;
    const int32_t h = pstSize->iH;
    FCU_PTZ_WINDOW_S stWin;
    int64_t i64Px;
    int64_t i64Py;
    int32_t iMountIdx;

    if (pstOut == NULL || pstOut->pstOutline == NULL || pstOut->pstOutline->astLine[0].pstPoints == NULL) {
        return FCU_ERR_NULLPTR;
    }
    /* Outlines are served once the handle has been controlled. */
    if (pstCtx->iCtrlDone == 0) {
        return 0;
    }
    if (pstReq->iMountType < FCU_MOUNT_WALL || pstReq->iMountType > FCU_MOUNT_CEILING) {
        return FCU_ERR_PARAM;
    }
    /* A window without pixels has no outline; a negative one would be walked
     * for billions of steps. */
    if (w <= 0 || h <= 0) {
        return FCU_ERR_PARAM;
    }
    i64Px = FCU_TruncD((double)((float)pstCtx->iWorkWidth * pstReq->f32PosX - (float)pstCtx->iHalfWidth) + 0.5);
    i64Py = FCU_TruncD((double)((float)pstCtx->iWorkHeight * pstReq->f32PosY - (float)pstCtx->iHalfHeight) + 0.5);
    if (i64Px > FCU_OUTLINE_TARGET_MAX || i64Px < -FCU_OUTLINE_TARGET_MAX || i64Py > FCU_OUTLINE_TARGET_MAX ||
        i64Py < -FCU_OUTLINE_TARGET_MAX) {
        return FCU_ERR_PARAM;
    }

    stWin.iW = w;
    stWin.iH = h;
    if (pstReq->iMountType == FCU_MOUNT_WALL) {
        const int32_t R = pstCtx->iRadiusUse;
        const FCU_MAP_PLANE_S *pstWall = &pstCtx->stPtzPlane.stAux;
        const int64_t i64Chord = (int64_t)R * R - i64Py * i64Py;
        const int32_t xo =
            i64Chord > 0 ? FCU_TruncF((float)(i64Px * R) / sqrtf((float)i64Chord) + 0.5f) : INT32_MIN;
        const int32_t yo = FCU_TruncF((float)i64Py + 0.5f);
        /* The margin stays a float here and the row is clamped in float. */
        const float f32Margin = (float)FCU_WallMargin(pstSize->f32Zoom, w);
        int32_t x = xo + (pstWall->iWidth >> 1);
        int32_t y = yo + (pstWall->iHeight >> 1);
        int32_t y1;

        x = FCU_Min32(x, pstLut->iWidth / 2 - w / 2 + R);
        x = FCU_Max32(x, w / 2 - pstLut->iWidth / 2 + R);
        const float f32Low = (float)(pstLut->iHeight / 2 - h / 2 + R) - f32Margin;
        const float f32High = (float)(h / 2 - pstLut->iHeight / 2 + R) + f32Margin;
        y1 = FCU_TruncF((float)y < f32Low ? (float)y : f32Low);
        y = FCU_TruncF(f32High > (float)y1 ? f32High : (float)y1);
        stWin.iX = x;
        stWin.iY = y;
        iMountIdx = FCU_MOUNT_IDX_WALL;
    } else {
        const FCU_MAP_PLANE_S *pstPlane = &pstCtx->stPtzPlane.stMain;
        const int32_t iRho = FCU_TruncD(sqrt((double)(i64Px * i64Px + i64Py * i64Py)));
        int32_t iU;
        int32_t iV;

        FCU_FishToPTZ(0, -iRho, &iU, &iV, pstCtx->iRadius);
        stWin.iX = iU + (pstPlane->iWidth >> 1);
        stWin.iY = iV + (pstPlane->iHeight >> 1);
        iMountIdx = FCU_MountIndexOf(pstReq->iMountType);
    }
    return FCU_GetPTZOutline(pstCtx, &stWin, pstOut->pstOutline, iMountIdx, FCU_ViewFlagOf(pstReq->iViewMode),
                             (int32_t)i64Px, (int32_t)i64Py);
}
