/*
 * The table gather with one store per eight output bytes. Eight table reads
 * and eight byte reads are put together in a 64-bit word and written at
 * once: the store port, not the loads, limits the byte-by-byte loop. On the
 * x86 machines measured it beats both that loop and a hardware vector
 * gather (whose 4-byte gathers also cost more than the bytes they bring).
 * Same bytes as the portable kernel; the tail goes through it.
 *
 * The panoramas' form of the same loop (FCU_GatherRowAhead_Pack8) also asks
 * for source lines ahead. A panorama row follows a ring around the source:
 * over half of it the ring runs down source columns, so every entry or two
 * reads a new cache line, and those reads, not the table or the stores,
 * take most of the time. The out-of-order window reaches only a few dozen
 * entries ahead; a prefetch of the line of the entry FCU_GATHER_AHEAD
 * places on starts those reads early. Near the end of a run the entries
 * ahead are the table's next run (the rest of the row, or the next row),
 * which the plane loop passes. A prefetch reads nothing and cannot fault,
 * and each address it names is that of a valid entry, inside the plane.
 */
#include "kernels/fcu_kernels.h"

#include <string.h>

/* pu8Src[piLut[0 .. 7]], byte k at byte k of the word as it lies in memory. */
static inline uint64_t FCU_Pack8(const uint8_t *pu8Src, const int32_t *piLut)
{
    uint64_t u64 = 0;
    int32_t k;

    for (k = 0; k < 8; k++) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        u64 |= (uint64_t)pu8Src[piLut[k]] << (56 - 8 * k);
#else
        u64 |= (uint64_t)pu8Src[piLut[k]] << (8 * k);
#endif
    }
    return u64;
}

void FCU_GatherRow_Pack8(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount)
{
    int32_t i = 0;

    for (; i + 8 <= iCount; i += 8) {
        const uint64_t u64 = FCU_Pack8(pu8Src, piLut + i);
        memcpy(pu8Dst + i, &u64, 8);
    }
    FCU_GatherRow_C(pu8Src, piLut + i, pu8Dst + i, iCount - i);
}

enum { FCU_GATHER_AHEAD = 256 };

static inline void FCU_Prefetch(const uint8_t *pu8At)
{
#if defined(__GNUC__)
    __builtin_prefetch(pu8At);
#else
    (void)pu8At;
#endif
}

/* iEvery: one prefetch per iEvery entries (1, 2, 4 or 8). */
static inline void FCU_GatherAhead(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount,
                                   const int32_t *piNext, int32_t iNextCount, const int32_t iEvery)
{
    int32_t i = 0;

    if (piNext == NULL) {
        iNextCount = 0;
    }
    for (; i + FCU_GATHER_AHEAD + 8 <= iCount; i += 8) {
        const uint64_t u64 = FCU_Pack8(pu8Src, piLut + i);
        int32_t k;
        for (k = 0; k < 8; k += iEvery) {
            FCU_Prefetch(pu8Src + piLut[i + FCU_GATHER_AHEAD + k]);
        }
        memcpy(pu8Dst + i, &u64, 8);
    }
    /* The last entries of the run: what lies ahead is the next run. */
    for (; i + 8 <= iCount; i += 8) {
        const uint64_t u64 = FCU_Pack8(pu8Src, piLut + i);
        int32_t k;
        for (k = 0; k < 8; k += iEvery) {
            const int32_t iAt = i + FCU_GATHER_AHEAD + k;
            if (iAt < iCount) {
                FCU_Prefetch(pu8Src + piLut[iAt]);
            } else if (iAt - iCount < iNextCount) {
                FCU_Prefetch(pu8Src + piNext[iAt - iCount]);
            }
        }
        memcpy(pu8Dst + i, &u64, 8);
    }
    FCU_GatherRow_C(pu8Src, piLut + i, pu8Dst + i, iCount - i);
}

void FCU_GatherRowAhead_Pack8(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount,
                              const int32_t *piNext, int32_t iNextCount, int32_t iDense)
{
    if (iDense) {
        FCU_GatherAhead(pu8Src, piLut, pu8Dst, iCount, piNext, iNextCount, 1);
    } else {
        FCU_GatherAhead(pu8Src, piLut, pu8Dst, iCount, piNext, iNextCount, 2);
    }
}
