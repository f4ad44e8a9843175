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

/* What a gather reads and how it writes: one plane, or U and V together
 * into one interleaved row (two bytes a pixel). */
typedef struct FCU_GATHER_S {
    FCU_GATHER_ROW_PFN pfnGather;
    FCU_GATHER_ROW_AHEAD_PFN pfnGatherAhead;
    FCU_GATHER_ROW_UV_PFN pfnGatherUV;
    const uint8_t *pu8Src;
    const uint8_t *pu8SrcV; /* null: one plane */
    int32_t iDense;         /* the rows' prefetch: every entry (FCU_GATHER_DENSE_WIDTH) */
} FCU_GATHER_S;

static FCU_GATHER_S FCU_GatherOf(const uint8_t *pu8Src, const FCU_REMAP_DST_S *pstDst, int32_t iWidth)
{
    const FCU_KERNELS_S *pstK = FCU_GetKernels();
    FCU_GATHER_S st = {pstK->pfnGatherRow, pstK->pfnGatherRowAhead,         pstK->pfnGatherRowUV, pu8Src,
                       pstDst->pu8SrcV,    iWidth >= FCU_GATHER_DENSE_WIDTH};
    return st;
}

/* n pixels from n consecutive table entries to pu8Dst (pixel 0 of the run). */
static void FCU_Gather(const FCU_GATHER_S *pstG, const int32_t *piLut, uint8_t *pu8Dst, int32_t n)
{
    if (pstG->pu8SrcV != NULL) {
        pstG->pfnGatherUV(pstG->pu8Src, pstG->pu8SrcV, piLut, pu8Dst, n);
    } else {
        pstG->pfnGather(pstG->pu8Src, piLut, pu8Dst, n);
    }
}

/* A run of a panorama row, read in table order: the one-plane gather also
 * asks ahead for the source lines of the entries read after it, piNext[0 ..
 * iNext) (FCU_GatherRowAhead_Pack8). */
static void FCU_GatherInOrder(const FCU_GATHER_S *pstG, const int32_t *piLut, uint8_t *pu8Dst, int32_t n,
                              const int32_t *piNext, int32_t iNext)
{
    if (pstG->pu8SrcV != NULL) {
        pstG->pfnGatherUV(pstG->pu8Src, pstG->pu8SrcV, piLut, pu8Dst, n);
    } else {
        pstG->pfnGatherAhead(pstG->pu8Src, piLut, pu8Dst, n, piNext, iNext, pstG->iDense);
    }
}

/* Positions iPos .. iPos + n - 1 of a turned row from n consecutive table
 * entries; positions from iSplit on go to the second destination (the
 * lower half of the two-half view; the 360-degree view never gets there).
 * A position is iStep bytes wide. piNext[0 .. iNext) are the entries the
 * table is read on with after the run. */
static void FCU_GatherRun(const FCU_GATHER_S *pstG, const int32_t *piLut, int32_t n, int32_t iPos, uint8_t *pu8First,
                          uint8_t *pu8Second, int32_t iSplit, const int32_t *piNext, int32_t iNext)
{
    const ptrdiff_t iStep = pstG->pu8SrcV != NULL ? 2 : 1;

    if (iPos < iSplit) {
        const int32_t n1 = n < iSplit - iPos ? n : iSplit - iPos;
        if (n1 < n) {
            FCU_GatherInOrder(pstG, piLut, pu8First + iPos * iStep, n1, piLut + n1, n - n1);
        } else {
            FCU_GatherInOrder(pstG, piLut, pu8First + iPos * iStep, n1, piNext, iNext);
        }
        piLut += n1;
        iPos += n1;
        n -= n1;
    }
    if (n > 0) {
        FCU_GatherInOrder(pstG, piLut, pu8Second + (iPos - iSplit) * iStep, n, piNext, iNext);
    }
}

