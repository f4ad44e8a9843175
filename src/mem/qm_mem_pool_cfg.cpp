/*
 * The pool configuration store: QM_MEM_SetConfig, the library's own pool
 * records (four memory types of 32 pools, each with its block array) and the
 * lock that keeps an installed configuration in place while the pool
 * algorithms use it.
 *
 * It checks and copies what the embedding program describes, and gives the
 * blocks of a configuration back when the configuration goes. It never hands
 * out or takes back a single block, and never replaces a configuration while
 * a block of it is handed out.
 */
#include <mutex>
#include <shared_mutex>
#include <string.h>

#include "mem/qm_mem_pool.h"

/* The records, in static storage: installing a configuration takes no memory
 * and cannot fail for want of it. Only the pages of pools in use are touched. */
static QM_MEM_TYPE_CFG_S s_astMemCfg[QM_MEM_TYPE_NUM];
/* The installed configuration: s_astMemCfg, or null when none is installed. */
static QM_MEM_TYPE_CFG_S *gstMemCfg;
/* The lock of every pool whose description names no lock functions. */
static std::mutex s_astOwnLock[QM_MEM_TYPE_NUM][QM_MEM_POOL_TYPE_MAX];

/* Held shared by every use of the configuration, exclusively by
 * QM_MEM_SetConfig; created on first use, whatever the order of static
 * initialisation. */
static std::shared_mutex &QM_MEM_CfgLock()
{
    static std::shared_mutex s_stLock;
    return s_stLock;
}
/* How deep this thread is inside QM_MEM_CfgEnter: uses nest (an allocation
 * that grows its pool reaches the dynamic allocation), and a thread inside one
 * of the configuration's functions must not try to replace it. */
static thread_local int32_t s_iCfgDepth;

void QM_MEM_CfgEnter(void)
{
    if (s_iCfgDepth++ == 0) {
        QM_MEM_CfgLock().lock_shared();
    }
}

void QM_MEM_CfgLeave(void)
{
    if (--s_iCfgDepth == 0) {
        QM_MEM_CfgLock().unlock_shared();
    }
}

QM_MEM_TYPE_CFG_S *QM_MEM_CfgGet(void)
{
    return gstMemCfg;
}

static void QM_MEM_OwnLock(void *pvLock)
{
    static_cast<std::mutex *>(pvLock)->lock();
}

static void QM_MEM_OwnUnlock(void *pvLock)
{
    static_cast<std::mutex *>(pvLock)->unlock();
}

/* A description that contradicts itself or the size classes; an incomplete
 * configuration (pools missing, no pfnAlloc) passes and fails at allocation. */
static bool QM_MEM_CfgIsConsistent(const QM_MEM_CFG_S *pstCfg)
{
    bool abSeen[QM_MEM_TYPE_NUM][QM_MEM_POOL_CLASSES];
    int32_t i;

    if (pstCfg->iPoolNum < 0 || pstCfg->iPoolNum > QM_MEM_TYPE_NUM * QM_MEM_POOL_CLASSES ||
        (pstCfg->iPoolNum > 0 && pstCfg->pstPools == NULL)) {
        return false;
    }
    if (pstCfg->pfnRelease != NULL && pstCfg->pfnAlloc == NULL) {
        return false;
    }
    memset(abSeen, 0, sizeof(abSeen));
    for (i = 0; i < pstCfg->iPoolNum; i++) {
        const QM_MEM_POOL_DESC_S *pstDesc = &pstCfg->pstPools[i];
        if (pstDesc->eType < 0 || pstDesc->eType >= QM_MEM_TYPE_NUM || pstDesc->iPoolID < 0 ||
            pstDesc->iPoolID >= QM_MEM_POOL_CLASSES) {
            return false;
        }
        if (abSeen[pstDesc->eType][pstDesc->iPoolID]) {
            return false;
        }
        abSeen[pstDesc->eType][pstDesc->iPoolID] = true;
        /* A block must hold the largest raw size of its class. */
        if (pstDesc->eType != QM_MEM_STAT_ONLY && (int64_t)pstDesc->iBlkSize < ((int64_t)4096 << pstDesc->iPoolID)) {
            return false;
        }
        if ((pstDesc->pfnLock == NULL) != (pstDesc->pfnUnlock == NULL)) {
            return false;
        }
        if (pstDesc->pvLock != NULL && pstDesc->pfnLock == NULL) {
            return false;
        }
    }
    return true;
}

static bool QM_MEM_CfgHandsOut(void)
{
    int32_t t;
    int32_t k;

    if (gstMemCfg == NULL) {
        return false;
    }
    for (t = 0; t < QM_MEM_TYPE_NUM; t++) {
        for (k = 0; k < QM_MEM_POOL_TYPE_MAX; k++) {
            if (gstMemCfg[t].astPool[k].iFreeHeadID != -1) {
                return true;
            }
        }
    }
    return false;
}

