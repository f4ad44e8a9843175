/*
 * The circle detector. Three stages:
 *
 *  1. A box-averaged copy of the plane, at most 320 pixels on its long side.
 *     Its histogram gives the background level (the strongest mode of the
 *     dark class of an Otsu split, and its width) and a rough centre (the
 *     median point of the bright class).
 *  2. On the small copy, rays from the rough centre: on each, the strongest
 *     outward drop beyond which the ray stays dark to the frame's edge (so
 *     that an edge inside the picture does not count, while a few bright
 *     pixels of burned-in text beyond the rim do not spoil the rim). A
 *     consensus fit of a circle and of an ellipse to these points; a second
 *     round of rays from the fitted centre, kept near the fitted rim.
 *  3. On the full plane, 360 rays across the predicted rim: the sub-pixel
 *     edge is where the profile's area between the inside and outside
 *     levels puts it (unbiased for a blurred step, averaged over the whole
 *     window, so noise and JPEG blocking barely move it). Two passes with a
 *     narrowing window, the second one between levels read 3 pixels either
 *     side of the steepest drop, each followed by reweighted fits of a
 *     circle and of an ellipse.
 *
 * Only rays whose whole window lies inside the plane count, so a circle cut
 * by the frame is fitted from the arcs that are visible. Reads stay inside
 * the plane: every bilinear sample is clamped to it.
 */
#include "detect/fcu_detect.h"

#include <algorithm>
#include <cmath>
#include <string.h>

#include "detect/fcu_detect_fit.h"

#define FCU_DETECT_SMALL_MAX 320 /* long side of the small copy */
#define FCU_DETECT_PROFILE_MAX 512
#define FCU_DETECT_COARSE_RAYS 180
#define FCU_DETECT_FINE_RAYS 360

