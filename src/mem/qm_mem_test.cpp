/*
 * Test hooks of the memory service: an observer of every API call, a
 * countdown that makes one allocation fail, and read-outs of the registry,
 * the statistics and the pools. Built only into the static library the
 * tests and benchmarks link, never into the shared library (which links
 * qm_mem_hooks_off.cpp instead).
 */
#include <atomic>

#include "mem/qm_mem_internal.h"
#include "mem/qm_mem_pool.h"

static std::atomic<QM_MEM_TEST_OBSERVER_PFN> s_pfnObserver{nullptr};
static std::atomic<void *> s_pvObserverUser{nullptr};
static std::atomic<int32_t> s_iFailCountdown{0};

void QM_MEM_TestSetObserver(QM_MEM_TEST_OBSERVER_PFN pfn, void *pvUser)
{
    s_pvObserverUser.store(pvUser);
    s_pfnObserver.store(pfn);
}

void QM_MEM_TestFailAfter(int32_t iCount)
{
    s_iFailCountdown.store(iCount > 0 ? iCount : 0);
}

int32_t QM_MEM_HookShouldFail(void)
{
    int32_t iLeft = s_iFailCountdown.load(std::memory_order_relaxed);

    while (iLeft > 0) {
        if (s_iFailCountdown.compare_exchange_weak(iLeft, iLeft - 1)) {
            return iLeft == 1;
        }
    }
    return 0;
}

void QM_MEM_HookNotify(int32_t iOp, int32_t iSeg, int32_t iSize, const char *pcTag, int32_t iLine, void *pPtr)
{
    QM_MEM_TEST_OBSERVER_PFN pfn = s_pfnObserver.load(std::memory_order_relaxed);
    QM_MEM_TEST_EVENT_S stEvent;

    if (pfn == nullptr) {
        return;
    }
    stEvent.iOp = iOp;
    stEvent.iSeg = iSeg;
    stEvent.iSize = iSize;
    stEvent.pcTag = pcTag;
    stEvent.iLine = iLine;
    stEvent.pPtr = pPtr;
    pfn(&stEvent, s_pvObserverUser.load());
}

int32_t QM_MEM_TestLiveBlocks(void)
{
    return QM_MEM_LiveCount();
}

void QM_MEM_TestGetStats(QM_MEM_STATS_S *pstStats)
{
    QM_MEM_StatSnapshot(pstStats);
}

void QM_MEM_TestResetStats(void)
{
    QM_MEM_StatReset();
}

QM_MEM_POOL_INFO_S *QM_MEM_TestGetPool(int32_t eType, int32_t iPoolID)
{
    QM_MEM_TYPE_CFG_S *pstCfg = QM_MEM_CfgGet();

    if (pstCfg == NULL || eType < 0 || eType >= QM_MEM_TYPE_NUM || iPoolID < 0 || iPoolID >= QM_MEM_POOL_TYPE_MAX) {
        return NULL;
    }
    return &pstCfg[eType].astPool[iPoolID];
}
