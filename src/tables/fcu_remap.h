/*
 * Remapping of frames through the lookup tables: the 360-degree panorama,
 * the two-half panorama and the wall view, plane by plane.
 */
#ifndef FCU_REMAP_H
#define FCU_REMAP_H

#include "core/fcu_context.h"
#include "core/fcu_planes.h"

/* Where a table plane loop writes: rows iStride bytes apart from pu8Dst. With
 * pu8SrcV set the loop reads U from its source and V from pu8SrcV through the
 * same table and writes them interleaved, two bytes a pixel (the chroma plane
 * of an NV12 result). */
typedef struct FCU_REMAP_DST_S {
    uint8_t *pu8Dst;
    ptrdiff_t iStride;
    const uint8_t *pu8SrcV;
} FCU_REMAP_DST_S;

/*
 * The plane loops. Each writes the output rows [iFirstRow, iFirstRow +
 * iRowCount) of one plane and nothing else, so that rows can be split
 * between threads; FCU_ERR_PARAM for a range outside 0..iHeight (nothing
 * written). The functions without a range pass the whole plane.
 */
int32_t FCU_RemapPlaneShiftRows(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                                int32_t iHeight, int32_t iShift, int32_t iFirstRow, int32_t iRowCount);
/* Rows of the two-half view count in table rows: table row k writes output
 * rows k and iHeight + k. */
int32_t FCU_RemapPlaneHalvesRows(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                                 int32_t iHeight, int32_t iShift, int32_t iFirstRow, int32_t iRowCount);
int32_t FCU_RemapPlaneLutRows(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                              int32_t iHeight, int32_t iFirstRow, int32_t iRowCount);

/* The same plane loops into rows of any stride, and interleaving. */
int32_t FCU_RemapPlaneShiftRowsTo(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, const FCU_REMAP_DST_S *pstDst,
                                  int32_t iWidth, int32_t iHeight, int32_t iShift, int32_t iFirstRow,
                                  int32_t iRowCount);
int32_t FCU_RemapPlaneHalvesRowsTo(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, const FCU_REMAP_DST_S *pstDst,
                                   int32_t iWidth, int32_t iHeight, int32_t iShift, int32_t iFirstRow,
                                   int32_t iRowCount);
int32_t FCU_RemapPlaneLutRowsTo(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, const FCU_REMAP_DST_S *pstDst,
                                int32_t iWidth, int32_t iHeight, int32_t iFirstRow, int32_t iRowCount);

/* One plane of the 360-degree view, turned right by iShift table columns. */
int32_t FCU_RemapPlaneShift(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                            int32_t iHeight, int32_t iShift);
/* One plane of the two-half view: the turned strip's left half above its right half. */
int32_t FCU_RemapPlaneHalves(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                             int32_t iHeight, int32_t iShift);
/* One plane through a table, no shift. */
int32_t FCU_RemapPlaneLut(const FCU_LUT_S *pstLut, const uint8_t *pu8Src, uint8_t *pu8Dst, int32_t iWidth,
                          int32_t iHeight);

/* The producers: the three planes of a view, in bands of even rows on the
 * executor when one is given (null: on the calling thread). The views into
 * contiguous images (QmAlgo_FCU_Process) ... */
int32_t FCU_GetPano360Img(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                          int32_t iShift, const FCU_EXEC_S *pstExec);
int32_t FCU_GetPano180Img(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                          int32_t iShift, int32_t iMountIdx, const FCU_EXEC_S *pstExec);
int32_t FCU_GetWallViewImg(const FCU_MAP_TABLE_S *pstTable, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                           const FCU_EXEC_S *pstExec);

/* ... and into frames of any layout: the tables must index the source's
 * layout (tables/fcu_table_layout.h); the result's planes are written with
 * their strides, NV12 chroma interleaved. pstDst's size is written on
 * success. */
int32_t FCU_GetPano360Frame(const FCU_MAP_TABLE_S *pstTable, const FCU_PLANES_S *pstSrc, FCU_PLANES_S *pstDst,
                            int32_t iShift, const FCU_EXEC_S *pstExec);
int32_t FCU_GetPano180Frame(const FCU_MAP_TABLE_S *pstTable, const FCU_PLANES_S *pstSrc, FCU_PLANES_S *pstDst,
                            int32_t iShift, int32_t iMountIdx, const FCU_EXEC_S *pstExec);
int32_t FCU_GetWallViewFrame(const FCU_MAP_TABLE_S *pstTable, const FCU_PLANES_S *pstSrc, FCU_PLANES_S *pstDst,
                             const FCU_EXEC_S *pstExec);

#endif /* FCU_REMAP_H */
