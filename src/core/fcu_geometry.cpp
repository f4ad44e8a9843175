/*
 * The working frame, the crop window, the circle and its square, derived
 * from the handle's copy of the configuration record. Float steps are
 * written in the order the geometry fixes, in single precision; every
 * conversion to an integer goes through the trunc helpers. Allocates nothing.
 */
#include "core/fcu_geometry.h"

#include "base/fcu_numeric.h"
#include "core/fcu_config_rect.h"

/* A circle rectangle this many pixels wider than high (or higher than wide)
 * marks an anamorphic source. */
#define FCU_ELLIPTIC_MIN_DIFF 30

static float FCU_PositiveOrZero(float f32V)
{
    return f32V > 0.0f ? f32V : 0.0f;
}

void FCU_CalcWorkFrame(FCU_CONTEXT_S *pstCtx, FCU_CALLER_E eCaller)
{
    FCU_INIT_PARAM_S *pstP = &pstCtx->stParam;
    const float f32W = (float)pstP->iSrcWidth;
    const float f32H = (float)pstP->iSrcHeight;
    int32_t iWpx;
    int32_t iHpx;
    int64_t i64Diff;

    /* The branch is chosen on the rectangle as the caller gave it, before
     * Init replaces a degenerate one by the whole frame. */
    iWpx = FCU_TruncF((pstP->f32Right - pstP->f32Left) * f32W);
    iHpx = FCU_TruncF((pstP->f32Bottom - pstP->f32Top) * f32H);
    if (eCaller == FCU_CALLER_INIT && (pstP->f32Top == pstP->f32Bottom || pstP->f32Left == pstP->f32Right)) {
        pstP->f32Left = 0.0f;
        pstP->f32Right = 1.0f;
        pstP->f32Top = 0.0f;
        pstP->f32Bottom = 1.0f;
    }

    i64Diff = (int64_t)iWpx - (int64_t)iHpx;
    if (i64Diff < 0) {
        i64Diff = -i64Diff;
    }
    if (i64Diff < FCU_ELLIPTIC_MIN_DIFF) {
        pstP->f32Left += 0.0005f;
        pstP->f32Top += 0.0005f;
        pstCtx->iWorkWidth = (FCU_TruncF((pstP->f32Right - pstP->f32Left) * f32W) / 8) * 8;
        pstCtx->iWorkHeight = (FCU_TruncF((pstP->f32Bottom - pstP->f32Top) * f32H) / 8) * 8;
        /* A circular rectangle ends any earlier elliptic crop, so that the
         * crop window follows the rectangle of this call. */
        pstCtx->iElliptic = 0;
    } else {
        pstP->f32Top += 0.003f;
        if (pstP->f32Right - pstP->f32Left > 0.9999f) {
            pstCtx->iCropWidth = pstP->iSrcWidth;
        } else {
            /* Rounds up by a whole step even when t is already a multiple. */
            int32_t t = FCU_TruncF(f32W * (pstP->f32Right - pstP->f32Left));
            pstCtx->iCropWidth = eCaller == FCU_CALLER_INIT ? ((t + 8) / 8) * 8 : ((t + 4) / 4) * 4;
        }
        if (pstP->f32Bottom - pstP->f32Top > 0.9999f) {
            pstCtx->iCropHeight = pstP->iSrcHeight;
        } else {
            int32_t t = FCU_TruncF(f32H * (pstP->f32Bottom - pstP->f32Top));
            pstCtx->iCropHeight = ((t + 4) / 4) * 4;
        }
        pstCtx->iWorkWidth = pstCtx->iCropHeight;
        pstCtx->iWorkHeight = pstCtx->iCropHeight;
        pstCtx->iElliptic = 1;
    }

    pstCtx->iWorkStride = pstCtx->iWorkWidth;
    pstCtx->iWorkStrideC = (pstCtx->iWorkWidth + 1) >> 1;
    pstCtx->iHalfWidth = pstCtx->iWorkWidth >> 1;
    pstCtx->iHalfHeight = pstCtx->iWorkHeight >> 1;
    pstCtx->iInnerRadius = FCU_INNER_RADIUS;
    pstCtx->iRadiusRef = FCU_Min32(pstCtx->iHalfWidth - 1, pstCtx->iHalfHeight - 1);
    pstCtx->f32RadiusThird = (float)(pstCtx->iRadiusRef / 3);
    pstCtx->f32RadiusWide = (float)((double)pstCtx->iRadiusRef * 1.6);
}

int32_t FCU_CalcCropWindow(FCU_CONTEXT_S *pstCtx)
{
    const FCU_INIT_PARAM_S *pstP;

    if (pstCtx == NULL) {
        return FCU_ERR_NULLPTR;
    }
    pstP = &pstCtx->stParam;
    pstCtx->iCropX = FCU_TruncF(FCU_PositiveOrZero((float)pstP->iSrcWidth * pstP->f32Left));
    pstCtx->iCropY = FCU_TruncF(FCU_PositiveOrZero((float)pstP->iSrcHeight * pstP->f32Top));
    if (pstCtx->iElliptic == 1) {
        pstCtx->iCropW = pstCtx->iCropWidth;
        pstCtx->iCropH = pstCtx->iCropHeight;
    } else {
        pstCtx->iCropW = pstCtx->iWorkWidth;
        pstCtx->iCropH = pstCtx->iWorkHeight;
    }
    pstCtx->iCropXC = pstCtx->iCropX >> 1;
    pstCtx->iCropYC = pstCtx->iCropY >> 1;
    pstCtx->iCropWC = pstCtx->iCropW >> 1;
    pstCtx->iCropHC = pstCtx->iCropH >> 1;
    return 0;
}

