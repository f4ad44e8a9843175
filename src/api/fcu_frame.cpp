/*
 * QmAlgo_FCU_GetViewSize and QmAlgo_FCU_ProcessFrame: the size of a
 * request's view, and the views of QmAlgo_FCU_Process between frames of the
 * caller's layout (row strides, I420 or NV12). Every frame is checked whole
 * before anything is read or written; the request is then prepared as
 * QmAlgo_FCU_Process prepares it, and the producers run on the frames'
 * planes directly: no frame is copied.
 */
#include <stddef.h>
#include <string.h>

#include "api/fcu_dispatch.h"
#include "api/fcu_frame.h"
#include "core/fcu_bands.h"
#include "core/fcu_planes.h"
#include "kernels/fcu_kernels.h"
#include "ptz/fcu_ptz_render.h"
#include "tables/fcu_remap.h"
#include "tables/fcu_table_layout.h"

/* Checks one plane of rows x iRowBytes bytes, rows iStride apart: a stride
 * of at least the row, an extent that an int32 offset reaches and that does
 * not wrap the address space. */
static int32_t FCU_CheckPlane(const uint8_t *pu8Plane, int32_t iStride, int64_t i64RowBytes, int64_t i64Rows)
{
    int64_t i64Extent;

    if (pu8Plane == NULL) {
        return FCU_ERR_NULLPTR;
    }
    if ((int64_t)iStride < i64RowBytes) {
        return FCU_ERR_PARAM;
    }
    i64Extent = (i64Rows - 1) * iStride + i64RowBytes;
    if (i64Extent > INT32_MAX || (uintptr_t)pu8Plane > UINTPTR_MAX - (uintptr_t)i64Extent) {
        return FCU_ERR_PARAM;
    }
    return 0;
}

/* Checks a frame of w x h: its format, its planes, their strides and extents.
 * Null planes are reported before bad values, as everywhere in the library. */
int32_t FCU_CheckFrame(const FCU_FRAME_S *pstFrame, int32_t w, int32_t h)
{
    const int64_t i64Wc = ((int64_t)w + 1) >> 1;
    const int64_t i64Hc = ((int64_t)h + 1) >> 1;
    const int32_t iNv12 = pstFrame->iFormat == FCU_FORMAT_NV12;
    int32_t iRet;

    if (pstFrame->iFormat != FCU_FORMAT_I420 && !iNv12) {
        return FCU_ERR_PARAM;
    }
    if (pstFrame->apu8Plane[0] == NULL || pstFrame->apu8Plane[1] == NULL ||
        (!iNv12 && pstFrame->apu8Plane[2] == NULL)) {
        return FCU_ERR_NULLPTR;
    }
    if (w < 1 || h < 1) {
        return FCU_ERR_PARAM;
    }
    iRet = FCU_CheckPlane(pstFrame->apu8Plane[0], pstFrame->aiStride[0], w, h);
    if (iRet == 0) {
        iRet = FCU_CheckPlane(pstFrame->apu8Plane[1], pstFrame->aiStride[1], iNv12 ? 2 * i64Wc : i64Wc, i64Hc);
    }
    if (iRet == 0 && !iNv12) {
        iRet = FCU_CheckPlane(pstFrame->apu8Plane[2], pstFrame->aiStride[2], i64Wc, i64Hc);
    }
    return iRet;
}

int32_t FCU_CheckFrames(const FCU_CONTEXT_S *pstCtx, const FCU_FRAME_S *pstSrc, const FCU_FRAME_S *pstDst)
{
    int32_t iRet = FCU_CheckFrame(pstSrc, pstSrc->iWidth, pstSrc->iHeight);

    if (iRet == 0) {
        iRet = FCU_CheckFrame(pstDst, pstDst->iWidth, pstDst->iHeight);
    }
    if (iRet == 0 && (pstSrc->iWidth != pstCtx->stParam.iSrcWidth || pstSrc->iHeight != pstCtx->stParam.iSrcHeight)) {
        iRet = FCU_ERR_PARAM;
    }
    return iRet;
}

/* A checked frame as the plane loops address it: NV12 chroma as U and V one
 * byte apart, two bytes a sample. */
FCU_PLANES_S FCU_PlanesOfFrame(const FCU_FRAME_S *pstFrame)
{
    FCU_PLANES_S st;
    int32_t p;

    st.iWidth = pstFrame->iWidth;
    st.iHeight = pstFrame->iHeight;
    for (p = 0; p < 3; p++) {
        st.apu8Plane[p] = pstFrame->apu8Plane[p];
        st.aiStride[p] = pstFrame->aiStride[p];
    }
    st.iStepC = 1;
    if (pstFrame->iFormat == FCU_FORMAT_NV12) {
        st.apu8Plane[2] = pstFrame->apu8Plane[1] + 1;
        st.aiStride[2] = pstFrame->aiStride[1];
        st.iStepC = 2;
    }
    return st;
}

