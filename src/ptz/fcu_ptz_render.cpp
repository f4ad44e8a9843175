/*
 * The PTZ producers and the plane loop of the PTZ sampler. The producers keep
 * nothing of their own: what survives a call is the channel's slot, the
 * corner globals and the result. When the result size differs from the
 * window's, the view is rendered into three intermediate planes taken from
 * the memory service for this call only, then scaled.
 */
#include "ptz/fcu_ptz_render.h"

#include <math.h>
#include <stddef.h>
#include <stdlib.h>

#include "base/fcu_alloc.h"
#include "base/fcu_numeric.h"
#include "core/fcu_geometry.h"
#include "kernels/fcu_kernels.h"
#include "ptz/fcu_ptz_map.h"
#include "scale/fcu_resize.h"

#define FCU_PULL_IN_STEPS 20
#define FCU_PULL_IN_PIXELS 10.0f

/* Chroma samples of an interleaved result row go through the stack in runs
 * of this many, so that U and V are sampled by the same kernels. */
#define FCU_PTZ_UV_RUN 256

/* The kernel of the planes: the integer kernel when unstretched. */
static FCU_SAMPLE_ROW_PFN FCU_PickSampler(int32_t iUnstretched)
{
    const FCU_KERNELS_S *pstK = FCU_GetKernels();

    return iUnstretched ? pstK->pfnSampleRowBilinearQ3 : pstK->pfnSampleRowBilinear;
}

/* Whether the view rows i.. of a table (w entries a row, a row below i)
 * change source row faster along a view row than down a view column, at
 * the middle of the row: then the block kernel, which may walk the rows by
 * columns, gets them. Either way gives the same bytes. */
static int32_t FCU_RowsRunDownSource(const FCU_SUBPIX_S *pstMap, int32_t w, int32_t i)
{
    const FCU_SUBPIX_S *pst = pstMap + (ptrdiff_t)i * w + (w >> 1);
    const int32_t iAlong = abs((int32_t)pst[1].u16Y - (int32_t)pst[0].u16Y);
    const int32_t iDown = abs((int32_t)pst[w].u16Y - (int32_t)pst[0].u16Y);

    return iDown < iAlong;
}

/* Rows [iFirst, iEnd) of one plane: blocks of FCU_SAMPLE_BLOCK_ROWS rows
 * through the block kernel where the rows run down source columns, the
 * other rows through the row kernel. */
static void FCU_SamplePlaneRows(FCU_SAMPLE_ROW_PFN pfnRow, FCU_SAMPLE_BLOCK_PFN pfnBlock,
                                const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, int32_t w,
                                uint8_t *pu8Dst, int32_t iDstStride, int32_t iFirst, int32_t iEnd)
{
    int32_t i = iFirst;

    while (i < iEnd) {
        if (pfnBlock != NULL && w >= 2 && i + FCU_SAMPLE_BLOCK_ROWS <= iEnd && FCU_RowsRunDownSource(pstMap, w, i)) {
            pfnBlock(pstPlane, pstMap + (ptrdiff_t)i * w, w, pu8Dst + (ptrdiff_t)i * iDstStride, iDstStride, w);
            i += FCU_SAMPLE_BLOCK_ROWS;
        } else {
            pfnRow(pstPlane, pstMap + (ptrdiff_t)i * w, pu8Dst + (ptrdiff_t)i * iDstStride, w);
            i++;
        }
    }
}

