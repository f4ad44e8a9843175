/*
 * QmAlgo_FCU_Process, the per-frame entry: checks the request and the
 * source, chooses the view and its table set, turns the rotation angle into
 * a table shift or has a PTZ window placed, and hands a view request to the
 * dispatcher, or has the outline of a PTZ window traced instead. It
 * changes nothing in the handle but the PTZ channel caches.
 */
#include "api/fcu_dispatch.h"
#include "mapping/fcu_outline.h"
#include "ptz/fcu_ptz_place.h"
#include "tables/fcu_table_layout.h"

int32_t QmAlgo_FCU_Process(void *pvHandle, FCU_IMAGE_S *pstSrc, const FCU_PROC_PARAM_S *pstReq,
                           FCU_PROC_OUT_S *pstOut)
{
    FCU_CONTEXT_S *pstCtx = (FCU_CONTEXT_S *)pvHandle;
    FCU_VIEW_REQ_S stView = {};
    FCU_WINDOW_SIZE_S stSize;
    int32_t iRet;

    if (pstCtx == NULL || pstReq == NULL) {
        return FCU_ERR_NULLPTR;
    }
    FCU_CalcWindowSizes(pstCtx, pstReq, &stSize);
    if (pstReq->iOutline != 0) {
        return FCU_OutlineRequest(pstCtx, pstReq, pstOut, &stSize);
    }
    if (FCU_ViewFlagOf(pstReq->iViewMode) != FCU_VIEW_PTZ && pstSrc == NULL) {
        return 0;
    }
    if (pstSrc != NULL &&
        (pstSrc->iWidth != pstCtx->stParam.iSrcWidth || pstSrc->iHeight != pstCtx->stParam.iSrcHeight)) {
        return FCU_ERR_PARAM;
    }

    iRet = FCU_PrepareView(pstCtx, pstReq, &stSize, &stView);
    if (iRet != 0) {
        return iRet;
    }
    if (stView.iViewFlag == FCU_VIEW_PTZ) {
        FCU_PublishPTZCentre(&stView);
    }
    /* The tables may index the layout of the last frame of another layout. */
    const int32_t iSet = FCU_TableSetOfView(stView.iViewFlag, stView.iMountIdx);
    if (iSet >= 0) {
        const FCU_TABLE_LAYOUT_S stLayout = FCU_ContiguousLayout(pstCtx);
        iRet = FCU_SetTableLayout(pstCtx, iSet, &stLayout);
        if (iRet != 0) {
            return iRet;
        }
    }
    return FCU_DispatchView(pstCtx, pstSrc, pstOut != NULL ? pstOut->pstImage : NULL, &stView);
}
