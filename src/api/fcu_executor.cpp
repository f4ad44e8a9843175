/*
 * QmAlgo_FCU_SetExecutor: the caller's parallel-for for one handle. The
 * library only ever calls it from inside a call on the handle, through the
 * band runner (core/fcu_bands.h).
 */
#include <stddef.h>

#include "core/fcu_context.h"

int32_t QmAlgo_FCU_SetExecutor(void *pvHandle, FCU_RUN_PFN pfnRun, void *pvCtx, int32_t iThreads)
{
    FCU_CONTEXT_S *pstCtx = (FCU_CONTEXT_S *)pvHandle;

    if (pstCtx == NULL) {
        return FCU_ERR_NULLPTR;
    }
    if (pfnRun == NULL) {
        /* A context without a function is a caller's mistake, not a removal. */
        if (pvCtx != NULL) {
            return FCU_ERR_PARAM;
        }
        pstCtx->stExec.pfnRun = NULL;
        pstCtx->stExec.pvCtx = NULL;
        pstCtx->stExec.iThreads = 1;
        return 0;
    }
    if (iThreads < 1 || iThreads > FCU_EXEC_THREADS_MAX) {
        return FCU_ERR_PARAM;
    }
    pstCtx->stExec.pfnRun = pfnRun;
    pstCtx->stExec.pvCtx = pvCtx;
    pstCtx->stExec.iThreads = iThreads;
    return 0;
}
