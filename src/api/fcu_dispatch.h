/*
 * The view dispatcher of the frame entry: completes the plane pointers of
 * the source and the result and calls the one producer of the requested
 * view.
 */
#ifndef FCU_DISPATCH_H
#define FCU_DISPATCH_H

#include "core/fcu_context.h"

int32_t FCU_DispatchView(FCU_CONTEXT_S *pstCtx, FCU_IMAGE_S *pstSrc, FCU_IMAGE_S *pstDst,
                         const FCU_VIEW_REQ_S *pstReq);

#endif /* FCU_DISPATCH_H */