/* A table row turned so that it starts at table column iStart. The table is
 * read in its own order (columns 0 .. iStart - 1 land at the end of the
 * turned row, the rest at its start): reading it from the turned start and
 * jumping back costs more than the writes it saves. piNextRow is the table
 * row read next (null after the last). */
static void FCU_GatherTurnedRow(const FCU_GATHER_S *pstG, const int32_t *piRow, int32_t iWidth, int32_t iStart,
                                uint8_t *pu8First, uint8_t *pu8Second, int32_t iSplit, const int32_t *piNextRow)
{
    const int32_t iNextRow = piNextRow != NULL ? iWidth : 0;

    FCU_GatherRun(pstG, piRow, iStart, iWidth - iStart, pu8First, pu8Second, iSplit, piRow + iStart, iWidth - iStart);
    FCU_GatherRun(pstG, piRow + iStart, iWidth - iStart, 0, pu8First, pu8Second, iSplit, piNextRow, iNextRow);
}

/* The table row after row k, or null after the table's last row. Rows of
 * other bands are only read (the tables do not change during a remap). */
static const int32_t *FCU_NextLutRow(const FCU_LUT_S *pstLut, int32_t k, int32_t iWidth, int32_t iHeight)
{
    return k + 1 < iHeight ? FCU_LutRow(pstLut, k + 1, iWidth) : NULL;
}

/* The checks of every table plane loop: the table and both planes, a width
 * of at least iMinWidth, a height of at least 1 and the row range. */
