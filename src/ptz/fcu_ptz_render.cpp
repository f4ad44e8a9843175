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

#include "api/fcu_numeric.h"
#include "mem/qm_mem.h"
#include "panorama/fcu_tables.h"
#include "ptz/fcu_ptz_map.h"
#include "ptz/fcu_ptz_sample_row.h"
#include "ptz/fcu_resize.h"

#define FCU_PULL_IN_STEPS 20
#define FCU_PULL_IN_PIXELS 10.0f

/* Tags and lines under which a producer takes and gives back its planes. */
typedef struct FCU_PTZ_PRODUCER_S {
    const char *pcTag;
    int32_t aiAllocLine[3];
    int32_t aiFreeLine[3];
    int32_t iHomeX;
    int32_t iHomeY;
    int32_t iWall; /* wall corners and fit; the view is rendered only if its final window fits */
} FCU_PTZ_PRODUCER_S;

/* Publishes the corners and tests the fit, on the producer's plane. */
static int32_t FCU_FitWindow(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_PRODUCER_S *pstProd,
                             const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx)
{
    return pstProd->iWall ? FCU_WallCornersToFish(pstCtx, pstWin, iMountIdx)
                          : FCU_PTZCornersToFish(pstCtx, pstWin, iMountIdx);
}

static void FCU_SampleRow(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                          int32_t iCount, int32_t iExact)
{
    if (iExact) {
        FCU_SampleRowBilinear_Q3(pstPlane, pstMap, pu8Dst, iCount);
    } else {
        FCU_SampleRowBilinear_C(pstPlane, pstMap, pu8Dst, iCount);
    }
}

