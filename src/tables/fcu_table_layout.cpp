/*
 * Re-encoding of the lookup tables for a source layout. An entry holds a
 * byte offset y * stride + x * step into its plane; the builders clamp x and
 * y into the plane, so x * step < stride and the old entry gives back (x, y)
 * exactly. Each table set of a handle (by mount index) has one layout,
 * recorded in its stMain (iStride, iStrideC, iStepC), which the builders
 * set to the contiguous one: a rebuilt table set starts from there again.
 */
#include "tables/fcu_table_layout.h"

#include <stddef.h>

#include "core/fcu_bands.h"

/* Rows [iFirst, iFirst + iCount) of a table of iWidth entries a row from
 * (stride s0, step p0) to (s1, p1). */
static void FCU_ReencodeRows(FCU_LUT_S *pstLut, int32_t iWidth, int32_t iFirst, int32_t iCount, int32_t s0, int32_t p0,
                             int32_t s1, int32_t p1)
{
    int32_t k;
    int32_t j;

    if (pstLut == NULL || iWidth < 1) {
        return;
    }
    for (k = iFirst; k < iFirst + iCount; k++) {
        int32_t *piRow = FCU_LutRow(pstLut, k, iWidth);
        for (j = 0; j < iWidth; j++) {
            const int32_t y = piRow[j] / s0;
            const int32_t x = (piRow[j] - y * s0) / p0;
            piRow[j] = y * s1 + x * p1;
        }
    }
}

/* Both tables of a set and the layouts of the pass. */
typedef struct FCU_REENCODE_JOB_S {
    const FCU_MAP_PLANE_S *pstMain; /* the tables and the layout they index */
    const FCU_MAP_PLANE_S *pstSize; /* their size */
    const FCU_TABLE_LAYOUT_S *pstTo;
} FCU_REENCODE_JOB_S;

/* Luma table rows of a band and the chroma table rows under them. */
static int32_t FCU_ReencodeBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_REENCODE_JOB_S *pstJob = (const FCU_REENCODE_JOB_S *)pvArg;
    const FCU_MAP_PLANE_S *pstMain = pstJob->pstMain;
    const FCU_MAP_PLANE_S *pstSize = pstJob->pstSize;
    int32_t iFirstC;
    int32_t iCountC;

    FCU_ReencodeRows(pstMain->pstLutY, pstSize->iWidth, iFirst, iCount, pstMain->iStride, 1, pstJob->pstTo->iStrideY,
                     1);
    FCU_ChromaBand(pstSize->iHeight, pstSize->iHeightC, iFirst, iCount, &iFirstC, &iCountC);
    FCU_ReencodeRows(pstMain->pstLutC, pstSize->iWidthC, iFirstC, iCountC, pstMain->iStrideC, pstMain->iStepC,
                     pstJob->pstTo->iStrideC, pstJob->pstTo->iStepC);
    return 0;
}

FCU_TABLE_LAYOUT_S FCU_ContiguousLayout(const FCU_CONTEXT_S *pstCtx)
{
    const int32_t w = pstCtx->stParam.iSrcWidth;
    FCU_TABLE_LAYOUT_S st = {w, (w + 1) >> 1, 1};
    return st;
}

/* The largest offset a layout gives in a plane of iCols x iRows samples. */
static int64_t FCU_LastOffset(int32_t iCols, int32_t iRows, int32_t iStride, int32_t iStep)
{
    return (int64_t)(iRows - 1) * iStride + (int64_t)(iCols - 1) * iStep;
}

int32_t FCU_TableSetOfView(int32_t iViewFlag, int32_t iMountIdx)
{
    if (iViewFlag == FCU_VIEW_SOURCE || iViewFlag == FCU_VIEW_PTZ) {
        return -1;
    }
    if (iViewFlag == FCU_VIEW_PANO360 || iViewFlag == FCU_VIEW_PANO180) {
        return iMountIdx >= 0 && iMountIdx < FCU_MOUNT_IDX_WALL ? iMountIdx : -1;
    }
    return FCU_MOUNT_IDX_WALL;
}

int32_t FCU_SetTableLayout(FCU_CONTEXT_S *pstCtx, int32_t iMountIdx, const FCU_TABLE_LAYOUT_S *pstLayout)
{
    const int32_t w = pstCtx->stParam.iSrcWidth;
    const int32_t h = pstCtx->stParam.iSrcHeight;
    const int32_t wc = (w + 1) >> 1;
    const int32_t hc = (h + 1) >> 1;
    const FCU_TABLE_LAYOUT_S *pstL = pstLayout;
    FCU_MAP_PLANE_S *pstMain;
    const FCU_MAP_PLANE_S *pstSize;
    int32_t iRet = 0;

    if (iMountIdx < 0 || iMountIdx >= FCU_MOUNT_IDX_NUM) {
        return FCU_ERR_PARAM;
    }
    if (w < 1 || h < 1) {
        return 0; /* not configured: no tables */
    }
    if ((pstL->iStepC != 1 && pstL->iStepC != 2) || pstL->iStrideY < w || pstL->iStrideC / pstL->iStepC < wc ||
        FCU_LastOffset(w, h, pstL->iStrideY, 1) > INT32_MAX ||
        FCU_LastOffset(wc, hc, pstL->iStrideC, pstL->iStepC) > INT32_MAX) {
        return FCU_ERR_PARAM;
    }
    pstMain = &pstCtx->astMapTable[iMountIdx].stMain;
    /* The panoramas' tables have the delivered size (stAux), the wall view's its own. */
    pstSize = iMountIdx == FCU_MOUNT_IDX_WALL ? pstMain : &pstCtx->astMapTable[iMountIdx].stAux;
    if (pstMain->iStride == pstL->iStrideY && pstMain->iStrideC == pstL->iStrideC && pstMain->iStepC == pstL->iStepC) {
        return 0;
    }
    if (pstMain->iStride < 1 || pstMain->iStrideC < 1 || pstMain->iStepC < 1) {
        return 0; /* never built */
    }
    if (pstSize->iHeight >= 1) {
        const FCU_REENCODE_JOB_S stJob = {pstMain, pstSize, pstL};
        /* The tables are changed in place: a band the executor skipped is
         * done here, so that they index the new layout whole whatever comes
         * back, and the layout is recorded before a fault is reported. */
        iRet = FCU_RunBandsWhole(&pstCtx->stExec, pstSize->iHeight, 2, FCU_ReencodeBand, (void *)&stJob);
    }
    pstMain->iStride = pstL->iStrideY;
    pstMain->iStrideC = pstL->iStrideC;
    pstMain->iStepC = pstL->iStepC;
    return iRet;
}
