/*
 * The rule a configuration rectangle must keep before Init or Ctrl derive
 * anything from it.
 */
#ifndef FCU_CONFIG_RECT_H
#define FCU_CONFIG_RECT_H

#include "core/fcu_geometry.h"

/* 0, or FCU_ERR_PARAM for a rectangle that names no part of the frame: an
 * edge that is not a finite number, a right edge left of the left one or a
 * bottom above the top, or an extent that lies wholly outside 0..1 in
 * either direction. Edges beyond 0..1 are fine while the rectangle still
 * overlaps the frame (a circle cut off by the frame). An empty rectangle
 * (equal left and right, or equal top and bottom) keeps the caller's rule:
 * Init takes the whole frame instead, so only its edges must be finite;
 * Ctrl keeps it, so an empty extent must lie on a column or row of the
 * frame. */
int32_t FCU_CheckConfigRect(const FCU_INIT_PARAM_S *pstParam, FCU_CALLER_E eCaller);

/* 0, or FCU_ERR_PARAM when the crop window of a derived working frame would
 * start outside the frame: the working frame nudges the left and top edges
 * inwards, so an edge a few thousandths below 1 can still end up past the
 * last column or row. Derives the crop window of the copy it is given. */
int32_t FCU_CheckCropStart(FCU_CONTEXT_S *pstTry);

#endif /* FCU_CONFIG_RECT_H */
