/*
 * The rectilinear view's entry points: the view on frames of the caller's
 * layout, its point transform and its outlines. Every check runs before
 * anything is read or written.
 */
#include <math.h>

#include "api/fcu_frame.h"
#include "rect/fcu_rect_view.h"

// Serves rectilinear views of the fisheye source through three calls that share one pattern: null
// pointers are refused, FCU_PrepareRect turns the request into a view on the stack, and the
// remaining work uses that view. Rendering also checks both frames and hands their planes to
// FCU_ProduceRect, while the point and outline calls only do geometry and see the context through
// a const pointer. The first nonzero code ends a call and is returned.
int32_t QmAlgo_FCU_ProcessRectilinear(void *pvHandle, const FCU_FRAME_S *pstSrc, const FCU_RECTILINEAR_S *pstReq,
                                      FCU_FRAME_S *pstDst)
{
    FCU_CONTEXT_S *pstCtx = (FCU_CONTEXT_S *)pvHandle;
    FCU_RECT_VIEW_S stView;
    FCU_PLANES_S stSrc;
    FCU_PLANES_S stDst;
    int32_t iRet;

    if (pstCtx == NULL || pstSrc == NULL || pstReq == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_CheckFrames(pstCtx, pstSrc, pstDst);
    if (iRet == 0) {
        iRet = FCU_PrepareRect(pstCtx, pstReq, &stView);
    }
    if (iRet != 0) {
        return iRet;
    }
    // On entry the destination's width and height act as a capacity: a 1280 x 720 request fits a
    // 1920 x 1080 frame, but not one 1279 wide.
    if (pstReq->iOutWidth > pstDst->iWidth || pstReq->iOutHeight > pstDst->iHeight) {
        return FCU_ERR_PARAM;
    }
    stSrc = FCU_PlanesOfFrame(pstSrc);
    stDst = FCU_PlanesOfFrame(pstDst);
    iRet = FCU_ProduceRect(pstCtx, &stView, &stSrc, &stDst);
    if (iRet == 0) {
        // Success replaces that capacity with the size left in stDst, so a caller reusing the
        // frame for a larger view must set it again; after a failure it is unchanged.
        pstDst->iWidth = stDst.iWidth;
        pstDst->iHeight = stDst.iHeight;
    }
    return iRet;
}

int32_t QmAlgo_FCU_RectilinearPoint(void *pvHandle, const FCU_RECTILINEAR_S *pstReq, int32_t iDirection,
                                    const FCU_POINTF_S *pstIn, FCU_POINTF_S *pstOut)
{
    const FCU_CONTEXT_S *pstCtx = (const FCU_CONTEXT_S *)pvHandle;
    FCU_RECT_VIEW_S stView;
    double dSw;
    double dSh;
    double dVw;
    double dVh;
    double x;
    double y;
    int32_t iRet;

    if (pstCtx == NULL || pstReq == NULL || pstIn == NULL || pstOut == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_PrepareRect(pstCtx, pstReq, &stView);
    if (iRet != 0) {
        return iRet;
    }
    if (!isfinite(pstIn->f32X) || !isfinite(pstIn->f32Y) ||
        (iDirection != FCU_RECT_FISH_TO_VIEW && iDirection != FCU_RECT_VIEW_TO_FISH)) {
        return FCU_ERR_PARAM;
    }
    /* Fractions: 0 the first pixel's centre, 1 the last's. */
    dSw = (double)(pstCtx->stParam.iSrcWidth - 1);
    dSh = (double)(pstCtx->stParam.iSrcHeight - 1);
    dVw = (double)(pstReq->iOutWidth - 1);
    dVh = (double)(pstReq->iOutHeight - 1);
    if (iDirection == FCU_RECT_VIEW_TO_FISH) {
        FCU_RectViewToSource(&stView, (double)pstIn->f32X * dVw, (double)pstIn->f32Y * dVh, &x, &y);
        // With a source 1921 wide dSw is 1920, so pixel 960 gives 0.5; a side of one pixel gives 0
        // instead of dividing by zero.
        x = dSw > 0.0 ? x / dSw : 0.0;
        y = dSh > 0.0 ? y / dSh : 0.0;
    } else {
        if (FCU_RectSourceToView(&stView, (double)pstIn->f32X * dSw, (double)pstIn->f32Y * dSh, &x, &y) != 0) {
            return FCU_ERR_PARAM;
        }
        x = x / dVw;
        y = y / dVh;
    }
    // Tested after narrowing, because a finite double can exceed the float range; this also stops
    // a quotient by a zero dVw or dVh.
    if (!isfinite((float)x) || !isfinite((float)y)) {
        return FCU_ERR_PARAM;
    }
    // Written only once both values have passed, so a failed call leaves pstOut untouched and
    // pstIn may be the same point.
    pstOut->f32X = (float)x;
    pstOut->f32Y = (float)y;
    return 0;
}

int32_t QmAlgo_FCU_RectilinearOutline(void *pvHandle, const FCU_RECTILINEAR_S *pstReq, int32_t iTarget,
                                      FCU_OUTLINE_S *pstOutline)
{
    const FCU_CONTEXT_S *pstCtx = (const FCU_CONTEXT_S *)pvHandle;
    FCU_RECT_VIEW_S stView;
    int32_t iRet;

    if (pstCtx == NULL || pstReq == NULL || pstOutline == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_PrepareRect(pstCtx, pstReq, &stView);
    if (iRet != 0) {
        return iRet;
    }
    return FCU_RectOutline(pstCtx, &stView, iTarget, pstOutline);
}
