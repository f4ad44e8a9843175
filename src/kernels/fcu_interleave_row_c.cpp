/*
 * The portable chroma interleave kernels: U and V of one row to the two-byte
 * pairs of an NV12 chroma row and back. One read and one write per byte.
 */
#include "kernels/fcu_kernels.h"

void FCU_InterleaveRowUV_C(const uint8_t *pu8U, const uint8_t *pu8V, uint8_t *pu8Dst, int32_t iCount)
{
    /* The rows never overlap: saying so lets the compiler vectorise the loop. */
    const uint8_t *__restrict pu8RU = pu8U;
    const uint8_t *__restrict pu8RV = pu8V;
    uint8_t *__restrict pu8RD = pu8Dst;
    int32_t i;

    for (i = 0; i < iCount; i++) {
        pu8RD[2 * i] = pu8RU[i];
        pu8RD[2 * i + 1] = pu8RV[i];
    }
}

void FCU_DeinterleaveRowUV_C(const uint8_t *pu8Src, uint8_t *pu8U, uint8_t *pu8V, int32_t iCount)
{
    const uint8_t *__restrict pu8RS = pu8Src;
    uint8_t *__restrict pu8RU = pu8U;
    uint8_t *__restrict pu8RV = pu8V;
    int32_t i;

    for (i = 0; i < iCount; i++) {
        pu8RU[i] = pu8RS[2 * i];
        pu8RV[i] = pu8RS[2 * i + 1];
    }
}
