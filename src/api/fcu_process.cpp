/*
 * QmAlgo_FCU_Process, the per-frame entry. No view producer exists yet, so
 * every request is refused.
 */
#include "api/fcu_internal.h"

int32_t QmAlgo_FCU_Process(void *pvHandle, FCU_IMAGE_S *pstSrc, const FCU_PROC_PARAM_S *pstReq,
                           FCU_PROC_OUT_S *pstOut)
{
    (void)pvHandle;
    (void)pstSrc;
    (void)pstReq;
    (void)pstOut;
    return FCU_ERR_PARAM;
}
