/*
 * The pool algorithms of the memory service: Public_GetAllocMem_API (the
 * pool back-end of the allocation API), QM_MEM_Alloc_API and QM_MEM_Free,
 * hand-out and release of pool blocks, the growth of a pool by one block and
 * the dynamic allocation behind it.
 *
 * Each pool is locked from its selection until the call returns, growth
 * included; statistics are counted after the pool lock is given back. This
 * file never changes the configuration (qm_mem_pool_cfg.cpp owns it) and
 * never gives a block's memory back: a released block stays with its pool.
 */
#include <assert.h>
#include <string.h>

#include "mem/qm_mem.h"
#include "mem/qm_mem_pool.h"

namespace {

/* Holds the installed configuration in place for the lifetime of a call. */
struct QM_MEM_CfgUse {
    QM_MEM_CfgUse() { QM_MEM_CfgEnter(); }
    ~QM_MEM_CfgUse() { QM_MEM_CfgLeave(); }
    QM_MEM_CfgUse(const QM_MEM_CfgUse &) = delete;
    QM_MEM_CfgUse &operator=(const QM_MEM_CfgUse &) = delete;
};

} // namespace

/* The record of a type and number, or null when no configuration is
 * installed: a missing configuration is a pool that does not exist. */
static QM_MEM_POOL_INFO_S *QM_MEM_SelectPool(int32_t eType, int32_t iPoolID)
{
    QM_MEM_TYPE_CFG_S *pstCfg = QM_MEM_CfgGet();

    return pstCfg != NULL ? &pstCfg[eType].astPool[iPoolID] : NULL;
}

static void QM_MEM_PoolLock(QM_MEM_POOL_INFO_S *pstPool)
{
    if (pstPool != NULL && pstPool->pfnLock != NULL) {
        pstPool->pfnLock(pstPool->stLock.pvLock);
    }
}

static void QM_MEM_PoolUnlock(QM_MEM_POOL_INFO_S *pstPool)
{
    if (pstPool != NULL && pstPool->pfnUnlock != NULL) {
        pstPool->pfnUnlock(pstPool->stLock.pvLock);
    }
}

int32_t Public_GetAllocMem_API(int32_t iSeg, QM_MEM_HEAD_S *pstResult, int32_t iMemSize, int32_t iFillMode,
                               int32_t iFillByte, const char *pcTag, int32_t iLine)
{
    QM_MEM_INFO_S stInfo;
    int32_t iRet = -1;

    (void)iSeg;
    if (pstResult != NULL) {
        try {
            iRet = QM_MEM_Alloc_API(QM_MEM_MALLOC, iMemSize, &stInfo, iFillMode, iFillByte, pcTag, iLine);
        } catch (...) {
            iRet = -1;
        }
    }
    if (iRet != 0) {
        Public_Log(NULL, QM_MEM_LOG_ERROR, "Public_GetAllocMem_API  error\n");
        return iRet;
    }
    pstResult->pPtr = stInfo.ptrVirAddr;
    pstResult->u32PhyAddr = stInfo.u32PhyAddr;
    pstResult->iPoolID = stInfo.iPoolID;
    pstResult->iBlkID = stInfo.iBlkID;
    pstResult->eType = QM_MEM_MALLOC;
    return 0;
}

/* The number a statistics-only pool record carries; false when no
 * configuration is installed. */
static bool QM_MEM_StatOnlyPoolID(int32_t iPoolID, int32_t *piRecordID)
{
    QM_MEM_CfgUse stUse;
    QM_MEM_TYPE_CFG_S *pstCfg = QM_MEM_CfgGet();

    if (pstCfg == NULL) {
        return false;
    }
    *piRecordID = pstCfg[QM_MEM_STAT_ONLY].astPool[iPoolID].iPoolID;
    return true;
}

int32_t QM_MEM_Alloc_API(int32_t eType, int32_t iMemSize, QM_MEM_INFO_S *pstInfo, int32_t iFillMode,
                         int32_t iFillByte, const char *pcTag, int32_t iLine)
{
    int32_t iRet = -1;

    if (pstInfo != NULL) {
        memset(pstInfo, 0, sizeof(*pstInfo));
    }
    if (eType >= QM_MEM_MALLOC && eType <= QM_MEM_NOCACHE) {
        iRet = QM_MEM_AlonePoolAlloc(eType, iMemSize, pstInfo, iFillMode, iFillByte, pcTag, iLine);
        if (iRet == 0) {
            Public_StatisticsMemInf(pstInfo, 1);
            return 0;
        }
    } else if (eType == QM_MEM_STAT_ONLY && pstInfo != NULL) {
        int32_t iPoolID = QM_MEM_GetPoolID(iMemSize);
        int32_t iRecordID = -1;
        if (iPoolID >= 0 && QM_MEM_StatOnlyPoolID(iPoolID, &iRecordID)) {
            pstInfo->eType = QM_MEM_STAT_ONLY;
            pstInfo->iPoolID = iRecordID;
            pstInfo->iMemSize = iMemSize;
            Public_StatisticsMemInf(pstInfo, 1);
            return 0;
        }
    }
    Public_Log(NULL, QM_MEM_LOG_DETAIL, "QM_MEM_Alloc_API no statistics \n");
    return iRet;
}

