/*
 * Statistics of the memory service: bytes and blocks held, in total and per
 * memory type and size class, with their peaks. All counters change under
 * one process-wide lock, created exactly once on first use.
 */
#include <mutex>
#include <string.h>

#include "mem/qm_mem_internal.h"

static QM_MEM_STATS_S s_stStats;

/* The statistics lock: created on first use, exactly once even when several
 * threads make their first call together, then locked and unlocked. */
static std::once_flag s_stLockOnce;
static std::mutex *s_pstLock;

static void QM_MEM_StatLockCreate()
{
    static std::mutex s_stMutex;
    s_pstLock = &s_stMutex;
}

static std::mutex &QM_MEM_StatLock()
{
    std::call_once(s_stLockOnce, QM_MEM_StatLockCreate);
    return *s_pstLock;
}

/* Counters are 32-bit; they wrap instead of overflowing. */
static int32_t QM_MEM_Add32(int32_t a, int32_t b)
{
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

static void QM_MEM_RowAdd(QM_MEM_STAT_ROW_S *pstRow, int32_t iSize, int32_t iBlocks)
{
    pstRow->iBytes = QM_MEM_Add32(pstRow->iBytes, iSize);
    pstRow->iBlocks = QM_MEM_Add32(pstRow->iBlocks, iBlocks);
    if (pstRow->iBytes > pstRow->iPeakBytes) {
        pstRow->iPeakBytes = pstRow->iBytes;
    }
    if (pstRow->iBlocks > pstRow->iPeakBlocks) {
        pstRow->iPeakBlocks = pstRow->iBlocks;
    }
}

void Public_StatisticsMemInf(const QM_MEM_INFO_S *pstInfo, int32_t iOperation)
{
    std::mutex &stLock = QM_MEM_StatLock();
    QM_MEM_STAT_ROW_S *pstRow = NULL;
    int32_t iPoolID = pstInfo->iPoolID;
    int32_t iSize = pstInfo->iMemSize;

    if (pstInfo->eType == QM_MEM_STAT_ONLY || iPoolID == -1) {
        iPoolID = QM_MEM_GetPoolID(iSize);
    }
    if (iPoolID > QM_MEM_POOL_TYPE_MAX - 1) {
        return;
    }

    std::lock_guard<std::mutex> stGuard(stLock);
    /* A size without a class is counted in the totals only. */
    if (iPoolID >= 0) {
        if (pstInfo->iBlkID == QM_MEM_HEAP_BLKID) {
            pstRow = &s_stStats.astDynamic[iPoolID];
        } else if (pstInfo->eType >= 0 && pstInfo->eType < QM_MEM_TYPE_NUM) {
            pstRow = &s_stStats.astPool[pstInfo->eType][iPoolID];
        }
    }
    if (iOperation == 1) {
        s_stStats.iTotal = QM_MEM_Add32(s_stStats.iTotal, iSize);
        if (s_stStats.iTotal > s_stStats.iPeak) {
            s_stStats.iPeak = s_stStats.iTotal;
        }
        if (pstRow != NULL) {
            QM_MEM_RowAdd(pstRow, iSize, 1);
        }
    } else if (iOperation == 0) {
        s_stStats.iTotal = QM_MEM_Add32(s_stStats.iTotal, (int32_t)(0u - (uint32_t)iSize));
        if (pstRow != NULL) {
            pstRow->iBytes = QM_MEM_Add32(pstRow->iBytes, (int32_t)(0u - (uint32_t)iSize));
            pstRow->iBlocks = QM_MEM_Add32(pstRow->iBlocks, -1);
        }
    } else {
        Public_Log(NULL, QM_MEM_LOG_DETAIL, "Public_StatisticsMemInf error _iType %d ", iOperation);
    }
}

void QM_MEM_StatSnapshot(QM_MEM_STATS_S *pstStats)
{
    std::lock_guard<std::mutex> stGuard(QM_MEM_StatLock());
    memcpy(pstStats, &s_stStats, sizeof(*pstStats));
}

void QM_MEM_StatReset(void)
{
    std::lock_guard<std::mutex> stGuard(QM_MEM_StatLock());
    memset(&s_stStats, 0, sizeof(s_stStats));
}
