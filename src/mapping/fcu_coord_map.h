/*
 * The coordinate-mapping table of a handle: one point-mapping function per
 * target view (source, ceiling and desktop panoramas, lookup-table view) with
 * the parameter records it reads, and the trace record of an outline.
 */
#ifndef FCU_COORD_MAP_H
#define FCU_COORD_MAP_H

#include <stdint.h>

#include "core/fcu_coord_types.h"

struct FCU_CONTEXT_S;

/* Builds the table from the handle's planes, view sizes and home points: all
 * four entries, or none (what it obtained is given back on a failure).
 * 0, FCU_ERR_NULLPTR or FCU_ERR_NOMEM. */
int32_t FCU_InitCoordMap(FCU_COORD_MAP_S *pstMap, const struct FCU_CONTEXT_S *pstCtx);
/* Returns the five records of the table and clears the four parameter
 * pointers; the functions stay in place. A null table returns 0. */
int32_t FCU_ReleaseCoordMap(FCU_COORD_MAP_S *pstMap);

/* A PTZ-plane point to a working-frame point, by the model PTZ views are
 * rendered with, turned by the trace record's rotation. Returns 0. */
int32_t FCU_PTZPointToWork(float f32X, float f32Y, float *pf32OutX, float *pf32OutY,
                           const FCU_COORD_COMMON_S *pstCommon, const FCU_TRACE_S *pstTrace);

/* The mapping functions of the four entries. */
int32_t FCU_MapPTZToSource(float f32X, float f32Y, int32_t *piOutX, int32_t *piOutY, const void *pvParam,
                           const FCU_TRACE_S *pstTrace);
int32_t FCU_MapPTZToPanoCeiling(float f32X, float f32Y, int32_t *piOutX, int32_t *piOutY, const void *pvParam,
                                const FCU_TRACE_S *pstTrace);
int32_t FCU_MapPTZToPanoDesktop(float f32X, float f32Y, int32_t *piOutX, int32_t *piOutY, const void *pvParam,
                                const FCU_TRACE_S *pstTrace);
int32_t FCU_MapWallToWallView(float f32X, float f32Y, int32_t *piOutX, int32_t *piOutY, const void *pvParam,
                            const FCU_TRACE_S *pstTrace);

#endif /* FCU_COORD_MAP_H */
