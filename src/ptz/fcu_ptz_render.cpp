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

#include "base/fcu_alloc.h"
#include "base/fcu_numeric.h"
#include "core/fcu_geometry.h"
#include "kernels/fcu_kernels.h"
#include "ptz/fcu_ptz_map.h"
#include "scale/fcu_resize.h"

#define FCU_PULL_IN_STEPS 20
#define FCU_PULL_IN_PIXELS 10.0f

/* The rows of FCU_RemapPTZRows without the size: bands on other threads
 * write only their own rows of the target. */
static int32_t FCU_SamplePTZRows(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot,
                                 const FCU_IMAGE_S *pstSrc, const FCU_IMAGE_S *pstTarget, int32_t iFirstRow,
                                 int32_t iRowCount)
{
    const int32_t w = pstSlot->iWidth;
    const int32_t h = pstSlot->iHeight;
    const int32_t iS = pstSrc->iWidth;
    FCU_SAMPLE_PLANE_S stY;
    FCU_SAMPLE_PLANE_S stU;
    FCU_SAMPLE_PLANE_S stV;
    const int32_t iEnd = iFirstRow + iRowCount;
    FCU_SAMPLE_ROW_PFN pfnSample;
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
    stY.pu8Plane = pstSrc->pu8Y;
    stY.iStride = iS;
    stY.iRows = pstSrc->iHeight;
    stY.iRow0 = pstCtx->iCropY;
    stY.f32Sx = f32Sx;
    stY.f32Sy = f32Sy;
    stY.f32Ox = (float)pstCtx->iCropX;
    /* Chroma rows are (width + 1) / 2 bytes, as in every view of the library. */
    stU = stY;
    stU.iStride = (iS + 1) >> 1;
    stU.iRows = (pstSrc->iHeight + 1) >> 1;
    stU.iRow0 = pstCtx->iCropY / 2;
    stU.f32Ox = (float)(pstCtx->iCropX >> 1);
    stU.pu8Plane = pstSrc->pu8U;
    stV = stU;
    stV.pu8Plane = pstSrc->pu8V;

    /* Unstretched sources take the integer kernel: the same bytes, faster. */
    pfnSample = FCU_SamplePlaneIsUnstretched(&stY) && FCU_SamplePlaneIsUnstretched(&stU)
                    ? FCU_GetKernels()->pfnSampleRowBilinearQ3
                    : FCU_GetKernels()->pfnSampleRowBilinear;
    for (i = iFirstRow; i < iEnd; i++) {
        pfnSample(&stY, pstSlot->pstMapY + (ptrdiff_t)i * w, pstTarget->pu8Y + (ptrdiff_t)i * w, w);
    }
    for (i = iFirstRow >> 1; i < (iEnd >> 1); i++) {
        const FCU_SUBPIX_S *pstRow = pstSlot->pstMapC + (ptrdiff_t)i * (w >> 1);
        pfnSample(&stU, pstRow, pstTarget->pu8U + (ptrdiff_t)i * (w >> 1), w >> 1);
        pfnSample(&stV, pstRow, pstTarget->pu8V + (ptrdiff_t)i * (w >> 1), w >> 1);
    }
    return 0;
}

int32_t FCU_RemapPTZRows(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot, const FCU_IMAGE_S *pstSrc,
                         FCU_IMAGE_S *pstTarget, int32_t iFirstRow, int32_t iRowCount)
{
    const int32_t iRet = FCU_SamplePTZRows(pstCtx, pstSlot, pstSrc, pstTarget, iFirstRow, iRowCount);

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
    const FCU_IMAGE_S *pstSrc;
    const FCU_IMAGE_S *pstTarget;
} FCU_PTZ_SAMPLE_JOB_S;

static int32_t FCU_SamplePTZBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_PTZ_SAMPLE_JOB_S *pstJob = (const FCU_PTZ_SAMPLE_JOB_S *)pvArg;

    return FCU_SamplePTZRows(pstJob->pstCtx, pstJob->pstSlot, pstJob->pstSrc, pstJob->pstTarget, iFirst, iCount);
}

int32_t FCU_RemapPTZ(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot, const FCU_IMAGE_S *pstSrc,
                     FCU_IMAGE_S *pstTarget)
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

int32_t FCU_RenderPTZSlot(FCU_CONTEXT_S *pstCtx, const FCU_PTZ_MOUNT_S *pstMount, const FCU_IMAGE_S *pstSrc,
                          FCU_IMAGE_S *pstTarget, int32_t iChannel, const FCU_PTZ_WINDOW_S *pstWin, int32_t iDirX,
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
    return FCU_RemapPTZ(pstCtx, &pstCtx->astPtzSlot[iSlot], pstSrc, pstTarget);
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

int32_t FCU_ProducePTZ(FCU_CONTEXT_S *pstCtx, const FCU_PTZ_MOUNT_S *pstMount, int32_t iChannel,
                       const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst, int32_t iOutW, int32_t iOutH,
                       FCU_PTZ_WINDOW_S *pstWin, int32_t iDirX, int32_t iDirY)
{
    uint8_t *apu8Plane[3] = {NULL, NULL, NULL};
    const int32_t iBytes = pstWin->iW * pstWin->iH;
    const int32_t iMountIdx = pstMount->iMountIdx;
    FCU_IMAGE_S stTarget;
    int32_t iPulled = 0;
    int32_t iRet;
    int32_t i;

    if (pstSrc == NULL) {
        return pstMount->pfnFit(pstCtx, pstWin, iMountIdx);
    }
    if (iOutW == pstWin->iW && iOutH == pstWin->iH) {
        pstDst->iWidth = iOutW;
        pstDst->iHeight = iOutH;
        stTarget = *pstDst;
    } else {
        for (i = 0; i < 3; i++) {
            apu8Plane[i] = (uint8_t *)FCU_MemTake(pstCtx->iSeg, iBytes, &pstMount->astPlaneAlloc[i]);
        }
        if (apu8Plane[0] == NULL || apu8Plane[1] == NULL || apu8Plane[2] == NULL) {
            FCU_FreePlanes(pstCtx, pstMount, apu8Plane, iBytes);
            return FCU_ERR_NOMEM;
        }
        stTarget.iWidth = pstWin->iW;
        stTarget.iHeight = pstWin->iH;
        stTarget.pu8Y = apu8Plane[0];
        stTarget.pu8U = apu8Plane[1];
        stTarget.pu8V = apu8Plane[2];
    }

    iRet = pstMount->pfnFit(pstCtx, pstWin, iMountIdx);
    if (iRet != 0) {
        iPulled = 1;
        FCU_PullIn(pstCtx, pstMount, pstWin);
    }
    if (pstMount->iWall && pstMount->pfnFit(pstCtx, pstWin, iMountIdx) != 0) {
        FCU_FreePlanes(pstCtx, pstMount, apu8Plane, iBytes);
        return FCU_ERR_PARAM;
    }
    iRet = FCU_RenderPTZSlot(pstCtx, pstMount, pstSrc, &stTarget, iChannel, pstWin, iDirX, iDirY);
    if (iRet == 0 && apu8Plane[0] != NULL) {
        iRet = FCU_ResizeImage(&stTarget, pstDst, iOutW, iOutH, &pstCtx->stExec);
    }
    FCU_FreePlanes(pstCtx, pstMount, apu8Plane, iBytes);
    return iPulled ? FCU_ERR_PARAM : iRet;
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
