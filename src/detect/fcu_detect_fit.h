/*
 * Robust fits of a circle or an axis-aligned ellipse to edge points, for the
 * circle detector. Deterministic: the sampling of the consensus search comes
 * from a fixed-seed generator.
 */
#ifndef FCU_DETECT_FIT_H
#define FCU_DETECT_FIT_H

#include <stdint.h>

typedef struct FCU_ELLIPSE_S {
    double d64Cx;
    double d64Cy;
    double d64Rx;
    double d64Ry;
} FCU_ELLIPSE_S;

/* Signed distance of a point from the ellipse, measured along the line
 * through the centre (positive outside). */
double FCU_EllipseResidual(const FCU_ELLIPSE_S *pstE, double d64X, double d64Y);

/* Radius of the ellipse in the direction (d64Dx, d64Dy), a unit vector. */
double FCU_EllipseRadiusAlong(const FCU_ELLIPSE_S *pstE, double d64Dx, double d64Dy);

/* Consensus search: the ellipse (iCircle: circle) through the most points
 * within d64Tol. Returns the number of inliers, 0 when none was found. */
int32_t FCU_FitRansac(const double *pd64X, const double *pd64Y, int32_t iNum, int32_t iCircle, double d64Tol,
                      FCU_ELLIPSE_S *pstOut);

/* Reweighted least squares (Tukey weights on geometric residuals) from the
 * start *pstE, refined in place. iCircle keeps the two radii equal. Returns
 * the robust scale of the residuals, or a negative value when the fit
 * degenerates (then *pstE is unchanged). */
double FCU_FitRefine(const double *pd64X, const double *pd64Y, int32_t iNum, int32_t iCircle, FCU_ELLIPSE_S *pstE);

#endif /* FCU_DETECT_FIT_H */
