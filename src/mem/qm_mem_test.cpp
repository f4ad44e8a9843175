/*
 * Test hooks of the memory service: an observer of every API call and a
 * countdown that makes one allocation fail. Never exported; nothing in the
 * library sets them.
 */
#include <atomic>

#include "mem/qm_mem_internal.h"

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

int32_t QM_MEM_TestShouldFail(void)
{
    int32_t iLeft = s_iFailCountdown.load(std::memory_order_relaxed);

    while (iLeft > 0) {
        if (s_iFailCountdown.compare_exchange_weak(iLeft, iLeft - 1)) {
            return iLeft == 1;
        }
    }
    return 0;
}

void QM_MEM_TestNotify(int32_t iOp, int32_t iSeg, int32_t iSize, const char *pcTag, int32_t iLine, void *pPtr)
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
