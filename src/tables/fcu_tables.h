/*
 * The table builders of the view families that remap through a lookup
 * table: the 360-degree tables of the ceiling and desktop mounts and the
 * wall-view table of the wall mount (each row of the circle stretched from
 * its chord to the full width).
 */
#ifndef FCU_TABLES_H
#define FCU_TABLES_H

#include "core/fcu_context.h"


int32_t FCU_InitPano360Table(FCU_CONTEXT_S *pstCtx);
/* Both 360-degree tables of W x H at once, for the source plane of
 * iStride x iRows bytes: the first place receives the ceiling table, the
 * second the desktop one, in bands of rows on the executor when one is
 * given. 0, FCU_ERR_NOMEM or FCU_ERR_EXEC (places untouched). */
int32_t FCU_CreatePano360Lut(int32_t iW, int32_t iH, int32_t iCx, int32_t iCy, int32_t iStride, int32_t iRows,
                             int32_t iA, int32_t iC, float f32Sx, float f32Sy, int32_t iOx, int32_t iOy,
                             FCU_LUT_S **ppstLut0, FCU_LUT_S **ppstLut1, int32_t iSeg, const FCU_EXEC_S *pstExec);

/* The wall view: sizes always, tables when iTableMode is 1. */
int32_t FCU_InitWallViewTable(FCU_CONTEXT_S *pstCtx);
/* The wall-view table of W x H for the source plane of iStride x iRows
 * bytes, in bands of rows on the executor when one is given, into *ppstLut.
 * 0, FCU_ERR_NOMEM or FCU_ERR_EXEC (*ppstLut untouched). */
int32_t FCU_CreateWallViewLut(int32_t iW, int32_t iH, int32_t iCx, int32_t iCy, int32_t iStride, int32_t iRows,
                              int32_t iC, float f32Sx, float f32Sy, int32_t iOx, int32_t iOy, int32_t iSeg,
                              const FCU_EXEC_S *pstExec, FCU_LUT_S **ppstLut);

#endif /* FCU_TABLES_H */
