/*
 * Circle and axis-aligned ellipse fits for the circle detector: a consensus
 * search on minimal samples (three points for a circle, four for an
 * ellipse), then Gauss-Newton on the distances along the lines through the
 * centre with Tukey weights. Double precision; no allocation (the point
 * sets are at most FCU_FIT_POINTS_MAX long).
 */
#include "detect/fcu_detect_fit.h"

#include <algorithm>
#include <cmath>

// Sizes the six stack arrays of FCU_FitRefine (6 x 512 doubles, 24 KiB). FCU_FitRansac keeps no
// per-point array and has no such limit.
#define FCU_FIT_POINTS_MAX 512
#define FCU_FIT_TRIALS 300

double FCU_EllipseResidual(const FCU_ELLIPSE_S *pstE, double d64X, double d64Y)
{
    const double dx = d64X - pstE->d64Cx;
    const double dy = d64Y - pstE->d64Cy;
    const double u = dx / pstE->d64Rx;
    const double v = dy / pstE->d64Ry;
    const double s = std::sqrt(u * u + v * v);
    const double rp = std::sqrt(dx * dx + dy * dy);

    // At the centre the direction is undefined and rp / s would be 0 / 0, so the smaller radius
    // stands in as the depth inside.
    if (s < 1e-12) {
        return -std::min(pstE->d64Rx, pstE->d64Ry);
    }
    // s is 1 on the ellipse, so the line crosses it at distance rp / s. With radii 100 and 50, a
    // point (0, 60) from the centre has s = 1.2 and gives 60 - 50 = 10.
    return rp - rp / s;
}

double FCU_EllipseRadiusAlong(const FCU_ELLIPSE_S *pstE, double d64Dx, double d64Dy)
{
    const double u = d64Dx / pstE->d64Rx;
    const double v = d64Dy / pstE->d64Ry;
    return 1.0 / std::sqrt(u * u + v * v);
}

/* Solves the n x n system a * x = b (n <= 4) by elimination with partial
 * pivoting; 0 when it is singular. */
static int FCU_Solve(double a[4][4], double b[4], int n, double x[4])
{
    for (int c = 0; c < n; c++) {
        int p = c;
        for (int r = c + 1; r < n; r++) {
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) {
                p = r;
            }
        }
        // p holds the largest remaining entry of the column, so there is nothing usable to divide
        // by. x is not written in this case; a and b have already been changed.
        if (std::fabs(a[p][c]) < 1e-300) {
            return 0;
        }
        if (p != c) {
            for (int k = 0; k < n; k++) {
                std::swap(a[p][k], a[c][k]);
            }
            std::swap(b[p], b[c]);
        }
        for (int r = c + 1; r < n; r++) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < n; k++) {
                a[r][k] -= f * a[c][k];
            }
            b[r] -= f * b[c];
        }
    }
    for (int r = n - 1; r >= 0; r--) {
        double s = b[r];
        for (int k = r + 1; k < n; k++) {
            s -= a[r][k] * x[k];
        }
        x[r] = s / a[r][r];
    }
    return 1;
}

/* The conic x^2 + C y^2 + D x + E y + F = 0 (C = 1 for a circle) through
 * the given points, in coordinates relative to (ox, oy). */
static int FCU_FitMinimal(const double *pd64X, const double *pd64Y, const int32_t *piIdx, int32_t iCircle, double ox,
                          double oy, FCU_ELLIPSE_S *pstOut)
{
    double a[4][4];
    double b[4];
    double x[4];
    double c;
    double d;
    double e;
    double f;
    double k;
    const int n = iCircle ? 3 : 4;

    // The unknowns enter linearly, so each point gives one row. Offsets from (ox, oy) keep the
    // squares small and lose less precision than full plane coordinates would.
    for (int i = 0; i < n; i++) {
        const double px = pd64X[piIdx[i]] - ox;
        const double py = pd64Y[piIdx[i]] - oy;
        if (iCircle) {
            a[i][0] = px;
            a[i][1] = py;
            a[i][2] = 1.0;
            b[i] = -(px * px + py * py);
        } else {
            a[i][0] = py * py;
            a[i][1] = px;
            a[i][2] = py;
            a[i][3] = 1.0;
            b[i] = -(px * px);
        }
    }
    if (!FCU_Solve(a, b, n, x)) {
        return 0;
    }
    if (iCircle) {
        c = 1.0;
        d = x[0];
        e = x[1];
        f = x[2];
    } else {
        c = x[0];
        d = x[1];
        e = x[2];
        f = x[3];
    }
    // C <= 0 is a parabola or hyperbola. The negated test also rejects NaN, as does the one on k.
    if (!(c > 0.0)) {
        return 0;
    }
    pstOut->d64Cx = -d / 2.0;
    pstOut->d64Cy = -e / (2.0 * c);
    // Completing the squares gives (x - cx)^2 + C (y - cy)^2 = k, hence Rx^2 = k and Ry^2 = k / C.
    // For a circle with D = -6, E = -8, F = 0 the centre is (3, 4) and k = 9 + 16 - 0 = 25, radius
    // 5.
    k = pstOut->d64Cx * pstOut->d64Cx + c * pstOut->d64Cy * pstOut->d64Cy - f;
    if (!(k > 0.0)) {
        return 0;
    }
    pstOut->d64Rx = std::sqrt(k);
    pstOut->d64Ry = std::sqrt(k / c);
    pstOut->d64Cx += ox;
    pstOut->d64Cy += oy;
    return 1;
}