int32_t QM_MEM_Free(QM_MEM_INFO_S *pstInfo)
{
    int32_t iRet = -1;

    if (pstInfo != NULL && pstInfo->eType == QM_MEM_STAT_ONLY) {
        Public_StatisticsMemInf(pstInfo, 0);
        return 0;
    }
    if (pstInfo != NULL && pstInfo->eType >= QM_MEM_MALLOC && pstInfo->eType <= QM_MEM_NOCACHE) {
        QM_MEM_INFO_S stCopy = *pstInfo;
        try {
            iRet = QM_MEM_AlonePoolFree(&stCopy);
        } catch (...) {
            iRet = -1;
        }
        if (iRet == 0) {
            Public_StatisticsMemInf(pstInfo, 0);
            return 0;
        }
    }
    Public_Log(NULL, QM_MEM_LOG_DETAIL, "QM_MEM_Free no statistics \n");
    return iRet;
}

/* Hands out the head of the available list of a locked pool that has one. */
static void QM_MEM_PoolTake(QM_MEM_POOL_INFO_S *pstPool, int32_t eType, int32_t iPoolID, int32_t iMemSize,
                            QM_MEM_INFO_S *pstInfo, const char *pcTag, int32_t iLine)
{
    int32_t c = pstPool->iValidHeadID;
    QM_MEM_BLK_S *pstBlk;
    int32_t iNext;

    assert(c >= 0 && c < pstPool->iBlkNum && pstPool->ui32ValidBlkNum > 0);
    pstBlk = &pstPool->stBlkArry[c];
    pstInfo->eType = eType;
    pstInfo->iPoolID = iPoolID;
    pstInfo->iBlkID = c;
    pstInfo->iMemSize = iMemSize;
    pstInfo->u32PhyAddr = pstBlk->u32PhyAddr;
    pstInfo->ptrVirAddr = pstBlk->ptrVirAddr;

    /* The line is kept in 16 bits, as the record has it. */
    pstBlk->s16Line = (int16_t)iLine;
    pstBlk->iReserved = 0;
    if (pcTag != NULL) {
        size_t uLen = strnlen(pcTag, QM_MEM_BLK_NAME_LEN - 1);
        memcpy(pstBlk->acName, pcTag, uLen);
        pstBlk->acName[uLen] = '\0';
    }

    /* Off the head of the available list, onto the head of the handed-out list. */
    iNext = pstBlk->iNextID;
    pstPool->iValidHeadID = iNext;
    if (iNext != -1) {
        pstPool->stBlkArry[iNext].iPrevID = -1;
    }
    pstPool->ui32ValidBlkNum--;
    pstBlk->iPrevID = -1;
    pstBlk->iNextID = pstPool->iFreeHeadID;
    if (pstPool->iFreeHeadID != -1) {
        pstPool->stBlkArry[pstPool->iFreeHeadID].iPrevID = c;
    }
    pstPool->iFreeHeadID = c;
}

