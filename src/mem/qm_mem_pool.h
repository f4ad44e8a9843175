/*
 * The pool back-end of the memory service: the pool records, the
 * configuration they belong to, and the seam between the configuration store
 * (qm_mem_pool_cfg.cpp) and the pool algorithms (qm_mem_pool.cpp).
 *
 * Nothing outside src/mem and the tests includes this header. The records
 * are the library's own; the embedding program describes its pools through
 * the public QM_MEM_CFG_S and never sees them.
 */
#ifndef QM_MEM_POOL_H
#define QM_MEM_POOL_H

#include "mem/qm_mem.h"

#define QM_MEM_BLK_NAME_LEN 32

#ifdef __cplusplus
extern "C" {
#endif

/* One block of a pool. A block is on exactly one of its pool's two lists
 * from the moment it is created. */
typedef struct QM_MEM_BLK_S {
    int32_t iBlkID;       /* its own block number */
    int32_t iPrevID;      /* neighbour towards the head of its list; -1 at the head */
    int32_t iNextID;      /* neighbour away from the head; -1 at the end */
    uint32_t u32PhyAddr;  /* physical address: the low 32 bits of ptrVirAddr */
    void *ptrVirAddr;     /* address of the block; null for a block never created */
    int32_t iReserved;    /* set 0 when the block is handed out */
    int16_t s16Line;      /* line of the call that took the block */
    char acName[QM_MEM_BLK_NAME_LEN]; /* tag of that call, at most 31 characters, zero-terminated */
} QM_MEM_BLK_S;

/* The lock object of a pool: the embedding program's, or the pool's own mutex. */
typedef struct QM_MEM_LOCK_S {
    void *pvLock;
} QM_MEM_LOCK_S;

/* One pool of equal-sized blocks with its two lists: the available list
 * (head iValidHeadID, ui32ValidBlkNum blocks) and the list of blocks handed
 * out (head iFreeHeadID, -1 when empty). Both grow and shrink at the head. */
typedef struct QM_MEM_POOL_INFO_S {
    int32_t iPoolID;          /* the pool's number, equal to its index */
    int32_t eType;            /* memory type, passed to the dynamic allocation */
    int32_t iBlkSize;         /* bytes of every block; 0 for a pool that was not described */
    int32_t iBlkNum;          /* blocks created so far, at most QM_MEM_POOL_BLK_MAX */
    uint32_t ui32ValidBlkNum; /* blocks on the available list */
    int32_t iValidHeadID;     /* first block of the available list; -1 when empty */
    int32_t iFreeHeadID;      /* first block handed out; -1 when none is */
    QM_MEM_LOCK_S stLock;     /* passed to pfnLock and pfnUnlock */
    QM_MEM_BLK_S stBlkArry[QM_MEM_POOL_BLK_MAX]; /* the blocks, by block number */
    QM_MEM_LOCK_PFN pfnLock;  /* never null while a configuration is installed */
    QM_MEM_LOCK_PFN pfnUnlock;
} QM_MEM_POOL_INFO_S;

/* The dynamic allocation of a memory type and its parameter block. */
typedef struct QM_MEM_FUNC_S {
    QM_MEM_DYN_ALLOC_PFN pfnAlloc;
    QM_MEM_DYN_RELEASE_PFN pfnRelease;
    QM_MEM_DYN_PARAM_S stParam;
} QM_MEM_FUNC_S;

/* The configuration of one memory type: its pools, indexed by pool number,
 * and (used for QM_MEM_MALLOC only) the function that grows them. */
typedef struct QM_MEM_TYPE_CFG_S {
    QM_MEM_POOL_INFO_S astPool[QM_MEM_POOL_TYPE_MAX];
    QM_MEM_FUNC_S stFunc;
} QM_MEM_TYPE_CFG_S;

/* Pool algorithms. All return 0 or -1 and report every failure through
 * Public_Log. QM_Pool_AllocBlk runs under the pool's lock, which its caller
 * holds. */
int32_t QM_MEM_Alloc_API(int32_t eType, int32_t iMemSize, QM_MEM_INFO_S *pstInfo, int32_t iFillMode,
                         int32_t iFillByte, const char *pcTag, int32_t iLine);
int32_t QM_MEM_AlonePoolAlloc(int32_t eType, int32_t iMemSize, QM_MEM_INFO_S *pstInfo, int32_t iFillMode,
                              int32_t iFillByte, const char *pcTag, int32_t iLine);
int32_t QM_MEM_AlonePoolFree(QM_MEM_INFO_S *pstInfo);
int32_t QM_Pool_AllocBlk(QM_MEM_POOL_INFO_S *pstPoolInfo);
int32_t QM_Mem_DynamicAlloc(QM_MEM_INFO_S *pstInfo);

/*
 * Configuration store. Every use of the configuration happens between
 * QM_MEM_CfgEnter and QM_MEM_CfgLeave, which hold it in place against
 * QM_MEM_SetConfig; they nest on one thread. QM_MEM_CfgGet returns the
 * installed configuration, one record per memory type, or null when none
 * is installed.
 */
void QM_MEM_CfgEnter(void);
void QM_MEM_CfgLeave(void);
QM_MEM_TYPE_CFG_S *QM_MEM_CfgGet(void);

/* Test hook, never exported: the pool record of a type and number while a
 * configuration is installed, else null. */
QM_MEM_POOL_INFO_S *QM_MEM_TestGetPool(int32_t eType, int32_t iPoolID);

#ifdef __cplusplus
}
#endif

#endif /* QM_MEM_POOL_H */