/* One interleaved chroma row of n pixels: U and V sampled in runs, then paired. */
static void FCU_SampleRowUV(FCU_SAMPLE_ROW_PFN pfnRow, const FCU_SAMPLE_PLANE_S *pstU, const FCU_SAMPLE_PLANE_S *pstV,
                            const FCU_SUBPIX_S *pstRow, uint8_t *pu8Dst, int32_t n)
{
    const FCU_INTERLEAVE_ROW_PFN pfnPair = FCU_GetKernels()->pfnInterleaveRowUV;
    uint8_t au8U[FCU_PTZ_UV_RUN];
    uint8_t au8V[FCU_PTZ_UV_RUN];
    int32_t i;

    for (i = 0; i < n; i += FCU_PTZ_UV_RUN) {
        const int32_t iRun = n - i < FCU_PTZ_UV_RUN ? n - i : FCU_PTZ_UV_RUN;
        pfnRow(pstU, pstRow + i, au8U, iRun);
        pfnRow(pstV, pstRow + i, au8V, iRun);
        pfnPair(au8U, au8V, pu8Dst + (ptrdiff_t)2 * i, iRun);
    }
}

/* The rows of FCU_RemapPTZFrameRows without the size: bands on other threads
 * write only their own rows of the target and nothing of its record. */
static int32_t FCU_SamplePTZFrameRows(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot,
                                      const FCU_PLANES_S *pstSrc, const FCU_PLANES_S *pstTarget, int32_t iFirstRow,
                                      int32_t iRowCount)
{
    const int32_t w = pstSlot->iWidth;
    const int32_t h = pstSlot->iHeight;
    const int32_t iS = pstSrc->iWidth;
    FCU_SAMPLE_PLANE_S stY;
    FCU_SAMPLE_PLANE_S stU;
    FCU_SAMPLE_PLANE_S stV;
    const int32_t iEnd = iFirstRow + iRowCount;
    FCU_SAMPLE_ROW_PFN pfnRow;
    FCU_SAMPLE_BLOCK_PFN pfnBlock;
    int32_t iUnstretched;
    float f32Sx;
    float f32Sy;
    int32_t i;

    if (pstSlot->pstMapY == NULL || pstSlot->pstMapC == NULL) {
        return FCU_ERR_NULLPTR;
    }
    if (!FCU_RowRangeIsValid(h, iFirstRow, iRowCount)) {
        return FCU_ERR_PARAM;
    }
    /* The tables hold working-frame positions; the crop offset and the
     * stretch of an elliptic source place them in the source. */
    FCU_CropScale(pstCtx, &f32Sx, &f32Sy);
    stY.pu8Plane = pstSrc->apu8Plane[0];
    stY.iStride = pstSrc->aiStride[0];
    stY.iWidth = iS;
    stY.iStep = 1;
    stY.iRows = pstSrc->iHeight;
    stY.iRow0 = pstCtx->iCropY;
    stY.f32Sx = f32Sx;
    stY.f32Sy = f32Sy;
    stY.f32Ox = (float)pstCtx->iCropX;
    /* Chroma rows are (width + 1) / 2 samples, as in every view of the library. */
    stU = stY;
    stU.iWidth = (iS + 1) >> 1;
    stU.iStride = pstSrc->aiStride[1];
    stU.iStep = pstSrc->iStepC;
    stU.iRows = (pstSrc->iHeight + 1) >> 1;
    stU.iRow0 = pstCtx->iCropY / 2;
    stU.f32Ox = (float)(pstCtx->iCropX >> 1);
    stU.pu8Plane = pstSrc->apu8Plane[1];
    stV = stU;
    stV.iStride = pstSrc->aiStride[2];
    stV.pu8Plane = pstSrc->apu8Plane[2];

    /* Unstretched sources take the integer kernel: the same bytes, faster. */
    iUnstretched = FCU_SamplePlaneIsUnstretched(&stY) && FCU_SamplePlaneIsUnstretched(&stU);
    pfnRow = FCU_PickSampler(iUnstretched);
    pfnBlock = iUnstretched ? FCU_GetKernels()->pfnSampleBlockQ3 : NULL;
    FCU_SamplePlaneRows(pfnRow, pfnBlock, &stY, pstSlot->pstMapY, w, pstTarget->apu8Plane[0], pstTarget->aiStride[0],
                        iFirstRow, iEnd);
    if (FCU_PlanesInterleaved(pstTarget)) {
        for (i = iFirstRow >> 1; i < (iEnd >> 1); i++) {
            FCU_SampleRowUV(pfnRow, &stU, &stV, pstSlot->pstMapC + (ptrdiff_t)i * (w >> 1),
                            pstTarget->apu8Plane[1] + (ptrdiff_t)i * pstTarget->aiStride[1], w >> 1);
        }
    } else {
        FCU_SamplePlaneRows(pfnRow, pfnBlock, &stU, pstSlot->pstMapC, w >> 1, pstTarget->apu8Plane[1],
                            pstTarget->aiStride[1], iFirstRow >> 1, iEnd >> 1);
        FCU_SamplePlaneRows(pfnRow, pfnBlock, &stV, pstSlot->pstMapC, w >> 1, pstTarget->apu8Plane[2],
                            pstTarget->aiStride[2], iFirstRow >> 1, iEnd >> 1);
    }
    return 0;
}

