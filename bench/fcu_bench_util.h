/* Buffers of the benchmark programs: aligned blocks and seeded contents. */
#ifndef FCU_BENCH_UTIL_H
#define FCU_BENCH_UTIL_H

#include <stddef.h>
#include <stdint.h>

/* A block of at least uBytes, aligned to 64 bytes; free() gives it back. */
uint8_t *FCU_BenchAlloc(size_t uBytes);
/* Seeded bytes (splitmix64), the same frame on every run. */
void FCU_BenchFillRandom(uint8_t *pu8Dst, size_t uBytes, uint64_t u64Seed);

#ifdef __cplusplus
#    include <benchmark/benchmark.h>

#    include <functional>

/*
 * Two pieces of work in one loop, in alternating order, each timed on its
 * own: both see the same machine state, so their ratio holds even when the
 * machine drifts between separate benchmarks. The reported time is the
 * first piece's; counter <pcOther>_us is the second's time per iteration
 * and x_<pcOther> the quotient first / second.
 */
void FCU_BenchPaired(benchmark::State &state, const std::function<void()> &fnFirst,
                     const std::function<void()> &fnSecond, const char *pcOther);
#endif

#endif /* FCU_BENCH_UTIL_H */
