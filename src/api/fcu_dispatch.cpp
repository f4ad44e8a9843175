/*
 * The view dispatcher: completes the plane pointers of the source and the
 * result and calls the one producer of the requested view. It keeps nothing;
 * it writes only the chroma pointers of a source that had none and the plane
 * pointers and the size of the result.
 */
#include <stddef.h>
#include <string.h>

#include "api/fcu_dispatch.h"
#include "base/fcu_numeric.h"
#include "core/fcu_bands.h"
#include "ptz/fcu_ptz_render.h"
#include "tables/fcu_remap.h"

/* The contiguous planes copied as they lie: luma, then U and V blocks of
 * (width x height) / 4 bytes each; nothing is converted. A band copies its
 * rows of luma and, of each chroma block, the bytes of the chroma rows under
 * them (the last band up to the end of the block). */
typedef struct FCU_COPY_SOURCE_JOB_S {
    const FCU_IMAGE_S *pstSrc;
    const FCU_IMAGE_S *pstDst;
    size_t uChroma;
} FCU_COPY_SOURCE_JOB_S;

static int32_t FCU_CopySourceBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_COPY_SOURCE_JOB_S *pstJob = (const FCU_COPY_SOURCE_JOB_S *)pvArg;
    const FCU_IMAGE_S *pstSrc = pstJob->pstSrc;
    const FCU_IMAGE_S *pstDst = pstJob->pstDst;
    const size_t w = (size_t)pstSrc->iWidth;
    const size_t wc = (w + 1) >> 1;
    size_t uFirstC;
    size_t uEndC;
    int32_t iFirstC;
    int32_t iCountC;

    memcpy(pstDst->pu8Y + (size_t)iFirst * w, pstSrc->pu8Y + (size_t)iFirst * w, (size_t)iCount * w);
    FCU_ChromaBand(pstSrc->iHeight, (pstSrc->iHeight + 1) >> 1, iFirst, iCount, &iFirstC, &iCountC);
    uFirstC = (size_t)iFirstC * wc;
    uEndC = iFirst + iCount >= pstSrc->iHeight ? pstJob->uChroma : (size_t)(iFirstC + iCountC) * wc;
    uFirstC = uFirstC < pstJob->uChroma ? uFirstC : pstJob->uChroma;
    uEndC = uEndC < pstJob->uChroma ? uEndC : pstJob->uChroma;
    if (uEndC > uFirstC) {
        memcpy(pstDst->pu8U + uFirstC, pstSrc->pu8U + uFirstC, uEndC - uFirstC);
        memcpy(pstDst->pu8V + uFirstC, pstSrc->pu8V + uFirstC, uEndC - uFirstC);
    }
    return 0;
}

static int32_t FCU_CopySource(const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst, const FCU_EXEC_S *pstExec)
{
    const size_t uLuma = (size_t)pstSrc->iWidth * (size_t)pstSrc->iHeight;
    FCU_COPY_SOURCE_JOB_S stJob;

    pstDst->iWidth = pstSrc->iWidth;
    pstDst->iHeight = pstSrc->iHeight;
    pstDst->pu8U = pstDst->pu8Y + uLuma;
    pstDst->pu8V = pstDst->pu8U + uLuma / 4;
    stJob.pstSrc = pstSrc;
    stJob.pstDst = pstDst;
    stJob.uChroma = uLuma / 4;
    return FCU_RunBands(pstExec, pstSrc->iHeight > 0 ? pstSrc->iHeight : 0, 2, FCU_CopySourceBand, &stJob);
}

/* Places U and V of a result after its luma plane, by the view's size. */
static void FCU_PlaceResult(FCU_IMAGE_S *pstDst, const FCU_MAP_PLANE_S *pstSize)
{
    pstDst->pu8U = pstDst->pu8Y + (ptrdiff_t)pstSize->iWidth * pstSize->iHeight;
    pstDst->pu8V = pstDst->pu8U + (ptrdiff_t)pstSize->iWidthC * pstSize->iHeightC;
}

