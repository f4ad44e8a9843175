/*
 * Plane loops of the table remaps. They own the null checks, the shift
 * (each turned row is two runs, no per-pixel modulo) and the chunk walk (a
 * table row lies whole in one chunk, so one pointer per row serves both the
 * chunked and the single-chunk table); the row kernel owns the inner loop.
 * Reads only the tables and the source; allocates nothing.
 */
#include "tables/fcu_remap.h"

#include <stddef.h>

#include "base/fcu_numeric.h"
#include "kernels/fcu_kernels.h"

/* The shift as a count of columns a in 0..W: shift % W for a shift of 0 or
 * more, W + shift % W below; a negative multiple of W gives W, which acts
 * like 0. */
static int32_t FCU_NormShift(int32_t iShift, int32_t iWidth)
{
    return iShift >= 0 ? iShift % iWidth : iWidth + iShift % iWidth;
}

/* Positions iPos .. iPos + n - 1 of a turned row from n consecutive table
 * entries; positions from iSplit on go to the second destination (the
 * lower half of the two-half view; the 360-degree view never gets there). */
static void FCU_GatherRun(FCU_GATHER_ROW_PFN pfnGather, const uint8_t *pu8Src, const int32_t *piLut, int32_t n,
                          int32_t iPos, uint8_t *pu8First, uint8_t *pu8Second, int32_t iSplit)
{
    if (iPos < iSplit) {
        const int32_t n1 = n < iSplit - iPos ? n : iSplit - iPos;
        pfnGather(pu8Src, piLut, pu8First + iPos, n1);
        piLut += n1;
        iPos += n1;
        n -= n1;
    }
    if (n > 0) {
        pfnGather(pu8Src, piLut, pu8Second + (iPos - iSplit), n);
    }
}

/* A table row turned so that it starts at table column iStart. The table is
 * read in its own order (columns 0 .. iStart - 1 land at the end of the
 * turned row, the rest at its start): reading it from the turned start and
 * jumping back costs more than the writes it saves. */
static void FCU_GatherTurnedRow(FCU_GATHER_ROW_PFN pfnGather, const uint8_t *pu8Src, const int32_t *piRow,
                                int32_t iWidth, int32_t iStart, uint8_t *pu8First, uint8_t *pu8Second, int32_t iSplit)
{
    FCU_GatherRun(pfnGather, pu8Src, piRow, iStart, iWidth - iStart, pu8First, pu8Second, iSplit);
    FCU_GatherRun(pfnGather, pu8Src, piRow + iStart, iWidth - iStart, 0, pu8First, pu8Second, iSplit);
}

/* The checks of every table plane loop: the table and both planes, a width
 * of at least iMinWidth, a height of at least 1 and the row range. */
