/*
 * The kernel table. The portable table holds the _C kernels; the chosen
 * table starts as a copy of it and is filled once, on first use, with the
 * faster variants this machine runs (an instruction-set variant replaces an
 * entry in FCU_FillKernels only). Filling once keeps the choice off the
 * per-row path; std::call_once makes the first use from several threads
 * safe. The library reads no environment: only a test forces the portable
 * kernels, through FCU_ForcePortableKernels.
 */
#include "kernels/fcu_kernels.h"

#ifdef FCU_HAVE_HWY
#    include "kernels/fcu_kernels_hwy.h"
#endif

#include <atomic>
#include <mutex>

static const FCU_KERNELS_S s_stPortable = {
    FCU_GatherRow_C,      FCU_SampleRowBilinear_C, FCU_SampleRowBilinearQ3_C,
    FCU_ResizeRowH_C,     FCU_ResizeRowV_C,        FCU_ResizeRowH16_C,
    FCU_ResizeRowV16_C,   FCU_ResizeRowLast_C,     FCU_PtzPolarRow_C,
    FCU_PtzTableRow_C,    FCU_GatherRowUV_C,    FCU_InterleaveRowUV_C,   FCU_DeinterleaveRowUV_C,
    FCU_ResizeRowV16x2_C, FCU_GatherRowAhead_C,    FCU_SampleBlockQ3_C,
    "portable",
};

static FCU_KERNELS_S s_stChosen;
static std::once_flag s_onceChosen;
static std::atomic<int> s_iForcePortable{0};

/* Where faster variants are plugged in: each overwrites its entry when the
 * machine runs its instruction set. The gather's faster form is plain C++;
 * the vector kernels come from the best Highway target this CPU runs. */
static void FCU_FillKernels(FCU_KERNELS_S *pstTable)
{
    *pstTable = s_stPortable;
    pstTable->pfnGatherRow = FCU_GatherRow_Pack8;
    pstTable->pfnGatherRowAhead = FCU_GatherRowAhead_Pack8;
#ifdef FCU_HAVE_HWY
    {
        const int64_t i64Targets = FCU_HwyTargets();
        /* The lowest bit is the best target. */
        if (i64Targets != 0) {
            (void)FCU_HwyKernelsFor(i64Targets & -i64Targets, pstTable);
        }
    }
#endif
}

const FCU_KERNELS_S *FCU_GetPortableKernels(void)
{
    return &s_stPortable;
}

const FCU_KERNELS_S *FCU_GetKernels(void)
{
    if (s_iForcePortable.load(std::memory_order_relaxed) != 0) {
        return &s_stPortable;
    }
    std::call_once(s_onceChosen, [] { FCU_FillKernels(&s_stChosen); });
    return &s_stChosen;
}

void FCU_ForcePortableKernels(int iForce)
{
    s_iForcePortable.store(iForce != 0 ? 1 : 0, std::memory_order_relaxed);
}
