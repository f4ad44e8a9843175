/*
 * The outline request of a frame: the outline of the PTZ window a request
 * describes, traced onto another view instead of rendering it.
 */
#ifndef FCU_OUTLINE_H
#define FCU_OUTLINE_H

#include "core/fcu_context.h"
#include "ptz/fcu_ptz_place.h"

/* 0 (also, doing nothing, before the handle's first reconfiguration), or
 * FCU_ERR_NULLPTR, FCU_ERR_PARAM, or the tracer's error. */
int32_t FCU_OutlineRequest(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, FCU_PROC_OUT_S *pstOut,
                           const FCU_WINDOW_SIZE_S *pstSize);

#endif /* FCU_OUTLINE_H */