static int32_t FCU_CheckPlaneLoop(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, const FCU_REMAP_DST_S *pstDst,
                                  int32_t iWidth, int32_t iMinWidth, int32_t iHeight, int32_t iFirstRow,
                                  int32_t iRowCount)
{
    if (pstLut == NULL || pu8Src == NULL || pstDst == NULL || pstDst->pu8Dst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    if (iWidth < iMinWidth || iHeight < 1 || !FCU_RowRangeIsValid(iHeight, iFirstRow, iRowCount)) {
        return FCU_ERR_PARAM;
    }
    return 0;
}

int32_t FCU_RemapPlaneShiftRowsTo(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, const FCU_REMAP_DST_S *pstDst,
                                  int32_t iWidth, int32_t iHeight, int32_t iShift, int32_t iFirstRow, int32_t iRowCount)
{
    FCU_GATHER_S stG;
    int32_t iRet;
    int32_t iStart;
    int32_t k;

    iRet = FCU_CheckPlaneLoop(pstLut, pu8Src, pstDst, iWidth, 1, iHeight, iFirstRow, iRowCount);
    if (iRet != 0) {
        return iRet;
    }
    stG = FCU_GatherOf(pu8Src, pstDst, iWidth);
    /* Output column j shows table column (j - a) mod W: the row starts with
     * the last a table columns. */
    iStart = (iWidth - FCU_NormShift(iShift, iWidth)) % iWidth;
    for (k = iFirstRow; k < iFirstRow + iRowCount; k++) {
        uint8_t *pu8Row = pstDst->pu8Dst + (ptrdiff_t)k * pstDst->iStride;
        FCU_GatherTurnedRow(&stG, FCU_LutRow(pstLut, k, iWidth), iWidth, iStart, pu8Row, pu8Row, iWidth,
                            FCU_NextLutRow(pstLut, k, iWidth, iHeight));
    }
    return 0;
}

int32_t FCU_RemapPlaneShiftRows(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                                int32_t iHeight, int32_t iShift, int32_t iFirstRow, int32_t iRowCount)
{
    const FCU_REMAP_DST_S stDst = {pu8Dst, iWidth, NULL};
    return FCU_RemapPlaneShiftRowsTo(pstLut, pu8Src, &stDst, iWidth, iHeight, iShift, iFirstRow, iRowCount);
}

int32_t FCU_RemapPlaneShift(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                            int32_t iHeight, int32_t iShift)
{
    return FCU_RemapPlaneShiftRows(pstLut, pu8Src, pu8Dst, iWidth, iHeight, iShift, 0, iHeight > 0 ? iHeight : 0);
}

int32_t FCU_RemapPlaneHalvesRowsTo(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, const FCU_REMAP_DST_S *pstDst,
                                   int32_t iWidth, int32_t iHeight, int32_t iShift, int32_t iFirstRow,
                                   int32_t iRowCount)
{
    FCU_GATHER_S stG;
    int32_t iRet;
    int32_t iHalf;
    int32_t iStart;
    int32_t k;

    iRet = FCU_CheckPlaneLoop(pstLut, pu8Src, pstDst, iWidth, 2, iHeight, iFirstRow, iRowCount);
    if (iRet != 0) {
        return iRet;
    }
    stG = FCU_GatherOf(pu8Src, pstDst, iWidth);
    /* The two halves are the two halves of the turned 360-degree row: upper
     * row k takes its first half, lower row H + k its second. */
    iHalf = iWidth >> 1;
    iStart = (iWidth - FCU_NormShift(iShift, iWidth)) % iWidth;
    for (k = iFirstRow; k < iFirstRow + iRowCount; k++) {
        FCU_GatherTurnedRow(&stG, FCU_LutRow(pstLut, k, iWidth), iWidth, iStart,
                            pstDst->pu8Dst + (ptrdiff_t)k * pstDst->iStride,
                            pstDst->pu8Dst + (ptrdiff_t)(iHeight + k) * pstDst->iStride, iHalf,
                            FCU_NextLutRow(pstLut, k, iWidth, iHeight));
    }
    return 0;
}

int32_t FCU_RemapPlaneHalvesRows(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                                 int32_t iHeight, int32_t iShift, int32_t iFirstRow, int32_t iRowCount)
{
    const FCU_REMAP_DST_S stDst = {pu8Dst, iWidth >> 1, NULL};
    return FCU_RemapPlaneHalvesRowsTo(pstLut, pu8Src, &stDst, iWidth, iHeight, iShift, iFirstRow, iRowCount);
}

int32_t FCU_RemapPlaneHalves(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                             int32_t iHeight, int32_t iShift)
{
    return FCU_RemapPlaneHalvesRows(pstLut, pu8Src, pu8Dst, iWidth, iHeight, iShift, 0, iHeight > 0 ? iHeight : 0);
}

int32_t FCU_RemapPlaneLutRowsTo(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, const FCU_REMAP_DST_S *pstDst,
                                int32_t iWidth, int32_t iHeight, int32_t iFirstRow, int32_t iRowCount)
{
    const int32_t iEnd = iFirstRow + iRowCount;
    FCU_GATHER_S stG;
    ptrdiff_t iRowBytes;
    int32_t iRet;
    int32_t k;

    iRet = FCU_CheckPlaneLoop(pstLut, pu8Src, pstDst, iWidth, 1, iHeight, iFirstRow, iRowCount);
    if (iRet != 0) {
        return iRet;
    }
    stG = FCU_GatherOf(pu8Src, pstDst, iWidth);
    iRowBytes = (ptrdiff_t)iWidth * (pstDst->pu8SrcV != NULL ? 2 : 1);
    /* A chunk holds whole rows back to back: one run per chunk (or per part
     * of a chunk inside the range) when the result's rows are back to back
     * too, else one run per row. */
    for (k = iFirstRow; k < iEnd;) {
        const int32_t iLeft = pstLut->iChunkRows - k % pstLut->iChunkRows;
        const int32_t iRows = pstDst->iStride != iRowBytes ? 1 : (iEnd - k < iLeft ? iEnd - k : iLeft);
        FCU_Gather(&stG, FCU_LutRow(pstLut, k, iWidth), pstDst->pu8Dst + (ptrdiff_t)k * pstDst->iStride,
                   iRows * iWidth);
        k += iRows;
    }
    return 0;
}

int32_t FCU_RemapPlaneLutRows(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                              int32_t iHeight, int32_t iFirstRow, int32_t iRowCount)
{
    const FCU_REMAP_DST_S stDst = {pu8Dst, iWidth, NULL};
    return FCU_RemapPlaneLutRowsTo(pstLut, pu8Src, &stDst, iWidth, iHeight, iFirstRow, iRowCount);
}

int32_t FCU_RemapPlaneLut(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                          int32_t iHeight)
{
    return FCU_RemapPlaneLutRows(pstLut, pu8Src, pu8Dst, iWidth, iHeight, 0, iHeight > 0 ? iHeight : 0);
}

/* The three table plane loops a view can take. */
enum { FCU_LOOP_SHIFT, FCU_LOOP_HALVES, FCU_LOOP_LUT };

/* Rows [iFirst, iFirst + iCount) of one plane of a table view (or of both
 * chroma planes into one interleaved plane). */
static int32_t FCU_RemapTablePlane(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, const FCU_REMAP_DST_S *pstDst,
                                   int32_t iWidth, int32_t iHeight, int32_t iShift, int32_t iLoop, int32_t iFirst,
                                   int32_t iCount)
{
    switch (iLoop) {
    case FCU_LOOP_HALVES:
        return FCU_RemapPlaneHalvesRowsTo(pstLut, pu8Src, pstDst, iWidth, iHeight, iShift, iFirst, iCount);
    case FCU_LOOP_LUT:
        return FCU_RemapPlaneLutRowsTo(pstLut, pu8Src, pstDst, iWidth, iHeight, iFirst, iCount);
    default:
        return FCU_RemapPlaneShiftRowsTo(pstLut, pu8Src, pstDst, iWidth, iHeight, iShift, iFirst, iCount);
    }
}

/* The chroma of a result: U and V as two planes, or one pass into the
 * interleaved plane of an NV12 result. iPlane 1 or 2. */
static FCU_REMAP_DST_S FCU_RemapDstOf(const FCU_PLANES_S *pstSrc, const FCU_PLANES_S *pstDst, int32_t iPlane)
{
    FCU_REMAP_DST_S st = {pstDst->apu8Plane[iPlane], pstDst->aiStride[iPlane], NULL};
    if (iPlane > 0 && FCU_PlanesInterleaved(pstDst)) {
        st.pu8SrcV = pstSrc->apu8Plane[2];
    }
    return st;
}

/* One view's planes for the band runner: luma rows of a band and the chroma
 * rows under them (FCU_ChromaBand). */
typedef struct FCU_REMAP_JOB_S {
    const FCU_MAP_PLANE_S *pstTables;
    const FCU_PLANES_S *pstSrc;
    const FCU_PLANES_S *pstDst; /* at the tables' size */
    int32_t iShift;
    int32_t iLoop;
} FCU_REMAP_JOB_S;

/* Y, then U and V (or UV) through the chroma table; the first failure ends
 * the band. A band writes only its own rows of each plane. */
static int32_t FCU_RemapBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_REMAP_JOB_S *pstJob = (const FCU_REMAP_JOB_S *)pvArg;
    const FCU_PLANES_S *pstSrc = pstJob->pstSrc;
    const FCU_PLANES_S *pstDst = pstJob->pstDst;
    const int32_t iChromaPasses = FCU_PlanesInterleaved(pstDst) ? 1 : 2;
    const int32_t iHeightC = (pstDst->iHeight + 1) >> 1;
    FCU_REMAP_DST_S stDst = FCU_RemapDstOf(pstSrc, pstDst, 0);
    int32_t iFirstC;
    int32_t iCountC;
    int32_t iRet;
    int32_t p;

    FCU_ChromaBand(pstDst->iHeight, iHeightC, iFirst, iCount, &iFirstC, &iCountC);
    iRet = FCU_RemapTablePlane(pstJob->pstTables->pstLutY, pstSrc->apu8Plane[0], &stDst, pstDst->iWidth,
                               pstDst->iHeight, pstJob->iShift, pstJob->iLoop, iFirst, iCount);
    for (p = 1; p <= iChromaPasses && iRet == 0; p++) {
        stDst = FCU_RemapDstOf(pstSrc, pstDst, p);
        iRet = FCU_RemapTablePlane(pstJob->pstTables->pstLutC, pstSrc->apu8Plane[p], &stDst,
                                   (pstDst->iWidth + 1) >> 1, iHeightC, pstJob->iShift / 2, pstJob->iLoop, iFirstC,
                                   iCountC);
    }
    return iRet;
}

