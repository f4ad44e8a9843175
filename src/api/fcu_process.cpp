/*
 * QmAlgo_FCU_Process, the per-frame entry: checks the request and the
 * source, chooses the view and its table set, turns the rotation angle into
 * a table shift or has a PTZ window placed, and hands a view request to the
 * dispatcher, or has the outline of a PTZ window traced instead. It
 * changes nothing in the handle but the PTZ channel caches.
 */
#include "api/fcu_dispatch.h"
#include "base/fcu_numeric.h"
#include "mapping/fcu_outline.h"
#include "ptz/fcu_ptz_place.h"

int32_t QmAlgo_FCU_Process(void *pvHandle, FCU_IMAGE_S *pstSrc, const FCU_PROC_PARAM_S *pstReq,
                           FCU_PROC_OUT_S *pstOut)
{
    FCU_CONTEXT_S *pstCtx = (FCU_CONTEXT_S *)pvHandle;
    FCU_VIEW_REQ_S stView = {};
    FCU_WINDOW_SIZE_S stSize;

    if (pstCtx == NULL || pstReq == NULL) {
        return FCU_ERR_NULLPTR;
    }
    FCU_CalcWindowSizes(pstCtx, pstReq, &stSize);
    if (pstReq->iOutline != 0) {
        return FCU_OutlineRequest(pstCtx, pstReq, pstOut, &stSize);
    }
    stView.iViewFlag = FCU_ViewFlagOf(pstReq->iViewMode);
    stView.iMountIdx = FCU_MountIndexOf(pstReq->iMountType);

    if (stView.iViewFlag != FCU_VIEW_PTZ && pstSrc == NULL) {
        return 0;
    }
    if (pstSrc != NULL &&
        (pstSrc->iWidth != pstCtx->stParam.iSrcWidth || pstSrc->iHeight != pstCtx->stParam.iSrcHeight)) {
        return FCU_ERR_PARAM;
    }

    /* The turn in table columns, from the width the panoramas are sampled
     * at, so that an angle turns the picture by that many degrees whatever
     * the circle. */
    if (stView.iViewFlag == FCU_VIEW_PANO360 || stView.iViewFlag == FCU_VIEW_PANO180) {
        const float f32Width = (float)pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING].stAux.iWidth;
        const float f32Turn = stView.iViewFlag == FCU_VIEW_PANO360 ? 360.0f : 180.0f;
        stView.iShift = FCU_TruncF(f32Width * (pstReq->f32Angle / f32Turn));
    }
    if (stView.iViewFlag == FCU_VIEW_PTZ) {
        const int32_t iRet = FCU_PlacePTZWindow(pstCtx, pstReq, &stSize, &stView);
        if (iRet != 0) {
            return iRet;
        }
    }
    return FCU_DispatchView(pstCtx, pstSrc, pstOut != NULL ? pstOut->pstImage : NULL, &stView);
}
