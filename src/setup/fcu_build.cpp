/*
 * The configuration chain from the circle on, and its release. Every step
 * belongs to a view family; this file only orders them, so that no family
 * has to know another.
 */
#include "setup/fcu_build.h"

#include "core/fcu_geometry.h"
#include "mapping/fcu_coord_map.h"
#include "ptz/fcu_ptz_geometry.h"
#include "tables/fcu_tables.h"

int32_t FCU_InitMapTables(FCU_CONTEXT_S *pstCtx)
{
    int32_t iRet;

    if (pstCtx == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_InitPTZPlane(pstCtx);
    if (iRet != 0) {
        return iRet;
    }
    FCU_InitWallPlane(pstCtx);
    iRet = FCU_InitPano360Table(pstCtx);
    if (iRet != 0) {
        return iRet;
    }
    return FCU_InitWallViewTable(pstCtx);
}

void FCU_ReleaseBuild(FCU_CONTEXT_S *pstCtx)
{
    int32_t m;

    /* Only the main half of a record has tables; the PTZ and wall planes
     * (stPtzPlane) never have any. */
    for (m = 0; m < FCU_MOUNT_IDX_NUM; m++) {
        FCU_MAP_PLANE_S *pstMain = &pstCtx->astMapTable[m].stMain;
        FCU_ReleaseLut(pstMain->pstLutY);
        pstMain->pstLutY = NULL;
        FCU_ReleaseLut(pstMain->pstLutC);
        pstMain->pstLutC = NULL;
    }
    FCU_ReleaseCoordMap(&pstCtx->stCoordMap);
}

void FCU_ResetBuild(FCU_CONTEXT_S *pstCtx)
{
    int32_t i;

    FCU_ReleaseBuild(pstCtx);
    for (i = 0; i < FCU_PTZ_SLOT_NUM; i++) {
        FCU_InvalidatePTZSlot(&pstCtx->astPtzSlot[i]);
        /* The rectilinear tables hold positions of the geometry that is gone. */
        pstCtx->astRectSlot[i].stKey.iValid = 0;
    }
}

int32_t FCU_BuildFromCircle(FCU_CONTEXT_S *pstCtx)
{
    int32_t iRet;

    iRet = FCU_CalcCircle(pstCtx);
    if (iRet != 0) {
        return iRet;
    }
    iRet = FCU_CheckRadius(pstCtx);
    if (iRet != 0) {
        return iRet;
    }
    iRet = FCU_InitMapTables(pstCtx);
    if (iRet != 0) {
        return iRet;
    }
    iRet = FCU_InitPTZHome(pstCtx);
    if (iRet != 0) {
        return iRet;
    }
    iRet = FCU_InitWallHome(pstCtx);
    if (iRet != 0) {
        return iRet;
    }
    return FCU_InitCoordMap(&pstCtx->stCoordMap, pstCtx);
}