namespace {

const double kTwoPi = 6.283185307179586;

struct Plane {
    const uint8_t *pu8Data;
    int32_t iWidth;
    int32_t iHeight;
    int32_t iStride;
};

struct Levels {
    double d64Back;    /* background level */
    double d64Dark;    /* at or below: counts as background */
    double d64MinStep; /* the least drop that can be the rim */
    int32_t iThresh;   /* Otsu split */
};

int32_t SmallFactor(int32_t iWidth, int32_t iHeight)
{
    const int32_t iLong = std::max(iWidth, iHeight);
    int32_t d = (iLong + FCU_DETECT_SMALL_MAX - 1) / FCU_DETECT_SMALL_MAX;
    if (d < 2 && std::min(iWidth, iHeight) >= 128) {
        d = 2;
    }
    return std::max(d, 1);
}

/*
 * Box average of d x d blocks; the right and bottom remainders are left out.
 * The column sums are kept four to a 64-bit word, even and odd bytes apart
 * (the at most 32 rows of a box, of 255 each, fit a 16-bit lane), so that
 * the pass over every byte of the plane adds eight bytes at a time.
 */
void Downsample(const Plane &src, int32_t d, uint8_t *pu8Small, int32_t iSw, int32_t iSh, uint64_t *pu64Acc,
                uint16_t *pu16Cols)
{
    const uint64_t kLanes = 0x00FF00FF00FF00FFull;
    const int32_t iCols = iSw * d;
    const int32_t iWords = iCols / 8;
    /* The mean of a box as sum * 2^24 / area, rounded: a multiplication per
     * pixel of the small copy instead of a division. */
    const uint64_t u64Recip = ((1ull << 24) + (uint64_t)(d * d) / 2) / (uint64_t)(d * d);
    uint64_t *pu64Even = pu64Acc;
    uint64_t *pu64Odd = pu64Acc + iWords;
    uint32_t au32Tail[8];
    for (int32_t sy = 0; sy < iSh; sy++) {
        const uint8_t *pu8Row = src.pu8Data + (size_t)sy * (size_t)d * (size_t)src.iStride;
        memset(pu64Acc, 0, (size_t)iWords * 2 * sizeof(uint64_t));
        memset(au32Tail, 0, sizeof(au32Tail));
        for (int32_t k = 0; k < d; k++) {
            for (int32_t i = 0; i < iWords; i++) {
                uint64_t v;
                memcpy(&v, pu8Row + 8 * i, sizeof(v));
                pu64Even[i] += v & kLanes;
                pu64Odd[i] += (v >> 8) & kLanes;
            }
            for (int32_t x = iWords * 8; x < iCols; x++) {
                au32Tail[x - iWords * 8] += pu8Row[x];
            }
            pu8Row += src.iStride;
        }
        /* The lanes back into column order, then the d columns of each box. */
        for (int32_t i = 0; i < iWords; i++) {
            const uint64_t e = pu64Even[i];
            const uint64_t o = pu64Odd[i];
            uint16_t *pu16 = pu16Cols + 8 * i;
            for (int32_t k = 0; k < 4; k++) {
                pu16[2 * k] = (uint16_t)(e >> (16 * k));
                pu16[2 * k + 1] = (uint16_t)(o >> (16 * k));
            }
        }
        for (int32_t x = iWords * 8; x < iCols; x++) {
            pu16Cols[x] = (uint16_t)au32Tail[x - iWords * 8];
        }
        for (int32_t sx = 0; sx < iSw; sx++) {
            uint32_t u32Sum = 0;
            for (int32_t x = sx * d; x < sx * d + d; x++) {
                u32Sum += pu16Cols[x];
            }
            pu8Small[(size_t)sy * (size_t)iSw + (size_t)sx] =
                (uint8_t)(((uint64_t)u32Sum * u64Recip + (1ull << 23)) >> 24);
        }
    }
}

int32_t Percentile(const uint32_t *pu32Hist, int32_t iLo, int32_t iHi, double d64Frac)
{
    uint64_t u64Total = 0;
    uint64_t u64Acc = 0;
    for (int32_t v = iLo; v <= iHi; v++) {
        u64Total += pu32Hist[v];
    }
    const double d64Want = d64Frac * (double)u64Total;
    for (int32_t v = iLo; v <= iHi; v++) {
        u64Acc += pu32Hist[v];
        if ((double)u64Acc >= d64Want && u64Acc > 0) {
            return v;
        }
    }
    return iHi;
}

int32_t Otsu(const uint32_t *pu32Hist)
{
    double d64Total = 0.0;
    double d64Sum = 0.0;
    for (int32_t v = 0; v < 256; v++) {
        d64Total += (double)pu32Hist[v];
        d64Sum += (double)v * (double)pu32Hist[v];
    }
    double d64W0 = 0.0;
    double d64S0 = 0.0;
    double d64Best = -1.0;
    int32_t iBest = 0;
    for (int32_t t = 0; t < 255; t++) {
        d64W0 += (double)pu32Hist[t];
        d64S0 += (double)t * (double)pu32Hist[t];
        const double d64W1 = d64Total - d64W0;
        if (d64W0 <= 0.0 || d64W1 <= 0.0) {
            continue;
        }
        const double m0 = d64S0 / d64W0;
        const double m1 = (d64Sum - d64S0) / d64W1;
        const double d64Var = d64W0 * d64W1 * (m0 - m1) * (m0 - m1);
        if (d64Var > d64Best) {
            d64Best = d64Var;
            iBest = t;
        }
    }
    return iBest;
}

/* Levels from the small copy's histogram; 0 when the plane is flat. */
int MeasureLevels(const uint8_t *pu8Small, int32_t iNum, Levels *pstL, uint32_t *pu32Hist)
{
    memset(pu32Hist, 0, 256 * sizeof(uint32_t));
    for (int32_t i = 0; i < iNum; i++) {
        pu32Hist[pu8Small[i]]++;
    }
    const int32_t iLow = Percentile(pu32Hist, 0, 255, 0.05);
    /* The 98th percentile: a small circle may cover only a few percent. */
    const int32_t iHigh = Percentile(pu32Hist, 0, 255, 0.98);
    if (iHigh - iLow < 8) {
        return 0;
    }
    int32_t t = Otsu(pu32Hist);
    t = std::max(t, iLow + 3);
    /* The background is the strongest mode of the dark class (smoothed over
     * five levels); its spread is the half width where the mode falls to
     * exp(-1/2) of its height, on the side away from the clipped black. */
    double ad64S[256];
    for (int32_t v = 0; v < 256; v++) {
        double d64Sum = 0.0;
        for (int32_t k = std::max(0, v - 2); k <= std::min(255, v + 2); k++) {
            d64Sum += (double)pu32Hist[k];
        }
        ad64S[v] = d64Sum;
    }
    int32_t iMode = 0;
    for (int32_t v = 1; v <= t; v++) {
        if (ad64S[v] > ad64S[iMode]) {
            iMode = v;
        }
    }
    const double d64Half = 0.6065 * ad64S[iMode];
    int32_t iSide = iMode;
    if (iMode > 3) {
        while (iSide > 0 && ad64S[iSide - 1] >= d64Half) {
            iSide--;
        }
    } else {
        while (iSide < 255 && ad64S[iSide + 1] >= d64Half) {
            iSide++;
        }
    }
    /* Smoothing over five levels widens the mode by about one level. */
    const double d64Sigma = std::max(0.5, (double)std::abs(iSide - iMode) - 1.0);
    pstL->iThresh = t;
    pstL->d64Back = (double)iMode;
    pstL->d64Dark = (double)iMode + std::max(3.0, std::max(3.0 * d64Sigma, 0.15 * (double)(t - iMode)));
    pstL->d64MinStep = std::max(3.0, 0.5 * (pstL->d64Dark - pstL->d64Back));
    return 1;
}

/* Median point of the pixels above the split. */
int RoughCentre(const uint8_t *pu8Small, int32_t iSw, int32_t iSh, int32_t iThresh, double *pd64X, double *pd64Y)
{
    uint32_t au32Col[FCU_DETECT_SMALL_MAX + 1] = {0};
    uint32_t au32Row[FCU_DETECT_SMALL_MAX + 1] = {0};
    uint32_t u32Count = 0;
    for (int32_t y = 0; y < iSh; y++) {
        const uint8_t *pu8Row = pu8Small + (size_t)y * (size_t)iSw;
        for (int32_t x = 0; x < iSw; x++) {
            if (pu8Row[x] > iThresh) {
                au32Col[x]++;
                au32Row[y]++;
                u32Count++;
            }
        }
    }
    if (u32Count < (uint32_t)(iSw * iSh) / 100u + 4u) {
        return 0;
    }
    uint32_t u32Acc = 0;
    int32_t x = 0;
    while (x < iSw - 1 && (u32Acc += au32Col[x]) < u32Count / 2) {
        x++;
    }
    u32Acc = 0;
    int32_t y = 0;
    while (y < iSh - 1 && (u32Acc += au32Row[y]) < u32Count / 2) {
        y++;
    }
    *pd64X = (double)x;
    *pd64Y = (double)y;
    return 1;
}

/* Bilinear sample at a pixel-centre position (u, v), clamped to the plane. */
inline double Sample(const uint8_t *pu8Data, int32_t iWidth, int32_t iHeight, int32_t iStride, double u, double v)
{
    u = std::min(std::max(u, 0.0), (double)(iWidth - 1));
    v = std::min(std::max(v, 0.0), (double)(iHeight - 1));
    const int32_t x0 = (int32_t)u;
    const int32_t y0 = (int32_t)v;
    const int32_t x1 = std::min(x0 + 1, iWidth - 1);
    const int32_t y1 = std::min(y0 + 1, iHeight - 1);
    const double fx = u - (double)x0;
    const double fy = v - (double)y0;
    const uint8_t *r0 = pu8Data + (size_t)y0 * (size_t)iStride;
    const uint8_t *r1 = pu8Data + (size_t)y1 * (size_t)iStride;
    const double a = (double)r0[x0] + fx * (double)(r0[x1] - r0[x0]);
    const double b = (double)r1[x0] + fx * (double)(r1[x1] - r1[x0]);
    return a + fy * (b - a);
}

struct Points {
    double ad64X[FCU_DETECT_FINE_RAYS];
    double ad64Y[FCU_DETECT_FINE_RAYS];
    double ad64Contrast[FCU_DETECT_FINE_RAYS];
    int32_t aiRay[FCU_DETECT_FINE_RAYS];
    int32_t iNum;
    int32_t iExpected; /* rays that could see the edge */
};

/*
 * Coarse rays on the small copy from (cx, cy), small pixel-centre units.
 * With a model, only drops within its rim band count. The points are
 * written in full-plane coordinates.
 */
void CoarseRays(const uint8_t *pu8Small, int32_t iSw, int32_t iSh, int32_t d, const Levels &L, double cx, double cy,
                const FCU_ELLIPSE_S *pstModel, Points *pstP)
{
    double ad64Prof[FCU_DETECT_PROFILE_MAX];
    int32_t aiDarkSuffix[FCU_DETECT_PROFILE_MAX + 1];
    pstP->iNum = 0;
    pstP->iExpected = FCU_DETECT_COARSE_RAYS;
    for (int32_t r = 0; r < FCU_DETECT_COARSE_RAYS; r++) {
        const double a = kTwoPi * (double)r / (double)FCU_DETECT_COARSE_RAYS;
        const double dx = std::cos(a);
        const double dy = std::sin(a);
        int32_t n = 0;
        while (n < FCU_DETECT_PROFILE_MAX) {
            const double u = cx + (double)n * dx;
            const double v = cy + (double)n * dy;
            if (u < 0.0 || v < 0.0 || u > (double)(iSw - 1) || v > (double)(iSh - 1)) {
                break;
            }
            ad64Prof[n] = Sample(pu8Small, iSw, iSh, iSw, u, v);
            n++;
        }
        if (n < 6) {
            continue;
        }
        aiDarkSuffix[n] = 0;
        for (int32_t k = n - 1; k >= 0; k--) {
            aiDarkSuffix[k] = aiDarkSuffix[k + 1] + (ad64Prof[k] <= L.d64Dark ? 1 : 0);
        }
        double kLo = 2.0;
        double kHi = (double)(n - 3);
        if (pstModel != NULL) {
            const double rho = FCU_EllipseRadiusAlong(pstModel, dx, dy) / (double)d;
            kLo = std::max(kLo, 0.8 * rho - 2.0);
            kHi = std::min(kHi, 1.2 * rho + 2.0);
        }
        double ad64D[FCU_DETECT_PROFILE_MAX];
        double d64Best = 0.0;
        int32_t iBest = -1;
        for (int32_t k = 2; k <= n - 3; k++) {
            ad64D[k] = 0.5 * (ad64Prof[k - 2] + ad64Prof[k - 1] - ad64Prof[k + 1] - ad64Prof[k + 2]);
        }
        for (int32_t k = (int32_t)std::ceil(kLo); (double)k <= kHi; k++) {
            const double dIn = 0.5 * (ad64Prof[k - 2] + ad64Prof[k - 1]);
            const double d64Frac = (double)aiDarkSuffix[k + 1] / (double)(n - k - 1);
            if (ad64D[k] < L.d64MinStep || dIn <= L.d64Dark || d64Frac < 0.75) {
                continue;
            }
            const double d64Score = ad64D[k] * d64Frac;
            if (d64Score > d64Best) {
                d64Best = d64Score;
                iBest = k;
            }
        }
        if (iBest < 0) {
            continue;
        }
        double t = (double)iBest;
        if (iBest > 2 && iBest < n - 3) {
            const double dm = ad64D[iBest - 1];
            const double d0 = ad64D[iBest];
            const double dp = ad64D[iBest + 1];
            const double den = dm - 2.0 * d0 + dp;
            if (den < 0.0) {
                t += std::min(0.5, std::max(-0.5, 0.5 * (dm - dp) / den));
            }
        }
        pstP->ad64X[pstP->iNum] = (cx + t * dx + 0.5) * (double)d;
        pstP->ad64Y[pstP->iNum] = (cy + t * dy + 0.5) * (double)d;
        pstP->ad64Contrast[pstP->iNum] = ad64D[iBest];
        pstP->aiRay[pstP->iNum] = r;
        pstP->iNum++;
    }
}

/*
 * Fine rays on the full plane across the rim of the model, within +-w
 * pixels of it. A ray counts as expected when its whole window lies inside
 * the plane; it gives a point when its edge is clear.
 */
void FineRays(const Plane &src, const Levels &L, const FCU_ELLIPSE_S &stModel, int32_t w, int iLocal, Points *pstP)
{
    const double kStep = 0.5;
    const int32_t n = 4 * w + 1;
    const int32_t q = std::max(2, n / 4);
    double ad64Prof[FCU_DETECT_PROFILE_MAX];
    const double dW = (double)src.iWidth;
    const double dH = (double)src.iHeight;

    pstP->iNum = 0;
    pstP->iExpected = 0;
    for (int32_t r = 0; r < FCU_DETECT_FINE_RAYS; r++) {
        const double a = kTwoPi * (double)r / (double)FCU_DETECT_FINE_RAYS;
        const double dx = std::cos(a);
        const double dy = std::sin(a);
        const double rho = FCU_EllipseRadiusAlong(&stModel, dx, dy);
        const double t0 = rho - (double)w;
        const double t1 = rho + (double)w;
        if (t0 < 2.0) {
            continue;
        }
        /* The window and its tangential offsets form a parallelogram: its
         * corners inside the plane's pixel centres keep every sample inside. */
        int iInside = 1;
        for (int c = 0; c < 4; c++) {
            const double t = (c & 1) ? t1 : t0;
            const double o = (c & 2) ? 1.0 : -1.0;
            const double X = stModel.d64Cx + t * dx - o * dy;
            const double Y = stModel.d64Cy + t * dy + o * dx;
            if (X < 0.5 || Y < 0.5 || X > dW - 0.5 || Y > dH - 0.5) {
                iInside = 0;
            }
        }
        if (!iInside) {
            continue;
        }
        pstP->iExpected++;
        for (int32_t j = 0; j < n; j++) {
            const double t = t0 + kStep * (double)j;
            const double X = stModel.d64Cx + t * dx - 0.5;
            const double Y = stModel.d64Cy + t * dy - 0.5;
            ad64Prof[j] = (Sample(src.pu8Data, src.iWidth, src.iHeight, src.iStride, X - dy, Y + dx) +
                           Sample(src.pu8Data, src.iWidth, src.iHeight, src.iStride, X, Y) +
                           Sample(src.pu8Data, src.iWidth, src.iHeight, src.iStride, X + dy, Y - dx)) /
                          3.0;
        }
        double dIn = 0.0;
        double dOut = 0.0;
        for (int32_t j = 0; j < q; j++) {
            dIn += ad64Prof[j];
            dOut += ad64Prof[n - 1 - j];
        }
        dIn /= (double)q;
        dOut /= (double)q;
        const double dC = dIn - dOut;
        if (dC < L.d64MinStep || dOut > L.d64Dark + 4.0) {
            continue;
        }
        /* The area under the normalised profile is the distance from the
         * window's start to the edge (trapezoid rule: minus half a sample).
         * With iLocal, the area is taken only within kLocal samples of the
         * steepest drop, between levels read just beyond it, so that the
         * picture further inside (a darker band, vignetting) does not move
         * the edge. */
        int32_t jLo = 0;
        int32_t jHi = n - 1;
        double dLevelIn = dIn;
        double dLevelOut = dOut;
        if (iLocal) {
            const int32_t kLocal = 6; /* 3 pixels */
            int32_t jPeak = -1;
            double d64Steep = 0.0;
            for (int32_t j = kLocal; j < n - kLocal; j++) {
                const double g = ad64Prof[j - 2] - ad64Prof[j + 2];
                if (g > d64Steep) {
                    d64Steep = g;
                    jPeak = j;
                }
            }
            if (jPeak < 0) {
                continue;
            }
            jLo = jPeak - kLocal;
            jHi = jPeak + kLocal;
            dLevelIn = 0.5 * (ad64Prof[jLo] + ad64Prof[jLo + 1]);
            dLevelOut = 0.5 * (ad64Prof[jHi - 1] + ad64Prof[jHi]);
            if (dLevelIn - dLevelOut < L.d64MinStep) {
                continue;
            }
        }
        const double dC2 = dLevelIn - dLevelOut;
        double dArea = 0.0;
        for (int32_t j = jLo; j <= jHi; j++) {
            const double v = (ad64Prof[j] - dLevelOut) / dC2;
            dArea += std::min(2.0, std::max(-1.0, v));
        }
        dArea += (double)jLo;
        const double t = t0 + kStep * (dArea - 0.5);
        if (t < t0 || t > t1) {
            continue;
        }
        pstP->ad64X[pstP->iNum] = stModel.d64Cx + t * dx;
        pstP->ad64Y[pstP->iNum] = stModel.d64Cy + t * dy;
        pstP->ad64Contrast[pstP->iNum] = dC;
        pstP->aiRay[pstP->iNum] = r;
        pstP->iNum++;
    }
}

/* Consensus fit of a circle and of an ellipse; the ellipse wins only with
 * clearly more support. Then refined on the inliers. 0 when nothing fits. */
int CoarseFit(const Points &P, double d64Tol, FCU_ELLIPSE_S *pstOut)
{
    FCU_ELLIPSE_S stC;
    FCU_ELLIPSE_S stE;
    const int32_t iC = FCU_FitRansac(P.ad64X, P.ad64Y, P.iNum, 1, d64Tol, &stC);
    const int32_t iE = FCU_FitRansac(P.ad64X, P.ad64Y, P.iNum, 0, d64Tol, &stE);
    int32_t iCircle = 1;
    FCU_ELLIPSE_S stBest = stC;
    if (iE > iC + iC / 10 + 2) {
        iCircle = 0;
        stBest = stE;
    }
    if (std::max(iC, iE) < 8) {
        return 0;
    }
    double ad64X[FCU_DETECT_FINE_RAYS];
    double ad64Y[FCU_DETECT_FINE_RAYS];
    int32_t m = 0;
    for (int32_t i = 0; i < P.iNum; i++) {
        if (std::fabs(FCU_EllipseResidual(&stBest, P.ad64X[i], P.ad64Y[i])) < d64Tol) {
            ad64X[m] = P.ad64X[i];
            ad64Y[m] = P.ad64Y[i];
            m++;
        }
    }
    if (FCU_FitRefine(ad64X, ad64Y, m, iCircle, &stBest) < 0.0) {
        return 0;
    }
    *pstOut = stBest;
    return 1;
}

/* Of the small copy's pixels clearly outside the ellipse, the fraction that
 * is dark (1 when none is outside). */
double OutsideDarkFraction(const uint8_t *pu8Small, int32_t iSw, int32_t iSh, int32_t d, const Levels &L,
                           const FCU_ELLIPSE_S &E)
{
    const double d64Margin = 1.0 + (2.0 * (double)d + 2.0) / std::min(E.d64Rx, E.d64Ry);
    uint32_t u32Out = 0;
    uint32_t u32Dark = 0;
    for (int32_t y = 0; y < iSh; y++) {
        const double v = (((double)y + 0.5) * (double)d - E.d64Cy) / E.d64Ry;
        for (int32_t x = 0; x < iSw; x++) {
            const double u = (((double)x + 0.5) * (double)d - E.d64Cx) / E.d64Rx;
            if (u * u + v * v > d64Margin * d64Margin) {
                u32Out++;
                u32Dark += pu8Small[(size_t)y * (size_t)iSw + (size_t)x] <= L.d64Dark ? 1u : 0u;
            }
        }
    }
    return u32Out == 0 ? 1.0 : (double)u32Dark / (double)u32Out;
}

struct Fine {
    FCU_ELLIPSE_S stModel;
    int32_t iElliptic;
    double d64Scale;
};

/* Circle and ellipse refined from the start model; the ellipse is kept when
 * its radii differ clearly. 0 when the fit degenerates. */
int FineFit(const Points &P, const FCU_ELLIPSE_S &stStart, Fine *pstOut)
{
    FCU_ELLIPSE_S stC = stStart;
    FCU_ELLIPSE_S stE = stStart;
    const double d64SC = FCU_FitRefine(P.ad64X, P.ad64Y, P.iNum, 1, &stC);
    const double d64SE = FCU_FitRefine(P.ad64X, P.ad64Y, P.iNum, 0, &stE);
    if (d64SC < 0.0 && d64SE < 0.0) {
        return 0;
    }
    const double d64Mean = 0.5 * (stE.d64Rx + stE.d64Ry);
    const int iEll = d64SE >= 0.0 && std::fabs(stE.d64Rx - stE.d64Ry) > std::max(2.0, 0.0075 * d64Mean);
    if (iEll || d64SC < 0.0) {
        pstOut->stModel = stE;
        pstOut->iElliptic = 1;
        pstOut->d64Scale = d64SE;
    } else {
        pstOut->stModel = stC;
        pstOut->iElliptic = 0;
        pstOut->d64Scale = d64SC;
    }
    return 1;
}

} // namespace