/* Marks this thread as inside the configuration for as long as it lives. */
namespace {
struct QM_MEM_CfgDepthGuard {
    QM_MEM_CfgDepthGuard() { s_iCfgDepth++; }
    ~QM_MEM_CfgDepthGuard() { s_iCfgDepth--; }
    QM_MEM_CfgDepthGuard(const QM_MEM_CfgDepthGuard &) = delete;
    QM_MEM_CfgDepthGuard &operator=(const QM_MEM_CfgDepthGuard &) = delete;
};
} // namespace

/* Takes the installed configuration down: every block its pools created goes
 * to pfnRelease, and every record returns to an empty pool with its own lock.
 * Blocks from iBlkNum on were never written, so only the created ones are
 * cleared. */
static void QM_MEM_CfgDrop(void)
{
    QM_MEM_FUNC_S stFunc = s_astMemCfg[QM_MEM_MALLOC].stFunc;
    int32_t t;
    int32_t k;
    int32_t n;

    /* A pfnRelease that calls back into the library finds no configuration. */
    gstMemCfg = NULL;
    for (t = 0; t < QM_MEM_TYPE_NUM; t++) {
        for (k = 0; k < QM_MEM_POOL_TYPE_MAX; k++) {
            QM_MEM_POOL_INFO_S *pstPool = &s_astMemCfg[t].astPool[k];
            int32_t iCreated = pstPool->iBlkNum;
            for (n = 0; n < iCreated; n++) {
                void *pvAddr = pstPool->stBlkArry[n].ptrVirAddr;
                pstPool->stBlkArry[n].ptrVirAddr = NULL;
                if (pvAddr != NULL && stFunc.pfnRelease != NULL) {
                    QM_MEM_DYN_PARAM_S stParam = stFunc.stParam;
                    stParam.iMemSize = pstPool->iBlkSize;
                    stParam.aiReserved[0] = 0;
                    stParam.aiReserved[1] = 0;
                    stFunc.pfnRelease(&stParam, pvAddr);
                }
            }
            if (iCreated > 0) {
                memset(pstPool->stBlkArry, 0, (size_t)iCreated * sizeof(QM_MEM_BLK_S));
            }
            pstPool->iPoolID = k;
            pstPool->eType = t;
            pstPool->iBlkSize = 0;
            pstPool->iBlkNum = 0;
            pstPool->ui32ValidBlkNum = 0;
            pstPool->iValidHeadID = -1;
            pstPool->iFreeHeadID = -1;
            pstPool->stLock.pvLock = &s_astOwnLock[t][k];
            pstPool->pfnLock = QM_MEM_OwnLock;
            pstPool->pfnUnlock = QM_MEM_OwnUnlock;
        }
        memset(&s_astMemCfg[t].stFunc, 0, sizeof(s_astMemCfg[t].stFunc));
    }
}

/* Writes a consistent configuration over the empty records. */
static void QM_MEM_CfgFill(const QM_MEM_CFG_S *pstCfg)
{
    int32_t i;

    for (i = 0; i < pstCfg->iPoolNum; i++) {
        const QM_MEM_POOL_DESC_S *pstDesc = &pstCfg->pstPools[i];
        QM_MEM_POOL_INFO_S *pstPool = &s_astMemCfg[pstDesc->eType].astPool[pstDesc->iPoolID];
        pstPool->iBlkSize = pstDesc->eType != QM_MEM_STAT_ONLY ? pstDesc->iBlkSize : 0;
        if (pstDesc->pfnLock != NULL) {
            pstPool->stLock.pvLock = pstDesc->pvLock;
            pstPool->pfnLock = pstDesc->pfnLock;
            pstPool->pfnUnlock = pstDesc->pfnUnlock;
        }
    }
    s_astMemCfg[QM_MEM_MALLOC].stFunc.pfnAlloc = pstCfg->pfnAlloc;
    s_astMemCfg[QM_MEM_MALLOC].stFunc.pfnRelease = pstCfg->pfnRelease;
    s_astMemCfg[QM_MEM_MALLOC].stFunc.stParam = pstCfg->stParam;
    gstMemCfg = s_astMemCfg;
}

int32_t QM_MEM_SetConfig(const QM_MEM_CFG_S *pstCfg)
{
    QM_MEM_CFG_S stCfg;

    memset(&stCfg, 0, sizeof(stCfg));
    /* Inside a pool call (or one of the configuration's functions) this
     * thread holds the configuration shared: waiting for it would never end. */
    if (s_iCfgDepth != 0) {
        return FCU_ERR_PARAM;
    }
    if (pstCfg != NULL) {
        stCfg = *pstCfg;
        if (!QM_MEM_CfgIsConsistent(&stCfg)) {
            return FCU_ERR_PARAM;
        }
    }
    try {
        std::unique_lock<std::shared_mutex> stGuard(QM_MEM_CfgLock());
        if (QM_MEM_CfgHandsOut()) {
            return FCU_ERR_PARAM;
        }
        /* pfnRelease runs with this thread marked as inside the
         * configuration: it can neither replace it nor wait for its lock. */
        QM_MEM_CfgDepthGuard stDepth;
        QM_MEM_CfgDrop();
        if (pstCfg != NULL) {
            QM_MEM_CfgFill(&stCfg);
        }
    } catch (...) {
        return FCU_ERR_PARAM;
    }
    return 0;
}
