/*
 * The pool back-end of the allocation API. No pool configuration can be
 * installed yet, so it refuses every request: with pool mode switched on,
 * allocations fail and releases are refused, and the block stays allocated.
 */
#include "mem/qm_mem.h"

int32_t Public_GetAllocMem_API(int32_t iSeg, QM_MEM_HEAD_S *pstResult, int32_t iMemSize, int32_t iFillMode,
                               int32_t iFillByte, const char *pcTag, int32_t iLine)
{
    (void)iSeg;
    (void)pstResult;
    (void)iMemSize;
    (void)iFillMode;
    (void)iFillByte;
    (void)pcTag;
    (void)iLine;
    Public_Log(NULL, QM_MEM_LOG_ERROR, "Public_GetAllocMem_API  error\n");
    return -1;
}

int32_t QM_MEM_Free(QM_MEM_INFO_S *pstInfo)
{
    (void)pstInfo;
    Public_Log(NULL, QM_MEM_LOG_DETAIL, "QM_MEM_Free no statistics \n");
    return -1;
}
