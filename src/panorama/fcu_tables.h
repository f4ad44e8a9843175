/*
 * The table step of a handle: the PTZ and wall plane sizes, the 360-degree
 * tables of the ceiling and desktop mounts and the chord-stretch table of the
 * wall mount.
 */
#ifndef FCU_TABLES_H
#define FCU_TABLES_H

#include "api/fcu_internal.h"

/* Builds the table set of a handle; the tables only when iTableMode is 1. */
int32_t FCU_InitMapTables(FCU_CONTEXT_S *pstCtx);
void FCU_InitWallPlane(FCU_CONTEXT_S *pstCtx);

int32_t FCU_InitPano360Table(FCU_CONTEXT_S *pstCtx);
/* Both 360-degree tables of W x H at once, for the source plane of
 * iStride x iRows bytes: the first place receives the ceiling table, the
 * second the desktop one. 0 or FCU_ERR_NOMEM (places untouched). */
int32_t FCU_CreatePano360Lut(int32_t iW, int32_t iH, int32_t iCx, int32_t iCy, int32_t iStride, int32_t iRows,
                             int32_t iA, int32_t iC, float f32Sx, float f32Sy, int32_t iOx, int32_t iOy,
                             FCU_LUT_S **ppstLut0, FCU_LUT_S **ppstLut1, int32_t iSeg);

int32_t FCU_InitLookupTable(FCU_CONTEXT_S *pstCtx);
/* The chord-stretch table of W x H for the source plane of iStride x iRows
 * bytes; null when an allocation fails. */
FCU_LUT_S *FCU_CreateChordLut(int32_t iW, int32_t iH, int32_t iCx, int32_t iCy, int32_t iStride, int32_t iRows,
                              int32_t iC, float f32Sx, float f32Sy, int32_t iOx, int32_t iOy, int32_t iSeg);

/* Horizontal and vertical stretch of working-frame coordinates into the
 * source: 1, or crop size over working size for an elliptic source. */
void FCU_CropScale(const FCU_CONTEXT_S *pstCtx, float *pf32Sx, float *pf32Sy);

#endif /* FCU_TABLES_H */
