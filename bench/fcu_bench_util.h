/* Buffers of the benchmark programs: aligned blocks and seeded contents. */
#ifndef FCU_BENCH_UTIL_H
#define FCU_BENCH_UTIL_H

#include <stddef.h>
#include <stdint.h>

/* A block of at least uBytes, aligned to 64 bytes; free() gives it back. */
uint8_t *FCU_BenchAlloc(size_t uBytes);
/* Seeded bytes (splitmix64), the same frame on every run. */
void FCU_BenchFillRandom(uint8_t *pu8Dst, size_t uBytes, uint64_t u64Seed);

#endif /* FCU_BENCH_UTIL_H */