int32_t FCU_RemapPTZ(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot, const FCU_IMAGE_S *pstSrc,
                     FCU_IMAGE_S *pstTarget)
{
    const int32_t w = pstSlot->iWidth;
    const int32_t h = pstSlot->iHeight;
    const int32_t iS = pstSrc->iWidth;
    FCU_SAMPLE_PLANE_S stY;
    FCU_SAMPLE_PLANE_S stU;
    FCU_SAMPLE_PLANE_S stV;
    float f32Sx;
    float f32Sy;
    int32_t iExact;
    int32_t i;

    if (pstSlot->pstMapY == NULL || pstSlot->pstMapC == NULL) {
        return FCU_ERR_NULLPTR;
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
    iExact = FCU_SamplePlaneIsUnstretched(&stY) && FCU_SamplePlaneIsUnstretched(&stU);
    for (i = 0; i < h; i++) {
        FCU_SampleRow(&stY, pstSlot->pstMapY + (ptrdiff_t)i * w, pstTarget->pu8Y + (ptrdiff_t)i * w, w, iExact);
    }
    for (i = 0; i < (h >> 1); i++) {
        const FCU_SUBPIX_S *pstRow = pstSlot->pstMapC + (ptrdiff_t)i * (w >> 1);
        FCU_SampleRow(&stU, pstRow, pstTarget->pu8U + (ptrdiff_t)i * (w >> 1), w >> 1, iExact);
        FCU_SampleRow(&stV, pstRow, pstTarget->pu8V + (ptrdiff_t)i * (w >> 1), w >> 1, iExact);
    }
    pstTarget->iWidth = w;
    pstTarget->iHeight = h;
    return 0;
}

int32_t FCU_RenderPTZSlot(FCU_CONTEXT_S *pstCtx, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstTarget, int32_t iChannel,
                          const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx, int32_t iDirX, int32_t iDirY)
{
    const int32_t iSlot = iChannel % FCU_PTZ_SLOT_NUM;
    int32_t iRet;

    if (iSlot < 0) {
        return FCU_ERR_PARAM;
    }
    iRet = iMountIdx == FCU_MOUNT_IDX_WALL ? FCU_BuildWallMap(pstCtx, iSlot, pstWin, iMountIdx)
                                           : FCU_BuildPTZMap(pstCtx, iSlot, pstWin, iMountIdx, iDirX, iDirY);
    if (iRet != 0) {
        return iRet;
    }
    return FCU_RemapPTZ(pstCtx, &pstCtx->astPtzSlot[iSlot], pstSrc, pstTarget);
}

static void FCU_FreePlanes(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_PRODUCER_S *pstProd, uint8_t *apu8Plane[3],
                           int32_t iBytes)
{
    int32_t i;

    for (i = 0; i < 3; i++) {
        if (apu8Plane[i] != NULL) {
            Public_Free_API(pstCtx->iSeg, apu8Plane[i], iBytes, pstProd->pcTag, pstProd->aiFreeLine[i]);
            apu8Plane[i] = NULL;
        }
    }
}

/* Moves the window's centre 10 plane pixels towards the home point, at most
 * 20 times, until it fits. A centre on the home point cannot move. */
static int32_t FCU_PullIn(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_PRODUCER_S *pstProd, FCU_PTZ_WINDOW_S *pstWin,
                          int32_t iMountIdx)
{
    int32_t iRet = FCU_ERR_PARAM;
    int32_t n;

    for (n = 0; n < FCU_PULL_IN_STEPS; n++) {
        const int32_t dx = pstWin->iX - pstProd->iHomeX;
        const int32_t dy = pstWin->iY - pstProd->iHomeY;
        const float d = sqrtf((float)(dx * dx + dy * dy));
        if (d == 0.0f) {
            break;
        }
        pstWin->iX = FCU_TruncF((float)dx * (d - FCU_PULL_IN_PIXELS) / d) + pstProd->iHomeX;
        pstWin->iY = FCU_TruncF((float)dy * (d - FCU_PULL_IN_PIXELS) / d) + pstProd->iHomeY;
        iRet = FCU_FitWindow(pstCtx, pstProd, pstWin, iMountIdx);
        if (iRet == 0) {
            break;
        }
    }
    return iRet;
}

static int32_t FCU_ProducePTZ(FCU_CONTEXT_S *pstCtx, const FCU_PTZ_PRODUCER_S *pstProd, int32_t iChannel,
                              const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst, int32_t iOutW, int32_t iOutH,
                              FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx, int32_t iDirX, int32_t iDirY)
{
    uint8_t *apu8Plane[3] = {NULL, NULL, NULL};
    const int32_t iBytes = pstWin->iW * pstWin->iH;
    FCU_IMAGE_S stTarget;
    int32_t iPulled = 0;
    int32_t iRet;
    int32_t i;

    if (pstSrc == NULL) {
        return FCU_FitWindow(pstCtx, pstProd, pstWin, iMountIdx);
    }
    if (iOutW == pstWin->iW && iOutH == pstWin->iH) {
        pstDst->iWidth = iOutW;
        pstDst->iHeight = iOutH;
        stTarget = *pstDst;
    } else {
        for (i = 0; i < 3; i++) {
            apu8Plane[i] = (uint8_t *)Public_Malloc_API(pstCtx->iSeg, iBytes, pstProd->pcTag, pstProd->aiAllocLine[i]);
        }
        if (apu8Plane[0] == NULL || apu8Plane[1] == NULL || apu8Plane[2] == NULL) {
            FCU_FreePlanes(pstCtx, pstProd, apu8Plane, iBytes);
            return FCU_ERR_NOMEM;
        }
        stTarget.iWidth = pstWin->iW;
        stTarget.iHeight = pstWin->iH;
        stTarget.pu8Y = apu8Plane[0];
        stTarget.pu8U = apu8Plane[1];
        stTarget.pu8V = apu8Plane[2];
    }

    iRet = FCU_FitWindow(pstCtx, pstProd, pstWin, iMountIdx);
    if (iRet != 0) {
        iPulled = 1;
        FCU_PullIn(pstCtx, pstProd, pstWin, iMountIdx);
    }
    if (pstProd->iWall && FCU_FitWindow(pstCtx, pstProd, pstWin, iMountIdx) != 0) {
        FCU_FreePlanes(pstCtx, pstProd, apu8Plane, iBytes);
        return FCU_ERR_PARAM;
    }
    iRet = FCU_RenderPTZSlot(pstCtx, pstSrc, &stTarget, iChannel, pstWin, iMountIdx, iDirX, iDirY);
    if (iRet == 0 && apu8Plane[0] != NULL) {
        iRet = FCU_ResizeImage(&stTarget, pstDst, iOutW, iOutH);
    }
    FCU_FreePlanes(pstCtx, pstProd, apu8Plane, iBytes);
    return iPulled ? FCU_ERR_PARAM : iRet;
}

int32_t FCU_GetPTZImg(FCU_CONTEXT_S *pstCtx, int32_t iChannel, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                      int32_t iOutW, int32_t iOutH, FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx, int32_t iDirX,
                      int32_t iDirY)
{
    const FCU_PTZ_PRODUCER_S stProd = {"FCU_GetPTZImg", {2024, 2025, 2026}, {2079, 2082, 2085},
                                       pstCtx->iPtzHomeX, pstCtx->iPtzHomeY, 0};

    return FCU_ProducePTZ(pstCtx, &stProd, iChannel, pstSrc, pstDst, iOutW, iOutH, pstWin, iMountIdx, iDirX, iDirY);
}

int32_t FCU_GetPTZImg2(FCU_CONTEXT_S *pstCtx, int32_t iChannel, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                       int32_t iOutW, int32_t iOutH, FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx, int32_t iDirX,
                       int32_t iDirY)
{
    const FCU_PTZ_PRODUCER_S stProd = {"FCU_GetPTZImg2", {2136, 2137, 2138}, {2190, 2193, 2196},
                                       pstCtx->iWallHomeX, pstCtx->iWallHomeY, 1};

    return FCU_ProducePTZ(pstCtx, &stProd, iChannel, pstSrc, pstDst, iOutW, iOutH, pstWin, iMountIdx, iDirX, iDirY);
}
