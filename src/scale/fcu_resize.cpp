/*
 * The planar scaler in 11-bit fixed point and the I420 image resize. The
 * plane function checks, computes the steps and walks the destination in
 * strips of columns (fcu_kernels.h: columns once per strip, each source row
 * filtered once, then the vertical blend); the row kernels hold the inner
 * loops. Integer arithmetic only; reads the source planes, writes only the
 * destination planes, allocates nothing (a strip's columns and its two
 * filtered rows live on the stack, about 30 KiB).
 *
 * Ranges, for 8-bit samples and source sides up to FCU_SIZE_MAX (10240):
 * a step is at most 10240 << 11 = 20971520, and a position stays below
 * side << 11 (it stops at least one step short of the end), so positions fit
 * in 32 bits with room to spare. An interpolated row value (top, bottom) lies
 * in 0..255 << 11 = 522240; (bottom - top) * fy is at most 522240 * 2047 in
 * size, and (bottom - top) * fy + (top << 11) = top * (2048 - fy) + bottom * fy
 * lies in 0..522240 << 11 = 1069547520; with the rounding 2^21 added it stays
 * below 1071644672 < 2^31. So every intermediate fits
 * int32 and nothing needs 64 bits; nothing negative is ever shifted left.
 * Plane offsets go through ptrdiff_t, since a destination side has no limit.
 */
#include "scale/fcu_resize.h"

#include <stddef.h>

#include "base/fcu_numeric.h"
#include "core/fcu_context.h"

/* Every side at least 1 (a step divides by the destination side); a source
 * side at most the largest frame, which keeps side << 11 and the positions
 * well inside 32 bits. */
static int32_t FCU_CheckResizeSizes(int32_t iSrcW, int32_t iSrcH, int32_t iDstW, int32_t iDstH)
{
    if (iSrcW < 1 || iSrcH < 1 || iDstW < 1 || iDstH < 1) {
        return FCU_ERR_PARAM;
    }
    if (iSrcW > FCU_SIZE_MAX || iSrcH > FCU_SIZE_MAX) {
        return FCU_ERR_PARAM;
    }
    return 0;
}

/* Two filtered source rows of a strip, each kept with the row it came from. */
typedef struct FCU_RESIZE_ROWS_S {
    int32_t aiH[2][FCU_RESIZE_STRIP];
    int32_t aiTag[2];
} FCU_RESIZE_ROWS_S;

/* The buffer that holds source row iRow, or -1 after choosing (and tagging)
 * the buffer to compute it into: the one that does not hold iKeep. */
static int32_t FCU_RowSlot(FCU_RESIZE_ROWS_S *pstRows, int32_t iRow, int32_t iKeep, int32_t *piFresh)
{
    int32_t b;

    *piFresh = 0;
    for (b = 0; b < 2; b++) {
        if (pstRows->aiTag[b] == iRow) {
            return b;
        }
    }
    b = pstRows->aiTag[0] == iKeep ? 1 : 0;
    pstRows->aiTag[b] = iRow;
    *piFresh = 1;
    return b;
}

/* The filtered row iRow of a strip, from the cache or computed. The 16-bit
 * rows of the grid path use the same buffers. */
static const void *FCU_FilteredRow(FCU_RESIZE_ROWS_S *pstRows, const FCU_RESIZE_COLS_S *pstCols,
                                   const FCU_KERNELS_S *pstK, const uint8_t *pu8Src, int32_t iSrcW, int32_t iRow,
                                   int32_t iKeep, int32_t n, int32_t iGrid)
{
    int32_t iFresh;
    const int32_t b = FCU_RowSlot(pstRows, iRow, iKeep, &iFresh);
    const uint8_t *pu8Row = pu8Src + (ptrdiff_t)iRow * iSrcW;

    if (iFresh && iGrid) {
        pstK->pfnResizeRowH16(pu8Row, pstCols, n, (uint16_t *)(void *)pstRows->aiH[b]);
    } else if (iFresh) {
        pstK->pfnResizeRowH(pu8Row, pstCols, n, pstRows->aiH[b]);
    }
    return pstRows->aiH[b];
}

/* The source rows an interior row at position iYa blends, and the weight of
 * the lower one: positions clamp at 0, and the last source row has no row
 * below, so it pairs with itself, as does any row taken with no weight for
 * the one below. */
static void FCU_ResizeRowPair(int32_t iYa, int32_t iSrcH, int32_t *piYi, int32_t *piFy, int32_t *piYi1)
{
    const int32_t iYc = iYa > 0 ? iYa : 0;
    const int32_t iYi = iYc >> FCU_RESIZE_SHIFT;
    const int32_t iFy = iYc & FCU_RESIZE_FRAC_MASK;

    *piYi = iYi;
    *piFy = iFy;
    *piYi1 = iYi + 1 <= iSrcH - 1 && iFy != 0 ? iYi + 1 : iYi;
}