int32_t QM_MEM_AlonePoolAlloc(int32_t eType, int32_t iMemSize, QM_MEM_INFO_S *pstInfo, int32_t iFillMode,
                              int32_t iFillByte, const char *pcTag, int32_t iLine)
{
    QM_MEM_POOL_INFO_S *pstPool;
    int32_t iPoolID;
    bool bOk = true;

    if (eType < QM_MEM_MALLOC || eType > QM_MEM_NOCACHE || iMemSize <= 0 || pstInfo == NULL) {
        Public_Log(NULL, QM_MEM_LOG_DETAIL,
                   "QM_MEM_MALLOC > _eType || _eType > QM_MEM_NOCACHE || _iMemSize <= 0 || _pstMemInfo == NULL \n");
        return -1;
    }
    iPoolID = QM_MEM_GetPoolID(iMemSize);
    if (iPoolID < 0 || iPoolID > QM_MEM_POOL_TYPE_MAX - 1) {
        Public_Log(NULL, QM_MEM_LOG_DETAIL,
                   "QM_MEM_AlonePoolAlloc error  iPoolID < 0 || iPoolID > QM_MEM_POOL_TYPE_MAX - 1 \n");
        return -1;
    }

    QM_MEM_CfgUse stUse;
    pstPool = QM_MEM_SelectPool(eType, iPoolID);
    QM_MEM_PoolLock(pstPool);
    if (pstPool == NULL || pstPool->ui32ValidBlkNum < 1) {
        Public_Log(NULL, QM_MEM_LOG_DETAIL, " warning %s(): _iMemSize (%d) ui32ValidBlkNum < 1\n",
                   pcTag != NULL ? pcTag : "(null)", iMemSize);
        bOk = QM_Pool_AllocBlk(pstPool) == 0;
    }
    if (bOk && pstPool->iPoolID != iPoolID) {
        Public_Log(NULL, QM_MEM_LOG_DETAIL, "QM_MEM_AlonePoolAlloc error  pstPoolInfo->iPoolID %d,!= iPoolID %d\n",
                   pstPool->iPoolID, iPoolID);
        bOk = false;
    }
    if (!bOk) {
        pstInfo->eType = eType;
        pstInfo->iPoolID = iPoolID;
        pstInfo->iMemSize = iMemSize;
        QM_MEM_PoolUnlock(pstPool);
        return -1;
    }

    QM_MEM_PoolTake(pstPool, eType, iPoolID, iMemSize, pstInfo, pcTag, iLine);
    /* The fill covers the size asked for; every block of the pool holds the
     * largest size of its class. */
    if (iFillMode == 1) {
        memset(pstInfo->ptrVirAddr, 0, (size_t)iMemSize);
    } else if (iFillMode == 2) {
        memset(pstInfo->ptrVirAddr, (int)(uint8_t)iFillByte, (size_t)iMemSize);
    }
    QM_MEM_PoolUnlock(pstPool);
    return 0;
}

int32_t QM_MEM_AlonePoolFree(QM_MEM_INFO_S *pstInfo)
{
    QM_MEM_POOL_INFO_S *pstPool;
    QM_MEM_BLK_S *pstBlk;
    int32_t iBlk;
    int32_t iFreeHead;
    int32_t iPrev;
    int32_t iNext;

    /* The block number is taken unsigned: a negative one is out of range too. */
    if (pstInfo == NULL || pstInfo->eType < QM_MEM_MALLOC || pstInfo->eType > QM_MEM_NOCACHE ||
        pstInfo->iPoolID < 0 || pstInfo->iPoolID > QM_MEM_POOL_TYPE_MAX - 1 ||
        (uint32_t)pstInfo->iBlkID > QM_MEM_POOL_BLK_MAX - 1) {
        Public_Log(NULL, QM_MEM_LOG_DETAIL, "QM_MEM_AlonePoolFree  para error\n");
        return -1;
    }
    iBlk = pstInfo->iBlkID;

    QM_MEM_CfgUse stUse;
    pstPool = QM_MEM_SelectPool(pstInfo->eType, pstInfo->iPoolID);
    QM_MEM_PoolLock(pstPool);
    iFreeHead = pstPool != NULL ? pstPool->iFreeHeadID : -1;
    if (iFreeHead == -1 || iBlk >= pstPool->iBlkNum) {
        Public_Log(NULL, QM_MEM_LOG_DETAIL, "QM_MEM_AlonePoolFree error  iFreeHeadID %d, ui32BlkID %d\n", iFreeHead,
                   iBlk);
        QM_MEM_PoolUnlock(pstPool);
        return -1;
    }
    pstBlk = &pstPool->stBlkArry[iBlk];
    if (pstBlk->ptrVirAddr == NULL) {
        Public_Log(NULL, QM_MEM_LOG_DETAIL, "QM_MEM_AlonePoolFree error  pstPoolInfo->stBlkArry[%d].ptrVirAddr %d\n",
                   iBlk, 0);
        QM_MEM_PoolUnlock(pstPool);
        return -1;
    }

    /* Out of the handed-out list, its neighbours joined ... */
    iPrev = pstBlk->iPrevID;
    iNext = pstBlk->iNextID;
    if (iPrev != -1) {
        pstPool->stBlkArry[iPrev].iNextID = iNext;
    }
    if (iNext != -1) {
        pstPool->stBlkArry[iNext].iPrevID = iPrev;
    }
    if (pstPool->iFreeHeadID == iBlk) {
        pstPool->iFreeHeadID = iNext;
    }
    /* ... and onto the head of the available list. */
    pstBlk->iPrevID = -1;
    pstBlk->iNextID = pstPool->ui32ValidBlkNum == 0 ? -1 : pstPool->iValidHeadID;
    if (pstPool->ui32ValidBlkNum != 0) {
        pstPool->stBlkArry[pstPool->iValidHeadID].iPrevID = iBlk;
    }
    pstPool->iValidHeadID = iBlk;
    pstPool->ui32ValidBlkNum++;
    QM_MEM_PoolUnlock(pstPool);
    return 0;
}

