/*
 * The PTZ producer: publish a window's corners, pull it in while it does not
 * fit the circle, build or reuse its channel's tables, sample the source and
 * scale the view to the requested size. What differs between the mounts
 * comes from the mount's record (ptz/fcu_ptz_place.h), chosen once per
 * request.
 */
#ifndef FCU_PTZ_RENDER_H
#define FCU_PTZ_RENDER_H

#include "core/fcu_context.h"
#include "core/fcu_planes.h"
#include "ptz/fcu_ptz_geometry.h"
#include "ptz/fcu_ptz_place.h"

/* A null source only publishes the corners and returns the fit result. The
 * pull-in moves the window's centre in place. */
int32_t FCU_ProducePTZ(FCU_CONTEXT_S *pstCtx, const FCU_PTZ_MOUNT_S *pstMount, int32_t iChannel,
                       const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst, int32_t iOutW, int32_t iOutH,
                       FCU_PTZ_WINDOW_S *pstWin, int32_t iDirX, int32_t iDirY);

/* The same producer for frames of any layout: the source's planes with
 * their strides (NV12 chroma as U and V one byte apart, step 2), the result
 * written with its strides, NV12 chroma interleaved. A null source only
 * publishes the corners and returns the fit result. */
int32_t FCU_ProducePTZFrame(FCU_CONTEXT_S *pstCtx, const FCU_PTZ_MOUNT_S *pstMount, int32_t iChannel,
                            const FCU_PLANES_S *pstSrc, FCU_PLANES_S *pstDst, int32_t iOutW, int32_t iOutH,
                            FCU_PTZ_WINDOW_S *pstWin, int32_t iDirX, int32_t iDirY);

/* The producer of a ceiling or desktop window (mount index 0 or 1) and of a
 * wall window (window on the wall plane), by name. */
int32_t FCU_GetPTZImg(FCU_CONTEXT_S *pstCtx, int32_t iChannel, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                      int32_t iOutW, int32_t iOutH, FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx, int32_t iDirX,
                      int32_t iDirY);
int32_t FCU_GetWallPTZImg(FCU_CONTEXT_S *pstCtx, int32_t iChannel, const FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                          int32_t iOutW, int32_t iOutH, FCU_PTZ_WINDOW_S *pstWin);

/* Selects the channel's slot, builds or reuses its tables and renders into
 * pstTarget at the window's size. */
int32_t FCU_RenderPTZSlot(FCU_CONTEXT_S *pstCtx, const FCU_PTZ_MOUNT_S *pstMount, const FCU_IMAGE_S *pstSrc,
                          FCU_IMAGE_S *pstTarget, int32_t iChannel, const FCU_PTZ_WINDOW_S *pstWin, int32_t iDirX,
                          int32_t iDirY);
int32_t FCU_RenderPTZSlotFrame(FCU_CONTEXT_S *pstCtx, const FCU_PTZ_MOUNT_S *pstMount, const FCU_PLANES_S *pstSrc,
                               FCU_PLANES_S *pstTarget, int32_t iChannel, const FCU_PTZ_WINDOW_S *pstWin, int32_t iDirX,
                               int32_t iDirY);
/* Samples the source through a slot's tables into pstTarget and sets its
 * size: the whole view (in bands on the handle's executor), or only its rows [iFirstRow, iFirstRow + iRowCount)
 * (the chroma rows [iFirstRow / 2, (iFirstRow + iRowCount) / 2), so that
 * bands with even bounds cover the view exactly once). FCU_ERR_PARAM for a
 * range outside the view. */
int32_t FCU_RemapPTZ(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot, const FCU_IMAGE_S *pstSrc,
                     FCU_IMAGE_S *pstTarget);
int32_t FCU_RemapPTZRows(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot, const FCU_IMAGE_S *pstSrc,
                         FCU_IMAGE_S *pstTarget, int32_t iFirstRow, int32_t iRowCount);

/* The PTZ plane loop on planes of any layout (FCU_SAMPLE_PLANE_S carries the
 * width for the clamp apart from the stride, and the chroma step); writes
 * the same rows, with the target's strides, NV12 chroma interleaved. */
int32_t FCU_RemapPTZFrameRows(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot, const FCU_PLANES_S *pstSrc,
                              FCU_PLANES_S *pstTarget, int32_t iFirstRow, int32_t iRowCount);
/* The whole view through the same loop, in bands of even rows on the
 * handle's executor (FCU_ERR_EXEC when not every band ran), then its size.
 * Every PTZ-table view samples through here (the PTZ views, the rectilinear
 * view). */
int32_t FCU_RemapPTZFrame(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_SLOT_S *pstSlot, const FCU_PLANES_S *pstSrc,
                          FCU_PLANES_S *pstTarget);

#endif /* FCU_PTZ_RENDER_H */
