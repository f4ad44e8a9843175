/*
 * Builders of the per-channel PTZ mapping tables: for every pixel of a view,
 * its source position in the working frame to 1/8 pixel.
 */
#ifndef FCU_PTZ_MAP_H
#define FCU_PTZ_MAP_H

#include "core/fcu_context.h"
#include "ptz/fcu_ptz_geometry.h"

/* Ceiling and desktop (mount index 0 or 1), window on the PTZ plane, turned
 * towards the target direction (iDirX, iDirY). 0 or FCU_ERR_NOMEM; a request
 * equal to the slot's last returns 0 at once. */
int32_t FCU_BuildPTZMap(FCU_CONTEXT_S *pstCtx, int32_t iSlot, const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx,
                        int32_t iDirX, int32_t iDirY);
/* Wall (mount index 2), window on the wall plane. 0 or FCU_ERR_NOMEM. */
int32_t FCU_BuildWallMap(FCU_CONTEXT_S *pstCtx, int32_t iSlot, const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx);

/* Keeps a slot's table blocks when they hold w x h entries (and the chroma
 * table (w >> 1) x (h >> 1)), else replaces them; on failure the slot is
 * left without tables. 0 or FCU_ERR_NOMEM. */
int32_t FCU_EnsureMapBlocks(FCU_PTZ_SLOT_S *pstSlot, int32_t w, int32_t h);

#endif /* FCU_PTZ_MAP_H */
