/*
 * Geometry of the PTZ plane (ceiling and desktop mounts): its size and the
 * conversion of fisheye offsets to plane offsets.
 */
#ifndef FCU_PTZ_GEOMETRY_H
#define FCU_PTZ_GEOMETRY_H

#include "api/fcu_internal.h"

/* Fisheye offset (a, b) from the circle centre to a plane offset (u, v) from
 * the plane centre, for a circle of radius iRadius. Needs
 * |a| * sqrt(a^2 + b^2 + 1) <= iRadius^2. Returns 0. */
int32_t FCU_FishToPTZ(int32_t a, int32_t b, int32_t *piU, int32_t *piV, int32_t iRadius);

/* Sizes the PTZ plane (stPtzPlane.stMain) from the circle. Returns 0. */
int32_t FCU_InitPTZPlane(FCU_CONTEXT_S *pstCtx);

#endif /* FCU_PTZ_GEOMETRY_H */
