/* Buffers of the benchmark programs: aligned blocks and seeded contents. */
#include "fcu_bench_util.h"

#include <chrono>
#include <cstdlib>
#include <string>

// Provides aligned buffers, repeatable pseudo-random contents and a timing loop that runs two
// workloads in each iteration.
#define FCU_BENCH_ALIGN 64

uint8_t *FCU_BenchAlloc(size_t uBytes)
{
    // aligned_alloc wants a multiple of the alignment: 100 bytes become 128, and 0 is raised to 64
    // below.
    const size_t uRounded = (uBytes + FCU_BENCH_ALIGN - 1) / FCU_BENCH_ALIGN * FCU_BENCH_ALIGN;

    return (uint8_t *)std::aligned_alloc(FCU_BENCH_ALIGN, uRounded > 0 ? uRounded : FCU_BENCH_ALIGN);
}

void FCU_BenchFillRandom(uint8_t *pu8Dst, size_t uBytes, uint64_t u64Seed)
{
    size_t i;

    for (i = 0; i < uBytes; i++) {
        // Each byte costs one full mixing step and keeps its top 8 bits, so a shorter fill with
        // the same seed is a prefix of a longer one.
        uint64_t u64Z = (u64Seed += 0x9E3779B97F4A7C15ull);
        u64Z = (u64Z ^ (u64Z >> 30)) * 0xBF58476D1CE4E5B9ull;
        u64Z = (u64Z ^ (u64Z >> 27)) * 0x94D049BB133111EBull;
        pu8Dst[i] = (uint8_t)((u64Z ^ (u64Z >> 31)) >> 56);
    }
}

void FCU_BenchPaired(benchmark::State &state, const std::function<void()> &fnFirst,
                     const std::function<void()> &fnSecond, const char *pcOther)
{
    typedef std::chrono::steady_clock FCU_CLOCK;
    double d64First = 0.0;
    double d64Second = 0.0;
    int64_t i64Iter = 0;

    for (auto _ : state) {
        // Even iterations start with fnFirst, odd ones with fnSecond, which spreads order effects
        // such as warm caches over both.
        const int32_t iFirstFirst = (i64Iter & 1) == 0;
        const FCU_CLOCK::time_point t0 = FCU_CLOCK::now();
        if (iFirstFirst) {
            fnFirst();
        } else {
            fnSecond();
        }
        const FCU_CLOCK::time_point t1 = FCU_CLOCK::now();
        if (iFirstFirst) {
            fnSecond();
        } else {
            fnFirst();
        }
        const FCU_CLOCK::time_point t2 = FCU_CLOCK::now();
        const double d64A = std::chrono::duration<double>(t1 - t0).count();
        const double d64B = std::chrono::duration<double>(t2 - t1).count();
        // Maps run order back to the workload: on odd iterations fnFirst ran second, so its time
        // is d64B.
        const double d64ThisFirst = iFirstFirst ? d64A : d64B;
        d64First += d64ThisFirst;
        d64Second += iFirstFirst ? d64B : d64A;
        // Google Benchmark uses this value only when the benchmark is registered with
        // UseManualTime.
        state.SetIterationTime(d64ThisFirst);
        i64Iter++;
    }
    state.counters[std::string(pcOther) + "_us"] =
        benchmark::Counter(d64Second * 1e6, benchmark::Counter::kAvgIterations);
    // Quotient of the summed times, so 6 ms against 2 ms gives 3; a zero divisor reports 0.
    state.counters[std::string("x_") + pcOther] = benchmark::Counter(d64Second > 0.0 ? d64First / d64Second : 0.0);
}
