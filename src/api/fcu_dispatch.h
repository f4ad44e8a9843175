/*
 * The view dispatcher of the frame entry: completes the plane pointers of
 * the source and the result and calls the one producer of the requested
 * view.
 */
#ifndef FCU_DISPATCH_H
#define FCU_DISPATCH_H

#include "core/fcu_context.h"
#include "ptz/fcu_ptz_place.h"

/* The view request of a frame request: its view and mount, the panoramas'
 * turn in table columns, a PTZ window placed (nothing published). 0 or the
 * placement's FCU_ERR_PARAM. */
int32_t FCU_PrepareView(const FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, const FCU_WINDOW_SIZE_S *pstSize,
                        FCU_VIEW_REQ_S *pstView);
/* The size of the view a prepared request gives, or the refusal the
 * dispatcher would give it (FCU_ERR_PARAM: a panorama of the wall mount, an
 * unconfigured handle; FCU_ERR_NULLPTR: a table view without tables). */
int32_t FCU_ViewSizeOf(const FCU_CONTEXT_S *pstCtx, const FCU_VIEW_REQ_S *pstView, FCU_VIEW_SIZE_S *pstSize);

int32_t FCU_DispatchView(FCU_CONTEXT_S *pstCtx, FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                         const FCU_VIEW_REQ_S *pstReq);

#endif /* FCU_DISPATCH_H */