int32_t FCU_RemapPTZFrameRows(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot, const FCU_PLANES_S *pstSrc,
                              FCU_PLANES_S *pstTarget, int32_t iFirstRow, int32_t iRowCount)
{
    const int32_t iRet = FCU_SamplePTZFrameRows(pstCtx, pstSlot, pstSrc, pstTarget, iFirstRow, iRowCount);

    if (iRet != 0) {
        return iRet;
    }
    pstTarget->iWidth = pstSlot->iWidth;
    pstTarget->iHeight = pstSlot->iHeight;
    return 0;
}

typedef struct FCU_PTZ_SAMPLE_JOB_S {
    const FCU_CONTEXT_S *pstCtx;
    const FCU_PTZ_SLOT_S *pstSlot;
    const FCU_PLANES_S *pstSrc;
    const FCU_PLANES_S *pstTarget;
} FCU_PTZ_SAMPLE_JOB_S;

static int32_t FCU_SamplePTZBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_PTZ_SAMPLE_JOB_S *pstJob = (const FCU_PTZ_SAMPLE_JOB_S *)pvArg;

    return FCU_SamplePTZFrameRows(pstJob->pstCtx, pstJob->pstSlot, pstJob->pstSrc, pstJob->pstTarget, iFirst, iCount);
}

int32_t FCU_RemapPTZFrame(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot, const FCU_PLANES_S *pstSrc,
                          FCU_PLANES_S *pstTarget)
{
    FCU_PTZ_SAMPLE_JOB_S stJob = {pstCtx, pstSlot, pstSrc, pstTarget};
    int32_t iRet;

    /* Even band bounds: a band's chroma rows are exactly those under its luma rows. */
    iRet = FCU_RunBands(&pstCtx->stExec, pstSlot->iHeight > 0 ? pstSlot->iHeight : 0, 2, FCU_SamplePTZBand, &stJob);
    if (iRet != 0) {
        return iRet;
    }
    pstTarget->iWidth = pstSlot->iWidth;
    pstTarget->iHeight = pstSlot->iHeight;
    return 0;
}

/* The library's contiguous images as planes: the source's chroma rows
 * (width + 1) >> 1 bytes, the view's (even width) w >> 1. */
static FCU_PLANES_S FCU_SourcePlanes(const FCU_IMAGE_S *pstSrc)
{
    return FCU_PlanesOfImage(pstSrc, (pstSrc->iWidth + 1) >> 1);
}

/* The planes of a contiguous view of the window's size (even sides). */
static FCU_PLANES_S FCU_ViewPlanes(const FCU_IMAGE_S *pstImg, int32_t w)
{
    FCU_PLANES_S st = FCU_PlanesOfImage(pstImg, w >> 1);
    st.aiStride[0] = w;
    return st;
}

