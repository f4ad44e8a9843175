/*
 * The portable rows of the PTZ table builders: the polar pass (the arc
 * model's FCU_PTZToPolar for every pixel of a view row) and the table pass
 * (the turn towards the target and the 1/8 and 1/4 pixel entries). Single
 * precision in the order written; the vector rows must give these bits.
 */
#include "kernels/fcu_kernels.h"

#include <math.h>
#include <stddef.h>

#include "base/fcu_numeric.h"
#include "model/fcu_model.h"

uint16_t FCU_SubpixValue(float f32Scaled)
{
    const int32_t iV = FCU_TruncF(f32Scaled);

    return (uint16_t)(iV < 0 ? 0 : (iV > 65535 ? 65535 : iV));
}

void FCU_PtzPolarRow_C(const FCU_PTZ_POLAR_ROW_S *pstRow, int32_t i, FCU_POLAR_S *pstOut)
{
    FCU_PtzPolarRowFrom_C(pstRow, i, 0, pstRow->iW, pstOut);
}

void FCU_PtzPolarRowFrom_C(const FCU_PTZ_POLAR_ROW_S *pstRow, int32_t i, int32_t iFirst, int32_t iEnd,
                           FCU_POLAR_S *pstOut)
{
    const int32_t v = i - (pstRow->iH >> 1);
    int32_t j;

    for (j = iFirst; j < iEnd; j++) {
        const int32_t u = j - (pstRow->iW >> 1);
        const int32_t S = pstRow->iAxisX * u - pstRow->iAxisY * v;
        const int32_t T = pstRow->iAxisX * v + pstRow->iAxisY * u;
        const float f32Pu =
            (((float)pstRow->iDx - (float)T * pstRow->f32InvL) + (float)pstRow->iHx) - (float)pstRow->iCx0;
        const float f32Pv =
            (((float)S * pstRow->f32InvL + (float)pstRow->iDy) + (float)pstRow->iHy) - (float)pstRow->iCy0;
        FCU_PTZToPolar(f32Pu, f32Pv, pstRow->iRadius, &pstOut[j].f32Rho, &pstOut[j].f32Theta);
    }
}

void FCU_PtzTableRow_C(const FCU_POLAR_S *pstPolar, int32_t iCount, float f32Phi, float f32Hw, float f32Hh,
                       FCU_SUBPIX_S *pstY, FCU_SUBPIX_S *pstC)
{
    int32_t j;

    for (j = 0; j < iCount; j++) {
        const float a = f32Phi + pstPolar[j].f32Theta;
        const float X = sinf(a) * pstPolar[j].f32Rho + f32Hw;
        const float Y = cosf(a) * pstPolar[j].f32Rho + f32Hh;
        pstY[j].u16X = FCU_SubpixValue(X * 8.0f);
        pstY[j].u16Y = FCU_SubpixValue(Y * 8.0f);
        /* The chroma entry of a 2 x 2 block comes from its bottom-right pixel. */
        if (pstC != NULL && (j & 1)) {
            pstC[j >> 1].u16X = FCU_SubpixValue(X * 4.0f);
            pstC[j >> 1].u16Y = FCU_SubpixValue(Y * 4.0f);
        }
    }
}
