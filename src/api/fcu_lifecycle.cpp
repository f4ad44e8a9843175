/*
 * The handle's lifecycle: QmAlgo_FCU_Creat, QmAlgo_FCU_Init, QmAlgo_FCU_Release
 * and QmAlgo_FCU_GetLibInfo. Init validates the record, stores it and runs
 * the configuration chain; the first failing step ends it, and whatever the
 * steps before it built stays in the handle for Release to take down.
 */
#include <stdint.h>

#include "base/fcu_alloc.h"
#include "core/fcu_config_rect.h"
#include "core/fcu_geometry.h"
#include "setup/fcu_build.h"

static const FCU_MEM_TAG_S s_stHandleAlloc = FCU_TAG_HANDLE_ALLOC;
static const FCU_MEM_TAG_S s_stHandleFree = FCU_TAG_HANDLE_FREE;

void *QmAlgo_FCU_Creat(int32_t iSeg)
{
    FCU_CONTEXT_S *pstCtx =
        (FCU_CONTEXT_S *)FCU_MemTakeZeroed(iSeg, (int32_t)sizeof(FCU_CONTEXT_S), 16, &s_stHandleAlloc);

    if (pstCtx == NULL) {
        return NULL;
    }
    pstCtx->iSeg = iSeg;
    return pstCtx;
}

int32_t QmAlgo_FCU_Init(void *pvHandle, const FCU_INIT_PARAM_S *pstParam)
{
    FCU_CONTEXT_S *pstCtx = (FCU_CONTEXT_S *)pvHandle;
    int32_t iRet;

    if (pstCtx == NULL || pstParam == NULL) {
        return FCU_ERR_NULLPTR;
    }
    if (FCU_CheckSourceSize(pstParam) != 0 || FCU_CheckConfigRect(pstParam, FCU_CALLER_INIT) != 0) {
        return FCU_ERR_PARAM;
    }

    /* A geometry the views cannot use is refused on a copy first, so that
     * the handle keeps its previous, consistent configuration. */
    iRet = FCU_TryGeometry(pstCtx, pstParam, FCU_CALLER_INIT, 1, pstParam->iTableMode);
    if (iRet != 0) {
        return iRet;
    }
    /* A second Init starts from an empty build, so nothing of the first
     * leaks and no channel shows a view of the old circle. */
    FCU_ResetBuild(pstCtx);
    pstCtx->stParam = *pstParam;
    pstCtx->iTableMode = pstParam->iTableMode;
    FCU_CalcWorkFrame(pstCtx, FCU_CALLER_INIT);
    iRet = FCU_CalcCropWindow(pstCtx);
    if (iRet != 0) {
        return iRet;
    }
    return FCU_BuildFromCircle(pstCtx);
}

int32_t QmAlgo_FCU_Release(void *pvHandle)
{
    FCU_CONTEXT_S *pstCtx = (FCU_CONTEXT_S *)pvHandle;
    int32_t i;

    if (pstCtx == NULL) {
        return FCU_ERR_NULLPTR;
    }
    FCU_ReleaseBuild(pstCtx);
    for (i = 0; i < FCU_PTZ_SLOT_NUM; i++) {
        FCU_ReleasePTZSlot(&pstCtx->astPtzSlot[i]);
        FCU_ReleasePTZSlot(&pstCtx->astRectSlot[i].stMap);
    }
    FCU_MemGive(pstCtx->iSeg, pstCtx, (int32_t)sizeof(FCU_CONTEXT_S), &s_stHandleFree);
    return 0;
}

int32_t QmAlgo_FCU_GetLibInfo(void *pvInfo)
{
    (void)pvInfo;
    return 0;
}

int32_t QmAlgo_FCU_GetGeometry(void *pvHandle, FCU_GEOMETRY_S *pstGeo)
{
    const FCU_CONTEXT_S *pstCtx = (const FCU_CONTEXT_S *)pvHandle;
    const FCU_MAP_TABLE_S *pstPano;
    const FCU_MAP_PLANE_S *pstLut;

    if (pstCtx == NULL || pstGeo == NULL) {
        return FCU_ERR_NULLPTR;
    }
    pstPano = &pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING];
    pstLut = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
    pstGeo->iSrcWidth = pstCtx->stParam.iSrcWidth;
    pstGeo->iSrcHeight = pstCtx->stParam.iSrcHeight;
    pstGeo->iWorkWidth = pstCtx->iWorkWidth;
    pstGeo->iWorkHeight = pstCtx->iWorkHeight;
    pstGeo->iElliptic = pstCtx->iElliptic;
    pstGeo->iCropX = pstCtx->iCropX;
    pstGeo->iCropY = pstCtx->iCropY;
    pstGeo->iCropW = pstCtx->iCropW;
    pstGeo->iCropH = pstCtx->iCropH;
    pstGeo->iCenterX = pstCtx->iCenterX;
    pstGeo->iCenterY = pstCtx->iCenterY;
    pstGeo->iRadius = pstCtx->iRadius;
    pstGeo->iRadiusUse = pstCtx->iRadiusUse;
    pstGeo->iSquareX = pstCtx->iSquareX;
    pstGeo->iSquareY = pstCtx->iSquareY;
    pstGeo->iSquareSide = pstCtx->iSquareW;
    pstGeo->iPtzPlaneW = pstCtx->stPtzPlane.stMain.iWidth;
    pstGeo->iPtzPlaneH = pstCtx->stPtzPlane.stMain.iHeight;
    pstGeo->iWallPlaneSide = pstCtx->stPtzPlane.stAux.iWidth;
    pstGeo->iPanoWidth = pstPano->stMain.iWidth;
    pstGeo->iPanoHeight = pstPano->stMain.iHeight;
    pstGeo->iPanoViewWidth = pstPano->stAux.iWidth;
    pstGeo->iPanoViewHeight = pstPano->stAux.iHeight;
    pstGeo->iLookupWidth = pstLut->iWidth;
    pstGeo->iLookupHeight = pstLut->iHeight;
    pstGeo->iHasTables = pstPano->stMain.pstLutY != NULL && pstLut->pstLutY != NULL;
    pstGeo->iCtrlDone = pstCtx->iCtrlDone;
    return 0;
}
