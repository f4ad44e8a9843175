/*
 * QmAlgo_FCU_CorrectPoint: moves a fisheye point to where a request can be
 * served. Not available yet: every request is refused and nothing is written.
 */
#include "api/fcu_internal.h"

int32_t QmAlgo_FCU_CorrectPoint(void *pvHandle, FCU_PROC_PARAM_S *pstReq, const FCU_POINTF_S *pstIn,
                                FCU_POINTF_S *pstOut)
{
    (void)pvHandle;
    (void)pstReq;
    (void)pstIn;
    (void)pstOut;
    return FCU_ERR_PARAM;
}
