/*
 * The records of a handle's coordinate-mapping table: one point-mapping
 * function per target view with the parameter records it reads, and the
 * trace record of an outline. The handle holds the table; mapping/ builds
 * and uses it.
 */
#ifndef FCU_COORD_TYPES_H
#define FCU_COORD_TYPES_H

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
    FCU_COORD_ENTRY_S stWallView;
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

#endif /* FCU_COORD_TYPES_H */
