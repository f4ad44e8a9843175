/*
 * Every tag and line number under which the library calls the memory
 * service, in one place. An embedding program's allocator and its logs see
 * these pairs, and the tests observe them, so each is fixed: changing one
 * changes what a caller's memory log shows.
 */
#ifndef FCU_MEM_TAGS_H
#define FCU_MEM_TAGS_H

#include <stdint.h>

/* One call site as the memory service sees it. */
typedef struct FCU_MEM_TAG_S {
    const char *pcTag;
    int32_t iLine;
} FCU_MEM_TAG_S;

/* The handle itself: one zeroed, 16-byte aligned block per Creat, given back by Release. */
#define FCU_TAG_HANDLE_ALLOC {"QmAlgo_FCU_Creat", 724}
#define FCU_TAG_HANDLE_FREE {"QmAlgo_FCU_Release", 1975}

/* Every prefixed block (tables, chunks, channel caches): the size and segment ride in the prefix. */
#define FCU_TAG_BLOCK_ALLOC {"FCU_Malloc", 73}
#define FCU_TAG_BLOCK_FREE {"FCU_Free", 91}

/* The three intermediate planes of a scaled ceiling or desktop PTZ view, taken for one call. */
#define FCU_TAG_PTZ_PLANE_ALLOC {{"FCU_GetPTZImg", 2024}, {"FCU_GetPTZImg", 2025}, {"FCU_GetPTZImg", 2026}}
#define FCU_TAG_PTZ_PLANE_FREE {{"FCU_GetPTZImg", 2079}, {"FCU_GetPTZImg", 2082}, {"FCU_GetPTZImg", 2085}}

/* The same planes of a scaled wall PTZ view (FCU_GetWallPTZImg; the tag keeps
 * the name memory logs have always shown). */
#define FCU_TAG_WALL_PLANE_ALLOC {{"FCU_GetPTZImg2", 2136}, {"FCU_GetPTZImg2", 2137}, {"FCU_GetPTZImg2", 2138}}
#define FCU_TAG_WALL_PLANE_FREE {{"FCU_GetPTZImg2", 2190}, {"FCU_GetPTZImg2", 2193}, {"FCU_GetPTZImg2", 2196}}

/* The chroma block of a scaled PTZ view with interleaved (NV12) chroma: both
 * chroma planes scaled, then paired into the result's rows; taken for one
 * QmAlgo_FCU_ProcessFrame call. */
#define FCU_TAG_PTZ_ROW_ALLOC {"FCU_ProducePTZFrame", 1}
#define FCU_TAG_PTZ_ROW_FREE {"FCU_ProducePTZFrame", 2}

/* Segment of the PTZ channel caches, whatever the handle's: they outlive any one configuration. */
#define FCU_PTZ_CACHE_SEG 1

#endif /* FCU_MEM_TAGS_H */
