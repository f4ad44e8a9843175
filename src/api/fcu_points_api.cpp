/*
 * The two point entry points, QmAlgo_FCU_Point_Transform and
 * QmAlgo_FCU_CorrectPoint: the null checks, then the point mapping of
 * mapping/. They change nothing in the handle. Whatever the handle and the
 * request, neither reports a point that is no finite number as a result: a
 * transform refuses it, a correction gives the point back as it came (a
 * handle whose rectangle spans more than a float holds, say).
 */
#include <math.h>
#include <stddef.h>

#include "mapping/fcu_points.h"

static int32_t FCU_IsFinitePoint(const FCU_POINTF_S *pstPt)
{
    return isfinite(pstPt->f32X) && isfinite(pstPt->f32Y);
}

int32_t QmAlgo_FCU_Point_Transform(void *pvHandle, const FCU_POINT_PARAM_S *pstReq, FCU_POINTF_S *pstOut)
{
    FCU_POINTF_S stPt;
    int32_t iRet;

    if (pvHandle == NULL || pstReq == NULL || pstOut == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_PointTransform((const FCU_CONTEXT_S *)pvHandle, pstReq, &stPt);
    if (iRet != 0) {
        return iRet;
    }
    if (!FCU_IsFinitePoint(&stPt)) {
        return FCU_ERR_PARAM;
    }
    *pstOut = stPt;
    return 0;
}

int32_t QmAlgo_FCU_CorrectPoint(void *pvHandle, FCU_PROC_PARAM_S *pstReq, const FCU_POINTF_S *pstIn,
                                FCU_POINTF_S *pstOut)
{
    FCU_POINTF_S stIn;
    FCU_POINTF_S stPt;
    int32_t iRet;

    if (pvHandle == NULL || pstReq == NULL || pstIn == NULL || pstOut == NULL) {
        return FCU_ERR_NULLPTR;
    }
    /* Read whole first: the input and the result may be the same record. */
    stIn = *pstIn;
    iRet = FCU_CorrectPoint((const FCU_CONTEXT_S *)pvHandle, pstReq, &stIn, &stPt);
    if (iRet != 0) {
        return iRet;
    }
    *pstOut = FCU_IsFinitePoint(&stPt) ? stPt : stIn;
    return 0;
}
