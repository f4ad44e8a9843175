/*
 * The portable bilinear kernel of the PTZ renderer. Exactly this order, in
 * float, without contraction: the sample is truncated, so one ulp decides
 * the byte. Reads only the plane described; no checks beyond the clamp of
 * a neighbourhood that leaves the plane (the fit test admits corners a
 * little outside the usable circle, and wall rows bend outwards).
 */
#include "kernels/fcu_kernels.h"

#include <stddef.h>

#include "base/fcu_numeric.h"

static inline int32_t FCU_Clamp(int64_t i64V, int32_t iMax)
{
    return i64V < 0 ? 0 : (i64V > iMax ? iMax : (int32_t)i64V);
}

/* A plane's addressing, read once per row: the last column and row of the
 * clamp, the stride and the step. A record that leaves iWidth and iStep 0
 * (written before they existed) means a packed plane. */
typedef struct FCU_PLANE_ADDR_S {
    int32_t iStride;
    int32_t iStep;
    int32_t iLastCol;
    int32_t iLastRow;
} FCU_PLANE_ADDR_S;

static inline FCU_PLANE_ADDR_S FCU_PlaneAddr(const FCU_SAMPLE_PLANE_S *pstPlane)
{
    FCU_PLANE_ADDR_S st;

    st.iStride = pstPlane->iStride;
    st.iStep = pstPlane->iStep > 0 ? pstPlane->iStep : 1;
    st.iLastCol = (pstPlane->iWidth > 0 ? pstPlane->iWidth : pstPlane->iStride) - 1;
    st.iLastRow = pstPlane->iRows - 1;
    return st;
}

/* Where the four bytes of a sample at whole position (xi, row) lie: the
 * pixel and its right and lower neighbours, clamped to the plane when the
 * 2 x 2 block leaves it (one unsigned compare decides for most samples).
 * Columns are counted in samples and turned into bytes by the step. */
typedef struct FCU_NEIGHBOURHOOD_S {
    ptrdiff_t iOff0; /* start of the upper row */
    ptrdiff_t iOff1; /* start of the lower row */
    int32_t iCol0;
    int32_t iCol1;
} FCU_NEIGHBOURHOOD_S;

static inline void FCU_Neighbourhood(const FCU_PLANE_ADDR_S *pstA, int32_t xi, int64_t i64Row,
                                     FCU_NEIGHBOURHOOD_S *pstN)
{
    if ((uint32_t)xi < (uint32_t)pstA->iLastCol && i64Row >= 0 && i64Row < pstA->iLastRow) {
        pstN->iCol0 = xi * pstA->iStep;
        pstN->iCol1 = pstN->iCol0 + pstA->iStep;
        pstN->iOff0 = (ptrdiff_t)i64Row * pstA->iStride;
        pstN->iOff1 = pstN->iOff0 + pstA->iStride;
    } else {
        pstN->iCol0 = FCU_Clamp(xi, pstA->iLastCol) * pstA->iStep;
        pstN->iCol1 = FCU_Clamp((int64_t)xi + 1, pstA->iLastCol) * pstA->iStep;
        pstN->iOff0 = (ptrdiff_t)FCU_Clamp(i64Row, pstA->iLastRow) * pstA->iStride;
        pstN->iOff1 = (ptrdiff_t)FCU_Clamp(i64Row + 1, pstA->iLastRow) * pstA->iStride;
    }
}