int32_t FCU_RemapPTZRows(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot, const FCU_IMAGE_S *pstSrc,
                         FCU_IMAGE_S *pstTarget, int32_t iFirstRow, int32_t iRowCount)
{
    const FCU_PLANES_S stSrc = FCU_SourcePlanes(pstSrc);
    FCU_PLANES_S stTarget = FCU_ViewPlanes(pstTarget, pstSlot->iWidth);
    int32_t iRet;

    iRet = FCU_RemapPTZFrameRows(pstCtx, pstSlot, &stSrc, &stTarget, iFirstRow, iRowCount);
    if (iRet == 0) {
        pstTarget->iWidth = stTarget.iWidth;
        pstTarget->iHeight = stTarget.iHeight;
    }
    return iRet;
}

int32_t FCU_RemapPTZ(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot, const FCU_IMAGE_S *pstSrc,
                     FCU_IMAGE_S *pstTarget)
{
    const FCU_PLANES_S stSrc = FCU_SourcePlanes(pstSrc);
    FCU_PLANES_S stTarget = FCU_ViewPlanes(pstTarget, pstSlot->iWidth);
    int32_t iRet;

    iRet = FCU_RemapPTZFrame(pstCtx, pstSlot, &stSrc, &stTarget);
    if (iRet == 0) {
        pstTarget->iWidth = stTarget.iWidth;
        pstTarget->iHeight = stTarget.iHeight;
    }
    return iRet;
}

int32_t FCU_RenderPTZSlotFrame(FCU_CONTEXT_S *pstCtx, const FCU_PTZ_MOUNT_S *pstMount, const FCU_PLANES_S *pstSrc,
                               FCU_PLANES_S *pstTarget, int32_t iChannel, const FCU_PTZ_WINDOW_S *pstWin, int32_t iDirX,
                               int32_t iDirY)
{
    const int32_t iSlot = iChannel % FCU_PTZ_SLOT_NUM;
    int32_t iRet;

    if (iSlot < 0) {
        return FCU_ERR_PARAM;
    }
    iRet = pstMount->pfnBuildMap(pstCtx, iSlot, pstWin, pstMount->iMountIdx, iDirX, iDirY);
    if (iRet != 0) {
        return iRet;
    }
    const FCU_PTZ_SLOT_S *pstSlot = &pstCtx->astPtzSlot[iSlot];
    return FCU_RemapPTZFrame(pstCtx, pstSlot, pstSrc, pstTarget);
}

int32_t FCU_RenderPTZSlot(FCU_CONTEXT_S *pstCtx, const FCU_PTZ_MOUNT_S *pstMount, const FCU_IMAGE_S *pstSrc,
                          FCU_IMAGE_S *pstTarget, int32_t iChannel, const FCU_PTZ_WINDOW_S *pstWin, int32_t iDirX,
                          int32_t iDirY)
{
    const FCU_PLANES_S stSrc = FCU_SourcePlanes(pstSrc);
    FCU_PLANES_S stTarget = FCU_ViewPlanes(pstTarget, pstWin->iW);
    const int32_t iRet = FCU_RenderPTZSlotFrame(pstCtx, pstMount, &stSrc, &stTarget, iChannel, pstWin, iDirX, iDirY);

    if (iRet == 0) {
        pstTarget->iWidth = stTarget.iWidth;
        pstTarget->iHeight = stTarget.iHeight;
    }
    return iRet;
}

static void FCU_FreePlanes(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_MOUNT_S *pstMount, uint8_t *apu8Plane[3],
                           int32_t iBytes)
{
    int32_t i;

    for (i = 0; i < 3; i++) {
        if (apu8Plane[i] != NULL) {
            FCU_MemGive(pstCtx->iSeg, apu8Plane[i], iBytes, &pstMount->astPlaneFree[i]);
            apu8Plane[i] = NULL;
        }
    }
}

/* Moves the window's centre 10 plane pixels towards the home point, at most
 * 20 times, until it fits. A centre on the home point cannot move. */