static int32_t FCU_HasTables(const FCU_MAP_TABLE_S *pstTable)
{
    return pstTable->stMain.pstLutY != NULL && pstTable->stMain.pstLutC != NULL;
}

int32_t FCU_PrepareView(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, const FCU_WINDOW_SIZE_S *pstSize,
                        FCU_VIEW_REQ_S *pstView)
{
    pstView->iViewFlag = FCU_ViewFlagOf(pstReq->iViewMode);
    pstView->iMountIdx = FCU_MountIndexOf(pstReq->iMountType);
    /* The turn in table columns, from the width the panoramas are sampled
     * at, so that an angle turns the picture by that many degrees whatever
     * the circle. */
    if (pstView->iViewFlag == FCU_VIEW_PANO360 || pstView->iViewFlag == FCU_VIEW_PANO180) {
        const float f32Width = (float)pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING].stAux.iWidth;
        const float f32Turn = pstView->iViewFlag == FCU_VIEW_PANO360 ? 360.0f : 180.0f;
        pstView->iShift = FCU_TruncF(f32Width * (pstReq->f32Angle / f32Turn));
    }
    if (pstView->iViewFlag == FCU_VIEW_PTZ) {
        return FCU_PlacePTZWindowOnly(pstCtx, pstReq, pstSize, pstView);
    }
    return 0;
}

static void FCU_SetViewSize(FCU_VIEW_SIZE_S *pstSize, int32_t w, int32_t h)
{
    pstSize->iWidth = w;
    pstSize->iHeight = h;
    pstSize->iWidthC = (int32_t)(((int64_t)w + 1) >> 1);
    pstSize->iHeightC = (int32_t)(((int64_t)h + 1) >> 1);
}

int32_t FCU_ViewSizeOf(const FCU_CONTEXT_S *pstCtx, const FCU_VIEW_REQ_S *pstView, FCU_VIEW_SIZE_S *pstSize)
{
    const int32_t iFlag = pstView->iViewFlag;
    const FCU_MAP_PLANE_S *pstPano = &pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING].stAux;

    switch (iFlag) {
    case FCU_VIEW_SOURCE:
        if (pstCtx->stParam.iSrcWidth < 1 || pstCtx->stParam.iSrcHeight < 1) {
            return FCU_ERR_PARAM;
        }
        FCU_SetViewSize(pstSize, pstCtx->stParam.iSrcWidth, pstCtx->stParam.iSrcHeight);
        return 0;
    case FCU_VIEW_PTZ:
        FCU_SetViewSize(pstSize, pstView->iOutWidth, pstView->iOutHeight);
        return 0;
    case FCU_VIEW_PANO180:
    case FCU_VIEW_PANO360:
        if (pstView->iMountIdx == FCU_MOUNT_IDX_WALL) {
            return FCU_ERR_PARAM;
        }
        if (!FCU_HasTables(&pstCtx->astMapTable[pstView->iMountIdx])) {
            return FCU_ERR_NULLPTR;
        }
        if (iFlag == FCU_VIEW_PANO180) {
            FCU_SetViewSize(pstSize, pstPano->iWidth >> 1, 2 * pstPano->iHeight);
        } else {
            FCU_SetViewSize(pstSize, pstPano->iWidth, pstPano->iHeight);
        }
        return 0;
    default:
        if (!FCU_HasTables(&pstCtx->astMapTable[FCU_MOUNT_IDX_WALL])) {
            return FCU_ERR_NULLPTR;
        }
        FCU_SetViewSize(pstSize, pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain.iWidth,
                        pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain.iHeight);
        return 0;
    }
}

