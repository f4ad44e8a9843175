/*
 * The band runner. Each band has a slot of its own: its result, and a count
 * of the times it ran, both atomic, so that a band that ran on another thread
 * is seen complete once the executor returns, and a band that never ran (or
 * ran twice) is caught instead of returning a half-written view as success.
 */
#include "core/fcu_bands.h"

#include <atomic>

namespace {

std::atomic<int32_t> s_iBandsPerThread{FCU_BANDS_PER_THREAD};

struct FCU_BAND_SLOT_S {
    std::atomic<int32_t> iRuns;
    std::atomic<int32_t> iRet;
};

struct FCU_BAND_JOB_S {
    FCU_BAND_PFN pfnBand;
    void *pvArg;
    int32_t iRows;
    int32_t iAlign;
    int32_t iBands;
    int32_t iUnits; /* whole iAlign units in iRows */
    FCU_BAND_SLOT_S astSlot[FCU_BANDS_MAX];
};

/* Band b covers units [b * U / B, (b + 1) * U / B); the last ends at iRows. */
int32_t FCU_BandStart(const FCU_BAND_JOB_S *pstJob, int32_t b)
{
    if (b >= pstJob->iBands) {
        return pstJob->iRows;
    }
    return (int32_t)((int64_t)b * pstJob->iUnits / pstJob->iBands) * pstJob->iAlign;
}

extern "C" void FCU_RunOneBand(void *pvArg, int32_t iIndex)
{
    FCU_BAND_JOB_S *pstJob = static_cast<FCU_BAND_JOB_S *>(pvArg);

    /* An index the runner did not hand out is not run. */
    if (pstJob == nullptr || iIndex < 0 || iIndex >= pstJob->iBands) {
        return;
    }
    FCU_BAND_SLOT_S *pstSlot = &pstJob->astSlot[iIndex];
    /* A band handed out twice runs once; the second run only counts. */
    if (pstSlot->iRuns.fetch_add(1, std::memory_order_acq_rel) != 0) {
        return;
    }
    const int32_t iFirst = FCU_BandStart(pstJob, iIndex);
    const int32_t iEnd = FCU_BandStart(pstJob, iIndex + 1);
    pstSlot->iRet.store(pstJob->pfnBand(pstJob->pvArg, iFirst, iEnd - iFirst), std::memory_order_release);
}

} // namespace

int32_t FCU_BandCount(const FCU_EXEC_S *pstExec, int32_t iRows, int32_t iAlign)
{
    const int32_t iUnits = iRows > 0 ? iRows / (iAlign < 1 ? 1 : iAlign) : 0;
    int32_t iBands = 1;

    if (pstExec != nullptr && pstExec->pfnRun != nullptr) {
        const int32_t iThreads = pstExec->iThreads < 1 ? 1 : pstExec->iThreads;
        iBands = iThreads * s_iBandsPerThread.load(std::memory_order_relaxed);
        if (iBands > FCU_BANDS_MAX) {
            iBands = FCU_BANDS_MAX;
        }
        if (iBands > iUnits) {
            iBands = iUnits;
        }
    }
    return iBands > 1 ? iBands : 1;
}

/* The runner of both entry points; iMend: bands that did not run run here. */
static int32_t FCU_RunBandsOf(const FCU_EXEC_S *pstExec, int32_t iRows, int32_t iAlign, FCU_BAND_PFN pfnBand,
                              void *pvArg, int32_t iMend)
{
    if (iAlign < 1) {
        iAlign = 1;
    }
    const int32_t iUnits = iRows > 0 ? iRows / iAlign : 0;
    const int32_t iBands = FCU_BandCount(pstExec, iRows, iAlign);
    if (iBands <= 1) {
        return pfnBand(pvArg, 0, iRows > 0 ? iRows : 0);
    }

    /* The job lives on this stack frame: the executor must be done with it
     * when it returns. */
    FCU_BAND_JOB_S stJob;
    stJob.pfnBand = pfnBand;
    stJob.pvArg = pvArg;
    stJob.iRows = iRows;
    stJob.iAlign = iAlign;
    stJob.iBands = iBands;
    stJob.iUnits = iUnits;
    for (int32_t b = 0; b < iBands; b++) {
        stJob.astSlot[b].iRuns.store(0, std::memory_order_relaxed);
        stJob.astSlot[b].iRet.store(0, std::memory_order_relaxed);
    }
    pstExec->pfnRun(pstExec->pvCtx, FCU_RunOneBand, &stJob, iBands);

    int32_t iRet = 0;
    int32_t iFault = 0;
    for (int32_t b = 0; b < iBands; b++) {
        const int32_t iRuns = stJob.astSlot[b].iRuns.load(std::memory_order_acquire);
        if (iRuns == 0 && iMend) {
            FCU_RunOneBand(&stJob, b);
        }
        if (iRuns != 1) {
            iFault = 1;
            if (!iMend) {
                return FCU_ERR_EXEC;
            }
        }
        const int32_t iBandRet = stJob.astSlot[b].iRet.load(std::memory_order_acquire);
        if (iRet == 0) {
            iRet = iBandRet;
        }
    }
    return iFault ? FCU_ERR_EXEC : iRet;
}

int32_t FCU_RunBands(const FCU_EXEC_S *pstExec, int32_t iRows, int32_t iAlign, FCU_BAND_PFN pfnBand, void *pvArg)
{
    return FCU_RunBandsOf(pstExec, iRows, iAlign, pfnBand, pvArg, 0);
}

int32_t FCU_RunBandsWhole(const FCU_EXEC_S *pstExec, int32_t iRows, int32_t iAlign, FCU_BAND_PFN pfnBand, void *pvArg)
{
    return FCU_RunBandsOf(pstExec, iRows, iAlign, pfnBand, pvArg, 1);
}

void FCU_ChromaBand(int32_t iRows, int32_t iRowsC, int32_t iFirst, int32_t iCount, int32_t *piFirstC, int32_t *piCountC)
{
    const int32_t iFirstC = iFirst >> 1;
    const int32_t iEndC = iFirst + iCount >= iRows ? iRowsC : (iFirst + iCount) >> 1;

    *piFirstC = iFirstC;
    *piCountC = iEndC > iFirstC ? iEndC - iFirstC : 0;
}

void FCU_TestSetBandsPerThread(int32_t iBands)
{
    s_iBandsPerThread.store(iBands >= 1 && iBands <= FCU_BANDS_PER_THREAD ? iBands : FCU_BANDS_PER_THREAD,
                            std::memory_order_relaxed);
}