/* The source copy, rows [iFirst, iFirst + iCount) of luma and the chroma
 * rows under them: chroma paired or split when the formats differ. Whole
 * Wc x Hc chroma planes, even for odd sizes. */
typedef struct FCU_COPY_JOB_S {
    const FCU_PLANES_S *pstSrc;
    const FCU_PLANES_S *pstDst;
} FCU_COPY_JOB_S;

static int32_t FCU_CopyFrameBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_COPY_JOB_S *pstJob = (const FCU_COPY_JOB_S *)pvArg;
    const FCU_PLANES_S *pstSrc = pstJob->pstSrc;
    const FCU_PLANES_S *pstDst = pstJob->pstDst;
    const FCU_KERNELS_S *pstK = FCU_GetKernels();
    const int32_t w = pstSrc->iWidth;
    const int32_t h = pstSrc->iHeight;
    const int32_t wc = (w + 1) >> 1;
    int32_t iFirstC;
    int32_t iCountC;
    int32_t r;

    FCU_ChromaBand(h, (h + 1) >> 1, iFirst, iCount, &iFirstC, &iCountC);
    for (r = iFirst; r < iFirst + iCount; r++) {
        memcpy(pstDst->apu8Plane[0] + (ptrdiff_t)r * pstDst->aiStride[0],
               pstSrc->apu8Plane[0] + (ptrdiff_t)r * pstSrc->aiStride[0], (size_t)w);
    }
    for (r = iFirstC; r < iFirstC + iCountC; r++) {
        const uint8_t *pu8U = pstSrc->apu8Plane[1] + (ptrdiff_t)r * pstSrc->aiStride[1];
        const uint8_t *pu8V = pstSrc->apu8Plane[2] + (ptrdiff_t)r * pstSrc->aiStride[2];
        uint8_t *pu8DU = pstDst->apu8Plane[1] + (ptrdiff_t)r * pstDst->aiStride[1];
        uint8_t *pu8DV = pstDst->apu8Plane[2] + (ptrdiff_t)r * pstDst->aiStride[2];

        if (pstSrc->iStepC == pstDst->iStepC) {
            /* Same format: a row of U and a row of V, or one UV row of 2 * wc bytes. */
            memcpy(pu8DU, pu8U, (size_t)wc * (size_t)pstSrc->iStepC);
            if (pstSrc->iStepC == 1) {
                memcpy(pu8DV, pu8V, (size_t)wc);
            }
        } else if (FCU_PlanesInterleaved(pstDst)) {
            pstK->pfnInterleaveRowUV(pu8U, pu8V, pu8DU, wc);
        } else {
            pstK->pfnDeinterleaveRowUV(pu8U, pu8DU, pu8DV, wc);
        }
    }
    return 0;
}

/* The source copy in bands of even luma rows on the executor. */
static int32_t FCU_CopyFrame(const FCU_PLANES_S *pstSrc, FCU_PLANES_S *pstDst, const FCU_EXEC_S *pstExec)
{
    const FCU_COPY_JOB_S stJob = {pstSrc, pstDst};
    const int32_t iRet = FCU_RunBands(pstExec, pstSrc->iHeight, 2, FCU_CopyFrameBand, (void *)&stJob);

    if (iRet == 0) {
        pstDst->iWidth = pstSrc->iWidth;
        pstDst->iHeight = pstSrc->iHeight;
    }
    return iRet;
}

/* The producer of a prepared request on checked frames. */
static int32_t FCU_DispatchFrame(FCU_CONTEXT_S *pstCtx, const FCU_PLANES_S *pstSrc, FCU_PLANES_S *pstDst,
                                 const FCU_VIEW_REQ_S *pstReq)
{
    const int32_t m = pstReq->iMountIdx;

    switch (pstReq->iViewFlag) {
    case FCU_VIEW_SOURCE:
        return FCU_CopyFrame(pstSrc, pstDst, &pstCtx->stExec);
    case FCU_VIEW_PTZ: {
        FCU_PTZ_WINDOW_S stWin = {pstReq->iPtzX, pstReq->iPtzY, pstReq->iPtzW, pstReq->iPtzH};
        return FCU_ProducePTZFrame(pstCtx, pstReq->pstPtzMount, pstReq->iPtzChannel, pstSrc, pstDst, pstReq->iOutWidth,
                                   pstReq->iOutHeight, &stWin, pstReq->iDirX, pstReq->iDirY);
    }
    case FCU_VIEW_PANO180:
        return FCU_GetPano180Frame(&pstCtx->astMapTable[m], pstSrc, pstDst, pstReq->iShift, m, &pstCtx->stExec);
    case FCU_VIEW_PANO360:
        return FCU_GetPano360Frame(&pstCtx->astMapTable[m], pstSrc, pstDst, pstReq->iShift, &pstCtx->stExec);
    default:
        return FCU_GetWallViewFrame(&pstCtx->astMapTable[FCU_MOUNT_IDX_WALL], pstSrc, pstDst, &pstCtx->stExec);
    }
}

