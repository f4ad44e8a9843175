/*
 * The pure coordinate transforms between the fisheye circle, the PTZ plane
 * (ceiling and desktop mounts) and the wall plane (wall mount). Each is
 * written once here; placement, table builders, corner publication and the
 * outline tracer all call these. No handle, no state, no allocation.
 */
#ifndef FCU_MODEL_H
#define FCU_MODEL_H

#include <stdint.h>

/* Fisheye offset (a, b) from the circle centre to a plane offset (u, v) from
 * the plane centre, for a circle of radius iRadius. Needs
 * |a| * sqrt(a^2 + b^2 + 1) <= iRadius^2. Returns 0. */
int32_t FCU_FishToPTZ(int32_t a, int32_t b, int32_t *piU, int32_t *piV, int32_t iRadius);

/* Plane offset (u, v) to fisheye offset by the stretched arc model that PTZ
 * views are rendered with, turned by f32Rotation radians. */
void FCU_PTZToFish(float f32U, float f32V, float *pf32X, float *pf32Y, int32_t iRadius, float f32Rotation);

/* The stretched arc model up to the turn: distance and angle (from +y
 * towards +x) of plane offset (u, v). Shared by the point conversion and the
 * table builder, which keeps these per pixel. */
void FCU_PTZToPolar(float f32U, float f32V, int32_t iRadius, float *pf32Rho, float *pf32Theta);

/* Fisheye offset (a, b) from the circle centre to a wall-plane offset (u, v)
 * from the plane centre, for a usable radius iRadius: row b keeps its height
 * (rounded half up) and is stretched from its chord to the full diameter.
 * A row on or beyond the circle has no chord: u is then INT32_MIN. The
 * products are taken in 64 bits, so any offset an outline may ask for works. */
void FCU_FishToWall(int64_t a, int64_t b, int32_t iRadius, int32_t *piU, int32_t *piV);

/* The inverse of the stretch for a wall-plane offset (x, y): the fisheye
 * column of x on the chord of row y. FCU_ERR_PARAM when row y lies beyond the
 * circle (no chord), else 0. */
int32_t FCU_WallToFish(int32_t x, int32_t y, int32_t iRadius, int64_t *pi64X);

#endif /* FCU_MODEL_H */