/* The planes of one view in bands of even luma rows on the executor (null:
 * on the calling thread). The plane loops own every other check: a height
 * below 1 runs as one band and fails there. */
static int32_t FCU_RemapFramePlanes(const FCU_MAP_PLANE_S *pstTables, const FCU_PLANES_S *pstSrc,
                                    const FCU_PLANES_S *pstDst, int32_t iShift, int32_t iLoop,
                                    const FCU_EXEC_S *pstExec)
{
    FCU_REMAP_JOB_S stJob;

    if (pstSrc->apu8Plane[0] == NULL || pstSrc->apu8Plane[1] == NULL || pstSrc->apu8Plane[2] == NULL) {
        return FCU_ERR_NULLPTR;
    }
    stJob.pstTables = pstTables;
    stJob.pstSrc = pstSrc;
    stJob.pstDst = pstDst;
    stJob.iShift = iShift;
    stJob.iLoop = iLoop;
    return FCU_RunBands(pstExec, pstDst->iHeight, 2, FCU_RemapBand, &stJob);
}

/* The table-sized planes of a result: pstDst's planes at the size of the
 * tables (the two-half view is written from them as well). */
static FCU_PLANES_S FCU_TablePlanes(const FCU_PLANES_S *pstDst, const FCU_MAP_PLANE_S *pstSize)
{
    FCU_PLANES_S st = *pstDst;
    st.iWidth = pstSize->iWidth;
    st.iHeight = pstSize->iHeight;
    return st;
}

