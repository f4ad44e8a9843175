/*
 * FCU_Malloc and FCU_Free: the wrappers through which every subsystem takes
 * its blocks. A 16-byte prefix in front of the block records the total size
 * and the segment, so a release passes the memory service exactly the values
 * the allocation recorded. The unprefixed door serves the blocks whose owner
 * knows their size.
 */
#include "base/fcu_alloc.h"

#include <stdint.h>
#include <string.h>

#include "mem/qm_mem.h"

#define FCU_ALLOC_PREFIX 16

static const FCU_MEM_TAG_S s_stBlockAlloc = FCU_TAG_BLOCK_ALLOC;
static const FCU_MEM_TAG_S s_stBlockFree = FCU_TAG_BLOCK_FREE;

void *FCU_MemTake(int32_t iSeg, int32_t iSize, const FCU_MEM_TAG_S *pstTag)
{
    return Public_Malloc_API(iSeg, iSize, pstTag->pcTag, pstTag->iLine);
}

void *FCU_MemTakeZeroed(int32_t iSeg, int32_t iSize, int32_t iAlign, const FCU_MEM_TAG_S *pstTag)
{
    return Public_Calloc_API(iSeg, iSize, iAlign, pstTag->pcTag, pstTag->iLine);
}

void FCU_MemGive(int32_t iSeg, void *p, int32_t iSize, const FCU_MEM_TAG_S *pstTag)
{
    Public_Free_API(iSeg, p, iSize, pstTag->pcTag, pstTag->iLine);
}

void *FCU_Malloc(int32_t iSeg, int32_t iSize)
{
    int64_t i64Total = (int64_t)iSize + FCU_ALLOC_PREFIX;
    int32_t aiPrefix[2];
    uint8_t *pu8Block;

    if (i64Total > INT32_MAX) {
        return NULL;
    }
    pu8Block = (uint8_t *)FCU_MemTake(iSeg, (int32_t)i64Total, &s_stBlockAlloc);
    if (pu8Block == NULL) {
        return NULL;
    }
    aiPrefix[0] = (int32_t)i64Total;
    aiPrefix[1] = iSeg;
    memcpy(pu8Block, aiPrefix, sizeof(aiPrefix));
    return pu8Block + FCU_ALLOC_PREFIX;
}

void FCU_Free(void *p)
{
    uint8_t *pu8Block;
    int32_t aiPrefix[2];

    if (p == NULL) {
        return;
    }
    pu8Block = (uint8_t *)p - FCU_ALLOC_PREFIX;
    memcpy(aiPrefix, pu8Block, sizeof(aiPrefix));
    FCU_MemGive(aiPrefix[1], pu8Block, aiPrefix[0], &s_stBlockFree);
}