int32_t FCU_FitRansac(const double *pd64X, const double *pd64Y, int32_t iNum, int32_t iCircle, double d64Tol,
                      FCU_ELLIPSE_S *pstOut)
{
    uint32_t u32Seed = 0x2545F491u;
    int32_t iBest = 0;
    double d64BestCost = 0.0;
    double ox = 0.0;
    double oy = 0.0;
    const int32_t n = iCircle ? 3 : 4;

    if (iNum < n) {
        return 0;
    }
    for (int32_t i = 0; i < iNum; i++) {
        ox += pd64X[i];
        oy += pd64Y[i];
    }
    // The centroid serves only as the local origin for FCU_FitMinimal, which adds it back to the
    // centre.
    ox /= (double)iNum;
    oy /= (double)iNum;
    int32_t iTrials = FCU_FIT_TRIALS;
    for (int32_t t = 0; t < iTrials; t++) {
        int32_t aiIdx[4];
        FCU_ELLIPSE_S stE;
        int32_t iIn = 0;
        double d64Cost = 0.0;
        int iDup = 0;

        for (int32_t k = 0; k < n; k++) {
            u32Seed = u32Seed * 1664525u + 1013904223u;
            // The low bits of a generator modulo 2^32 repeat with short periods, so the lowest
            // eight are dropped before the remainder is taken.
            aiIdx[k] = (int32_t)((u32Seed >> 8) % (uint32_t)iNum);
            for (int32_t j = 0; j < k; j++) {
                iDup |= aiIdx[j] == aiIdx[k];
            }
        }
        // A repeated point or a degenerate conic still uses up a trial, so the loop ends even when
        // no sample can be fitted.
        if (iDup || !FCU_FitMinimal(pd64X, pd64Y, aiIdx, iCircle, ox, oy, &stE)) {
            continue;
        }
        for (int32_t i = 0; i < iNum; i++) {
            const double r = std::fabs(FCU_EllipseResidual(&stE, pd64X[i], pd64Y[i]));
            if (r < d64Tol) {
                iIn++;
                d64Cost += r;
            }
        }
        /* More inliers win; among equals the tighter fit. */
        if (iIn > iBest || (iIn == iBest && iIn > 0 && d64Cost < d64BestCost)) {
            iBest = iIn;
            d64BestCost = d64Cost;
            *pstOut = stE;
            /* Enough trials for a clean sample with probability 0.999 at
             * the inlier ratio seen so far. */
            const double w = (double)iIn / (double)iNum;
            const double p = std::pow(w, (double)n);
            // Here log(1 - p) nears or reaches log(0); nearly all points already agree, so this
            // trial is the last.
            if (p > 0.999999) {
                iTrials = std::min(iTrials, t + 1);
            } else if (p > 0.0) {
                // For a circle with half the points inside, p = 0.125 and need is about 51.7, so
                // at most 51 trials follow. The min keeps the budget from growing again.
                const double need = std::log(0.001) / std::log(1.0 - p);
                iTrials = std::min(iTrials, t + 1 + (int32_t)std::min(need, (double)FCU_FIT_TRIALS));
            }
        }
    }
    return iBest;
}

static double FCU_MedianAbs(const double *pd64V, int32_t iNum, double *pd64Tmp)
{
    for (int32_t i = 0; i < iNum; i++) {
        pd64Tmp[i] = std::fabs(pd64V[i]);
    }
    // Partial ordering shuffles its input, hence the copy: residuals must stay matched to their
    // points. For an even count this takes the upper of the two middle values.
    std::nth_element(pd64Tmp, pd64Tmp + iNum / 2, pd64Tmp + iNum);
    return pd64Tmp[iNum / 2];
}

