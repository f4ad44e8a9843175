/*
 * The allocation API: Public_Malloc_API, Public_Calloc_API, Public_Free_API.
 *
 * Owns the block header below every pointer it hands out and checks every
 * release against it. It picks the back-end (system heap or pools) from the
 * pool-mode setting on every call and keeps no state of its own apart from
 * the live-block registry. Each back-end takes back only its own blocks.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "mem/qm_mem.h"
#include "mem/qm_mem_internal.h"

#include <stddef.h>

/* The header layout is what every release is checked against. */
static_assert(sizeof(QM_MEM_HEAD_S) == QM_MEM_HEAD_SIZE, "block header is 56 bytes");
static_assert(offsetof(QM_MEM_HEAD_S, pPtr) == 16, "pPtr at 16");
static_assert(offsetof(QM_MEM_HEAD_S, u32PhyAddr) == 24, "u32PhyAddr at 24");
static_assert(offsetof(QM_MEM_HEAD_S, iReserved1) == 36, "reserved word at 36");
static_assert(offsetof(QM_MEM_HEAD_S, iOffset) == 40, "iOffset at 40");
static_assert(offsetof(QM_MEM_HEAD_S, eType) == 48, "eType at 48");

/* Bytes between the raw allocation and the user pointer, at most, for the
 * 16-byte aligned blocks of Public_Malloc_API. */
#define QM_MEM_MALLOC_EXTRA 144
/* Room below the aligned pointer that Public_Calloc_API keeps besides the alignment. */
#define QM_MEM_CALLOC_EXTRA 128

static QM_MEM_HEAD_S *QM_MEM_HeadOf(void *pPtr)
{
    return (QM_MEM_HEAD_S *)((uint8_t *)pPtr - QM_MEM_HEAD_SIZE);
}

static uint32_t QM_MEM_Low32(const void *pPtr)
{
    return (uint32_t)(uintptr_t)pPtr;
}

/* Asks the back-end that the pool mode selects for a raw block. The raw size
 * is formed in 64 bits; one that leaves the 32-bit range is refused the way
 * the back-end refuses a block it cannot give. */
static int32_t QM_MEM_RawAlloc(int32_t iSeg, int64_t i64RawSize, int32_t iFillMode, QM_MEM_HEAD_S *pstResult,
                               const char *pcTag, int32_t iLine)
{
    int32_t iPool = QM_MEM_GetPoolMode();

    memset(pstResult, 0, sizeof(*pstResult));
    if (i64RawSize > INT32_MAX || QM_MEM_HookShouldFail()) {
        Public_Log(NULL, QM_MEM_LOG_ERROR, iPool ? "Public_GetAllocMem_API  error\n" : "Public_Malloc mem error\n");
        return -1;
    }
    if (iPool) {
        return Public_GetAllocMem_API(iSeg, pstResult, (int32_t)i64RawSize, iFillMode, 0, pcTag, iLine);
    }
    if (Public_Malloc(iSeg, (int32_t)i64RawSize, pstResult) != 0) {
        return -1;
    }
    if (iFillMode == 1) {
        memset(pstResult->pPtr, 0, (size_t)i64RawSize);
    }
    return 0;
}

/* Gives a raw block back to the back-end the pool mode selects now; 0, or
 * -1 when that back-end refuses it and the block stays allocated. */
static int32_t QM_MEM_RawFree(const QM_MEM_HEAD_S *pstHead, void *pvRaw)
{
    QM_MEM_INFO_S stInfo;

    memset(&stInfo, 0, sizeof(stInfo));
    stInfo.eType = pstHead->eType;
    stInfo.iPoolID = pstHead->iPoolID;
    stInfo.iBlkID = pstHead->iBlkID;
    stInfo.iMemSize = pstHead->iAllocSize;
    if (QM_MEM_GetPoolMode()) {
        stInfo.u32PhyAddr = pstHead->u32PhyAddr - (uint32_t)pstHead->iOffset;
        stInfo.ptrVirAddr = pvRaw;
        if (QM_MEM_Free(&stInfo) != 0) {
            Public_Log(NULL, QM_MEM_LOG_ERROR, "Public_Free_API error iPoolID %d,iBlkID %d,eType %d\n",
                       stInfo.iPoolID, stInfo.iBlkID, stInfo.eType);
            return -1;
        }
        return 0;
    }
    /* A pool block reaching the heap (pool mode switched off while it was
     * held) is refused the way the pools refuse a heap block: it stays
     * allocated until pool mode is back on. */
    if (pstHead->iBlkID != QM_MEM_HEAP_BLKID) {
        Public_Log(NULL, QM_MEM_LOG_ERROR, "Public_Free_API error iPoolID %d,iBlkID %d,eType %d\n", stInfo.iPoolID,
                   stInfo.iBlkID, stInfo.eType);
        return -1;
    }
    free(pvRaw);
    Public_StatisticsMemInf(&stInfo, 0);
    return 0;
}

/* Writes the header of a block placed iOffset bytes into the raw block and
 * records it as live; a registry that cannot grow gives the block back. */