static int32_t FCU_CheckPlaneLoop(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, const uint8_t *pu8Dst,
                                  int32_t iWidth, int32_t iMinWidth, int32_t iHeight, int32_t iFirstRow,
                                  int32_t iRowCount)
{
    if (pstLut == NULL || pu8Src == NULL || pu8Dst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    if (iWidth < iMinWidth || iHeight < 1 || !FCU_RowRangeIsValid(iHeight, iFirstRow, iRowCount)) {
        return FCU_ERR_PARAM;
    }
    return 0;
}

int32_t FCU_RemapPlaneShiftRows(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                                int32_t iHeight, int32_t iShift, int32_t iFirstRow, int32_t iRowCount)
{
    FCU_GATHER_ROW_PFN pfnGather;
    int32_t iRet;
    int32_t iStart;
    int32_t k;

    iRet = FCU_CheckPlaneLoop(pstLut, pu8Src, pu8Dst, iWidth, 1, iHeight, iFirstRow, iRowCount);
    if (iRet != 0) {
        return iRet;
    }
    pfnGather = FCU_GetKernels()->pfnGatherRow;
    /* Output column j shows table column (j - a) mod W: the row starts with
     * the last a table columns. */
    iStart = (iWidth - FCU_NormShift(iShift, iWidth)) % iWidth;
    for (k = iFirstRow; k < iFirstRow + iRowCount; k++) {
        uint8_t *pu8Row = pu8Dst + (ptrdiff_t)k * iWidth;
        FCU_GatherTurnedRow(pfnGather, pu8Src, FCU_LutRow(pstLut, k, iWidth), iWidth, iStart, pu8Row, pu8Row, iWidth);
    }
    return 0;
}

int32_t FCU_RemapPlaneShift(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                            int32_t iHeight, int32_t iShift)
{
    return FCU_RemapPlaneShiftRows(pstLut, pu8Src, pu8Dst, iWidth, iHeight, iShift, 0, iHeight > 0 ? iHeight : 0);
}

int32_t FCU_RemapPlaneHalvesRows(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                                 int32_t iHeight, int32_t iShift, int32_t iFirstRow, int32_t iRowCount)
{
    FCU_GATHER_ROW_PFN pfnGather;
    int32_t iRet;
    int32_t iHalf;
    int32_t iStart;
    int32_t k;

    iRet = FCU_CheckPlaneLoop(pstLut, pu8Src, pu8Dst, iWidth, 2, iHeight, iFirstRow, iRowCount);
    if (iRet != 0) {
        return iRet;
    }
    pfnGather = FCU_GetKernels()->pfnGatherRow;
    /* The two halves are the two halves of the turned 360-degree row: upper
     * row k takes its first half, lower row H + k its second. */
    iHalf = iWidth >> 1;
    iStart = (iWidth - FCU_NormShift(iShift, iWidth)) % iWidth;
    for (k = iFirstRow; k < iFirstRow + iRowCount; k++) {
        FCU_GatherTurnedRow(pfnGather, pu8Src, FCU_LutRow(pstLut, k, iWidth), iWidth, iStart,
                            pu8Dst + (ptrdiff_t)k * iHalf, pu8Dst + (ptrdiff_t)(iHeight + k) * iHalf, iHalf);
    }
    return 0;
}

int32_t FCU_RemapPlaneHalves(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                             int32_t iHeight, int32_t iShift)
{
    return FCU_RemapPlaneHalvesRows(pstLut, pu8Src, pu8Dst, iWidth, iHeight, iShift, 0, iHeight > 0 ? iHeight : 0);
}

int32_t FCU_RemapPlaneLutRows(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                              int32_t iHeight, int32_t iFirstRow, int32_t iRowCount)
{
    const int32_t iEnd = iFirstRow + iRowCount;
    FCU_GATHER_ROW_PFN pfnGather;
    int32_t iRet;
    int32_t k;

    iRet = FCU_CheckPlaneLoop(pstLut, pu8Src, pu8Dst, iWidth, 1, iHeight, iFirstRow, iRowCount);
    if (iRet != 0) {
        return iRet;
    }
    pfnGather = FCU_GetKernels()->pfnGatherRow;
    /* A chunk holds whole rows back to back: one run per chunk (or per part
     * of a chunk inside the range). */
    for (k = iFirstRow; k < iEnd;) {
        const int32_t iLeft = pstLut->iChunkRows - k % pstLut->iChunkRows;
        const int32_t iRows = iEnd - k < iLeft ? iEnd - k : iLeft;
        pfnGather(pu8Src, FCU_LutRow(pstLut, k, iWidth), pu8Dst + (ptrdiff_t)k * iWidth, iRows * iWidth);
        k += iRows;
    }
    return 0;
}

int32_t FCU_RemapPlaneLut(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                          int32_t iHeight)
{
    return FCU_RemapPlaneLutRows(pstLut, pu8Src, pu8Dst, iWidth, iHeight, 0, iHeight > 0 ? iHeight : 0);
}

/* One view's three planes for the band runner: luma rows of a band and the
 * chroma rows under them (FCU_ChromaBand). iKind: 0 the 360-degree view, 1
 * the two-half view, 2 the wall view. */
typedef struct FCU_REMAP_JOB_S {
    const FCU_MAP_PLANE_S *pstTables; /* the tables */
    const FCU_MAP_PLANE_S *pstSize;   /* the planes' sizes */
    const FCU_IMAGE_S *pstSrc;
    FCU_IMAGE_S *pstDst;
    int32_t iShift;
    int32_t iKind;
} FCU_REMAP_JOB_S;

static int32_t FCU_RemapJobPlane(const FCU_REMAP_JOB_S *pstJob, const FCU_LUT_S *pstLut, const uint8_t *pu8Src,
                                 uint8_t *pu8Dst, int32_t iWidth, int32_t iHeight, int32_t iShift, int32_t iFirst,
                                 int32_t iCount)
{
    switch (pstJob->iKind) {
    case 0:
        return FCU_RemapPlaneShiftRows(pstLut, pu8Src, pu8Dst, iWidth, iHeight, iShift, iFirst, iCount);
    case 1:
        return FCU_RemapPlaneHalvesRows(pstLut, pu8Src, pu8Dst, iWidth, iHeight, iShift, iFirst, iCount);
    default:
        return FCU_RemapPlaneLutRows(pstLut, pu8Src, pu8Dst, iWidth, iHeight, iFirst, iCount);
    }
}

/* Y, then U and V at half the shift; the first failure ends the band. */
static int32_t FCU_RemapBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_REMAP_JOB_S *pstJob = (const FCU_REMAP_JOB_S *)pvArg;
    const FCU_MAP_PLANE_S *pstSize = pstJob->pstSize;
    int32_t iFirstC;
    int32_t iCountC;
    int32_t iRet;

    FCU_ChromaBand(pstSize->iHeight, pstSize->iHeightC, iFirst, iCount, &iFirstC, &iCountC);
    iRet = FCU_RemapJobPlane(pstJob, pstJob->pstTables->pstLutY, pstJob->pstSrc->pu8Y, pstJob->pstDst->pu8Y,
                             pstSize->iWidth, pstSize->iHeight, pstJob->iShift, iFirst, iCount);
    if (iRet == 0) {
        iRet = FCU_RemapJobPlane(pstJob, pstJob->pstTables->pstLutC, pstJob->pstSrc->pu8U, pstJob->pstDst->pu8U,
                                 pstSize->iWidthC, pstSize->iHeightC, pstJob->iShift / 2, iFirstC, iCountC);
    }
    if (iRet == 0) {
        iRet = FCU_RemapJobPlane(pstJob, pstJob->pstTables->pstLutC, pstJob->pstSrc->pu8V, pstJob->pstDst->pu8V,
                                 pstSize->iWidthC, pstSize->iHeightC, pstJob->iShift / 2, iFirstC, iCountC);
    }
    return iRet;
}

