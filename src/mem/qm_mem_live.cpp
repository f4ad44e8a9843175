/*
 * Live-block registry of the allocation API: the set of pointers handed out
 * and not yet released, under one lock of its own. It reads a block's header
 * only while the block is known to be live.
 */
#include <mutex>
#include <new>
#include <string.h>
#include <unordered_set>

#include "mem/qm_mem_internal.h"

namespace {

std::mutex &QM_MEM_LiveLock()
{
    static std::mutex s_stLock;
    return s_stLock;
}

std::unordered_set<const void *> &QM_MEM_LiveSet()
{
    static std::unordered_set<const void *> s_stSet;
    return s_stSet;
}

} // namespace

int32_t QM_MEM_LiveAdd(void *pPtr)
{
    try {
        std::lock_guard<std::mutex> stGuard(QM_MEM_LiveLock());
        QM_MEM_LiveSet().insert(pPtr);
    } catch (...) {
        return -1;
    }
    return 0;
}

int32_t QM_MEM_LiveClaim(void *pPtr, int32_t iSeg, int32_t iSize, QM_MEM_HEAD_S *pstHead)
{
    std::lock_guard<std::mutex> stGuard(QM_MEM_LiveLock());
    std::unordered_set<const void *> &stSet = QM_MEM_LiveSet();
    auto it = stSet.find(pPtr);

    memset(pstHead, 0, sizeof(*pstHead));
    if (it == stSet.end()) {
        return QM_MEM_LIVE_UNKNOWN;
    }
    memcpy(pstHead, (const uint8_t *)pPtr - QM_MEM_HEAD_SIZE, sizeof(*pstHead));
    if (pstHead->iSize != iSize || pstHead->iSeg != iSeg || pstHead->pPtr != pPtr) {
        return QM_MEM_LIVE_MISMATCH;
    }
    stSet.erase(it);
    return QM_MEM_LIVE_CLAIMED;
}

int32_t QM_MEM_LiveCount(void)
{
    std::lock_guard<std::mutex> stGuard(QM_MEM_LiveLock());
    return (int32_t)QM_MEM_LiveSet().size();
}