int32_t QmAlgo_FCU_GetViewSize(void *pvHandle, const FCU_PROC_PARAM_S *pstReq, FCU_VIEW_SIZE_S *pstSize)
{
    const FCU_CONTEXT_S *pstCtx = (const FCU_CONTEXT_S *)pvHandle;
    FCU_VIEW_REQ_S stView = {};
    FCU_VIEW_SIZE_S stSize;
    FCU_WINDOW_SIZE_S stWin;
    int32_t iRet;

    if (pstCtx == NULL || pstReq == NULL || pstSize == NULL) {
        return FCU_ERR_NULLPTR;
    }
    if (pstReq->iOutline != 0) {
        return FCU_ERR_PARAM;
    }
    FCU_CalcWindowSizes(pstCtx, pstReq, &stWin);
    iRet = FCU_PrepareView(pstCtx, pstReq, &stWin, &stView);
    if (iRet == 0) {
        iRet = FCU_ViewSizeOf(pstCtx, &stView, &stSize);
    }
    if (iRet == 0) {
        *pstSize = stSize;
    }
    return iRet;
}

int32_t QmAlgo_FCU_ProcessFrame(void *pvHandle, const FCU_FRAME_S *pstSrc, const FCU_PROC_PARAM_S *pstReq,
                                FCU_FRAME_S *pstDst)
{
    FCU_CONTEXT_S *pstCtx = (FCU_CONTEXT_S *)pvHandle;
    FCU_VIEW_REQ_S stView = {};
    FCU_VIEW_SIZE_S stSize;
    FCU_WINDOW_SIZE_S stWin;
    FCU_PLANES_S stSrc;
    FCU_PLANES_S stDst;
    int32_t iRet;

    if (pstCtx == NULL || pstSrc == NULL || pstReq == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    if (pstReq->iOutline != 0) {
        return FCU_ERR_PARAM;
    }
    iRet = FCU_CheckFrames(pstCtx, pstSrc, pstDst);
    if (iRet != 0) {
        return iRet;
    }

    FCU_CalcWindowSizes(pstCtx, pstReq, &stWin);
    iRet = FCU_PrepareView(pstCtx, pstReq, &stWin, &stView);
    if (iRet == 0) {
        iRet = FCU_ViewSizeOf(pstCtx, &stView, &stSize);
    }
    if (iRet != 0) {
        return iRet;
    }
    if (stSize.iWidth > pstDst->iWidth || stSize.iHeight > pstDst->iHeight) {
        return FCU_ERR_PARAM;
    }
    stSrc = FCU_PlanesOfFrame(pstSrc);
    stDst = FCU_PlanesOfFrame(pstDst);
    const int32_t iSet = FCU_TableSetOfView(stView.iViewFlag, stView.iMountIdx);
    if (iSet >= 0) {
        /* The tables read the source through byte offsets of one chroma
         * layout for U and V; they follow the stream's layout once. */
        const FCU_TABLE_LAYOUT_S stLayout = {stSrc.aiStride[0], stSrc.aiStride[1], stSrc.iStepC};
        if (stSrc.aiStride[1] != stSrc.aiStride[2]) {
            return FCU_ERR_PARAM;
        }
        iRet = FCU_SetTableLayout(pstCtx, iSet, &stLayout);
        if (iRet != 0) {
            return iRet;
        }
    }
    if (stView.iViewFlag == FCU_VIEW_PTZ) {
        FCU_PublishPTZCentre(&stView);
    }
    /* The producers write the view's size once they have rendered it. */
    stDst.iWidth = 0;
    stDst.iHeight = 0;
    iRet = FCU_DispatchFrame(pstCtx, &stSrc, &stDst, &stView);
    if (stDst.iWidth > 0) {
        pstDst->iWidth = stDst.iWidth;
        pstDst->iHeight = stDst.iHeight;
    }
    return iRet;
}