int32_t FCU_CheckRect(const FCU_RECT_S *pstRect)
{
    float af32V[4];
    int i;

    if (pstRect == NULL) {
        return FCU_ERR_NULLPTR;
    }
    af32V[0] = pstRect->f32Left;
    af32V[1] = pstRect->f32Right;
    af32V[2] = pstRect->f32Top;
    af32V[3] = pstRect->f32Bottom;
    for (i = 0; i < 4; i++) {
        /* Written so that a NaN fails. */
        if (!(af32V[i] >= 0.0f && af32V[i] <= 1.0f)) {
            return FCU_ERR_PARAM;
        }
    }
    if (!(pstRect->f32Right > pstRect->f32Left) || !(pstRect->f32Bottom > pstRect->f32Top)) {
        return FCU_ERR_PARAM;
    }
    return 0;
}

int32_t FCU_CalcCircle(FCU_CONTEXT_S *pstCtx)
{
    int32_t r;
    int32_t cx;
    int32_t cy;
    int32_t sx;
    int32_t sy;

    if (pstCtx == NULL) {
        return FCU_ERR_NULLPTR;
    }
    /* The circle always fills the working frame. */
    r = FCU_Min32(FCU_TruncF((float)pstCtx->iWorkWidth * 0.5f), FCU_TruncF((float)pstCtx->iWorkHeight * 0.5f));
    cx = FCU_TruncF((float)pstCtx->iWorkWidth * 0.5f + 0.5f);
    cy = FCU_TruncF((float)pstCtx->iWorkHeight * 0.5f + 0.5f);
    sx = 2 * (r & ~3);
    sy = sx;
    if (sx + (cx - r) > pstCtx->iWorkWidth) {
        sx = (pstCtx->iWorkWidth - (cx - r)) & ~7;
    }
    if (sy + (cy - r) > pstCtx->iWorkHeight) {
        sy = (pstCtx->iWorkHeight - (cy - r)) & ~7;
    }
    pstCtx->iCenterX = cx;
    pstCtx->iCenterY = cy;
    pstCtx->iSquareX = cx - (sx >> 1);
    pstCtx->iSquareY = cy - (sy >> 1);
    pstCtx->iSquareW = FCU_Min32(sx, sy);
    pstCtx->iSquareH = pstCtx->iSquareW;
    pstCtx->iRadius = r;
    pstCtx->iRadiusUse = r - 2;
    return 0;
}

int32_t FCU_CheckSourceSize(const FCU_INIT_PARAM_S *pstParam)
{
    /* One unsigned compare per side covers 0, negative and too large. */
    if ((uint32_t)pstParam->iSrcWidth - 1u > (uint32_t)(FCU_SIZE_MAX - 1) ||
        (uint32_t)pstParam->iSrcHeight - 1u > (uint32_t)(FCU_SIZE_MAX - 1)) {
        return FCU_ERR_PARAM;
    }
    return 0;
}

int32_t FCU_CheckWorkFrame(const FCU_CONTEXT_S *pstCtx)
{
    if (pstCtx->iWorkWidth < 1 || pstCtx->iWorkWidth > FCU_SIZE_MAX || pstCtx->iWorkHeight < 1 ||
        pstCtx->iWorkHeight > FCU_SIZE_MAX) {
        return FCU_ERR_PARAM;
    }
    return 0;
}

/* A usable radius of 0 or 1 gives a panorama of width 0, for which no table
 * layout exists. When tables are to be built, a radius below 12 leaves the
 * 360-degree tables without rows (and at 2 or 3 the chord-stretch table
 * without columns), so the views could not be made. */
int32_t FCU_CheckRadius(const FCU_CONTEXT_S *pstCtx)
{
    if (pstCtx->iRadiusUse < FCU_RADIUS_USE_MIN) {
        return FCU_ERR_PARAM;
    }
    if (pstCtx->iTableMode == 1 && pstCtx->iRadiusUse < FCU_RADIUS_USE_MIN_TABLES) {
        return FCU_ERR_PARAM;
    }
    return 0;
}

int32_t FCU_TryGeometry(const FCU_CONTEXT_S *pstCtx, const FCU_INIT_PARAM_S *pstParam, FCU_CALLER_E eCaller,
                        int32_t iWithCircle, int32_t iTableMode)
{
    FCU_CONTEXT_S stTry = *pstCtx;
    int32_t iRet;

    stTry.stParam = *pstParam;
    stTry.iTableMode = iTableMode;
    FCU_CalcWorkFrame(&stTry, eCaller);
    iRet = FCU_CheckWorkFrame(&stTry);
    if (iRet == 0) {
        iRet = FCU_CheckCropStart(&stTry);
    }
    if (iRet != 0 || !iWithCircle) {
        return iRet;
    }
    iRet = FCU_CalcCircle(&stTry);
    if (iRet != 0) {
        return iRet;
    }
    return FCU_CheckRadius(&stTry);
}

void FCU_CropScale(const FCU_CONTEXT_S *pstCtx, float *pf32Sx, float *pf32Sy)
{
    *pf32Sx = 1.0f;
    *pf32Sy = 1.0f;
    if (pstCtx->iElliptic != 0) {
        *pf32Sx = (float)pstCtx->iCropWidth / (float)pstCtx->iWorkWidth;
        *pf32Sy = (float)pstCtx->iCropHeight / (float)pstCtx->iWorkHeight;
    }
}
