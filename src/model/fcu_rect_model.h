/*
 * The lens models of the rectilinear view and its perspective transform:
 * pure functions in double precision, no handle, no state. A ray is given
 * in the camera's frame: x to the right of the fisheye image as it lies in
 * the frame, y down the image, z along the optical axis into the scene. A
 * fisheye point is given relative to the circle's centre in units of the
 * circle's radius (1 is the rim, where the ray is half the lens's field
 * away from the axis).
 */
#ifndef FCU_RECT_MODEL_H
#define FCU_RECT_MODEL_H

#include <stdint.h>

/* A lens: its model (FCU_LENS_*) and half its field of view, in radians. */
typedef struct FCU_LENS_S {
    int32_t iModel;
    double dHalfFov;
    double dRimNorm; /* the model's radius at dHalfFov, before normalising */
} FCU_LENS_S;

/* The view's frame: forward, right and up unit vectors in the camera's
 * frame, the focal length in view pixels and the view's half sides. */
typedef struct FCU_RECT_BASIS_S {
    double adF[3];
    double adR[3];
    double adU[3];
    double dFocal;
    double dHalfW;
    double dHalfH;
} FCU_RECT_BASIS_S;

/* Mount of the view's "up": the scene's up is -z for a ceiling camera, +z
 * for a desktop camera, -y (up the image) for a wall camera. */
#define FCU_RECT_UP_CEILING 0
#define FCU_RECT_UP_DESKTOP 1
#define FCU_RECT_UP_WALL 2

/* A lens of model iModel covering f32FovDeg degrees across its circle:
 * 0, or FCU_ERR_PARAM for an unknown model, a field outside (0, 360], and
 * the fields a model cannot image (orthographic beyond 180 degrees,
 * stereographic at 360). */
int32_t FCU_RectLensOf(int32_t iModel, double dFovDeg, FCU_LENS_S *pstLens);

/* Normalised fisheye radius of a ray theta radians off the axis. Beyond
 * the lens's field the radius keeps growing (theta / half field), so that
 * rays the lens does not see land outside the circle. */
double FCU_RectLensRadius(const FCU_LENS_S *pstLens, double dTheta);
/* The angle off the axis of a normalised fisheye radius (the inverse). */
double FCU_RectLensAngle(const FCU_LENS_S *pstLens, double dRho);

/* The view's frame for a direction (degrees: pan clockwise from the top of
 * the image, tilt away from the optical axis, roll clockwise as the viewer
 * sees the view turn), a horizontal field of view (degrees) and a view of
 * iW x iH pixels. iUp is FCU_RECT_UP_*. */
void FCU_RectBasis(int32_t iUp, double dPanDeg, double dTiltDeg, double dRollDeg, double dHFovDeg, int32_t iW,
                   int32_t iH, FCU_RECT_BASIS_S *pstB);
/* Half the diagonal field of the view, radians. */
double FCU_RectHalfDiagonal(const FCU_RECT_BASIS_S *pstB);

/* The ray through view position (x, y), pixels with 0 the first pixel's
 * centre (not normalised). */
void FCU_RectViewToRay(const FCU_RECT_BASIS_S *pstB, double dX, double dY, double adRay[3]);
/* The view position of a ray: 0, or -1 for a ray that does not point into
 * the view's half space. */
int32_t FCU_RectRayToView(const FCU_RECT_BASIS_S *pstB, const double adRay[3], double *pdX, double *pdY);

/* The fisheye point (radius units) of a ray. */
void FCU_RectRayToFish(const FCU_LENS_S *pstLens, const double adRay[3], double *pdU, double *pdV);
/* The unit ray of a fisheye point (radius units). */
void FCU_RectFishToRay(const FCU_LENS_S *pstLens, double dU, double dV, double adRay[3]);

#endif /* FCU_RECT_MODEL_H */
