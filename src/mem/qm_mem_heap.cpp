/*
 * The system-heap back-end of the allocation API and the size classes.
 * It counts what it hands out; the API counts what it gives back.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "mem/qm_mem.h"

/* Size class of a raw size: the smallest k in 0..14 with size <= 4096 * 2^k. */
int32_t QM_MEM_GetPoolID(int32_t iMemSize)
{
    int64_t i64Limit = 4096;
    int32_t k;

    if (iMemSize <= 0) {
        return -1;
    }
    for (k = 0; k < QM_MEM_POOL_CLASSES; k++) {
        if ((int64_t)iMemSize <= i64Limit) {
            return k;
        }
        i64Limit <<= 1;
    }
    return -1;
}

int32_t Public_Malloc(int32_t iSeg, int32_t iMemSize, QM_MEM_HEAD_S *pstResult)
{
    QM_MEM_INFO_S stInfo;
    void *pvRaw;

    (void)iSeg;
    pvRaw = iMemSize > 0 ? malloc((size_t)iMemSize) : NULL;
    if (pvRaw == NULL) {
        Public_Log(NULL, QM_MEM_LOG_ERROR, "Public_Malloc mem error\n");
        return -1;
    }
    pstResult->pPtr = pvRaw;
    pstResult->u32PhyAddr = (uint32_t)(uintptr_t)pvRaw;
    pstResult->iPoolID = QM_MEM_GetPoolID(iMemSize);
    pstResult->iBlkID = QM_MEM_HEAP_BLKID;
    pstResult->eType = QM_MEM_MALLOC;

    memset(&stInfo, 0, sizeof(stInfo));
    stInfo.eType = QM_MEM_MALLOC;
    stInfo.iPoolID = pstResult->iPoolID;
    stInfo.iBlkID = QM_MEM_HEAP_BLKID;
    stInfo.iMemSize = iMemSize;
    Public_StatisticsMemInf(&stInfo, 1);
    return 0;
}
