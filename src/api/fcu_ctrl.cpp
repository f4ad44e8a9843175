/*
 * QmAlgo_FCU_Ctrl, the run-time reconfiguration of a live handle. It always
 * re-derives the working frame and the crop window; with iTableMode 2 it
 * releases and rebuilds everything from the circle on (the tables only if
 * the handle's Init asked for them). A record the handle cannot take is
 * refused before anything changes: it is first tried on a copy.
 */
#include <stdint.h>

#include "core/fcu_config_rect.h"
#include "core/fcu_geometry.h"
#include "setup/fcu_build.h"

#define FCU_CTRL_REBUILD 2

int32_t QmAlgo_FCU_Ctrl(void *pvHandle, const FCU_INIT_PARAM_S *pstParam)
{
    FCU_CONTEXT_S *pstCtx = (FCU_CONTEXT_S *)pvHandle;
    int32_t iRet;

    if (pstCtx == NULL || pstParam == NULL) {
        return FCU_ERR_NULLPTR;
    }
    if (FCU_CheckSourceSize(pstParam) != 0 || FCU_CheckConfigRect(pstParam, FCU_CALLER_CTRL) != 0) {
        return FCU_ERR_PARAM;
    }
    /* Without a rebuild the tables keep indexing the frame they were built
     * for: a frame of another size would be read outside. */
    if (pstParam->iTableMode != FCU_CTRL_REBUILD && (pstParam->iSrcWidth != pstCtx->stParam.iSrcWidth ||
                                                     pstParam->iSrcHeight != pstCtx->stParam.iSrcHeight)) {
        return FCU_ERR_PARAM;
    }
    iRet = FCU_TryGeometry(pstCtx, pstParam, FCU_CALLER_CTRL, pstParam->iTableMode == FCU_CTRL_REBUILD,
                           pstCtx->iTableMode);
    if (iRet != 0) {
        return iRet;
    }

    pstCtx->stParam = *pstParam;
    pstCtx->iCtrlDone = 1;
    FCU_CalcWorkFrame(pstCtx, FCU_CALLER_CTRL);
    iRet = FCU_CalcCropWindow(pstCtx);
    if (iRet != 0 || pstParam->iTableMode != FCU_CTRL_REBUILD) {
        return iRet;
    }
    FCU_ResetBuild(pstCtx);
    return FCU_BuildFromCircle(pstCtx);
}
