/*
 * Row kernels of the table remaps: one run of n output bytes gathered from a
 * source plane through n table entries. No checks, no allocation; the plane
 * loops own the table walk and the shift.
 */
#ifndef FCU_REMAP_ROW_H
#define FCU_REMAP_ROW_H

#include <stdint.h>

/* pu8Dst[i] = pu8Src[piLut[i]] for i in 0..iCount-1. The portable reference. */
void FCU_GatherRow_C(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount);

#endif /* FCU_REMAP_ROW_H */
