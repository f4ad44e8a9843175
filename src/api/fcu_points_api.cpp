/*
 * The two point entry points, QmAlgo_FCU_Point_Transform and
 * QmAlgo_FCU_CorrectPoint: the null checks, then the point mapping of
 * mapping/. They change nothing in the handle.
 */
#include <stddef.h>

#include "mapping/fcu_points.h"

int32_t QmAlgo_FCU_Point_Transform(void *pvHandle, const FCU_POINT_PARAM_S *pstReq, FCU_POINTF_S *pstOut)
{
    if (pvHandle == NULL || pstReq == NULL || pstOut == NULL) {
        return FCU_ERR_NULLPTR;
    }
    return FCU_PointTransform((const FCU_CONTEXT_S *)pvHandle, pstReq, pstOut);
}

int32_t QmAlgo_FCU_CorrectPoint(void *pvHandle, FCU_PROC_PARAM_S *pstReq, const FCU_POINTF_S *pstIn,
                                FCU_POINTF_S *pstOut)
{
    if (pvHandle == NULL || pstReq == NULL || pstIn == NULL || pstOut == NULL) {
        return FCU_ERR_NULLPTR;
    }
    return FCU_CorrectPoint((const FCU_CONTEXT_S *)pvHandle, pstReq, pstIn, pstOut);
}
