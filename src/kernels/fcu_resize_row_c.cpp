/*
 * The portable row kernels of the plane scaler, in 11-bit fixed point.
 * Integer arithmetic only (the ranges are worked out at the plane loop in
 * scale/fcu_resize.cpp); no checks, no allocation.
 */
#include <stddef.h>

#include "kernels/fcu_kernels.h"

void FCU_ResizeRowInterior_C(const uint8_t *pu8Row0, const uint8_t *pu8Row1, uint8_t *pu8Dst, int32_t iSrcW,
                             int32_t iCount, int32_t iXStart, int32_t iXStep, int32_t iFy)
{
    int32_t iXa = iXStart;
    int32_t j;

    for (j = 0; j < iCount; j++) {
        /* A centre left of the first source centre reads as position 0. */
        const int32_t iXc = iXa > 0 ? iXa : 0;
        const int32_t iXi = iXc >> FCU_RESIZE_SHIFT;
        const int32_t iFx = iXc & FCU_RESIZE_FRAC_MASK;
        int32_t iTop = pu8Row0[iXi] << FCU_RESIZE_SHIFT;
        int32_t iBottom = pu8Row1[iXi] << FCU_RESIZE_SHIFT;

        /* The last source column has no right neighbour: it stands alone. */
        if (iXi + 1 <= iSrcW - 1) {
            iTop += (pu8Row0[iXi + 1] - pu8Row0[iXi]) * iFx;
            iBottom += (pu8Row1[iXi + 1] - pu8Row1[iXi]) * iFx;
        }
        /* 22 fractional bits after the vertical step: drop 11, then round the other 11. */
        pu8Dst[j] =
            (uint8_t)(((((iBottom - iTop) * iFy + (iTop << FCU_RESIZE_SHIFT)) >> FCU_RESIZE_SHIFT) + FCU_RESIZE_HALF) >>
                      FCU_RESIZE_SHIFT);
        iXa += iXStep;
    }
}

void FCU_ResizeRowLast_C(const uint8_t *pu8Row, uint8_t *pu8Dst, int32_t iSrcW, int32_t iCount, int32_t iXStep)
{
    int32_t iXa = 0;
    int32_t j;

    for (j = 0; j < iCount; j++) {
        const int32_t iXi = iXa >> FCU_RESIZE_SHIFT;
        const int32_t iP = pu8Row[iXi];
        const int32_t iQ = iXi + 1 <= iSrcW - 1 ? pu8Row[iXi + 1] : iP;

        pu8Dst[j] = (uint8_t)FCU_LerpTrunc(iP, iQ, iXa & FCU_RESIZE_FRAC_MASK);
        iXa += iXStep;
    }
}