static void FCU_Residuals(const double *pd64X, const double *pd64Y, int32_t iNum, const FCU_ELLIPSE_S *pstE,
                          double *pd64R)
{
    for (int32_t i = 0; i < iNum; i++) {
        pd64R[i] = FCU_EllipseResidual(pstE, pd64X[i], pd64Y[i]);
    }
}

static void FCU_ApplyParams(FCU_ELLIPSE_S *pstE, const double *p, int32_t iCircle)
{
    pstE->d64Cx = p[0];
    pstE->d64Cy = p[1];
    pstE->d64Rx = p[2];
    // One parameter drives both radii of a circle, so shifting p[2] in the derivative loop moves
    // them together.
    pstE->d64Ry = iCircle ? p[2] : p[3];
}

// Each round measures residuals, derives a robust scale, weights the points and solves the normal
// equations for a parameter step. Work happens on a copy, so *pstE changes only on success; using
// up all 20 rounds also counts as success.
double FCU_FitRefine(const double *pd64X, const double *pd64Y, int32_t iNum, int32_t iCircle, FCU_ELLIPSE_S *pstE)
{
    double ad64R[FCU_FIT_POINTS_MAX];
    double ad64Tmp[FCU_FIT_POINTS_MAX];
    double ad64J[4][FCU_FIT_POINTS_MAX];
    double p[4];
    double d64Scale = 0.0;
    const int n = iCircle ? 3 : 4;
    FCU_ELLIPSE_S stE = *pstE;

    if (iNum < n + 2 || iNum > FCU_FIT_POINTS_MAX) {
        return -1.0;
    }
    if (iCircle) {
        stE.d64Rx = 0.5 * (stE.d64Rx + stE.d64Ry);
        stE.d64Ry = stE.d64Rx;
    }
    p[0] = stE.d64Cx;
    p[1] = stE.d64Cy;
    p[2] = stE.d64Rx;
    p[3] = stE.d64Ry;
    for (int it = 0; it < 20; it++) {
        double a[4][4] = {{0}};
        double b[4] = {0};
        double dp[4] = {0};
        // The difference step grows with the radius: 0.05 for a radius of 500.
        const double h = 1e-4 * std::max(1.0, p[2]);
        double d64Step = 0.0;

        FCU_ApplyParams(&stE, p, iCircle);
        FCU_Residuals(pd64X, pd64Y, iNum, &stE, ad64R);
        // 1.4826 turns a median absolute deviation into a standard deviation for normal noise. The
        // floor keeps the division by the scale valid when the points fit exactly.
        d64Scale = std::max(1.4826 * FCU_MedianAbs(ad64R, iNum, ad64Tmp), 0.05);
        for (int k = 0; k < n; k++) {
            double q[4] = {p[0], p[1], p[2], p[3]};
            FCU_ELLIPSE_S stQ;
            q[k] += h;
            FCU_ApplyParams(&stQ, q, iCircle);
            for (int32_t i = 0; i < iNum; i++) {
                ad64J[k][i] = (FCU_EllipseResidual(&stQ, pd64X[i], pd64Y[i]) - ad64R[i]) / h;
            }
        }
        for (int32_t i = 0; i < iNum; i++) {
            const double u = ad64R[i] / (4.685 * d64Scale);
            double w;
            // Points beyond 4.685 scales have no say in this round, but weights are recomputed
            // each time, so they can return later. At the floor of 0.05 the cut lies at about
            // 0.234.
            if (std::fabs(u) >= 1.0) {
                continue;
            }
            w = (1.0 - u * u) * (1.0 - u * u);
            for (int r = 0; r < n; r++) {
                for (int c = 0; c < n; c++) {
                    a[r][c] += w * ad64J[r][i] * ad64J[c][i];
                }
                b[r] -= w * ad64J[r][i] * ad64R[i];
            }
        }
        if (!FCU_Solve(a, b, n, dp)) {
            return -1.0;
        }
        for (int k = 0; k < n; k++) {
            p[k] += dp[k];
            d64Step = std::max(d64Step, std::fabs(dp[k]));
        }
        // For a circle p[3] is never updated and is ignored, so only p[2] decides.
        if (!(p[2] > 0.0) || !(p[3] > 0.0 || iCircle) || !std::isfinite(p[0]) || !std::isfinite(p[1])) {
            return -1.0;
        }
        if (d64Step < 1e-4) {
            break;
        }
    }
    // The last step moved p after the residuals were taken; measuring again makes the returned
    // scale belong to the returned ellipse.
    FCU_ApplyParams(&stE, p, iCircle);
    FCU_Residuals(pd64X, pd64Y, iNum, &stE, ad64R);
    d64Scale = std::max(1.4826 * FCU_MedianAbs(ad64R, iNum, ad64Tmp), 0.05);
    *pstE = stE;
    return d64Scale;
}
