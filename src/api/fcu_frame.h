/*
 * The frame checks of the entry points that take FCU_FRAME_S, and a
 * checked frame as the plane loops address it.
 */
#ifndef FCU_FRAME_H
#define FCU_FRAME_H

#include "core/fcu_context.h"
#include "core/fcu_planes.h"
#include "qm_algo_fcu.h"

/* Checks a frame of w x h: its format, its planes, their strides and
 * extents. Null planes are reported before bad values. 0, FCU_ERR_NULLPTR
 * or FCU_ERR_PARAM. */
int32_t FCU_CheckFrame(const FCU_FRAME_S *pstFrame, int32_t w, int32_t h);
/* Both frames of an entry point whole, each at its own size, and the source
 * of the handle's configured size. 0, FCU_ERR_NULLPTR or FCU_ERR_PARAM. */
int32_t FCU_CheckFrames(const FCU_CONTEXT_S *pstCtx, const FCU_FRAME_S *pstSrc, const FCU_FRAME_S *pstDst);
/* NV12 chroma as U and V one byte apart, two bytes a sample. */
FCU_PLANES_S FCU_PlanesOfFrame(const FCU_FRAME_S *pstFrame);

#endif /* FCU_FRAME_H */
