/*
 * Validation of the rectangle of a configuration record. A rectangle that
 * passes gives a working frame and a crop window inside the frame; one that
 * fails is refused before the handle is touched.
 */
#include "core/fcu_config_rect.h"

#include <math.h>

/* One direction of the rectangle, as fractions of the frame's side. */
static int32_t FCU_CheckExtent(float f32Lo, float f32Hi)
{
    if (f32Hi < f32Lo) {
        return FCU_ERR_PARAM;
    }
    /* An empty extent is a single column (row): it must be one of the frame. */
    if (f32Hi == f32Lo) {
        return f32Lo >= 0.0f && f32Lo < 1.0f ? 0 : FCU_ERR_PARAM;
    }
    /* Some part of (lo, hi) must lie inside (0, 1). */
    return f32Lo < 1.0f && f32Hi > 0.0f ? 0 : FCU_ERR_PARAM;
}

int32_t FCU_CheckConfigRect(const FCU_INIT_PARAM_S *pstParam, FCU_CALLER_E eCaller)
{
    const float f32L = pstParam->f32Left;
    const float f32R = pstParam->f32Right;
    const float f32T = pstParam->f32Top;
    const float f32B = pstParam->f32Bottom;

    if (!isfinite(f32L) || !isfinite(f32R) || !isfinite(f32T) || !isfinite(f32B)) {
        return FCU_ERR_PARAM;
    }
    /* Init replaces an empty rectangle by the whole frame. */
    if (eCaller == FCU_CALLER_INIT && (f32T == f32B || f32L == f32R)) {
        return 0;
    }
    if (FCU_CheckExtent(f32L, f32R) != 0 || FCU_CheckExtent(f32T, f32B) != 0) {
        return FCU_ERR_PARAM;
    }
    return 0;
}

int32_t FCU_CheckCropStart(FCU_CONTEXT_S *pstTry)
{
    const int32_t iRet = FCU_CalcCropWindow(pstTry);

    if (iRet != 0) {
        return iRet;
    }
    if (pstTry->iCropX < 0 || pstTry->iCropX >= pstTry->stParam.iSrcWidth || pstTry->iCropY < 0 ||
        pstTry->iCropY >= pstTry->stParam.iSrcHeight) {
        return FCU_ERR_PARAM;
    }
    return 0;
}