int32_t FCU_DispatchView(FCU_CONTEXT_S *pstCtx, FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                         const FCU_VIEW_REQ_S *pstReq)
{
    const int32_t iFlag = pstReq->iViewFlag;
    const int32_t m = pstReq->iMountIdx;

    /* A wall mount has no 360-degree tables. */
    if ((iFlag == FCU_VIEW_PANO180 || iFlag == FCU_VIEW_PANO360) && m == FCU_MOUNT_IDX_WALL) {
        return FCU_ERR_PARAM;
    }
    if (pstSrc == NULL) {
        /* Only a PTZ view can do without a source; a source copy of nothing is empty. */
        if (iFlag == FCU_VIEW_SOURCE) {
            return 0;
        }
        if (iFlag != FCU_VIEW_PTZ) {
            return FCU_ERR_NULLPTR;
        }
    } else if (pstSrc->pu8Y == NULL) {
        return FCU_ERR_NULLPTR;
    }
    /* Every view with a source writes a result: refuse before anything is written. */
    if (pstSrc != NULL && (pstDst == NULL || pstDst->pu8Y == NULL)) {
        return FCU_ERR_NULLPTR;
    }

    if (pstSrc != NULL && pstSrc->pu8U == NULL && pstSrc->pu8V == NULL) {
        const ptrdiff_t iLuma = (ptrdiff_t)pstSrc->iWidth * pstSrc->iHeight;
        pstSrc->pu8U = pstSrc->pu8Y + iLuma;
        pstSrc->pu8V = pstSrc->pu8U + iLuma / 4;
    }
    /* A source with one chroma plane only has nothing to read the other from. */
    if (pstSrc != NULL && (pstSrc->pu8U == NULL || pstSrc->pu8V == NULL)) {
        return FCU_ERR_NULLPTR;
    }

    switch (iFlag) {
    case FCU_VIEW_SOURCE:
        return FCU_CopySource(pstSrc, pstDst, &pstCtx->stExec);
    case FCU_VIEW_PTZ: {
        FCU_PTZ_WINDOW_S stWin = {pstReq->iPtzX, pstReq->iPtzY, pstReq->iPtzW, pstReq->iPtzH};
        if (pstDst != NULL && pstDst->pu8Y != NULL) {
            pstDst->pu8U = pstDst->pu8Y + (ptrdiff_t)pstReq->iOutWidth * pstReq->iOutHeight;
            pstDst->pu8V = pstDst->pu8U + (ptrdiff_t)((pstReq->iOutWidth + 1) >> 1) * ((pstReq->iOutHeight + 1) >> 1);
        }
        /* The mount's producer was chosen when the window was placed. */
        return FCU_ProducePTZ(pstCtx, pstReq->pstPtzMount, pstReq->iPtzChannel, pstSrc, pstDst, pstReq->iOutWidth,
                              pstReq->iOutHeight, &stWin, pstReq->iDirX, pstReq->iDirY);
    }
    case FCU_VIEW_PANO180:
    case FCU_VIEW_PANO360:
        /* A handle configured without tables has no panorama: refused before
         * the result is touched (its sizes may then mean nothing). */
        if (!FCU_HasTables(&pstCtx->astMapTable[m])) {
            return FCU_ERR_NULLPTR;
        }
        FCU_PlaceResult(pstDst, &pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING].stAux);
        if (iFlag == FCU_VIEW_PANO180) {
            return FCU_GetPano180Img(&pstCtx->astMapTable[m], pstSrc, pstDst, pstReq->iShift, m, &pstCtx->stExec);
        }
        return FCU_GetPano360Img(&pstCtx->astMapTable[m], pstSrc, pstDst, pstReq->iShift, &pstCtx->stExec);
    default:
        if (!FCU_HasTables(&pstCtx->astMapTable[FCU_MOUNT_IDX_WALL])) {
            return FCU_ERR_NULLPTR;
        }
        FCU_PlaceResult(pstDst, &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain);
        return FCU_GetWallViewImg(&pstCtx->astMapTable[FCU_MOUNT_IDX_WALL], pstSrc, pstDst, &pstCtx->stExec);
    }
}
