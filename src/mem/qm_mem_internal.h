/*
 * Seams between the files of the memory service: the live-block registry,
 * the statistics record and the test hooks. Nothing outside src/mem and the
 * tests includes this header.
 */
#ifndef QM_MEM_INTERNAL_H
#define QM_MEM_INTERNAL_H

#include "mem/qm_mem.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One statistics row: bytes and blocks held, with their peaks. */
typedef struct QM_MEM_STAT_ROW_S {
    int32_t iBytes;
    int32_t iPeakBytes;
    int32_t iBlocks;
    int32_t iPeakBlocks;
} QM_MEM_STAT_ROW_S;

/* All counters of the service. */
typedef struct QM_MEM_STATS_S {
    int32_t iTotal;
    int32_t iPeak;
    QM_MEM_STAT_ROW_S astPool[QM_MEM_TYPE_NUM][QM_MEM_POOL_TYPE_MAX];
    QM_MEM_STAT_ROW_S astDynamic[QM_MEM_POOL_TYPE_MAX];
} QM_MEM_STATS_S;

/*
 * Live-block registry: every pointer the allocation API hands out is recorded
 * until it is released, so that a release of a pointer that is not (or no
 * longer) a live block is refused before its header is read. A released
 * block's memory may already be back with the system, so its header cannot
 * be trusted or even read.
 */
#define QM_MEM_LIVE_CLAIMED 0   /* live, header matches: removed from the registry */
#define QM_MEM_LIVE_UNKNOWN (-1) /* not a live block */
#define QM_MEM_LIVE_MISMATCH 1   /* live, but segment, size or pointer disagree */

int32_t QM_MEM_LiveAdd(void *pPtr); /* 0, or -1 when the registry cannot grow */
/* Checks a release against the registry and the block's header in one step,
 * so that two threads releasing the same block cannot both pass; pstHead
 * receives a copy of the header of a live block. */
int32_t QM_MEM_LiveClaim(void *pPtr, int32_t iSeg, int32_t iSize, QM_MEM_HEAD_S *pstHead);

/* Test hooks, never exported, and built only into what the tests link. */
typedef struct QM_MEM_TEST_EVENT_S {
    int32_t iOp;        /* 1 allocation (malloc or calloc), 0 release */
    int32_t iSeg;
    int32_t iSize;
    const char *pcTag;
    int32_t iLine;
    void *pPtr;         /* the pointer released, or the pointer handed out (null on failure) */
} QM_MEM_TEST_EVENT_S;

typedef void (*QM_MEM_TEST_OBSERVER_PFN)(const QM_MEM_TEST_EVENT_S *pstEvent, void *pvUser);

/* Calls pfn for every allocation and release of the API; null stops it. */
void QM_MEM_TestSetObserver(QM_MEM_TEST_OBSERVER_PFN pfn, void *pvUser);
/* Makes the iCount-th allocation from now fail as a refusal of the back-end
 * (1: the next one); 0 turns it off. */
void QM_MEM_TestFailAfter(int32_t iCount);
int32_t QM_MEM_TestLiveBlocks(void);
void QM_MEM_TestGetStats(QM_MEM_STATS_S *pstStats);
void QM_MEM_TestResetStats(void);

/* Blocks in the live registry, and a copy or reset of the statistics. */
int32_t QM_MEM_LiveCount(void);
void QM_MEM_StatSnapshot(QM_MEM_STATS_S *pstStats);
void QM_MEM_StatReset(void);

/* Called by the API on every allocation and release. The shared library
 * links the inert versions (qm_mem_hooks_off.cpp); only what the tests link
 * gets the test hooks (qm_mem_test.cpp), so no test hook ships. */
int32_t QM_MEM_HookShouldFail(void);
void QM_MEM_HookNotify(int32_t iOp, int32_t iSeg, int32_t iSize, const char *pcTag, int32_t iLine, void *pPtr);

#ifdef __cplusplus
}
#endif

#endif /* QM_MEM_INTERNAL_H */
