/*
 * Lens models and the perspective transform of the rectilinear view. Double
 * precision throughout: the view has no legacy formula to reproduce, and
 * the table builder is the only caller on the rendering path, so every
 * faster plane loop reads the same table.
 */
#include "model/fcu_rect_model.h"

#include <math.h>

#include "qm_algo_fcu.h"

static const double s_dPi = 3.14159265358979323846;

static double FCU_Rad(double dDeg)
{
    return dDeg * (s_dPi / 180.0);
}

/* The model's radius of a ray theta off the axis, for a unit focal length. */
static double FCU_ModelRadius(int32_t iModel, double dTheta)
{
    switch (iModel) {
    case FCU_LENS_EQUISOLID:
        return 2.0 * sin(dTheta * 0.5);
    case FCU_LENS_STEREOGRAPHIC:
        return 2.0 * tan(dTheta * 0.5);
    case FCU_LENS_ORTHOGRAPHIC:
        return sin(dTheta);
    default:
        return dTheta;
    }
}

int32_t FCU_RectLensOf(int32_t iModel, double dFovDeg, FCU_LENS_S *pstLens)
{
    /* Written so that a NaN fails. */
    if (!(dFovDeg > 0.0 && dFovDeg <= 360.0)) {
        return FCU_ERR_PARAM;
    }
    switch (iModel) {
    case FCU_LENS_EQUIDISTANT:
    case FCU_LENS_EQUISOLID:
        break;
    case FCU_LENS_STEREOGRAPHIC:
        if (!(dFovDeg < 360.0)) {
            return FCU_ERR_PARAM;
        }
        break;
    case FCU_LENS_ORTHOGRAPHIC:
        if (!(dFovDeg <= 180.0)) {
            return FCU_ERR_PARAM;
        }
        break;
    default:
        return FCU_ERR_PARAM;
    }
    pstLens->iModel = iModel;
    pstLens->dHalfFov = FCU_Rad(dFovDeg * 0.5);
    pstLens->dRimNorm = FCU_ModelRadius(iModel, pstLens->dHalfFov);
    return 0;
}

double FCU_RectLensRadius(const FCU_LENS_S *pstLens, double dTheta)
{
    if (dTheta > pstLens->dHalfFov) {
        return dTheta / pstLens->dHalfFov;
    }
    return FCU_ModelRadius(pstLens->iModel, dTheta) / pstLens->dRimNorm;
}

double FCU_RectLensAngle(const FCU_LENS_S *pstLens, double dRho)
{
    double r;

    if (dRho > 1.0) {
        return dRho * pstLens->dHalfFov;
    }
    r = dRho * pstLens->dRimNorm;
    switch (pstLens->iModel) {
    case FCU_LENS_EQUISOLID:
        return 2.0 * asin(r * 0.5 < 1.0 ? r * 0.5 : 1.0);
    case FCU_LENS_STEREOGRAPHIC:
        return 2.0 * atan(r * 0.5);
    case FCU_LENS_ORTHOGRAPHIC:
        return asin(r < 1.0 ? r : 1.0);
    default:
        return r;
    }
}

static void FCU_Normalise(double adV[3])
{
    const double n = sqrt(adV[0] * adV[0] + adV[1] * adV[1] + adV[2] * adV[2]);
    int i;

    for (i = 0; i < 3; i++) {
        adV[i] = adV[i] / n;
    }
}

