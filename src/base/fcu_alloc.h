/*
 * The one door to the memory service. Nothing else in the library calls
 * Public_*_API: the prefixed blocks of every subsystem, and the few blocks
 * whose size the owner keeps itself (the handle, the PTZ intermediate
 * planes), go through here with their tag from fcu_mem_tags.h.
 */
#ifndef FCU_ALLOC_H
#define FCU_ALLOC_H

#include <stdint.h>

#include "base/fcu_mem_tags.h"

/*
 * A block of iSize bytes behind a 16-byte prefix that records the total size
 * and the segment, so that FCU_Free can give it back with the values the
 * memory service checks. The memory is not cleared.
 */
void *FCU_Malloc(int32_t iSeg, int32_t iSize);
void FCU_Free(void *p);

/* A block without prefix: the caller keeps its size and gives it back with
 * FCU_MemGive under the same segment and size. FCU_MemTakeZeroed clears it
 * and aligns it to iAlign bytes. */
void *FCU_MemTake(int32_t iSeg, int32_t iSize, const FCU_MEM_TAG_S *pstTag);
void *FCU_MemTakeZeroed(int32_t iSeg, int32_t iSize, int32_t iAlign, const FCU_MEM_TAG_S *pstTag);
void FCU_MemGive(int32_t iSeg, void *p, int32_t iSize, const FCU_MEM_TAG_S *pstTag);

#endif /* FCU_ALLOC_H */