/* The three planes of one view, in bands of even luma rows. */
static int32_t FCU_RemapPlanes(const FCU_EXEC_S *pstExec, const FCU_MAP_PLANE_S *pstTables,
                               const FCU_MAP_PLANE_S *pstSize, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                               int32_t iShift, int32_t iKind)
{
    FCU_REMAP_JOB_S stJob;

    /* The plane loops own every check: a height below 1 runs as one band and fails there. */
    stJob.pstTables = pstTables;
    stJob.pstSize = pstSize;
    stJob.pstSrc = pstSrc;
    stJob.pstDst = pstDst;
    stJob.iShift = iShift;
    stJob.iKind = iKind;
    return FCU_RunBands(pstExec, pstSize->iHeight, 2, FCU_RemapBand, &stJob);
}

/* Y, then U and V at half the (even) shift; the first failure ends it. */
static int32_t FCU_RemapPanoPlanes(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                                   int32_t iShift, int32_t iHalves, const FCU_EXEC_S *pstExec)
{
    /* An odd shift is lowered by one so that the chroma shift is exactly half the luma shift. */
    return FCU_RemapPlanes(pstExec, &pstTable->stMain, &pstTable->stAux, pstSrc, pstDst, iShift & ~1, iHalves);
}

int32_t FCU_GetPano360Img(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                          int32_t iShift, const FCU_EXEC_S *pstExec)
{
    int32_t iRet;

    if (pstTable == NULL || pstSrc == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_RemapPanoPlanes(pstTable, pstSrc, pstDst, iShift, 0, pstExec);
    if (iRet != 0) {
        return iRet;
    }
    pstDst->iWidth = pstTable->stAux.iWidth;
    pstDst->iHeight = pstTable->stAux.iHeight;
    return 0;
}

int32_t FCU_GetPano180Img(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                          int32_t iShift, int32_t iMountIdx, const FCU_EXEC_S *pstExec)
{
    const int32_t iWidth = pstTable != NULL ? pstTable->stAux.iWidth : 0;
    int32_t iRet;

    if (pstTable == NULL || pstSrc == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    /* The ceiling view starts half a turn on. The shift is first taken modulo
     * the (even) width, which changes no column and keeps the sum in range. */
    if (iMountIdx == FCU_MOUNT_IDX_CEILING && iWidth > 0) {
        iShift = iShift % iWidth + (iWidth >> 1);
    }
    iRet = FCU_RemapPanoPlanes(pstTable, pstSrc, pstDst, iShift, 1, pstExec);
    if (iRet != 0) {
        return iRet;
    }
    pstDst->iWidth = iWidth >> 1;
    pstDst->iHeight = 2 * pstTable->stAux.iHeight;
    return 0;
}

int32_t FCU_GetWallViewImg(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                           const FCU_EXEC_S *pstExec)
{
    int32_t iRet;

    if (pstTable == NULL || pstSrc == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_RemapPlanes(pstExec, &pstTable->stMain, &pstTable->stMain, pstSrc, pstDst, 0, 2);
    if (iRet != 0) {
        return iRet;
    }
    pstDst->iWidth = pstTable->stMain.iWidth;
    pstDst->iHeight = pstTable->stMain.iHeight;
    return 0;
}
