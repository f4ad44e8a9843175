/*
 * The coordinate transforms of the two plane models. Single precision in the
 * order written unless a step says double; every conversion to an integer
 * goes through the trunc helpers.
 */
#include "model/fcu_model.h"

#include <math.h>

#include "base/fcu_numeric.h"
#include "qm_algo_fcu.h"

int32_t FCU_FishToPTZ(int32_t a, int32_t b, int32_t *piU, int32_t *piV, int32_t iRadius)
{
    /* The squares in 64 bits: an outline may place a target far off the plane. */
    const float f = (float)(iRadius * iRadius) / sqrtf((float)((int64_t)a * a + (int64_t)b * b) + 1.0f);
    const float t = asinf((float)a / f);

    *piU = FCU_TruncF(t * f);
    *piV = FCU_TruncF((f - cosf(t) * f) + (float)b);
    return 0;
}

void FCU_PTZToPolar(float f32U, float f32V, int32_t iRadius, float *pf32Rho, float *pf32Theta)
{
    const float f32Q = (float)(iRadius * iRadius);
    /* The small offset keeps the division finite on the centre row. */
    const float w = f32V + 0.0001f;
    const float f = f32Q / w;
    /* The arc angle, stretched by 1.2, and the horizontal compression: 0.7
     * on the centre row, 1.0 at a row as far from the centre as the radius. */
    const float a = (f32U * 1.2f) / f;
    const float k = (w * w * 0.3f) / f32Q + 0.7f;
    const float h = sinf(a) * (k * f);
    const float m = cosf(a) * f - (f - w);
    const float r = sqrtf(m * m + h * h);
    /* The plane point that is the circle centre itself has no angle (0 / 0);
     * any angle places it on the centre. */
    float f32Theta = r > 0.0f ? acosf(h / r) : 0.0f;

    if (m > 0.0f) {
        f32Theta = (float)(6.2831852 - (double)f32Theta);
    }
    *pf32Rho = r;
    *pf32Theta = f32Theta;
}

void FCU_PTZToFish(float f32U, float f32V, float *pf32X, float *pf32Y, int32_t iRadius, float f32Rotation)
{
    float f32Rho;
    float f32Theta;

    FCU_PTZToPolar(f32U, f32V, iRadius, &f32Rho, &f32Theta);
    f32Theta = f32Theta + f32Rotation;
    *pf32X = sinf(f32Theta) * f32Rho;
    *pf32Y = cosf(f32Theta) * f32Rho;
}

void FCU_FishToWall(int64_t a, int64_t b, int32_t iRadius, int32_t *piU, int32_t *piV)
{
    const int64_t i64Chord = (int64_t)iRadius * iRadius - b * b;

    *piU = i64Chord > 0 ? FCU_TruncF((float)(a * iRadius) / sqrtf((float)i64Chord) + 0.5f) : INT32_MIN;
    *piV = FCU_TruncF((float)b + 0.5f);
}

int32_t FCU_WallToFish(int32_t x, int32_t y, int32_t iRadius, int64_t *pi64X)
{
    const int64_t i64Chord = (int64_t)iRadius * iRadius - (int64_t)y * y;

    if (i64Chord < 0) {
        return FCU_ERR_PARAM;
    }
    *pi64X = FCU_TruncF(sqrtf((float)i64Chord) * (float)x / (float)iRadius);
    return 0;
}