int32_t FCU_ResizePlaneRowsTo(const uint8_t *pu8Src, uint8_t *pu8Dst, ptrdiff_t iDstStride, int32_t iSrcW,
                              int32_t iSrcH, int32_t iDstW, int32_t iDstH, int32_t iFirstRow, int32_t iRowCount)
{
    const FCU_KERNELS_S *pstK;
    FCU_RESIZE_COLS_S stCols;
    FCU_RESIZE_ROWS_S stRows;
    int32_t iEnd;
    int32_t iInteriorEnd;
    const uint8_t *pu8SrcLastCol;
    int32_t iXStep;
    int32_t iYStep;
    int32_t iYa;
    int32_t iYEdge;
    int32_t iGrid;
    int32_t iJ0;
    int32_t iRet;
    int32_t i;

    if (pu8Src == NULL || pu8Dst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_CheckResizeSizes(iSrcW, iSrcH, iDstW, iDstH);
    if (iRet != 0) {
        return iRet;
    }
    if (!FCU_RowRangeIsValid(iDstH, iFirstRow, iRowCount)) {
        return FCU_ERR_PARAM;
    }
    pstK = FCU_GetKernels();
    iEnd = iFirstRow + iRowCount;
    iInteriorEnd = FCU_Min32(iEnd, iDstH - 1);
    iXStep = (iSrcW << FCU_RESIZE_SHIFT) / iDstW;
    iYStep = (iSrcH << FCU_RESIZE_SHIFT) / iDstH;
    pu8SrcLastCol = pu8Src + (iSrcW - 1);
    /* Starts and steps on the 1/16 grid put every fraction on it. */
    iGrid = ((((iXStep >> 1) - FCU_RESIZE_HALF) | iXStep | ((iYStep >> 1) - FCU_RESIZE_HALF) | iYStep) &
             ((1 << FCU_RESIZE_GRID_SHIFT) - 1)) == 0;

    /* Rows above the last, columns left of the last: the interior samples at
     * pixel centres, half a step in, half a source pixel back, clamped at 0.
     * Positions grow by one step a row, so the first row of the range starts
     * at that many steps: the same integers as walking from row 0. */
    for (iJ0 = 0; iJ0 < iDstW - 1 && iFirstRow < iInteriorEnd; iJ0 += FCU_RESIZE_STRIP) {
        const int32_t n = FCU_Min32(FCU_RESIZE_STRIP, iDstW - 1 - iJ0);

        FCU_ResizeColumns(&stCols, iSrcW, iXStep, iJ0, n, iGrid ? FCU_RESIZE_GRID_SHIFT : 0);
        stRows.aiTag[0] = -1;
        stRows.aiTag[1] = -1;
        iYa = (iYStep >> 1) - FCU_RESIZE_HALF + iFirstRow * iYStep;
        for (i = iFirstRow; i < iInteriorEnd; i++) {
            int32_t iYi;
            int32_t iFy;
            int32_t iYi1;
            int32_t iYiB;
            int32_t iFyB;
            int32_t iYi1B;
            FCU_ResizeRowPair(iYa, iSrcH, &iYi, &iFy, &iYi1);
            FCU_ResizeRowPair(iYa + iYStep, iSrcH, &iYiB, &iFyB, &iYi1B);
            const void *pvH0 = FCU_FilteredRow(&stRows, &stCols, pstK, pu8Src, iSrcW, iYi, iYi1, n, iGrid);
            const void *pvH1 = FCU_FilteredRow(&stRows, &stCols, pstK, pu8Src, iSrcW, iYi1, iYi, n, iGrid);
            uint8_t *pu8Row = pu8Dst + (ptrdiff_t)i * iDstStride + iJ0;

            if (iGrid && i + 1 < iInteriorEnd && iYiB == iYi && iYi1B == iYi1) {
                /* The next row blends the same two rows: both in one pass. */
                pstK->pfnResizeRowV16x2((const uint16_t *)pvH0, (const uint16_t *)pvH1, iFy >> FCU_RESIZE_GRID_SHIFT,
                                        pu8Row, iFyB >> FCU_RESIZE_GRID_SHIFT, pu8Row + iDstStride, n);
                iYa += iYStep;
                i++;
            } else if (iGrid) {
                pstK->pfnResizeRowV16((const uint16_t *)pvH0, (const uint16_t *)pvH1, iFy >> FCU_RESIZE_GRID_SHIFT,
                                      pu8Row, n);
            } else {
                pstK->pfnResizeRowV((const int32_t *)pvH0, (const int32_t *)pvH1, iFy, pu8Row, n);
            }
            iYa += iYStep;
        }
    }
    /* The last column samples from position 0 in whole steps, so it truncates. */
    iYEdge = iFirstRow * iYStep;
    for (i = iFirstRow; i < iInteriorEnd; i++) {
        const int32_t iEi = iYEdge >> FCU_RESIZE_SHIFT;
        const int32_t iP = pu8SrcLastCol[(ptrdiff_t)iEi * iSrcW];
        const int32_t iQ = iEi + 1 <= iSrcH - 1 ? pu8SrcLastCol[(ptrdiff_t)(iEi + 1) * iSrcW] : iP;

        pu8Dst[(ptrdiff_t)i * iDstStride + iDstW - 1] = (uint8_t)FCU_LerpTrunc(iP, iQ, iYEdge & FCU_RESIZE_FRAC_MASK);
        iYEdge += iYStep;
    }
    /* The last row runs along the last source row from position 0, truncating
     * like the last column; its last pixel is the source's bottom-right one. */
    if (iEnd == iDstH && iRowCount > 0) {
        pstK->pfnResizeRowLast(pu8Src + (ptrdiff_t)(iSrcH - 1) * iSrcW, pu8Dst + (ptrdiff_t)(iDstH - 1) * iDstStride,
                               iSrcW, iDstW - 1, iXStep);
        pu8Dst[(ptrdiff_t)(iDstH - 1) * iDstStride + iDstW - 1] = pu8Src[(ptrdiff_t)iSrcH * iSrcW - 1];
    }
    return 0;
}

int32_t FCU_ResizePlaneRowsUV(const uint8_t *pu8SrcU, const uint8_t *pu8SrcV, uint8_t *pu8Dst, ptrdiff_t iDstStride,
                              int32_t iSrcW, int32_t iSrcH, int32_t iDstW, int32_t iDstH, int32_t iFirstRow,
                              int32_t iRowCount, uint8_t *pu8Planes)
{
    const size_t uPlane = (size_t)iDstW * (size_t)(iDstH > 0 ? iDstH : 0);
    FCU_INTERLEAVE_ROW_PFN pfnInterleave;
    int32_t iRet;
    int32_t i;

    /* Refused before any row is scaled: a missing destination wastes no work. */
    if (pu8SrcV == NULL || pu8Planes == NULL || pu8Dst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    /* Both planes are scaled whole into the block, then paired row by row. */
    iRet = FCU_ResizePlaneRowsTo(pu8SrcU, pu8Planes, iDstW, iSrcW, iSrcH, iDstW, iDstH, iFirstRow, iRowCount);
    if (iRet == 0) {
        iRet =
            FCU_ResizePlaneRowsTo(pu8SrcV, pu8Planes + uPlane, iDstW, iSrcW, iSrcH, iDstW, iDstH, iFirstRow, iRowCount);
    }
    if (iRet != 0) {
        return iRet;
    }
    pfnInterleave = FCU_GetKernels()->pfnInterleaveRowUV;
    for (i = iFirstRow; i < iFirstRow + iRowCount; i++) {
        pfnInterleave(pu8Planes + (size_t)i * (size_t)iDstW, pu8Planes + uPlane + (size_t)i * (size_t)iDstW,
                      pu8Dst + (ptrdiff_t)i * iDstStride, iDstW);
    }
    return 0;
}

int32_t FCU_ResizePlaneRows(const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iSrcW, int32_t iSrcH, int32_t iDstW,
                            int32_t iDstH, int32_t iFirstRow, int32_t iRowCount)
{
    return FCU_ResizePlaneRowsTo(pu8Src, pu8Dst, iDstW, iSrcW, iSrcH, iDstW, iDstH, iFirstRow, iRowCount);
}

int32_t FCU_ResizePlane(const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iSrcW, int32_t iSrcH, int32_t iDstW,
                        int32_t iDstH)
{
    return FCU_ResizePlaneRows(pu8Src, pu8Dst, iSrcW, iSrcH, iDstW, iDstH, 0, iDstH > 0 ? iDstH : 0);
}

/* A chroma side of a luma side, (n + 1) >> 1, taken in 64 bits so that the
 * largest destination side does not overflow. */
static int32_t FCU_ChromaSide(int32_t n)
{
    return (int32_t)(((int64_t)n + 1) >> 1);
}

/* The planes of one resize for the band runner. */
typedef struct FCU_RESIZE_JOB_S {
    const FCU_IMAGE_S *pstSrc;
    const FCU_PLANES_S *pstDst;
    uint8_t *pu8Row;
    int32_t iNv12;
    int32_t iSrcWC;
    int32_t iSrcHC;
    int32_t iDstW;
    int32_t iDstH;
    int32_t iDstWC;
    int32_t iDstHC;
} FCU_RESIZE_JOB_S;

/* Luma rows of a band and the chroma rows under them. Every destination row
 * depends only on the source and its own index, so bands change no byte; an
 * interleaved band scales into and pairs from its own rows of the block. */
static int32_t FCU_ResizeBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_RESIZE_JOB_S *pstJob = (const FCU_RESIZE_JOB_S *)pvArg;
    const FCU_IMAGE_S *pstSrc = pstJob->pstSrc;
    const FCU_PLANES_S *pstDst = pstJob->pstDst;
    int32_t iFirstC;
    int32_t iCountC;
    int32_t iRet;

    FCU_ChromaBand(pstJob->iDstH, pstJob->iDstHC, iFirst, iCount, &iFirstC, &iCountC);
    iRet = FCU_ResizePlaneRowsTo(pstSrc->pu8Y, pstDst->apu8Plane[0], pstDst->aiStride[0], pstSrc->iWidth,
                                 pstSrc->iHeight, pstJob->iDstW, pstJob->iDstH, iFirst, iCount);
    if (iRet == 0 && pstJob->iNv12) {
        iRet = FCU_ResizePlaneRowsUV(pstSrc->pu8U, pstSrc->pu8V, pstDst->apu8Plane[1], pstDst->aiStride[1],
                                     pstJob->iSrcWC, pstJob->iSrcHC, pstJob->iDstWC, pstJob->iDstHC, iFirstC, iCountC,
                                     pstJob->pu8Row);
    } else if (iRet == 0) {
        iRet = FCU_ResizePlaneRowsTo(pstSrc->pu8U, pstDst->apu8Plane[1], pstDst->aiStride[1], pstJob->iSrcWC,
                                     pstJob->iSrcHC, pstJob->iDstWC, pstJob->iDstHC, iFirstC, iCountC);
        if (iRet == 0) {
            iRet = FCU_ResizePlaneRowsTo(pstSrc->pu8V, pstDst->apu8Plane[2], pstDst->aiStride[2], pstJob->iSrcWC,
                                         pstJob->iSrcHC, pstJob->iDstWC, pstJob->iDstHC, iFirstC, iCountC);
        }
    }
    return iRet;
}

int32_t FCU_ResizeToPlanes(const FCU_IMAGE_S *pstSrc, FCU_PLANES_S *pstDst, int32_t iDstWidth, int32_t iDstHeight,
                           uint8_t *pu8Row, const FCU_EXEC_S *pstExec)
{
    const int32_t iNv12 = pstDst != NULL && FCU_PlanesInterleaved(pstDst);
    FCU_RESIZE_JOB_S stJob;
    int32_t iRet;

    if (pstSrc == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    /* Every plane and size is checked before the first plane is written, so a
     * refused call leaves the whole destination as it was. */
    if (pstSrc->pu8Y == NULL || pstSrc->pu8U == NULL || pstSrc->pu8V == NULL || pstDst->apu8Plane[0] == NULL ||
        pstDst->apu8Plane[1] == NULL || (!iNv12 && pstDst->apu8Plane[2] == NULL) || (iNv12 && pu8Row == NULL)) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_CheckResizeSizes(pstSrc->iWidth, pstSrc->iHeight, iDstWidth, iDstHeight);
    if (iRet != 0) {
        return iRet;
    }
    stJob.pstSrc = pstSrc;
    stJob.pstDst = pstDst;
    stJob.pu8Row = pu8Row;
    stJob.iNv12 = iNv12;
    stJob.iSrcWC = FCU_ChromaSide(pstSrc->iWidth);
    stJob.iSrcHC = FCU_ChromaSide(pstSrc->iHeight);
    stJob.iDstW = iDstWidth;
    stJob.iDstH = iDstHeight;
    stJob.iDstWC = FCU_ChromaSide(iDstWidth);
    stJob.iDstHC = FCU_ChromaSide(iDstHeight);
    iRet = FCU_RunBands(pstExec, iDstHeight, 2, FCU_ResizeBand, &stJob);
    if (iRet != 0) {
        return iRet;
    }
    pstDst->iWidth = iDstWidth;
    pstDst->iHeight = iDstHeight;
    return 0;
}

int32_t FCU_ResizeImage(const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst, int32_t iDstWidth, int32_t iDstHeight,
                        const FCU_EXEC_S *pstExec)
{
    FCU_PLANES_S stDst;
    int32_t iRet;

    if (pstSrc == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    stDst = FCU_PlanesOfImage(pstDst, FCU_ChromaSide(iDstWidth));
    stDst.aiStride[0] = iDstWidth;
    iRet = FCU_ResizeToPlanes(pstSrc, &stDst, iDstWidth, iDstHeight, NULL, pstExec);
    if (iRet == 0) {
        pstDst->iWidth = iDstWidth;
        pstDst->iHeight = iDstHeight;
    }
    return iRet;
}
