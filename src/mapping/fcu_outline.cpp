/*
 * The outline request of a frame: the window a PTZ request describes is
 * placed as for rendering (without the position range and, for the ceiling
 * and desktop mounts, without the bound test) and handed to the outline
 * tracer. Nothing is rendered and the exported PTZ globals are not written.
 */
#include "mapping/fcu_outline.h"

#include "base/fcu_numeric.h"
#include "mapping/fcu_trace.h"

/* Farthest a target may lie from the centre, in pixels: far beyond every
 * plane, and near enough that the placement stays in integer range. */
#define FCU_OUTLINE_TARGET_MAX (1 << 20)

int32_t FCU_OutlineRequest(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, FCU_PROC_OUT_S *pstOut,
                           const FCU_WINDOW_SIZE_S *pstSize)
{
    const FCU_MAP_PLANE_S *pstLut = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
    const FCU_PTZ_MOUNT_S *pstMount = FCU_PTZMountOf(pstReq->iMountType);
    const int32_t w = pstSize->iW;
    const int32_t h = pstSize->iH;
    FCU_PTZ_WINDOW_S stWin;
    int32_t iPx;
    int32_t iPy;

    if (pstOut == NULL || pstOut->pstOutline == NULL || pstOut->pstOutline->astLine[0].pstPoints == NULL) {
        return FCU_ERR_NULLPTR;
    }
    /* Outlines are served once the handle has been controlled. */
    if (pstCtx->iCtrlDone == 0) {
        return 0;
    }
    if (pstMount == NULL) {
        return FCU_ERR_PARAM;
    }
    /* A window without pixels has no outline; a negative one would be walked
     * for billions of steps. */
    if (w <= 0 || h <= 0) {
        return FCU_ERR_PARAM;
    }
    FCU_TargetOffset(pstCtx, pstReq, &iPx, &iPy);
    if (iPx > FCU_OUTLINE_TARGET_MAX || iPx < -FCU_OUTLINE_TARGET_MAX || iPy > FCU_OUTLINE_TARGET_MAX ||
        iPy < -FCU_OUTLINE_TARGET_MAX) {
        return FCU_ERR_PARAM;
    }

    stWin.iW = w;
    stWin.iH = h;
    if (pstMount->iWall) {
        const int32_t R = pstCtx->iRadiusUse;
        /* The margin stays a float here and the row is clamped in float. */
        const float f32Margin = (float)FCU_WallMargin(pstSize->f32Zoom, w);
        int32_t x;
        int32_t y;
        int32_t y1;

        FCU_WallWindowCentre(pstCtx, iPx, iPy, &x, &y);
        x = FCU_ClampWallColumn(pstCtx, x, w);
        const float f32Low = (float)(pstLut->iHeight / 2 - h / 2 + R) - f32Margin;
        const float f32High = (float)(h / 2 - pstLut->iHeight / 2 + R) + f32Margin;
        y1 = FCU_TruncF((float)y < f32Low ? (float)y : f32Low);
        y = FCU_TruncF(f32High > (float)y1 ? f32High : (float)y1);
        stWin.iX = x;
        stWin.iY = y;
    } else {
        FCU_PlaneWindowCentre(pstCtx, iPx, iPy, &stWin.iX, &stWin.iY);
    }
    return FCU_GetPTZOutline(pstCtx, &stWin, pstOut->pstOutline, pstMount->iMountIdx,
                             FCU_ViewFlagOf(pstReq->iViewMode), iPx, iPy);
}
