/*
 * The per-channel cache of the rectilinear view: the request its tables
 * were built for and the tables, in the PTZ cache's form (positions in
 * 1/8 pixel of the working frame), so that the PTZ plane loop samples them.
 */
#ifndef FCU_RECT_SLOT_H
#define FCU_RECT_SLOT_H

#include <stdint.h>

#include "core/fcu_ptz_slot.h"

/* What a table depends on: compared whole (floats bit for bit). */
typedef struct FCU_RECT_KEY_S {
    int32_t iValid; /* 0: no table, or one of a geometry that is gone */
    int32_t iMountIdx;
    int32_t iLens;
    float f32LensFov;
    float f32Pan;
    float f32Tilt;
    float f32Roll;
    float f32HFov;
    int32_t iWidth;
    int32_t iHeight;
} FCU_RECT_KEY_S;

typedef struct FCU_RECT_SLOT_S {
    FCU_RECT_KEY_S stKey;
    FCU_PTZ_SLOT_S stMap; /* pstMapY, pstMapC, iMapBytes, iWidth, iHeight; no polar cache */
} FCU_RECT_SLOT_S;

#endif /* FCU_RECT_SLOT_H */
