/*
 * The floors the table views are read against: the plainest loops over the
 * same bytes, kept out of line in their own translation unit so that they
 * are compiled like the library's row kernel and cannot be folded into the
 * benchmark loop.
 */
#ifndef FCU_BENCH_FLOOR_H
#define FCU_BENCH_FLOOR_H

#include <stddef.h>
#include <stdint.h>

/* pu8Dst[i] = pu8Src[piOff[i]] for i in 0..iCount-1: one offset read, one
 * byte read and one byte write per output byte, nothing else. */
void FCU_BenchGatherFloor(const uint8_t *pu8Src, const int32_t *piOff, uint8_t *pu8Dst, ptrdiff_t iCount);

#endif /* FCU_BENCH_FLOOR_H */
