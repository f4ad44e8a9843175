/*
 * The rectilinear view family: a request checked and turned into the
 * view's frame and lens, its per-channel table, its producer on frames of
 * the caller's layout, its point transform and its outlines.
 */
#ifndef FCU_RECT_VIEW_H
#define FCU_RECT_VIEW_H

#include "core/fcu_context.h"
#include "core/fcu_planes.h"
#include "model/fcu_rect_model.h"

/* A checked request with everything its pixels need. */
typedef struct FCU_RECT_VIEW_S {
    FCU_LENS_S stLens;
    FCU_RECT_BASIS_S stBasis;
    FCU_RECT_KEY_S stKey;
    int32_t iSlot;
    double dCx; /* the circle in working-frame pixels (0 the first pixel's centre) */
    double dCy;
    double dRadius;
    double dSx; /* working frame to source: x_src = x * dSx + dOx */
    double dSy;
    double dOx;
    double dOy;
} FCU_RECT_VIEW_S;

/* Checks a request against a configured handle and prepares its view.
 * 0, FCU_ERR_NULLPTR or FCU_ERR_PARAM; *pstView is written only on 0. */
int32_t FCU_PrepareRect(const FCU_CONTEXT_S *pstCtx, const FCU_RECTILINEAR_S *pstReq, FCU_RECT_VIEW_S *pstView);

/* Source pixel of view pixel position (x, y), and the view position of a
 * source pixel (0, or -1 for a ray behind the view). Pixels count from the
 * first pixel's centre. */
void FCU_RectViewToSource(const FCU_RECT_VIEW_S *pstView, double dX, double dY, double *pdSx, double *pdSy);
int32_t FCU_RectSourceToView(const FCU_RECT_VIEW_S *pstView, double dSx, double dSy, double *pdX, double *pdY);
/* The working-frame position of view pixel position (x, y): the step of
 * FCU_RectViewToSource before the crop and stretch, which the table holds.
 * 1 when the lens sees the ray (its fisheye point lies on the circle), else 0. */
int32_t FCU_RectViewToWork(const FCU_RECT_VIEW_S *pstView, double dX, double dY, double *pdWx, double *pdWy);

/* Builds the channel's table for the view unless the slot holds it, in
 * bands of whole grid cell rows on the handle's executor. 0, FCU_ERR_NOMEM
 * or FCU_ERR_EXEC (the slot is then left without a valid table). */
int32_t FCU_BuildRectMap(FCU_CONTEXT_S *pstCtx, const FCU_RECT_VIEW_S *pstView);

/* Builds (or keeps) the table and samples the view into pstDst, which
 * holds at least the view's size. 0, FCU_ERR_NOMEM or FCU_ERR_EXEC. */
int32_t FCU_ProduceRect(FCU_CONTEXT_S *pstCtx, const FCU_RECT_VIEW_S *pstView, const FCU_PLANES_S *pstSrc,
                        FCU_PLANES_S *pstDst);

/* The view's edges on the source frame (FCU_RECT_OUTLINE_SOURCE) or the
 * 360-degree panorama (FCU_RECT_OUTLINE_PANO360) as fractions. 0,
 * FCU_ERR_NULLPTR or FCU_ERR_PARAM; nothing written on failure. */
int32_t FCU_RectOutline(const FCU_CONTEXT_S *pstCtx, const FCU_RECT_VIEW_S *pstView, int32_t iTarget,
                        FCU_OUTLINE_S *pstOutline);

#endif /* FCU_RECT_VIEW_H */
