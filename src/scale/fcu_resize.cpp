/*
 * The planar scaler in 11-bit fixed point and the I420 image resize. The
 * plane function checks, computes the steps and walks the destination rows
 * once, top to bottom; the row kernels hold the inner loops. Integer
 * arithmetic only; reads the source planes, writes only the destination
 * planes, allocates nothing.
 *
 * Ranges, for 8-bit samples and source sides up to FCU_SIZE_MAX (10240):
 * a step is at most 10240 << 11 = 20971520, and a position stays below
 * side << 11 (it stops at least one step short of the end), so positions fit
 * in 32 bits with room to spare. An interpolated row value (top, bottom) lies
 * in 0..255 << 11 = 522240; (bottom - top) * fy is at most 522240 * 2047 in
 * size, and (bottom - top) * fy + (top << 11) = top * (2048 - fy) + bottom * fy
 * lies in 0..522240 << 11 = 1069547520 < 2^31. So every intermediate fits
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

int32_t FCU_ResizePlaneRows(const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iSrcW, int32_t iSrcH, int32_t iDstW,
                            int32_t iDstH, int32_t iFirstRow, int32_t iRowCount)
{
    const FCU_KERNELS_S *pstK;
    int32_t iEnd;
    const uint8_t *pu8SrcLastCol;
    int32_t iXStep;
    int32_t iYStep;
    int32_t iYa;
    int32_t iYEdge;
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
    iXStep = (iSrcW << FCU_RESIZE_SHIFT) / iDstW;
    iYStep = (iSrcH << FCU_RESIZE_SHIFT) / iDstH;
    pu8SrcLastCol = pu8Src + (iSrcW - 1);

    /* Rows above the last. The interior samples at pixel centres: half a step
     * in, half a source pixel back, clamped at 0. The last column samples from
     * position 0 in whole steps, so it truncates. */
    /* Both positions grow by one step a row, so the first row of the range
     * starts at that many steps: the same integers as walking from row 0. */
    iYa = (iYStep >> 1) - FCU_RESIZE_HALF + iFirstRow * iYStep;
    iYEdge = iFirstRow * iYStep;
    for (i = iFirstRow; i < iEnd && i < iDstH - 1; i++) {
        uint8_t *pu8DstRow = pu8Dst + (ptrdiff_t)i * iDstW;
        const int32_t iYc = iYa > 0 ? iYa : 0;
        const int32_t iYi = iYc >> FCU_RESIZE_SHIFT;
        const uint8_t *pu8Row0 = pu8Src + (ptrdiff_t)iYi * iSrcW;
        /* The last source row has no row below: it pairs with itself. */
        const uint8_t *pu8Row1 = iYi + 1 <= iSrcH - 1 ? pu8Row0 + iSrcW : pu8Row0;
        const int32_t iEi = iYEdge >> FCU_RESIZE_SHIFT;
        const int32_t iP = pu8SrcLastCol[(ptrdiff_t)iEi * iSrcW];
        const int32_t iQ = iEi + 1 <= iSrcH - 1 ? pu8SrcLastCol[(ptrdiff_t)(iEi + 1) * iSrcW] : iP;

        pstK->pfnResizeRowInterior(pu8Row0, pu8Row1, pu8DstRow, iSrcW, iDstW - 1, (iXStep >> 1) - FCU_RESIZE_HALF,
                                   iXStep, iYc & FCU_RESIZE_FRAC_MASK);
        pu8DstRow[iDstW - 1] = (uint8_t)FCU_LerpTrunc(iP, iQ, iYEdge & FCU_RESIZE_FRAC_MASK);
        iYa += iYStep;
        iYEdge += iYStep;
    }
    /* The last row runs along the last source row from position 0, truncating
     * like the last column; its last pixel is the source's bottom-right one. */
    if (iEnd == iDstH && iRowCount > 0) {
        pstK->pfnResizeRowLast(pu8Src + (ptrdiff_t)(iSrcH - 1) * iSrcW, pu8Dst + (ptrdiff_t)(iDstH - 1) * iDstW, iSrcW,
                               iDstW - 1, iXStep);
        pu8Dst[(ptrdiff_t)iDstH * iDstW - 1] = pu8Src[(ptrdiff_t)iSrcH * iSrcW - 1];
    }
    return 0;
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

int32_t FCU_ResizeImage(const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst, int32_t iDstWidth, int32_t iDstHeight)
{
    int32_t iSrcWC;
    int32_t iSrcHC;
    int32_t iDstWC;
    int32_t iDstHC;
    int32_t iRet;

    if (pstSrc == NULL || pstDst == NULL) {
        return FCU_ERR_NULLPTR;
    }
    /* Every plane and size is checked before the first plane is written, so a
     * refused call leaves the whole destination as it was. */
    if (pstSrc->pu8Y == NULL || pstSrc->pu8U == NULL || pstSrc->pu8V == NULL || pstDst->pu8Y == NULL ||
        pstDst->pu8U == NULL || pstDst->pu8V == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_CheckResizeSizes(pstSrc->iWidth, pstSrc->iHeight, iDstWidth, iDstHeight);
    if (iRet != 0) {
        return iRet;
    }
    iSrcWC = FCU_ChromaSide(pstSrc->iWidth);
    iSrcHC = FCU_ChromaSide(pstSrc->iHeight);
    iDstWC = FCU_ChromaSide(iDstWidth);
    iDstHC = FCU_ChromaSide(iDstHeight);

    iRet = FCU_ResizePlane(pstSrc->pu8Y, pstDst->pu8Y, pstSrc->iWidth, pstSrc->iHeight, iDstWidth, iDstHeight);
    if (iRet == 0) {
        iRet = FCU_ResizePlane(pstSrc->pu8U, pstDst->pu8U, iSrcWC, iSrcHC, iDstWC, iDstHC);
    }
    if (iRet == 0) {
        iRet = FCU_ResizePlane(pstSrc->pu8V, pstDst->pu8V, iSrcWC, iSrcHC, iDstWC, iDstHC);
    }
    if (iRet != 0) {
        return iRet;
    }
    pstDst->iWidth = iDstWidth;
    pstDst->iHeight = iDstHeight;
    return 0;
}