int32_t FCU_DetectWorkBytes(int32_t iWidth, int32_t iHeight)
{
    const int32_t d = SmallFactor(iWidth, iHeight);
    const int32_t iSw = iWidth / d;
    const int32_t iSh = iHeight / d;
    /* Small copy, then the column sums (aligned to 8), then the column sums
     * of one row of boxes in column order. */
    return ((iSw * iSh + 7) & ~7) + (iSw * d / 8) * 2 * (int32_t)sizeof(uint64_t) + iSw * d * (int32_t)sizeof(uint16_t);
}

int32_t FCU_DetectRun(const uint8_t *pu8Y, int32_t iWidth, int32_t iHeight, int32_t iStride, void *pvWork,
                      FCU_CIRCLE_S *pstOut)
{
    const Plane src = {pu8Y, iWidth, iHeight, iStride};
    const int32_t d = SmallFactor(iWidth, iHeight);
    const int32_t iSw = iWidth / d;
    const int32_t iSh = iHeight / d;
    uint8_t *pu8Small = (uint8_t *)pvWork;
    uint64_t *pu64Acc = (uint64_t *)(void *)(pu8Small + ((iSw * iSh + 7) & ~7));
    uint16_t *pu16Cols = (uint16_t *)(void *)(pu64Acc + (iSw * d / 8) * 2);
    uint32_t au32Hist[256];
    Levels L;
    double cx;
    double cy;
    Points P;
    FCU_ELLIPSE_S stModel;

    Downsample(src, d, pu8Small, iSw, iSh, pu64Acc, pu16Cols);
    /* A fisheye frame's border is black or nearly so (16 in limited-range
     * video); a darkest level above this is a picture, not a border. */
    if (!MeasureLevels(pu8Small, iSw * iSh, &L, au32Hist) || L.d64Back > 64.0) {
        return FCU_ERR_NOCIRCLE;
    }
    if (!RoughCentre(pu8Small, iSw, iSh, L.iThresh, &cx, &cy)) {
        return FCU_ERR_NOCIRCLE;
    }

    /* Coarse: rays from the rough centre, then again from the fitted one. */
    const double d64Tol = 1.5 * (double)d + 0.01 * (double)std::min(iWidth, iHeight);
    CoarseRays(pu8Small, iSw, iSh, d, L, cx, cy, NULL, &P);
    if (!CoarseFit(P, d64Tol, &stModel)) {
        return FCU_ERR_NOCIRCLE;
    }
    cx = stModel.d64Cx / (double)d - 0.5;
    cy = stModel.d64Cy / (double)d - 0.5;
    if (cx < 0.0 || cy < 0.0 || cx > (double)(iSw - 1) || cy > (double)(iSh - 1)) {
        return FCU_ERR_NOCIRCLE;
    }
    CoarseRays(pu8Small, iSw, iSh, d, L, cx, cy, &stModel, &P);
    if (!CoarseFit(P, d64Tol, &stModel)) {
        return FCU_ERR_NOCIRCLE;
    }

    /* Fine: two passes of sub-pixel edges with a narrowing window. */
    Fine stFine = {stModel, 0, 0.0};
    const int32_t aiWin[2] = {(3 * d + 1) / 2 + 4, 6};
    for (int pass = 0; pass < 2; pass++) {
        if (!(stFine.stModel.d64Rx > 4.0 && stFine.stModel.d64Ry > 4.0)) {
            return FCU_ERR_NOCIRCLE;
        }
        FineRays(src, L, stFine.stModel, aiWin[pass], pass, &P);
        if (P.iNum < 20 || !FineFit(P, stFine.stModel, &stFine)) {
            return FCU_ERR_NOCIRCLE;
        }
    }

    /* Support: inlier rays among those that could see the rim, spread over
     * at least four of the eight octants. */
    const FCU_ELLIPSE_S &E = stFine.stModel;
    const double d64In = 1.5 + 0.004 * std::min(E.d64Rx, E.d64Ry);
    double ad64C[FCU_DETECT_FINE_RAYS];
    int32_t aiOct[8] = {0};
    int32_t iIn = 0;
    for (int32_t i = 0; i < P.iNum; i++) {
        if (std::fabs(FCU_EllipseResidual(&E, P.ad64X[i], P.ad64Y[i])) <= d64In) {
            ad64C[iIn++] = P.ad64Contrast[i];
            aiOct[P.aiRay[i] * 8 / FCU_DETECT_FINE_RAYS]++;
        }
    }
    int32_t iOct = 0;
    for (int k = 0; k < 8; k++) {
        iOct += aiOct[k] >= 3;
    }
    if (P.iExpected < 24 || iIn < 20 || iOct < 4 || OutsideDarkFraction(pu8Small, iSw, iSh, d, L, E) < 0.85) {
        return FCU_ERR_NOCIRCLE;
    }
    const double d64Frac = (double)iIn / (double)P.iExpected;
    std::nth_element(ad64C, ad64C + iIn / 2, ad64C + iIn);
    const double d64Contrast = ad64C[iIn / 2];
    const double d64Conf = std::min(1.0, d64Frac) * std::min(1.0, d64Contrast / 20.0);
    if (d64Frac < 0.4 || d64Conf < 0.2 || E.d64Cx < 0.0 || E.d64Cy < 0.0 || E.d64Cx > (double)iWidth ||
        E.d64Cy > (double)iHeight) {
        return FCU_ERR_NOCIRCLE;
    }

    pstOut->f32Left = (float)((E.d64Cx - E.d64Rx) / (double)iWidth);
    pstOut->f32Right = (float)((E.d64Cx + E.d64Rx) / (double)iWidth);
    pstOut->f32Top = (float)((E.d64Cy - E.d64Ry) / (double)iHeight);
    pstOut->f32Bottom = (float)((E.d64Cy + E.d64Ry) / (double)iHeight);
    pstOut->iElliptic = stFine.iElliptic;
    pstOut->f32Confidence = (float)d64Conf;
    pstOut->f32CenterX = (float)E.d64Cx;
    pstOut->f32CenterY = (float)E.d64Cy;
    pstOut->f32RadiusX = (float)E.d64Rx;
    pstOut->f32RadiusY = (float)E.d64Ry;
    return 0;
}

void FCU_DetectMedianPlanes(const uint8_t *const *ppu8Y, int32_t iFrames, int32_t iWidth, int32_t iHeight,
                            int32_t iStride, uint8_t *pu8Out)
{
    uint8_t au8V[FCU_DETECT_FRAMES_MAX];
    for (int32_t y = 0; y < iHeight; y++) {
        const size_t off = (size_t)y * (size_t)iStride;
        uint8_t *pu8Row = pu8Out + (size_t)y * (size_t)iWidth;
        for (int32_t x = 0; x < iWidth; x++) {
            for (int32_t f = 0; f < iFrames; f++) {
                au8V[f] = ppu8Y[f][off + (size_t)x];
            }
            /* Insertion sort: at most 16 values. */
            for (int32_t i = 1; i < iFrames; i++) {
                const uint8_t v = au8V[i];
                int32_t j = i - 1;
                while (j >= 0 && au8V[j] > v) {
                    au8V[j + 1] = au8V[j];
                    j--;
                }
                au8V[j + 1] = v;
            }
            pu8Row[x] = au8V[iFrames / 2];
        }
    }
}
