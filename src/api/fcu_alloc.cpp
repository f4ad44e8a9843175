/*
 * FCU_Malloc and FCU_Free: the wrappers through which every subsystem takes
 * its blocks. A 16-byte prefix in front of the block records the total size
 * and the segment, so a release passes the memory service exactly the values
 * the allocation recorded.
 */
#include <stdint.h>
#include <string.h>

#include "api/fcu_internal.h"
#include "mem/qm_mem.h"

#define FCU_ALLOC_PREFIX 16

void *FCU_Malloc(int32_t iSeg, int32_t iSize)
{
    int64_t i64Total = (int64_t)iSize + FCU_ALLOC_PREFIX;
    int32_t aiPrefix[2];
    uint8_t *pu8Block;

    if (i64Total > INT32_MAX) {
        return NULL;
    }
    pu8Block = (uint8_t *)Public_Malloc_API(iSeg, (int32_t)i64Total, "FCU_Malloc", 73);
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
    Public_Free_API(aiPrefix[1], pu8Block, aiPrefix[0], "FCU_Free", 91);
}
