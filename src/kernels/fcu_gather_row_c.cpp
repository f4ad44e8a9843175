/*
 * The portable gather kernel: one table read and one byte copy per output
 * byte. Every entry already points inside its plane (the builders clamp), so
 * nothing is checked here.
 */
#include "kernels/fcu_kernels.h"

void FCU_GatherRow_C(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount)
{
    int32_t i;

    for (i = 0; i < iCount; i++) {
        pu8Dst[i] = pu8Src[piLut[i]];
    }
}

void FCU_GatherRowAhead_C(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount,
                          const int32_t *piNext, int32_t iNextCount, int32_t iDense)
{
    (void)piNext;
    (void)iNextCount;
    (void)iDense;
    FCU_GatherRow_C(pu8Src, piLut, pu8Dst, iCount);
}

void FCU_GatherRowUV_C(const uint8_t *pu8SrcU, const uint8_t *pu8SrcV, const int32_t *piLut, uint8_t *pu8Dst,
                       int32_t iCount)
{
    int32_t i;

    for (i = 0; i < iCount; i++) {
        pu8Dst[2 * i] = pu8SrcU[piLut[i]];
        pu8Dst[2 * i + 1] = pu8SrcV[piLut[i]];
    }
}
