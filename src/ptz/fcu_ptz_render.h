/*
 * The PTZ producers: publish a window's corners, pull it in while it does
 * not fit the circle, build or reuse its channel's tables, sample the source
 * and scale the view to the requested size.
 */
#ifndef FCU_PTZ_RENDER_H
#define FCU_PTZ_RENDER_H

#include "api/fcu_internal.h"
#include "ptz/fcu_ptz_geometry.h"

/* Ceiling and desktop (mount index 0 or 1). A null source only publishes
 * the corners and returns the fit result. The pull-in moves the window's
 * centre in place. */
int32_t FCU_GetPTZImg(FCU_CONTEXT_S *pstCtx, int32_t iChannel, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                      int32_t iOutW, int32_t iOutH, FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx, int32_t iDirX,
                      int32_t iDirY);
/* Wall (mount index 2), window on the wall plane. */
int32_t FCU_GetPTZImg2(FCU_CONTEXT_S *pstCtx, int32_t iChannel, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                       int32_t iOutW, int32_t iOutH, FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx, int32_t iDirX,
                       int32_t iDirY);

/* Selects the channel's slot, builds or reuses its tables and renders into
 * pstTarget at the window's size. */
int32_t FCU_RenderPTZSlot(FCU_CONTEXT_S *pstCtx, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstTarget, int32_t iChannel,
                          const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx, int32_t iDirX, int32_t iDirY);
/* Samples the source through a slot's tables into pstTarget and sets its size. */
int32_t FCU_RemapPTZ(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot, const FCU_IMAGE_S *pstSrc,
                     FCU_IMAGE_S *pstTarget);

#endif /* FCU_PTZ_RENDER_H */
