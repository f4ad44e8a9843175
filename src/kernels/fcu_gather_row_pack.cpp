/*
 * The table gather with one store per eight output bytes. Eight table reads
 * and eight byte reads are put together in a 64-bit word and written at
 * once: the store port, not the loads, limits the byte-by-byte loop. On the
 * x86 machines measured it beats both that loop and a hardware vector
 * gather (whose 4-byte gathers also cost more than the bytes they bring).
 * Same bytes as the portable kernel; the tail goes through it.
 */
#include "kernels/fcu_kernels.h"

#include <string.h>

void FCU_GatherRow_Pack8(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount)
{
    int32_t i = 0;

    for (; i + 8 <= iCount; i += 8) {
        uint64_t u64 = 0;
        int32_t k;
        for (k = 0; k < 8; k++) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            u64 |= (uint64_t)pu8Src[piLut[i + k]] << (56 - 8 * k);
#else
            u64 |= (uint64_t)pu8Src[piLut[i + k]] << (8 * k);
#endif
        }
        memcpy(pu8Dst + i, &u64, 8);
    }
    FCU_GatherRow_C(pu8Src, piLut + i, pu8Dst + i, iCount - i);
}