int32_t QM_Pool_AllocBlk(QM_MEM_POOL_INFO_S *pstPoolInfo)
{
    QM_MEM_INFO_S stNew;
    QM_MEM_BLK_S *pstBlk;
    int32_t iRet;
    int32_t n;

    if (pstPoolInfo == NULL) {
        Public_Log(NULL, QM_MEM_LOG_DETAIL, "QM_Pool_AllocBlk error !_pstPoolInfo || _iBlkNum < 1\n");
        return -1;
    }
    if (pstPoolInfo->iBlkNum >= QM_MEM_POOL_BLK_MAX) {
        return -1;
    }
    memset(&stNew, 0, sizeof(stNew));
    stNew.eType = pstPoolInfo->eType;
    stNew.iMemSize = pstPoolInfo->iBlkSize;
    iRet = QM_Mem_DynamicAlloc(&stNew);
    if (iRet != 0) {
        Public_Log(NULL, QM_MEM_LOG_ERROR, "\terror @%s():%d QM_Mem_DynamicAlloc() failed!\n", "QM_Pool_AllocBlk", 206);
        return iRet;
    }

    /* The new block goes to the head of the available list. */
    n = pstPoolInfo->iBlkNum;
    pstBlk = &pstPoolInfo->stBlkArry[n];
    pstBlk->iBlkID = n;
    pstBlk->u32PhyAddr = stNew.u32PhyAddr;
    pstBlk->ptrVirAddr = stNew.ptrVirAddr;
    pstBlk->iPrevID = -1;
    pstBlk->iNextID = pstPoolInfo->ui32ValidBlkNum == 0 ? -1 : pstPoolInfo->iValidHeadID;
    if (pstPoolInfo->ui32ValidBlkNum != 0) {
        pstPoolInfo->stBlkArry[pstPoolInfo->iValidHeadID].iPrevID = n;
    }
    pstPoolInfo->iValidHeadID = n;
    pstPoolInfo->ui32ValidBlkNum++;
    pstPoolInfo->iBlkNum++;
    return 0;
}

int32_t QM_Mem_DynamicAlloc(QM_MEM_INFO_S *pstInfo)
{
    int32_t iMemSize = pstInfo != NULL ? pstInfo->iMemSize : 0;

    if (iMemSize < 1) {
        Public_Log(NULL, QM_MEM_LOG_DETAIL, "QM_Mem_DynamicAlloc error iMemSize %d \n", iMemSize);
        return -1;
    }
    if (pstInfo->eType == QM_MEM_MALLOC) {
        QM_MEM_CfgUse stUse;
        QM_MEM_TYPE_CFG_S *pstCfg = QM_MEM_CfgGet();
        QM_MEM_DYN_PARAM_S stParam;
        void *pvAddr;

        if (pstCfg == NULL || pstCfg[QM_MEM_MALLOC].stFunc.pfnAlloc == NULL) {
            Public_Log(NULL, QM_MEM_LOG_ERROR, "\terror @%s():%d gstMemCfg[QM_MEM_MALLOC].stFunc!\n",
                       "QM_Mem_DynamicAlloc", 54);
            return -1;
        }
        /* The function gets a copy: the size first, the next 8 bytes zero. */
        stParam = pstCfg[QM_MEM_MALLOC].stFunc.stParam;
        stParam.iMemSize = iMemSize;
        stParam.aiReserved[0] = 0;
        stParam.aiReserved[1] = 0;
        pvAddr = pstCfg[QM_MEM_MALLOC].stFunc.pfnAlloc(&stParam);
        if (pvAddr == NULL) {
            Public_Log(NULL, QM_MEM_LOG_DETAIL, "malloc error  \n");
            return -1;
        }
        pstInfo->ptrVirAddr = pvAddr;
        pstInfo->u32PhyAddr = (uint32_t)(uintptr_t)pvAddr;
        pstInfo->iBlkID = QM_MEM_HEAP_BLKID;
        pstInfo->eType = QM_MEM_MALLOC;
        pstInfo->iMemSize = iMemSize;
        return 0;
    }
    if (pstInfo->eType == 1 || pstInfo->eType == QM_MEM_NOCACHE) {
        /* Pools of these types cannot grow. */
        return -1;
    }
    Public_Log(NULL, QM_MEM_LOG_DETAIL, "QM_Mem_DynamicAlloc eType error  \n");
    return -1;
}
