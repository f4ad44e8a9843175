/*
 * The gather floor: one flat run over the whole output, no rows, no planes,
 * no shift. Reads only its arguments; allocates nothing.
 */
#include "fcu_bench_floor.h"

/* Out of line even under link-time optimisation: the benchmark must time
 * this loop as it stands, not a copy tailored to one call site. */
__attribute__((noinline)) void FCU_BenchGatherFloor(const uint8_t *pu8Src, const int32_t *piOff, uint8_t *pu8Dst,
                                                    ptrdiff_t iCount)
{
    ptrdiff_t i;

    for (i = 0; i < iCount; i++) {
        pu8Dst[i] = pu8Src[piOff[i]];
    }
}
