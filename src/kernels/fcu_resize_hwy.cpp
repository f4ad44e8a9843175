/*
 * The scaler's vertical pass for two destination rows at once, with
 * Highway: an upscale's neighbouring destination rows blend the same two
 * filtered rows with different weights, so each pair of filtered values is
 * loaded once for both. Per lane the portable kernel's 16-bit sum
 * h0 * (16 - wy) + h1 * wy + 128 (at most 65408, no wrap) and its shift, so
 * the bytes are those of FCU_ResizeRowV16_C. A row shorter than one vector
 * goes to the portable kernel; a longer row ends with one vector placed at
 * its end, overlapping the last full one (it writes the same bytes again).
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/fcu_resize_hwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "kernels/fcu_kernels_hwy.h"

HWY_BEFORE_NAMESPACE();
namespace fcu {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

/* The two rows' 16-bit sums of one vector of columns from jAt. The byte of a
 * sum is its upper half (v >> 8). */
#if HWY_TARGET == HWY_SCALAR
/* One lane: never put in a table (fcu_kernels_hwy.cpp leaves the scalar
 * targets to the portable kernels). */
void ResizeRowV16x2(const uint16_t *pu16H0, const uint16_t *pu16H1, int32_t iWyA, uint8_t *pu8DstA, int32_t iWyB,
                    uint8_t *pu8DstB, int32_t iCount)
{
    FCU_ResizeRowV16x2_C(pu16H0, pu16H1, iWyA, pu8DstA, iWyB, pu8DstB, iCount);
}
#else
struct Sums {
    hn::Vec<hn::ScalableTag<uint16_t>> vA, vB;
};

void ResizeRowV16x2(const uint16_t *pu16H0, const uint16_t *pu16H1, int32_t iWyA, uint8_t *pu8DstA, int32_t iWyB,
                    uint8_t *pu8DstB, int32_t iCount)
{
    const hn::ScalableTag<uint16_t> du16;
    const hn::ScalableTag<uint8_t> d8;
    const hn::Rebind<uint8_t, decltype(du16)> d8Half;
    const hn::RebindToSigned<decltype(du16)> di16;
    const int32_t n = static_cast<int32_t>(hn::Lanes(du16));
    const int32_t iOne = 1 << (FCU_RESIZE_SHIFT - FCU_RESIZE_GRID_SHIFT);
    const auto vW0A = hn::Set(du16, static_cast<uint16_t>(iOne - iWyA));
    const auto vW1A = hn::Set(du16, static_cast<uint16_t>(iWyA));
    const auto vW0B = hn::Set(du16, static_cast<uint16_t>(iOne - iWyB));
    const auto vW1B = hn::Set(du16, static_cast<uint16_t>(iWyB));
    const auto vHalf = hn::Set(du16, uint16_t{128});
    int32_t j = 0;

    if (iCount < n) {
        FCU_ResizeRowV16x2_C(pu16H0, pu16H1, iWyA, pu8DstA, iWyB, pu8DstB, iCount);
        return;
    }
    auto fnSums = [&](int32_t jAt) {
        const auto vH0 = hn::LoadU(du16, pu16H0 + jAt);
        const auto vH1 = hn::LoadU(du16, pu16H1 + jAt);
        /* At most 65408: no 16-bit sum wraps. */
        return Sums{hn::Add(hn::Add(hn::Mul(vH0, vW0A), hn::Mul(vH1, vW1A)), vHalf),
                    hn::Add(hn::Add(hn::Mul(vH0, vW0B), hn::Mul(vH1, vW1B)), vHalf)};
    };
    /* Two vectors of columns: the upper bytes of both, in order, one store a row. */
    auto fnPair = [&](int32_t jAt) {
        const Sums stLo = fnSums(jAt);
        const Sums stHi = fnSums(jAt + n);
        hn::StoreU(hn::ConcatOdd(d8, hn::BitCast(d8, stHi.vA), hn::BitCast(d8, stLo.vA)), d8, pu8DstA + jAt);
        hn::StoreU(hn::ConcatOdd(d8, hn::BitCast(d8, stHi.vB), hn::BitCast(d8, stLo.vB)), d8, pu8DstB + jAt);
    };
    auto fnOne = [&](int32_t jAt) {
        const Sums st = fnSums(jAt);
        hn::StoreU(hn::DemoteTo(d8Half, hn::BitCast(di16, hn::ShiftRight<8>(st.vA))), d8Half, pu8DstA + jAt);
        hn::StoreU(hn::DemoteTo(d8Half, hn::BitCast(di16, hn::ShiftRight<8>(st.vB))), d8Half, pu8DstB + jAt);
    };
    for (; j + 2 * n <= iCount; j += 2 * n) {
        fnPair(j);
    }
    if (j < iCount && iCount >= 2 * n) {
        fnPair(iCount - 2 * n);
    } else if (j < iCount) {
        fnOne(j);
        fnOne(iCount - n);
    }
}
#endif

// NOLINTNEXTLINE(google-readability-namespace-comments)
} // namespace HWY_NAMESPACE
} // namespace fcu
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace fcu {
HWY_EXPORT(ResizeRowV16x2);
} // namespace fcu

void FCU_HwyResizeRowsAt(size_t uIdx, FCU_KERNELS_S *pstKernels)
{
    pstKernels->pfnResizeRowV16x2 = HWY_DISPATCH_TABLE(fcu::ResizeRowV16x2)[uIdx];
}
#endif /* HWY_ONCE */
