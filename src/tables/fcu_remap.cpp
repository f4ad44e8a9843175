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

/* One plane of either panorama. */
static int32_t FCU_RemapPanoPlane(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                                  int32_t iHeight, int32_t iShift, int32_t iHalves)
{
    return iHalves ? FCU_RemapPlaneHalves(pstLut, pu8Src, pu8Dst, iWidth, iHeight, iShift)
                   : FCU_RemapPlaneShift(pstLut, pu8Src, pu8Dst, iWidth, iHeight, iShift);
}

/* Y, then U and V at half the (even) shift; the first failure ends it. */
static int32_t FCU_RemapPanoPlanes(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                                   int32_t iShift, int32_t iHalves)
{
    const FCU_MAP_PLANE_S *pstMain = &pstTable->stMain;
    const FCU_MAP_PLANE_S *pstAux = &pstTable->stAux;
    int32_t iRet;

    /* An odd shift is lowered by one so that the chroma shift is exactly half the luma shift. */
    iShift &= ~1;
    iRet = FCU_RemapPanoPlane(pstMain->pstLutY, pstSrc->pu8Y, pstDst->pu8Y, pstAux->iWidth, pstAux->iHeight, iShift,
                              iHalves);
    if (iRet == 0) {
        iRet = FCU_RemapPanoPlane(pstMain->pstLutC, pstSrc->pu8U, pstDst->pu8U, pstAux->iWidthC, pstAux->iHeightC,
                                  iShift / 2, iHalves);
    }
    if (iRet == 0) {
        iRet = FCU_RemapPanoPlane(pstMain->pstLutC, pstSrc->pu8V, pstDst->pu8V, pstAux->iWidthC, pstAux->iHeightC,
                                  iShift / 2, iHalves);
    }
    return iRet;
}

int32_t FCU_GetPano360Img(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                          int32_t iShift)
{
    int32_t iRet;

    if (pstTable == NULL || pstSrc == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_RemapPanoPlanes(pstTable, pstSrc, pstDst, iShift, 0);
    if (iRet != 0) {
        return iRet;
    }
    pstDst->iWidth = pstTable->stAux.iWidth;
    pstDst->iHeight = pstTable->stAux.iHeight;
    return 0;
}

int32_t FCU_GetPano180Img(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                          int32_t iShift, int32_t iMountIdx)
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
    iRet = FCU_RemapPanoPlanes(pstTable, pstSrc, pstDst, iShift, 1);
    if (iRet != 0) {
        return iRet;
    }
    pstDst->iWidth = iWidth >> 1;
    pstDst->iHeight = 2 * pstTable->stAux.iHeight;
    return 0;
}

int32_t FCU_GetWallViewImg(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst)
{
    const FCU_MAP_PLANE_S *pstMain;
    int32_t iRet;

    if (pstTable == NULL || pstSrc == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    pstMain = &pstTable->stMain;
    iRet = FCU_RemapPlaneLut(pstMain->pstLutY, pstSrc->pu8Y, pstDst->pu8Y, pstMain->iWidth, pstMain->iHeight);
    if (iRet == 0) {
        iRet = FCU_RemapPlaneLut(pstMain->pstLutC, pstSrc->pu8U, pstDst->pu8U, pstMain->iWidthC, pstMain->iHeightC);
    }
    if (iRet == 0) {
        iRet = FCU_RemapPlaneLut(pstMain->pstLutC, pstSrc->pu8V, pstDst->pu8V, pstMain->iWidthC, pstMain->iHeightC);
    }
    if (iRet != 0) {
        return iRet;
    }
    pstDst->iWidth = pstMain->iWidth;
    pstDst->iHeight = pstMain->iHeight;
    return 0;
}
