/*
 * The per-channel PTZ cache: the mapping tables of one channel's last window,
 * kept between frames, and the polar cache of the ceiling and desktop views.
 */
#ifndef FCU_PTZ_SLOT_H
#define FCU_PTZ_SLOT_H

#include <stdint.h>

#include "kernels/fcu_kernels.h"

#define FCU_PTZ_SLOT_NUM 9



typedef struct FCU_PTZ_SLOT_S {
    int32_t iKeyX;
    int32_t iKeyY;
    int32_t iWidth;
    int32_t iHeight;
    int32_t iMountIdx;
    int32_t iMapBytes;       /* capacity of pstMapY in bytes, 0 when there is none */
    FCU_SUBPIX_S *pstMapY;
    FCU_SUBPIX_S *pstMapC;
    int32_t iPolarWidth;
    int32_t iPolarHeight;
    int32_t iPolarMountIdx;
    float f32PolarDist;
    FCU_POLAR_S *pstPolar;
} FCU_PTZ_SLOT_S;

/* Frees the three blocks of a slot and clears their pointers. */
void FCU_ReleasePTZSlot(FCU_PTZ_SLOT_S *pstSlot);
/* Makes the next request of the slot build its tables and polar values
 * anew (the geometry they were computed for is gone); the blocks stay for
 * reuse. */
void FCU_InvalidatePTZSlot(FCU_PTZ_SLOT_S *pstSlot);

#endif /* FCU_PTZ_SLOT_H */
