/*
 * The portable row kernels of the plane scaler, in 11-bit fixed point.
 * Integer arithmetic only (the ranges are worked out at the plane loop in
 * scale/fcu_resize.cpp); no checks, no allocation.
 */
#include <stddef.h>

#include "kernels/fcu_kernels.h"

#include "base/fcu_numeric.h"

// Scales a row in two passes driven by a column table. FCU_ResizeColumns must fill that table
// first; the horizontal kernels then blend two source pixels per column, and the vertical kernels
// blend two such rows into bytes. The 32-bit pair keeps the full fraction, while the H16 and V16
// pair uses weights out of 16. The vector kernels finish their rows here, so both must give equal
// bytes.
void FCU_ResizeColsH_C(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iFirst, int32_t iCount,
                       int32_t *piH)
{
    int32_t j;

    for (j = iFirst; j < iCount; j++) {
        const int32_t iP = pu8Row[pstCols->aiX0[j]];
        const int32_t iQ = pu8Row[pstCols->aiX1[j]];
        piH[j] = (iP << FCU_RESIZE_SHIFT) + (iQ - iP) * pstCols->aiFx[j];
    }
}

// Columns are absolute indices, so a vector loop passes its stopping column as iFirst with unmoved
// pointers. With weights summing to 16 a result is at most 255 * 16 = 4080.
void FCU_ResizeColsH16_C(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iFirst, int32_t iCount,
                         uint16_t *pu16H)
{
    int32_t j;

    for (j = iFirst; j < iCount; j++) {
        pu16H[j] = (uint16_t)(pu8Row[pstCols->aiX0[j]] * pstCols->as16W[2 * j] +
                              pu8Row[pstCols->aiX1[j]] * pstCols->as16W[2 * j + 1]);
    }
}

void FCU_ResizeRowH16_C(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iCount, uint16_t *pu16H)
{
    FCU_ResizeColsH16_C(pu8Row, pstCols, 0, iCount, pu16H);
}

void FCU_ResizeRowV16_C(const uint16_t *pu16H0, const uint16_t *pu16H1, int32_t iWy, uint8_t *pu8Dst, int32_t iCount)
{
    const int32_t iW0 = (1 << (FCU_RESIZE_SHIFT - FCU_RESIZE_GRID_SHIFT)) - iWy;
    int32_t j;

    for (j = 0; j < iCount; j++) {
        // The two passes scale by 16 * 16 = 256, and 128 rounds to nearest. The peak 4080 * 16 +
        // 128 = 65408 still shifts down to 255.
        pu8Dst[j] = (uint8_t)((pu16H0[j] * iW0 + pu16H1[j] * iWy + 128) >> 8);
    }
}

void FCU_ResizeRowV16x2_C(const uint16_t *pu16H0, const uint16_t *pu16H1, int32_t iWyA, uint8_t *pu8DstA, int32_t iWyB,
                          uint8_t *pu8DstB, int32_t iCount)
{
    FCU_ResizeRowV16_C(pu16H0, pu16H1, iWyA, pu8DstA, iCount);
    FCU_ResizeRowV16_C(pu16H0, pu16H1, iWyB, pu8DstB, iCount);
}

void FCU_ResizeRowH_C(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iCount, int32_t *piH)
{
    FCU_ResizeColsH_C(pu8Row, pstCols, 0, iCount, piH);
}

void FCU_ResizeRowV_C(const int32_t *piH0, const int32_t *piH1, int32_t iFy, uint8_t *pu8Dst, int32_t iCount)
{
    int32_t j;

    for (j = 0; j < iCount; j++) {
        // Both passes' fractions are dropped in this one rounded shift; the horizontal sums stay
        // exact until here.
        pu8Dst[j] = (uint8_t)(((piH1[j] - piH0[j]) * iFy + (piH0[j] << FCU_RESIZE_SHIFT) +
                               (FCU_RESIZE_HALF << FCU_RESIZE_SHIFT)) >>
                              (2 * FCU_RESIZE_SHIFT));
    }
}