static void *QM_MEM_Finish(int32_t iSeg, int32_t iMemSize, int32_t iAlign, int32_t iRawSize, int32_t iOffset,
                           const QM_MEM_HEAD_S *pstResult)
{
    uint8_t *pu8Raw = (uint8_t *)pstResult->pPtr;
    void *pPtr = pu8Raw + iOffset;
    QM_MEM_HEAD_S *pstHead = QM_MEM_HeadOf(pPtr);

    pstHead->iSeg = iSeg;
    pstHead->iSize = iMemSize;
    pstHead->iAlign = iAlign;
    pstHead->pPtr = pPtr;
    pstHead->u32PhyAddr = pstResult->u32PhyAddr + (uint32_t)iOffset;
    pstHead->iPoolID = pstResult->iPoolID;
    pstHead->iBlkID = pstResult->iBlkID;
    pstHead->iReserved1 = pstResult->iReserved1;
    pstHead->iOffset = iOffset;
    pstHead->iAllocSize = iRawSize;
    pstHead->eType = pstResult->eType;

    if (QM_MEM_LiveAdd(pPtr) != 0) {
        Public_Log(NULL, QM_MEM_LOG_ERROR, "Public_Malloc mem error\n");
        QM_MEM_RawFree(pstHead, pu8Raw);
        return NULL;
    }
    return pPtr;
}

void *Public_Malloc_API(int32_t iSeg, int32_t iMemSize, const char *pcTag, int32_t iLine)
{
    QM_MEM_HEAD_S stResult;
    void *pPtr = NULL;

    if (iMemSize <= 0) {
        Public_Log(NULL, QM_MEM_LOG_ERROR, "Public_Malloc_API para error _iMemSize %d,%s,%d\n", iMemSize, pcTag, iLine);
    } else {
        int64_t i64Raw = (int64_t)iMemSize + QM_MEM_MALLOC_EXTRA;
        if (QM_MEM_RawAlloc(iSeg, i64Raw, 0, &stResult, pcTag, iLine) == 0) {
            int32_t iOffset = QM_MEM_MALLOC_EXTRA - (int32_t)((uintptr_t)stResult.pPtr % 16u);
            pPtr = QM_MEM_Finish(iSeg, iMemSize, 16, (int32_t)i64Raw, iOffset, &stResult);
        }
    }
    QM_MEM_HookNotify(1, iSeg, iMemSize, pcTag, iLine, pPtr);
    return pPtr;
}

void *Public_Calloc_API(int32_t iSeg, int32_t iMemSize, int32_t iAlign, const char *pcTag, int32_t iLine)
{
    QM_MEM_HEAD_S stResult;
    void *pPtr = NULL;

    if (iAlign < 16) {
        iAlign = 16;
    }
    if (iMemSize <= 0) {
        Public_Log(NULL, QM_MEM_LOG_ERROR, "Public_Calloc_API para error _iMemSize %d,%s,%d\n", iMemSize, pcTag, iLine);
    } else {
        int64_t i64Raw = (int64_t)iMemSize + iAlign + QM_MEM_CALLOC_EXTRA;
        if (QM_MEM_RawAlloc(iSeg, i64Raw, 1, &stResult, pcTag, iLine) == 0) {
            /* r is 0 for an already aligned address; the offset is then the
             * whole alignment plus 128, never just 128. */
            uint32_t u32R = (uint32_t)((uintptr_t)stResult.pPtr + QM_MEM_CALLOC_EXTRA) % (uint32_t)iAlign;
            int32_t iOffset = iAlign - (int32_t)u32R + QM_MEM_CALLOC_EXTRA;
            pPtr = QM_MEM_Finish(iSeg, iMemSize, iAlign, (int32_t)i64Raw, iOffset, &stResult);
        }
    }
    QM_MEM_HookNotify(1, iSeg, iMemSize, pcTag, iLine, pPtr);
    return pPtr;
}

void Public_Free_API(int32_t iSeg, void *pPtr, int32_t iSize, const char *pcTag, int32_t iLine)
{
    QM_MEM_HEAD_S stHead;
    QM_MEM_HEAD_S *pstHead;
    uint8_t *pu8Raw;
    int32_t iClaim;

    QM_MEM_HookNotify(0, iSeg, iSize, pcTag, iLine, pPtr);
    if (pPtr == NULL || iSize < 1) {
        Public_Log(NULL, QM_MEM_LOG_ERROR, "Public_Free_API error _pPtr = %d,%d ,%s,%d\n", (int32_t)QM_MEM_Low32(pPtr),
                   iSize, pcTag, iLine);
        return;
    }

    /* A pointer that is not a live block (never handed out, or released
     * already) has no header that may be read: it is refused as a mismatch
     * against an empty header. */
    iClaim = QM_MEM_LiveClaim(pPtr, iSeg, iSize, &stHead);
    if (iClaim != QM_MEM_LIVE_CLAIMED) {
        Public_Log(NULL, QM_MEM_LOG_ERROR, "Public_Free error _iSeg=%d:%d, _pPtr=%x:%x, _iSize=%d:%d, %s:%d\n", iSeg,
                   stHead.iSeg, QM_MEM_Low32(pPtr), QM_MEM_Low32(stHead.pPtr), iSize, stHead.iSize, pcTag, iLine);
        return;
    }

    /* Mark the header before the block leaves: once given back, the memory
     * may be handed out again and carry a new header at the same place. */
    pstHead = QM_MEM_HeadOf(pPtr);
    pu8Raw = (uint8_t *)pPtr - pstHead->iOffset;
    pstHead->pPtr = NULL;
    if (QM_MEM_RawFree(pstHead, pu8Raw) != 0) {
        /* The back-end kept the block: it stays allocated and releasable. */
        pstHead->pPtr = pPtr;
        QM_MEM_LiveAdd(pPtr);
    }
}
