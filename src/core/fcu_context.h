/*
 * The handle of one correction instance and the internal view request.
 * Every layer below the entry points reads these; nothing here calls up.
 */
#ifndef FCU_CONTEXT_H
#define FCU_CONTEXT_H

#include <stddef.h>
#include <stdint.h>

#include "qm_algo_fcu.h"
#include "core/fcu_bands.h"
#include "core/fcu_coord_types.h"
#include "core/fcu_lut.h"
#include "core/fcu_ptz_slot.h"
#include "core/fcu_rect_slot.h"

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
    FCU_RECT_SLOT_S astRectSlot[FCU_PTZ_SLOT_NUM]; /* rectilinear view caches, by channel */
    FCU_EXEC_S stExec;           /* the caller's executor; zeroed: none */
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
    /* The PTZ producer of the request's mount, chosen once when its window
     * is placed (ptz/fcu_ptz_place.h); null for the other views. */
    const struct FCU_PTZ_MOUNT_S *pstPtzMount;
} FCU_VIEW_REQ_S;

/* The view flag a view mode code selects (any code not listed selects the
 * lookup-table view), and the mount index of a mount type. */
int32_t FCU_ViewFlagOf(int32_t iViewMode);
int32_t FCU_MountIndexOf(int32_t iMountType);

#endif /* FCU_CONTEXT_H */
