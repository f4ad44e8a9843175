/*
 * The handle of one correction instance, the internal view request, and the
 * allocation wrappers every subsystem takes its blocks with.
 */
#ifndef FCU_INTERNAL_H
#define FCU_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "qm_algo_fcu.h"
#include "mapping/fcu_coord_map.h"
#include "panorama/fcu_lut.h"
#include "ptz/fcu_ptz_slot.h"

/* Largest source side, and largest working-frame side, that a handle takes. */
#define FCU_SIZE_MAX 10240

/* Number of table sets, by mount index: 0 ceiling, 1 desktop, 2 wall and other. */
#define FCU_MOUNT_IDX_NUM 3
#define FCU_MOUNT_IDX_CEILING 0
#define FCU_MOUNT_IDX_DESKTOP 1
#define FCU_MOUNT_IDX_WALL 2

/* Inner radius of the 360-degree tables. */
#define FCU_INNER_RADIUS 10

/* All state of one instance. Allocated zeroed; the member order is fixed. */
typedef struct FCU_CONTEXT_S {
    int32_t iTableMode;
    int32_t iWorkWidth;
    int32_t iWorkHeight;
    int32_t iWorkStride;
    int32_t iWorkStrideC;
    int32_t iCenterX;
    int32_t iCenterY;
    int32_t iSquareX;
    int32_t iSquareY;
    int32_t iSquareW;
    int32_t iSquareH;
    int32_t iRadiusRef;
    int32_t iRadius;
    int32_t iRadiusUse;
    int32_t iHalfWidth;
    int32_t iHalfHeight;
    int32_t iInnerRadius;
    int32_t iPtzHomeX;
    int32_t iPtzHomeY;
    int32_t iWallHomeX;
    int32_t iWallHomeY;
    float f32RadiusThird;
    float f32RadiusWide;
    FCU_MAP_TABLE_S stPtzPlane;  /* stMain the PTZ plane, stAux the wall plane; no tables */
    FCU_MAP_TABLE_S astMapTable[FCU_MOUNT_IDX_NUM];
    FCU_PTZ_SLOT_S astPtzSlot[FCU_PTZ_SLOT_NUM];
    int32_t iSeg;
    FCU_COORD_MAP_S stCoordMap;
    FCU_INIT_PARAM_S stParam;    /* last record of Init or Ctrl; Left and Top adjusted */
    int32_t iCtrlDone;
    int32_t iCropWidth;
    int32_t iCropHeight;
    int32_t iCropX;
    int32_t iCropY;
    int32_t iCropW;
    int32_t iCropH;
    int32_t iCropXC;
    int32_t iCropYC;
    int32_t iCropWC;
    int32_t iCropHC;
    int32_t iElliptic;
} FCU_CONTEXT_S;

/* One view request from the frame entry to the dispatcher and the producers. */
typedef struct FCU_VIEW_REQ_S {
    int32_t iMountIdx;
    int32_t iViewFlag;
    int32_t iShift;
    int32_t iPtzChannel;
    int32_t iPtzX;
    int32_t iPtzY;
    int32_t iPtzW;
    int32_t iPtzH;
    int32_t iOutWidth;
    int32_t iOutHeight;
    int32_t iDirX;
    int32_t iDirY;
} FCU_VIEW_REQ_S;

/* The view flag a view mode code selects (any code not listed selects the
 * lookup-table view), and the mount index of a mount type. */
int32_t FCU_ViewFlagOf(int32_t iViewMode);
int32_t FCU_MountIndexOf(int32_t iMountType);

/* Completes the plane pointers of the source and the result and calls the
 * producer of the requested view. */
int32_t FCU_DispatchView(FCU_CONTEXT_S *pstCtx, FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                         const FCU_VIEW_REQ_S *pstReq);

/*
 * Allocation wrappers: a block of iSize bytes behind a 16-byte prefix that
 * records the total size and the segment, so that FCU_Free can give it back
 * with the values the memory service checks. The memory is not cleared.
 */
void *FCU_Malloc(int32_t iSeg, int32_t iSize);
void FCU_Free(void *p);

/* Releases everything a build made from the circle on (the tables of the
 * four map-table records and the coordinate-mapping table) and clears the
 * pointers. The PTZ channel caches and the handle stay. */
void FCU_ReleaseBuild(FCU_CONTEXT_S *pstCtx);
/* Builds everything from the circle on, from the working frame and crop
 * window in place: the circle and its square (refusing a circle the views
 * cannot use), the planes and tables, the home points, the coordinate
 * mapping. The first failing step ends it. */
int32_t FCU_BuildFromCircle(FCU_CONTEXT_S *pstCtx);
/* Gives back a previous build and makes every PTZ channel cache rebuild. */
void FCU_ResetBuild(FCU_CONTEXT_S *pstCtx);

#endif /* FCU_INTERNAL_H */
