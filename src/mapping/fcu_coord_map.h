/*
 * The coordinate-mapping table of a handle: one point-mapping function per
 * target view (source, ceiling and desktop panoramas, lookup-table view) with
 * the parameter records it reads, and the trace record of an outline.
 */
#ifndef FCU_COORD_MAP_H
#define FCU_COORD_MAP_H

#include <stdint.h>

#define FCU_TRACE_BREAK 2
#define FCU_TRACE_END 4

typedef struct FCU_TRACE_S {
    int32_t iDirX;
    int32_t iDirY;
    int32_t iWinDX;
    int32_t iWinDY;
    int32_t iWinW;
    int32_t iWinH;
    int32_t iRadius;
    float f32Rotation;
} FCU_TRACE_S;

/* Maps a plane point to a pixel of the target view: 0 inside, FCU_TRACE_BREAK outside. */
typedef int32_t (*FCU_COORD_MAP_PFN)(float f32X, float f32Y, int32_t *piOutX, int32_t *piOutY,
                                     const void *pvParam, const FCU_TRACE_S *pstTrace);

typedef struct FCU_COORD_ENTRY_S {
    FCU_COORD_MAP_PFN pfnMap;
    void *pvParam;
} FCU_COORD_ENTRY_S;

typedef struct FCU_COORD_MAP_S {
    FCU_COORD_ENTRY_S stSource;
    FCU_COORD_ENTRY_S stPanoCeiling;
    FCU_COORD_ENTRY_S stPanoDesktop;
    FCU_COORD_ENTRY_S stLookup;
} FCU_COORD_MAP_S;

typedef struct FCU_COORD_COMMON_S {
    int32_t iWorkWidth;
    int32_t iWorkHeight;
    int32_t iHalfWidth;
    int32_t iHalfHeight;
    int32_t iPtzHalfW;
    int32_t iPtzHalfH;
    int32_t iWallHalfW;
    int32_t iWallHalfH;
    float f32RadiusWide;
    float f32RadiusThird;
} FCU_COORD_COMMON_S;

typedef struct FCU_COORD_SRC_S {
    int32_t iSquareX;
    int32_t iSquareY;
    FCU_COORD_COMMON_S *pstCommon;
} FCU_COORD_SRC_S;

typedef struct FCU_COORD_PANO_S {
    int32_t iPanoWidth;
    int32_t iPanoHeight;
    int32_t iCenterX;
    int32_t iCenterY;
    int32_t iInnerRadius;
    int32_t iOuterRadius;
    FCU_COORD_COMMON_S *pstCommon;
} FCU_COORD_PANO_S;

typedef struct FCU_COORD_LUT_S {
    int32_t iLutWidth;
    int32_t iLutHeight;
    int32_t iLutHalfW;
    int32_t iLutHalfH;
    int32_t iCenterX;
    int32_t iCenterY;
    int32_t iRadiusUse;
    FCU_COORD_COMMON_S *pstCommon;
} FCU_COORD_LUT_S;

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
int32_t FCU_MapWallToLookup(float f32X, float f32Y, int32_t *piOutX, int32_t *piOutY, const void *pvParam,
                            const FCU_TRACE_S *pstTrace);

#endif /* FCU_COORD_MAP_H */
