/*
 * Row kernel of the PTZ renderer: one view row sampled bilinearly from a
 * source plane through the row's table entries.
 */
#ifndef FCU_PTZ_SAMPLE_ROW_H
#define FCU_PTZ_SAMPLE_ROW_H

#include <stdint.h>

#include "ptz/fcu_ptz_slot.h"

/* Where a plane lies and how table positions map into it. */
typedef struct FCU_SAMPLE_PLANE_S {
    const uint8_t *pu8Plane; /* first byte of the plane */
    int32_t iStride;         /* bytes per row, also the plane's width */
    int32_t iRows;
    int32_t iRow0;           /* plane row of table row 0 (the crop offset) */
    float f32Sx;             /* stretch of table positions (elliptic sources) */
    float f32Sy;
    float f32Ox;             /* plane column of table column 0 (the crop offset) */
} FCU_SAMPLE_PLANE_S;

/* pu8Dst[i] = the bilinear sample at table entry pstMap[i], truncated. The 2 x 2
 * neighbourhood is clamped to the plane, which changes no sample inside it. */
void FCU_SampleRowBilinear_C(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                             int32_t iCount);

/* The same samples for a plane whose table positions are not stretched
 * (f32Sx and f32Sy 1, f32Ox a whole number): positions are then whole
 * eighths and every float step of the reference kernel is exact, so integer
 * arithmetic in eighths gives the same bytes. */
void FCU_SampleRowBilinear_Q3(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                              int32_t iCount);

/* Whether a plane's positions are unstretched, so that the integer kernel applies. */
int32_t FCU_SamplePlaneIsUnstretched(const FCU_SAMPLE_PLANE_S *pstPlane);

#endif /* FCU_PTZ_SAMPLE_ROW_H */