void FCU_ResizeColumns(FCU_RESIZE_COLS_S *pstCols, int32_t iSrcW, int32_t iXStep, int32_t iJ0, int32_t n,
                       int32_t iWShift)
{
    const int32_t iXStart = (iXStep >> 1) - FCU_RESIZE_HALF;
    int32_t j;

    for (j = 0; j < n; j++) {
        /* Below side << 11 (see the ranges above), so the product fits. */
        const int32_t iXa = iXStart + (iJ0 + j) * iXStep;
        // An upscale starts left of the first pixel: step 1024 gives -512, clamped to pixel 0 with
        // fraction 0.
        const int32_t iXc = iXa > 0 ? iXa : 0;
        const int32_t iXi = iXc >> FCU_RESIZE_SHIFT;

        pstCols->aiX0[j] = iXi;
        pstCols->aiX1[j] = iXi + 1 <= iSrcW - 1 ? iXi + 1 : iXi;
        pstCols->aiFx[j] = iXc & FCU_RESIZE_FRAC_MASK;
        // Both weights are truncated, so they sum to 16 at shift 7 only if the fraction is a
        // multiple of 128: 512 gives 12 and 4, but 100 gives 15 and 0.
        pstCols->as16W[2 * j] = (int16_t)(((1 << FCU_RESIZE_SHIFT) - pstCols->aiFx[j]) >> iWShift);
        pstCols->as16W[2 * j + 1] = (int16_t)(pstCols->aiFx[j] >> iWShift);
    }
    pstCols->iWShift = iWShift;
    // ResizeTwiceH16 hard-codes the 12 and 4 weights, so both conditions must hold.
    pstCols->iTwice = iXStep == 1024 && iWShift == FCU_RESIZE_GRID_SHIFT;
    pstCols->iJ0 = iJ0;
    pstCols->iSrcW = iSrcW;
    pstCols->iWindowed = iSrcW >= FCU_RESIZE_WINDOW;
    for (j = 0; j + 4 <= n && pstCols->iWindowed; j += 4) {
        /* Positions grow with j: the group spans x0[j] .. x1[j + 3]. */
        const int32_t iWin = FCU_Min32(pstCols->aiX0[j], iSrcW - FCU_RESIZE_WINDOW);
        int32_t k;

        if (pstCols->aiX1[j + 3] - iWin >= FCU_RESIZE_WINDOW) {
            pstCols->iWindowed = 0;
            break;
        }
        pstCols->aiWin[j >> 2] = iWin;
        for (k = j; k < j + 4; k++) {
            pstCols->au8Idx[4 * k] = (uint8_t)(pstCols->aiX0[k] - iWin);
            // An index with the high bit set makes the shuffle write zero, widening each pixel to
            // 16 bits.
            pstCols->au8Idx[4 * k + 1] = 0x80;
            pstCols->au8Idx[4 * k + 2] = (uint8_t)(pstCols->aiX1[k] - iWin);
            pstCols->au8Idx[4 * k + 3] = 0x80;
        }
    }
}

void FCU_ResizeRowLast_C(const uint8_t *pu8Row, uint8_t *pu8Dst, int32_t iSrcW, int32_t iCount, int32_t iXStep)
{
    int32_t iXa = 0;
    int32_t j;

    // Positions start at 0, without the centring offset of FCU_ResizeColumns.
    for (j = 0; j < iCount; j++) {
        const int32_t iXi = iXa >> FCU_RESIZE_SHIFT;
        const int32_t iP = pu8Row[iXi];
        const int32_t iQ = iXi + 1 <= iSrcW - 1 ? pu8Row[iXi + 1] : iP;

        pu8Dst[j] = (uint8_t)FCU_LerpTrunc(iP, iQ, iXa & FCU_RESIZE_FRAC_MASK);
        iXa += iXStep;
    }
}