static int32_t FCU_PullIn(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_MOUNT_S *pstMount, FCU_PTZ_WINDOW_S *pstWin)
{
    int32_t iRet = FCU_ERR_PARAM;
    int32_t iHomeX;
    int32_t iHomeY;
    int32_t n;

    pstMount->pfnHome(pstCtx, &iHomeX, &iHomeY);
    for (n = 0; n < FCU_PULL_IN_STEPS; n++) {
        const int32_t dx = pstWin->iX - iHomeX;
        const int32_t dy = pstWin->iY - iHomeY;
        const float d = sqrtf((float)(dx * dx + dy * dy));
        if (d == 0.0f) {
            break;
        }
        pstWin->iX = FCU_TruncF((float)dx * (d - FCU_PULL_IN_PIXELS) / d) + iHomeX;
        pstWin->iY = FCU_TruncF((float)dy * (d - FCU_PULL_IN_PIXELS) / d) + iHomeY;
        iRet = pstMount->pfnFit(pstCtx, pstWin, pstMount->iMountIdx);
        if (iRet == 0) {
            break;
        }
    }
    return iRet;
}

int32_t FCU_ProducePTZFrame(FCU_CONTEXT_S *pstCtx, const FCU_PTZ_MOUNT_S *pstMount, int32_t iChannel,
                            const FCU_PLANES_S *pstSrc, FCU_PLANES_S *pstDst, int32_t iOutW, int32_t iOutH,
                            FCU_PTZ_WINDOW_S *pstWin, int32_t iDirX, int32_t iDirY)
{
    static const FCU_MEM_TAG_S s_stRowAlloc = FCU_TAG_PTZ_ROW_ALLOC;
    static const FCU_MEM_TAG_S s_stRowFree = FCU_TAG_PTZ_ROW_FREE;
    uint8_t *apu8Plane[3] = {NULL, NULL, NULL};
    uint8_t *pu8Row = NULL;
    const int32_t iBytes = pstWin->iW * pstWin->iH;
    const int32_t iMountIdx = pstMount->iMountIdx;
    /* An interleaved result has both chroma planes scaled into this block,
     * then paired into its rows. */
    const size_t uUV = FCU_ResizeUVBytes(iOutW, iOutH);
    const int32_t iRowBytes = uUV <= (size_t)INT32_MAX ? (int32_t)uUV : 0;
    FCU_PLANES_S stTarget;
    FCU_IMAGE_S stView;
    int32_t iPulled = 0;
    int32_t iRet;
    int32_t i;

    if (pstSrc == NULL) {
        return pstMount->pfnFit(pstCtx, pstWin, iMountIdx);
    }
    if (iOutW == pstWin->iW && iOutH == pstWin->iH) {
        stTarget = *pstDst;
    } else {
        for (i = 0; i < 3; i++) {
            apu8Plane[i] = (uint8_t *)FCU_MemTake(pstCtx->iSeg, iBytes, &pstMount->astPlaneAlloc[i]);
        }
        if (FCU_PlanesInterleaved(pstDst) && iRowBytes > 0) {
            pu8Row = (uint8_t *)FCU_MemTake(pstCtx->iSeg, iRowBytes, &s_stRowAlloc);
        }
        if (apu8Plane[0] == NULL || apu8Plane[1] == NULL || apu8Plane[2] == NULL ||
            (FCU_PlanesInterleaved(pstDst) && pu8Row == NULL)) {
            FCU_FreePlanes(pstCtx, pstMount, apu8Plane, iBytes);
            if (pu8Row != NULL) {
                FCU_MemGive(pstCtx->iSeg, pu8Row, iRowBytes, &s_stRowFree);
            }
            return FCU_ERR_NOMEM;
        }
        stView.iWidth = pstWin->iW;
        stView.iHeight = pstWin->iH;
        stView.pu8Y = apu8Plane[0];
        stView.pu8U = apu8Plane[1];
        stView.pu8V = apu8Plane[2];
        stTarget = FCU_ViewPlanes(&stView, pstWin->iW);
    }

    iRet = pstMount->pfnFit(pstCtx, pstWin, iMountIdx);
    if (iRet != 0) {
        iPulled = 1;
        FCU_PullIn(pstCtx, pstMount, pstWin);
    }
    if (pstMount->iWall && pstMount->pfnFit(pstCtx, pstWin, iMountIdx) != 0) {
        iRet = FCU_ERR_PARAM;
        iPulled = 0;
    } else {
        iRet = FCU_RenderPTZSlotFrame(pstCtx, pstMount, pstSrc, &stTarget, iChannel, pstWin, iDirX, iDirY);
        if (iRet == 0 && apu8Plane[0] != NULL) {
            iRet = FCU_ResizeToPlanes(&stView, pstDst, iOutW, iOutH, pu8Row, &pstCtx->stExec);
        } else if (iRet == 0) {
            pstDst->iWidth = iOutW;
            pstDst->iHeight = iOutH;
        }
    }
    FCU_FreePlanes(pstCtx, pstMount, apu8Plane, iBytes);
    if (pu8Row != NULL) {
        FCU_MemGive(pstCtx->iSeg, pu8Row, iRowBytes, &s_stRowFree);
    }
    return iPulled ? FCU_ERR_PARAM : iRet;
}

