/*
 * Derivation of the working geometry from the configuration record: the
 * working frame, the crop window in the source, the fisheye circle and its
 * square, and the radii the builders use.
 */
#ifndef FCU_GEOMETRY_H
#define FCU_GEOMETRY_H

#include "core/fcu_context.h"

/* Normalised rectangle, in the member order of FCU_INIT_PARAM_S. */
typedef struct FCU_RECT_S {
    float f32Left;
    float f32Right;
    float f32Top;
    float f32Bottom;
} FCU_RECT_S;

/* Init resets a degenerate rectangle to the whole frame and rounds an
 * elliptic crop width up by 8; Ctrl does neither reset and rounds by 4. */
typedef enum FCU_CALLER_E {
    FCU_CALLER_INIT = 0,
    FCU_CALLER_CTRL = 1
} FCU_CALLER_E;

void FCU_CalcWorkFrame(FCU_CONTEXT_S *pstCtx, FCU_CALLER_E eCaller);
int32_t FCU_CalcCropWindow(FCU_CONTEXT_S *pstCtx);
/* The circle and its square from the working frame: the circle always fills
 * it. 0, or FCU_ERR_NULLPTR for a null handle. */
int32_t FCU_CalcCircle(FCU_CONTEXT_S *pstCtx);
int32_t FCU_CheckRect(const FCU_RECT_S *pstRect);

/* FCU_ERR_PARAM for a source side outside 1..FCU_SIZE_MAX. */
int32_t FCU_CheckSourceSize(const FCU_INIT_PARAM_S *pstParam);
/* FCU_ERR_PARAM for a working frame outside 1..FCU_SIZE_MAX on either side:
 * its tables could not be addressed. */
int32_t FCU_CheckWorkFrame(const FCU_CONTEXT_S *pstCtx);
/* Smallest usable radius of a handle, and of one that builds tables. */
#define FCU_RADIUS_USE_MIN 2
#define FCU_RADIUS_USE_MIN_TABLES 12

/* FCU_ERR_PARAM for a circle that the views cannot use. */
int32_t FCU_CheckRadius(const FCU_CONTEXT_S *pstCtx);

/* Derives the geometry of a record on a copy of the handle and checks it:
 * the working frame, and with iWithCircle the circle against the radius rule
 * of a handle whose iTableMode is given. 0 or FCU_ERR_PARAM; the handle is
 * not changed, so a refused record leaves it as it was. */
int32_t FCU_TryGeometry(const FCU_CONTEXT_S *pstCtx, const FCU_INIT_PARAM_S *pstParam, FCU_CALLER_E eCaller,
                        int32_t iWithCircle, int32_t iTableMode);

/* Horizontal and vertical stretch of working-frame coordinates into the
 * source: 1, or crop size over working size for an elliptic source. */
void FCU_CropScale(const FCU_CONTEXT_S *pstCtx, float *pf32Sx, float *pf32Sy);

#endif /* FCU_GEOMETRY_H */