void FCU_SampleRowBilinear_C(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                             int32_t iCount)
{
    const uint8_t *pu8 = pstPlane->pu8Plane;
    const FCU_PLANE_ADDR_S stA = FCU_PlaneAddr(pstPlane);
    int32_t i;

    for (i = 0; i < iCount; i++) {
        const float x = ((float)pstMap[i].u16X * pstPlane->f32Sx) * 0.125f + pstPlane->f32Ox;
        const float y = ((float)pstMap[i].u16Y * pstPlane->f32Sy) * 0.125f;
        const int32_t xi = FCU_TruncF(x);
        const int32_t yi = FCU_TruncF(y);
        const float fx = x - (float)xi;
        const float fy = y - (float)yi;
        const int64_t i64Row = (int64_t)pstPlane->iRow0 + yi;
        FCU_NEIGHBOURHOOD_S stN;

        FCU_Neighbourhood(&stA, xi, i64Row, &stN);
        const float p00 = (float)pu8[stN.iOff0 + stN.iCol0];
        const float p01 = (float)pu8[stN.iOff0 + stN.iCol1];
        const float p10 = (float)pu8[stN.iOff1 + stN.iCol0];
        const float p11 = (float)pu8[stN.iOff1 + stN.iCol1];
        const float f32Top = (p01 - p00) * fx + p00;
        const float f32Bottom = (p11 - p10) * fx + p10;
        pu8Dst[i] = (uint8_t)FCU_TruncF((f32Bottom - f32Top) * fy + f32Top);
    }
}

int32_t FCU_SamplePlaneIsUnstretched(const FCU_SAMPLE_PLANE_S *pstPlane)
{
    /* Whole offsets below 2^16 keep every position and step exact in float. */
    return pstPlane->f32Sx == 1.0f && pstPlane->f32Sy == 1.0f && pstPlane->f32Ox >= 0.0f &&
           pstPlane->f32Ox < 65536.0f && (float)(int32_t)pstPlane->f32Ox == pstPlane->f32Ox;
}

/*
 * With unit stretch, x = u16X / 8 + ox exactly: the whole part is
 * (u16X >> 3) + ox and the fraction (u16X & 7) / 8. The reference's steps
 * are then exact: (p01 - p00) * fx + p00 is a multiple of 1/8 below 256,
 * (bottom - top) * fy + top a multiple of 1/64 below 256, and truncating it
 * is the integer floor of the same value counted in 64ths.
 */
void FCU_SampleRowBilinearQ3_C(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                               int32_t iCount)
{
    const uint8_t *pu8 = pstPlane->pu8Plane;
    const int32_t iOx = (int32_t)pstPlane->f32Ox;
    const FCU_PLANE_ADDR_S stA = FCU_PlaneAddr(pstPlane);
    int32_t i;

    for (i = 0; i < iCount; i++) {
        const int32_t xi = (pstMap[i].u16X >> 3) + iOx;
        const int32_t yi = pstMap[i].u16Y >> 3;
        const int32_t fx = pstMap[i].u16X & 7;
        const int32_t fy = pstMap[i].u16Y & 7;
        const int64_t i64Row = (int64_t)pstPlane->iRow0 + yi;
        FCU_NEIGHBOURHOOD_S stN;

        FCU_Neighbourhood(&stA, xi, i64Row, &stN);
        const int32_t p00 = pu8[stN.iOff0 + stN.iCol0];
        const int32_t p01 = pu8[stN.iOff0 + stN.iCol1];
        const int32_t p10 = pu8[stN.iOff1 + stN.iCol0];
        const int32_t p11 = pu8[stN.iOff1 + stN.iCol1];
        const int32_t iTop = (p01 - p00) * fx + p00 * 8;
        const int32_t iBottom = (p11 - p10) * fx + p10 * 8;
        pu8Dst[i] = (uint8_t)(((iBottom - iTop) * fy + iTop * 8) >> 6);
    }
}

void FCU_SampleBlockQ3_C(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, int32_t iMapStride,
                         uint8_t *pu8Dst, int32_t iDstStride, int32_t iCount)
{
    int32_t r;

    for (r = 0; r < FCU_SAMPLE_BLOCK_ROWS; r++) {
        FCU_SampleRowBilinearQ3_C(pstPlane, pstMap + (ptrdiff_t)r * iMapStride, pu8Dst + (ptrdiff_t)r * iDstStride,
                                  iCount);
    }
}
