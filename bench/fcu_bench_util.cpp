/* Buffers of the benchmark programs: aligned blocks and seeded contents. */
#include "fcu_bench_util.h"

#include <cstdlib>

#define FCU_BENCH_ALIGN 64

uint8_t *FCU_BenchAlloc(size_t uBytes)
{
    const size_t uRounded = (uBytes + FCU_BENCH_ALIGN - 1) / FCU_BENCH_ALIGN * FCU_BENCH_ALIGN;

    return (uint8_t *)std::aligned_alloc(FCU_BENCH_ALIGN, uRounded > 0 ? uRounded : FCU_BENCH_ALIGN);
}

void FCU_BenchFillRandom(uint8_t *pu8Dst, size_t uBytes, uint64_t u64Seed)
{
    size_t i;

    for (i = 0; i < uBytes; i++) {
        uint64_t u64Z = (u64Seed += 0x9E3779B97F4A7C15ull);
        u64Z = (u64Z ^ (u64Z >> 30)) * 0xBF58476D1CE4E5B9ull;
        u64Z = (u64Z ^ (u64Z >> 27)) * 0x94D049BB133111EBull;
        pu8Dst[i] = (uint8_t)((u64Z ^ (u64Z >> 31)) >> 56);
    }
}
