/*
 * The PTZ plane: its size, and the point conversion from fisheye offsets to
 * plane offsets by the arc model. Single precision in the order written.
 */
#include "ptz/fcu_ptz_geometry.h"

#include <math.h>

#include "api/fcu_numeric.h"

int32_t FCU_FishToPTZ(int32_t a, int32_t b, int32_t *piU, int32_t *piV, int32_t iRadius)
{
    const float f = (float)(iRadius * iRadius) / sqrtf((float)(a * a + b * b) + 1.0f);
    const float t = asinf((float)a / f);

    *piU = FCU_TruncF(t * f);
    *piV = FCU_TruncF((f - cosf(t) * f) + (float)b);
    return 0;
}

int32_t FCU_InitPTZPlane(FCU_CONTEXT_S *pstCtx)
{
    FCU_MAP_PLANE_S *pstPlane = &pstCtx->stPtzPlane.stMain;
    int32_t iU;
    int32_t iV;

    /* The plane reaches from its centre to the rim of the circle of radius
     * iRadiusRef, both ways. */
    FCU_FishToPTZ(pstCtx->iRadiusRef, 0, &iU, &iV, pstCtx->iRadius);
    pstPlane->iWidth = (iU & ~1) * 2;
    FCU_FishToPTZ(0, pstCtx->iRadiusRef, &iU, &iV, pstCtx->iRadius);
    pstPlane->iHeight = (iV & ~1) * 2;
    pstPlane->iWidthC = (pstPlane->iWidth + 1) >> 1;
    pstPlane->iHeightC = (pstPlane->iHeight + 1) >> 1;
    pstPlane->iStride = pstCtx->iWorkStride;
    pstPlane->iStrideC = pstCtx->iWorkStrideC;
    pstPlane->pstLutY = NULL;
    pstPlane->pstLutC = NULL;
    return 0;
}
