/*
 * Requests of the rectilinear view: the checks, the view's frame and lens,
 * and the exact point transform between the source frame and the view.
 * Double precision: the table is built from these same steps.
 */
#include "rect/fcu_rect_view.h"

#include <math.h>
#include <string.h>

#include "core/fcu_geometry.h"

static int32_t FCU_RectSideIsValid(int32_t iSide)
{
    /* Even sides: a chroma entry stands for a whole 2 x 2 block. */
    return iSide >= 2 && iSide <= FCU_SIZE_MAX && (iSide & 1) == 0;
}

static int32_t FCU_RectUpOf(int32_t iMountType, int32_t *piMountIdx)
{
    switch (iMountType) {
    case FCU_MOUNT_CEILING:
        *piMountIdx = FCU_MOUNT_IDX_CEILING;
        return FCU_RECT_UP_CEILING;
    case FCU_MOUNT_DESKTOP:
        *piMountIdx = FCU_MOUNT_IDX_DESKTOP;
        return FCU_RECT_UP_DESKTOP;
    case FCU_MOUNT_WALL:
        *piMountIdx = FCU_MOUNT_IDX_WALL;
        return FCU_RECT_UP_WALL;
    default:
        return -1;
    }
}

int32_t FCU_PrepareRect(const FCU_CONTEXT_S *pstCtx, const FCU_RECTILINEAR_S *pstReq, FCU_RECT_VIEW_S *pstView)
{
    FCU_RECT_VIEW_S st;
    float f32Sx;
    float f32Sy;
    int32_t iMountIdx = 0;
    int32_t iUp;
    int32_t i;

    if (pstCtx == NULL || pstReq == NULL || pstView == NULL) {
        return FCU_ERR_NULLPTR;
    }
    /* A handle that Init has not configured has no circle. */
    if (pstCtx->iRadiusUse < FCU_RADIUS_USE_MIN || pstCtx->iWorkWidth < 1 || pstCtx->iWorkHeight < 1) {
        return FCU_ERR_PARAM;
    }
    iUp = FCU_RectUpOf(pstReq->iMountType, &iMountIdx);
    if (iUp < 0 || pstReq->iChannel < 0 || !FCU_RectSideIsValid(pstReq->iOutWidth) ||
        !FCU_RectSideIsValid(pstReq->iOutHeight)) {
        return FCU_ERR_PARAM;
    }
    for (i = 0; i < 4; i++) {
        if (pstReq->aiReserved[i] != 0) {
            return FCU_ERR_PARAM;
        }
    }
    if (!isfinite(pstReq->f32Pan) || !isfinite(pstReq->f32Tilt) || !isfinite(pstReq->f32Roll) ||
        !(pstReq->f32HFov > 0.0f && pstReq->f32HFov < 180.0f)) {
        return FCU_ERR_PARAM;
    }
    if (FCU_RectLensOf(pstReq->iLens, (double)pstReq->f32LensFov, &st.stLens) != 0) {
        return FCU_ERR_PARAM;
    }
    FCU_RectBasis(iUp, (double)pstReq->f32Pan, (double)pstReq->f32Tilt, (double)pstReq->f32Roll,
                  (double)pstReq->f32HFov, pstReq->iOutWidth, pstReq->iOutHeight, &st.stBasis);
    /* A view whose every ray lies farther off the axis than the lens sees
     * would show nothing of the circle. The cone around the view's
     * direction through its corners holds the whole view. */
    {
        const double dFz = st.stBasis.adF[2];
        const double dOff = acos(dFz > 1.0 ? 1.0 : (dFz < -1.0 ? -1.0 : dFz));
        if (!(dOff - FCU_RectHalfDiagonal(&st.stBasis) < st.stLens.dHalfFov)) {
            return FCU_ERR_PARAM;
        }
    }
    memset(&st.stKey, 0, sizeof(st.stKey));
    st.stKey.iValid = 1;
    st.stKey.iMountIdx = iMountIdx;
    st.stKey.iLens = pstReq->iLens;
    st.stKey.f32LensFov = pstReq->f32LensFov;
    st.stKey.f32Pan = pstReq->f32Pan;
    st.stKey.f32Tilt = pstReq->f32Tilt;
    st.stKey.f32Roll = pstReq->f32Roll;
    st.stKey.f32HFov = pstReq->f32HFov;
    st.stKey.iWidth = pstReq->iOutWidth;
    st.stKey.iHeight = pstReq->iOutHeight;
    st.iSlot = pstReq->iChannel % FCU_PTZ_SLOT_NUM;
    /* The circle fills the working frame; pixel centres are whole numbers. */
    st.dCx = (double)pstCtx->iWorkWidth * 0.5 - 0.5;
    st.dCy = (double)pstCtx->iWorkHeight * 0.5 - 0.5;
    st.dRadius = (double)(pstCtx->iWorkWidth < pstCtx->iWorkHeight ? pstCtx->iWorkWidth : pstCtx->iWorkHeight) * 0.5;
    /* The sampler places working-frame positions in the source so. */
    FCU_CropScale(pstCtx, &f32Sx, &f32Sy);
    st.dSx = (double)f32Sx;
    st.dSy = (double)f32Sy;
    st.dOx = (double)pstCtx->iCropX;
    st.dOy = (double)pstCtx->iCropY;
    *pstView = st;
    return 0;
}

int32_t FCU_RectViewToWork(const FCU_RECT_VIEW_S *pstView, double dX, double dY, double *pdWx, double *pdWy)
{
    double adRay[3];
    double u;
    double v;

    FCU_RectViewToRay(&pstView->stBasis, dX, dY, adRay);
    FCU_RectRayToFish(&pstView->stLens, adRay, &u, &v);
    *pdWx = pstView->dCx + u * pstView->dRadius;
    *pdWy = pstView->dCy + v * pstView->dRadius;
    return u * u + v * v <= 1.0;
}

void FCU_RectViewToSource(const FCU_RECT_VIEW_S *pstView, double dX, double dY, double *pdSx, double *pdSy)
{
    double dWx;
    double dWy;

    (void)FCU_RectViewToWork(pstView, dX, dY, &dWx, &dWy);
    *pdSx = dWx * pstView->dSx + pstView->dOx;
    *pdSy = dWy * pstView->dSy + pstView->dOy;
}

int32_t FCU_RectSourceToView(const FCU_RECT_VIEW_S *pstView, double dSx, double dSy, double *pdX, double *pdY)
{
    const double u = (((dSx - pstView->dOx) / pstView->dSx) - pstView->dCx) / pstView->dRadius;
    const double v = (((dSy - pstView->dOy) / pstView->dSy) - pstView->dCy) / pstView->dRadius;
    double adRay[3];

    FCU_RectFishToRay(&pstView->stLens, u, v, adRay);
    return FCU_RectRayToView(&pstView->stBasis, adRay, pdX, pdY);
}