int32_t FCU_ProducePTZ(FCU_CONTEXT_S *pstCtx, const FCU_PTZ_MOUNT_S *pstMount, int32_t iChannel,
                       const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst, int32_t iOutW, int32_t iOutH,
                       FCU_PTZ_WINDOW_S *pstWin, int32_t iDirX, int32_t iDirY)
{
    FCU_PLANES_S stSrc;
    FCU_PLANES_S stDst;
    int32_t iRet;

    if (pstSrc == NULL) {
        return FCU_ProducePTZFrame(pstCtx, pstMount, iChannel, NULL, NULL, iOutW, iOutH, pstWin, iDirX, iDirY);
    }
    /* The contiguous result: rows of the requested width, chroma rows of
     * (width + 1) >> 1. */
    stSrc = FCU_SourcePlanes(pstSrc);
    stDst = FCU_PlanesOfImage(pstDst, (iOutW + 1) >> 1);
    stDst.aiStride[0] = iOutW;
    /* The record of an unscaled view has its size before the window is
     * tried, whatever comes of it. */
    if (iOutW == pstWin->iW && iOutH == pstWin->iH) {
        stDst.iWidth = iOutW;
        stDst.iHeight = iOutH;
    }
    iRet = FCU_ProducePTZFrame(pstCtx, pstMount, iChannel, &stSrc, &stDst, iOutW, iOutH, pstWin, iDirX, iDirY);
    pstDst->iWidth = stDst.iWidth;
    pstDst->iHeight = stDst.iHeight;
    return iRet;
}

int32_t FCU_GetPTZImg(FCU_CONTEXT_S *pstCtx, int32_t iChannel, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                      int32_t iOutW, int32_t iOutH, FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx, int32_t iDirX,
                      int32_t iDirY)
{
    return FCU_ProducePTZ(pstCtx, FCU_PTZMountOfIndex(iMountIdx), iChannel, pstSrc, pstDst, iOutW, iOutH, pstWin,
                          iDirX, iDirY);
}

int32_t FCU_GetWallPTZImg(FCU_CONTEXT_S *pstCtx, int32_t iChannel, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                          int32_t iOutW, int32_t iOutH, FCU_PTZ_WINDOW_S *pstWin)
{
    return FCU_ProducePTZ(pstCtx, FCU_PTZMountOfIndex(FCU_MOUNT_IDX_WALL), iChannel, pstSrc, pstDst, iOutW, iOutH,
                          pstWin, 0, 0);
}
