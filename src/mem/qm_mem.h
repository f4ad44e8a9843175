/*
 * The memory service: tagged allocation and checked release (qm_mem_api.cpp),
 * the system-heap and pool back-ends, statistics and the log.
 *
 * Every block carries a 56-byte header directly below the pointer handed
 * out; a release is checked against it before anything is given back.
 * Nothing here knows about handles, tables or images.
 */
#ifndef QM_MEM_H
#define QM_MEM_H

#include <stddef.h>
#include <stdint.h>

/* The memory types, the number of size classes and the pool capacity are
 * part of the pool configuration the embedding program installs. */
#include "qm_algo_fcu.h"

#define QM_MEM_POOL_TYPE_MAX 32
#define QM_MEM_HEAP_BLKID QM_MEM_POOL_BLK_MAX /* block number of memory from the system heap */

#define QM_MEM_LOG_ERROR 7
#define QM_MEM_LOG_DETAIL 8

#define QM_MEM_DEFAULT_LOG_PATH "D:\\log.txt"

/* The record the layers of the service pass to one another. */
typedef struct QM_MEM_INFO_S {
    int32_t eType;
    int32_t iPoolID;
    int32_t iBlkID;
    int32_t iMemSize;
    uint32_t u32PhyAddr;
    void *ptrVirAddr;
} QM_MEM_INFO_S;

/* The block header: the 56 bytes ending right below the pointer handed out.
 * The back-ends report their result in a record of the same layout. */
typedef struct QM_MEM_HEAD_S {
    int32_t iSeg;
    int32_t iSize;
    int32_t iAlign;
    int32_t iReserved0;  /* not written */
    void *pPtr;
    uint32_t u32PhyAddr;
    int32_t iPoolID;
    int32_t iBlkID;
    int32_t iReserved1;  /* written 0 */
    int32_t iOffset;
    int32_t iAllocSize;
    int32_t eType;
    int32_t iReserved2;  /* not written */
} QM_MEM_HEAD_S;

#define QM_MEM_HEAD_SIZE 56

#ifdef __cplusplus
extern "C" {
#endif

/* Allocation API. */
void *Public_Malloc_API(int32_t iSeg, int32_t iMemSize, const char *pcTag, int32_t iLine);
void *Public_Calloc_API(int32_t iSeg, int32_t iMemSize, int32_t iAlign, const char *pcTag, int32_t iLine);
void Public_Free_API(int32_t iSeg, void *pPtr, int32_t iSize, const char *pcTag, int32_t iLine);

/* Back-ends: the system heap and the pools. */
int32_t Public_Malloc(int32_t iSeg, int32_t iMemSize, QM_MEM_HEAD_S *pstResult);
int32_t Public_GetAllocMem_API(int32_t iSeg, QM_MEM_HEAD_S *pstResult, int32_t iMemSize, int32_t iFillMode,
                               int32_t iFillByte, const char *pcTag, int32_t iLine);
int32_t QM_MEM_Free(QM_MEM_INFO_S *pstInfo);
int32_t QM_MEM_GetPoolID(int32_t iMemSize);

/* Statistics and log. */
void Public_StatisticsMemInf(const QM_MEM_INFO_S *pstInfo, int32_t iOperation);
void Public_Log(void *pvLogCtx, int32_t iLevel, const char *pcFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
void Public_WriteLogFile(const char *pcPath, const char *pcFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* Process-wide settings, read on every call. */
int32_t QM_MEM_GetPoolMode(void);
int32_t QM_MEM_GetLogLevel(void);

#ifdef __cplusplus
}
#endif

#endif /* QM_MEM_H */
