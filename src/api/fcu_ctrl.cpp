/*
 * QmAlgo_FCU_Ctrl, the run-time reconfiguration of a live handle. Not
 * available yet: every call is refused and the handle is left as it is.
 */
#include "api/fcu_internal.h"

int32_t QmAlgo_FCU_Ctrl(void *pvHandle, const FCU_INIT_PARAM_S *pstParam)
{
    (void)pvHandle;
    (void)pstParam;
    return FCU_ERR_PARAM;
}