int32_t FCU_GetPano360Frame(const FCU_MAP_TABLE_S *pstTable, const FCU_PLANES_S *pstSrc, FCU_PLANES_S *pstDst,
                            int32_t iShift, const FCU_EXEC_S *pstExec)
{
    FCU_PLANES_S stT;
    int32_t iRet;

    if (pstTable == NULL || pstSrc == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    /* An odd shift is lowered by one so that the chroma shift is exactly half the luma shift. */
    stT = FCU_TablePlanes(pstDst, &pstTable->stAux);
    iRet = FCU_RemapFramePlanes(&pstTable->stMain, pstSrc, &stT, iShift & ~1, FCU_LOOP_SHIFT, pstExec);
    if (iRet != 0) {
        return iRet;
    }
    pstDst->iWidth = pstTable->stAux.iWidth;
    pstDst->iHeight = pstTable->stAux.iHeight;
    return 0;
}

int32_t FCU_GetPano180Frame(const FCU_MAP_TABLE_S *pstTable, const FCU_PLANES_S *pstSrc, FCU_PLANES_S *pstDst,
                            int32_t iShift, int32_t iMountIdx, const FCU_EXEC_S *pstExec)
{
    const int32_t iWidth = pstTable != NULL ? pstTable->stAux.iWidth : 0;
    FCU_PLANES_S stT;
    int32_t iRet;

    if (pstTable == NULL || pstSrc == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    /* The ceiling view starts half a turn on. The shift is first taken modulo
     * the (even) width, which changes no column and keeps the sum in range. */
    if (iMountIdx == FCU_MOUNT_IDX_CEILING && iWidth > 0) {
        iShift = iShift % iWidth + (iWidth >> 1);
    }
    stT = FCU_TablePlanes(pstDst, &pstTable->stAux);
    iRet = FCU_RemapFramePlanes(&pstTable->stMain, pstSrc, &stT, iShift & ~1, FCU_LOOP_HALVES, pstExec);
    if (iRet != 0) {
        return iRet;
    }
    pstDst->iWidth = iWidth >> 1;
    pstDst->iHeight = 2 * pstTable->stAux.iHeight;
    return 0;
}

int32_t FCU_GetWallViewFrame(const FCU_MAP_TABLE_S *pstTable, const FCU_PLANES_S *pstSrc, FCU_PLANES_S *pstDst,
                             const FCU_EXEC_S *pstExec)
{
    FCU_PLANES_S stT;
    int32_t iRet;

    if (pstTable == NULL || pstSrc == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    stT = FCU_TablePlanes(pstDst, &pstTable->stMain);
    iRet = FCU_RemapFramePlanes(&pstTable->stMain, pstSrc, &stT, 0, FCU_LOOP_LUT, pstExec);
    if (iRet != 0) {
        return iRet;
    }
    pstDst->iWidth = pstTable->stMain.iWidth;
    pstDst->iHeight = pstTable->stMain.iHeight;
    return 0;
}

/* The views into the contiguous images of QmAlgo_FCU_Process: rows back to
 * back, the result's rows as wide as the view (the two-half view: half the
 * table width), its chroma rows half that, rounded up. */
enum { FCU_IMG_PANO360, FCU_IMG_PANO180, FCU_IMG_WALL };

static int32_t FCU_ImageView(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                             int32_t iView, int32_t iShift, int32_t iMountIdx, const FCU_EXEC_S *pstExec)
{
    const FCU_MAP_PLANE_S *pstSize;
    FCU_PLANES_S stSrc;
    FCU_PLANES_S stDst;
    int32_t iHalf;
    int32_t iRet;

    if (pstTable == NULL || pstSrc == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    pstSize = iView == FCU_IMG_WALL ? &pstTable->stMain : &pstTable->stAux;
    iHalf = iView == FCU_IMG_PANO180 ? 1 : 0;
    stSrc = FCU_PlanesOfImage(pstSrc, (pstSrc->iWidth + 1) >> 1);
    stDst = FCU_PlanesOfImage(pstDst, pstSize->iWidthC >> iHalf);
    stDst.aiStride[0] = pstSize->iWidth >> iHalf;
    iRet = iView == FCU_IMG_WALL      ? FCU_GetWallViewFrame(pstTable, &stSrc, &stDst, pstExec)
           : iView == FCU_IMG_PANO180 ? FCU_GetPano180Frame(pstTable, &stSrc, &stDst, iShift, iMountIdx, pstExec)
                                      : FCU_GetPano360Frame(pstTable, &stSrc, &stDst, iShift, pstExec);
    if (iRet == 0) {
        pstDst->iWidth = stDst.iWidth;
        pstDst->iHeight = stDst.iHeight;
    }
    return iRet;
}

int32_t FCU_GetPano360Img(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                          int32_t iShift, const FCU_EXEC_S *pstExec)
{
    return FCU_ImageView(pstTable, pstSrc, pstDst, FCU_IMG_PANO360, iShift, 0, pstExec);
}

int32_t FCU_GetPano180Img(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                          int32_t iShift, int32_t iMountIdx, const FCU_EXEC_S *pstExec)
{
    return FCU_ImageView(pstTable, pstSrc, pstDst, FCU_IMG_PANO180, iShift, iMountIdx, pstExec);
}

int32_t FCU_GetWallViewImg(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                           const FCU_EXEC_S *pstExec)
{
    return FCU_ImageView(pstTable, pstSrc, pstDst, FCU_IMG_WALL, 0, 0, pstExec);
}