static double FCU_Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void FCU_RectBasis(int32_t iUp, double dPanDeg, double dTiltDeg, double dRollDeg, double dHFovDeg, int32_t iW,
                   int32_t iH, FCU_RECT_BASIS_S *pstB)
{
    const double p = FCU_Rad(dPanDeg);
    const double t = FCU_Rad(dTiltDeg);
    const double q = FCU_Rad(dRollDeg);
    /* The pan's direction in the image: up the image at 0, to the right at 90. */
    const double adA[3] = {sin(p), -cos(p), 0.0};
    const double ct = cos(t);
    const double st = sin(t);
    double adU[3];
    double adR[3];
    int i;

    for (i = 0; i < 3; i++) {
        pstB->adF[i] = ct * (i == 2 ? 1.0 : 0.0) + st * adA[i];
    }
    /* The scene's up made orthogonal to the view's direction, written in the
     * closed form that stays defined when looking along the axis: there the
     * view's top points along the pan (ceiling) or against it (desktop). */
    if (iUp == FCU_RECT_UP_CEILING) {
        for (i = 0; i < 3; i++) {
            adU[i] = ct * adA[i] - st * (i == 2 ? 1.0 : 0.0);
        }
    } else if (iUp == FCU_RECT_UP_DESKTOP) {
        for (i = 0; i < 3; i++) {
            adU[i] = st * (i == 2 ? 1.0 : 0.0) - ct * adA[i];
        }
    } else {
        const double adUp[3] = {0.0, -1.0, 0.0};
        const double d = FCU_Dot(adUp, pstB->adF);
        for (i = 0; i < 3; i++) {
            adU[i] = adUp[i] - d * pstB->adF[i];
        }
        if (FCU_Dot(adU, adU) < 1e-18) {
            /* Straight up or down: the view's top points into the room when
             * looking down and towards the wall when looking up. */
            adU[0] = 0.0;
            adU[1] = 0.0;
            adU[2] = d > 0.0 ? -1.0 : 1.0;
        }
    }
    FCU_Normalise(adU);
    /* right = forward x up (x right, y down, z forward is right-handed). */
    adR[0] = pstB->adF[1] * adU[2] - pstB->adF[2] * adU[1];
    adR[1] = pstB->adF[2] * adU[0] - pstB->adF[0] * adU[2];
    adR[2] = pstB->adF[0] * adU[1] - pstB->adF[1] * adU[0];
    /* Roll: the view's up turns clockwise towards its right. */
    for (i = 0; i < 3; i++) {
        pstB->adU[i] = cos(q) * adU[i] + sin(q) * adR[i];
        pstB->adR[i] = cos(q) * adR[i] - sin(q) * adU[i];
    }
    pstB->dHalfW = (double)iW * 0.5;
    pstB->dHalfH = (double)iH * 0.5;
    pstB->dFocal = pstB->dHalfW / tan(FCU_Rad(dHFovDeg) * 0.5);
}

double FCU_RectHalfDiagonal(const FCU_RECT_BASIS_S *pstB)
{
    return atan(sqrt(pstB->dHalfW * pstB->dHalfW + pstB->dHalfH * pstB->dHalfH) / pstB->dFocal);
}

void FCU_RectViewToRay(const FCU_RECT_BASIS_S *pstB, double dX, double dY, double adRay[3])
{
    /* Pixel centres lie half a pixel inside the view's edges. */
    const double x = dX + 0.5 - pstB->dHalfW;
    const double y = dY + 0.5 - pstB->dHalfH;
    int i;

    for (i = 0; i < 3; i++) {
        adRay[i] = pstB->adF[i] * pstB->dFocal + pstB->adR[i] * x - pstB->adU[i] * y;
    }
}

int32_t FCU_RectRayToView(const FCU_RECT_BASIS_S *pstB, const double adRay[3], double *pdX, double *pdY)
{
    const double z = FCU_Dot(adRay, pstB->adF);

    if (!(z > 0.0)) {
        return -1;
    }
    *pdX = pstB->dFocal * FCU_Dot(adRay, pstB->adR) / z + pstB->dHalfW - 0.5;
    *pdY = -pstB->dFocal * FCU_Dot(adRay, pstB->adU) / z + pstB->dHalfH - 0.5;
    return 0;
}

void FCU_RectRayToFish(const FCU_LENS_S *pstLens, const double adRay[3], double *pdU, double *pdV)
{
    const double s = sqrt(adRay[0] * adRay[0] + adRay[1] * adRay[1]);
    double k;

    if (!(s > 0.0)) {
        /* On the axis, or behind it: the centre, or the farthest point. */
        *pdU = adRay[2] >= 0.0 ? 0.0 : FCU_RectLensRadius(pstLens, s_dPi);
        *pdV = 0.0;
        return;
    }
    k = FCU_RectLensRadius(pstLens, atan2(s, adRay[2])) / s;
    *pdU = adRay[0] * k;
    *pdV = adRay[1] * k;
}

void FCU_RectFishToRay(const FCU_LENS_S *pstLens, double dU, double dV, double adRay[3])
{
    const double rho = sqrt(dU * dU + dV * dV);
    const double th = FCU_RectLensAngle(pstLens, rho);
    const double s = sin(th);

    if (!(rho > 0.0)) {
        adRay[0] = 0.0;
        adRay[1] = 0.0;
        adRay[2] = 1.0;
        return;
    }
    adRay[0] = s * dU / rho;
    adRay[1] = s * dV / rho;
    adRay[2] = cos(th);
}
