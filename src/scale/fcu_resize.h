/*
 * The planar scaler: bilinear resampling of 8-bit planes (rows back to back,
 * stride equal to the width) in 11-bit fixed point, and the I420 image resize
 * built on it. The plane function owns the checks, the steps and the row
 * walk; the row kernels own only the inner loop over one destination row.
 * Source and destination must not overlap.
 */
#ifndef FCU_RESIZE_H
#define FCU_RESIZE_H

#include <stdint.h>

#include "qm_algo_fcu.h"
#include "core/fcu_bands.h"
#include "core/fcu_planes.h"
#include "kernels/fcu_kernels.h"
#include <stddef.h>

/*
 * Resizes the three planes of pstSrc (luma iWidth x iHeight, chroma
 * ((iWidth + 1) >> 1) x ((iHeight + 1) >> 1)) into the planes pstDst already
 * points to, to iDstWidth x iDstHeight and its chroma size, then sets pstDst's
 * iWidth and iHeight. FCU_ERR_NULLPTR for a missing image or plane,
 * FCU_ERR_PARAM for a side below 1 or a source side above FCU_SIZE_MAX; on
 * either nothing is written. The rows go in bands of even rows to the
 * executor when one is given (null: on the calling thread).
 */
int32_t FCU_ResizeImage(const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst, int32_t iDstWidth, int32_t iDstHeight,
                        const FCU_EXEC_S *pstExec);

/*
 * Resizes one plane of iSrcW x iSrcH into one of iDstW x iDstH. The interior
 * samples at pixel centres and rounds; the last column and the last row sample
 * from position 0 in whole steps and truncate; the bottom-right pixel is the
 * source's. Returns 0, FCU_ERR_NULLPTR for a missing plane, or FCU_ERR_PARAM
 * (nothing written) for a side below 1 or a source side above FCU_SIZE_MAX.
 */
int32_t FCU_ResizePlane(const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iSrcW, int32_t iSrcH, int32_t iDstW,
                        int32_t iDstH);
/* The destination rows [iFirstRow, iFirstRow + iRowCount) of the same
 * resize, and nothing else; FCU_ERR_PARAM for a range outside 0..iDstH. */
int32_t FCU_ResizePlaneRows(const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iSrcW, int32_t iSrcH, int32_t iDstW,
                            int32_t iDstH, int32_t iFirstRow, int32_t iRowCount);

/* The same resize into planes of any stride; an interleaved (NV12)
 * destination takes a block pu8Row of FCU_ResizeUVBytes bytes, into which
 * both chroma planes are scaled before they are paired (each band scales into
 * and pairs from its own rows of it). Bands as FCU_ResizeImage. */
int32_t FCU_ResizeToPlanes(const FCU_IMAGE_S *pstSrc, FCU_PLANES_S *pstDst, int32_t iDstWidth, int32_t iDstHeight,
                           uint8_t *pu8Row, const FCU_EXEC_S *pstExec);
/* The block an interleaved destination of iDstWidth x iDstHeight needs: its
 * two chroma planes, 2 * Wc * Hc bytes. */
static inline size_t FCU_ResizeUVBytes(int32_t iDstWidth, int32_t iDstHeight)
{
    return 2 * (size_t)(((int64_t)iDstWidth + 1) >> 1) * (size_t)(((int64_t)iDstHeight + 1) >> 1);
}
/* Rows [iFirstRow, iFirstRow + iRowCount) of one plane into rows iDstStride
 * bytes apart; and of two planes paired into one interleaved plane through
 * the block pu8Row (2 * iDstW * iDstH bytes; a call writes only rows
 * [iFirstRow, iFirstRow + iRowCount) of each half, so bands share one block;
 * the scaler walks its rows in column strips). */
int32_t FCU_ResizePlaneRowsTo(const uint8_t *pu8Src, uint8_t *pu8Dst, ptrdiff_t iDstStride, int32_t iSrcW,
                              int32_t iSrcH, int32_t iDstW, int32_t iDstH, int32_t iFirstRow, int32_t iRowCount);
int32_t FCU_ResizePlaneRowsUV(const uint8_t *pu8SrcU, const uint8_t *pu8SrcV, uint8_t *pu8Dst, ptrdiff_t iDstStride,
                              int32_t iSrcW, int32_t iSrcH, int32_t iDstW, int32_t iDstH, int32_t iFirstRow,
                              int32_t iRowCount, uint8_t *pu8Row);

#endif /* FCU_RESIZE_H */
