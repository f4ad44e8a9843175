/*
 * The vector row kernels of the scaler's passes, and FCU_HwyKernelsFor,
 * which puts one target's vector kernels (these, the bilinear samplers of
 * fcu_bilinear_hwy.cpp and the PTZ builders' rows of fcu_ptz_build_hwy.cpp)
 * in a table. Highway compiles this file once per target (foreach_target.h).
 *
 * Every kernel walks its row in whole vectors. A vector whose work the
 * vector form cannot do exactly goes to the portable kernel, and so does the
 * tail of the row (fewer pixels than one vector): the vector code sees only
 * full vectors of pixels it can do exactly.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/fcu_kernels_hwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "kernels/fcu_kernels_hwy.h"

HWY_BEFORE_NAMESPACE();
namespace fcu {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DI = hn::ScalableTag<int32_t>;
using D8 = hn::Rebind<uint8_t, DI>;
using VI = hn::Vec<DI>;

HWY_INLINE void StoreBytes(VI viValue, uint8_t *pu8Dst)
{
    const D8 d8;

    /* Every lane holds 0..255: the saturating narrowing keeps it as it is. */
    hn::StoreU(hn::DemoteTo(d8, viValue), d8, pu8Dst);
}

/* Byte shuffles work within 16-byte blocks: kernels that shuffle source
 * windows need the number of blocks per vector at compile time (none on
 * the scalable targets, which keep the other paths). */
#undef FCU_RESIZE_BLOCKS
#if HWY_TARGET == HWY_AVX2
#    define FCU_RESIZE_BLOCKS 2
#elif HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
#    define FCU_RESIZE_BLOCKS 4
#elif HWY_TARGET == HWY_SSSE3 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_NEON
#    define FCU_RESIZE_BLOCKS 1
#else
#    define FCU_RESIZE_BLOCKS 0
#endif

#if FCU_RESIZE_BLOCKS > 0
using D8Full = hn::Repartition<uint8_t, DI>;

/* The windows of FCU_RESIZE_BLOCKS consecutive groups, one per 16-byte block. */
HWY_INLINE hn::Vec<D8Full> LoadWindows(const uint8_t *pu8Row, const int32_t *piWin)
{
    const hn::Full128<uint8_t> d128;
#    if FCU_RESIZE_BLOCKS == 1
    return hn::LoadU(d128, pu8Row + piWin[0]);
#    elif FCU_RESIZE_BLOCKS == 2
    const D8Full d8;
    return hn::Combine(d8, hn::LoadU(d128, pu8Row + piWin[1]), hn::LoadU(d128, pu8Row + piWin[0]));
#    else
    const D8Full d8;
    const hn::Half<D8Full> d256;
    return hn::Combine(d8, hn::Combine(d256, hn::LoadU(d128, pu8Row + piWin[3]), hn::LoadU(d128, pu8Row + piWin[2])),
                       hn::Combine(d256, hn::LoadU(d128, pu8Row + piWin[1]), hn::LoadU(d128, pu8Row + piWin[0])));
#    endif
}
#endif

#if FCU_RESIZE_BLOCKS > 0
/* p0 * w0 + p1 * w1 for a vector of columns from j: the window shuffle puts
 * p0 and p1 in the two 16-bit halves of each lane, and one widening
 * multiply-add of the halves with the column's weights sums them (exact
 * integer arithmetic). */
HWY_INLINE VI FilterColumns(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t j)
{
    const DI di;
    const D8Full d8;
    const hn::Repartition<int16_t, DI> d16;
    const auto vIdx = hn::LoadU(d8, pstCols->au8Idx + 4 * j);
    const auto vPair = hn::BitCast(d16, hn::TableLookupBytesOr0(LoadWindows(pu8Row, pstCols->aiWin + j / 4), vIdx));
    VI viOdd = hn::Zero(di);
    const VI viSum =
        hn::ReorderWidenMulAccumulate(di, vPair, hn::LoadU(d16, pstCols->as16W + 2 * j), hn::Zero(di), viOdd);

    return hn::RearrangeToOddPlusEven(viSum, viOdd);
}

void ResizeRowH(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iCount, int32_t *piH)
{
    const DI di;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    int32_t j = 0;

    if (pstCols->iWindowed) {
        for (; j + n <= iCount; j += n) {
            hn::StoreU(FilterColumns(pu8Row, pstCols, j), di, piH + j);
        }
    }
    /* The tail, and strips whose groups have no windows. */
    FCU_ResizeColsH_C(pu8Row, pstCols, j, iCount, piH);
}

#    if FCU_RESIZE_BLOCKS <= 2
/* The 2 x strip: from the first odd global column on, pairs of columns
 * 2k + 1, 2k + 2 from p[k] and p[k + 1], a vector of k at a time, read
 * straight from the row (p[k + lanes] must be in it). Returns the first
 * column left for the portable loop. */
HWY_INLINE int32_t ResizeTwiceH16(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iCount,
                                  uint16_t *pu16H)
{
    const hn::ScalableTag<uint16_t> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8;
    const int32_t n = static_cast<int32_t>(hn::Lanes(d16));
    int32_t j = (pstCols->iJ0 & 1) ? 0 : 1;
    int32_t k = (pstCols->iJ0 + j - 1) >> 1;

    FCU_ResizeColsH16_C(pu8Row, pstCols, 0, j, pu16H);
    auto fnPairs = [&](int32_t jAt, int32_t kAt) {
        const auto vP = hn::PromoteTo(d16, hn::LoadU(d8, pu8Row + kAt));
        const auto vQ = hn::PromoteTo(d16, hn::LoadU(d8, pu8Row + kAt + 1));
        /* 12 p + 4 q = 4 (3 p + q), and the other way round. */
        const auto vOdd = hn::ShiftLeft<2>(hn::Add(hn::Add(vP, hn::ShiftLeft<1>(vP)), vQ));
        const auto vEven = hn::ShiftLeft<2>(hn::Add(hn::Add(vQ, hn::ShiftLeft<1>(vQ)), vP));
        const auto vLo = hn::InterleaveLower(d16, vOdd, vEven);
        const auto vHi = hn::InterleaveUpper(d16, vOdd, vEven);
#        if FCU_RESIZE_BLOCKS == 1
        hn::StoreU(vLo, d16, pu16H + jAt);
        hn::StoreU(vHi, d16, pu16H + jAt + n);
#        else
        /* The interleaves work per 16-byte block: put the blocks in order. */
        hn::StoreU(hn::ConcatLowerLower(d16, vHi, vLo), d16, pu16H + jAt);
        hn::StoreU(hn::ConcatUpperUpper(d16, vHi, vLo), d16, pu16H + jAt + n);
#        endif
    };
    const int32_t jFirst = j;
    for (; j + 2 * n <= iCount && k + n <= pstCols->iSrcW - 1; j += 2 * n, k += n) {
        fnPairs(j, k);
    }
    if (j < iCount && j + 2 * n > iCount) {
        /* Stopped by the strip's end: one more vector ending there (or one
         * column short, to keep the pairs' parity), over columns already
         * written, with the same bytes. */
        const int32_t jEnd = iCount - 2 * n - ((iCount - 2 * n - jFirst) & 1);
        const int32_t kEnd = (pstCols->iJ0 + jEnd - 1) >> 1;
        if (jEnd >= jFirst && kEnd + n <= pstCols->iSrcW - 1) {
            fnPairs(jEnd, kEnd);
            j = jEnd + 2 * n;
        }
    }
    return j;
}
#    endif

void ResizeRowH16(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iCount, uint16_t *pu16H)
{
    const DI di;
    const hn::Rebind<uint16_t, DI> d16;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    int32_t j = 0;

#    if FCU_RESIZE_BLOCKS <= 2
    if (pstCols->iTwice) {
        FCU_ResizeColsH16_C(pu8Row, pstCols, ResizeTwiceH16(pu8Row, pstCols, iCount, pu16H), iCount, pu16H);
        return;
    }
#    endif
    if (pstCols->iWindowed) {
        for (; j + n <= iCount; j += n) {
            /* 0..4080: the narrowing keeps it. */
            hn::StoreU(hn::DemoteTo(d16, FilterColumns(pu8Row, pstCols, j)), d16, pu16H + j);
        }
    }
    FCU_ResizeColsH16_C(pu8Row, pstCols, j, iCount, pu16H);
}
#endif

void ResizeRowV(const int32_t *piH0, const int32_t *piH1, int32_t iFy, uint8_t *pu8Dst, int32_t iCount)
{
    const DI di;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const VI viFy = hn::Set(di, iFy);
    const VI viHalf = hn::Set(di, FCU_RESIZE_HALF << FCU_RESIZE_SHIFT);
    int32_t j = 0;

    for (; j + n <= iCount; j += n) {
        const VI viH0 = hn::LoadU(di, piH0 + j);
        const VI viH1 = hn::LoadU(di, piH1 + j);
        const VI viV =
            hn::Add(hn::Add(hn::Mul(hn::Sub(viH1, viH0), viFy), hn::ShiftLeft<FCU_RESIZE_SHIFT>(viH0)), viHalf);
        StoreBytes(hn::ShiftRight<2 * FCU_RESIZE_SHIFT>(viV), pu8Dst + j);
    }
    FCU_ResizeRowV_C(piH0 + j, piH1 + j, iFy, pu8Dst + j, iCount - j);
}

void ResizeRowV16(const uint16_t *pu16H0, const uint16_t *pu16H1, int32_t iWy, uint8_t *pu8Dst, int32_t iCount)
{
    const hn::ScalableTag<uint16_t> du16;
    const hn::RebindToSigned<decltype(du16)> di16;
    const hn::Rebind<uint8_t, decltype(du16)> d8;
    const int32_t n = static_cast<int32_t>(hn::Lanes(du16));
    const auto vW0 = hn::Set(du16, static_cast<uint16_t>((1 << (FCU_RESIZE_SHIFT - FCU_RESIZE_GRID_SHIFT)) - iWy));
    const auto vW1 = hn::Set(du16, static_cast<uint16_t>(iWy));
    const auto vHalf = hn::Set(du16, uint16_t{128});
    int32_t j = 0;

    auto fnVector = [&](int32_t jAt) {
        /* At most 65408: no 16-bit sum wraps. */
        const auto vV = hn::Add(
            hn::Add(hn::Mul(hn::LoadU(du16, pu16H0 + jAt), vW0), hn::Mul(hn::LoadU(du16, pu16H1 + jAt), vW1)), vHalf);
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di16, hn::ShiftRight<8>(vV))), d8, pu8Dst + jAt);
    };
    for (; j + n <= iCount; j += n) {
        fnVector(j);
    }
    FCU_ResizeRowV16_C(pu16H0 + j, pu16H1 + j, iWy, pu8Dst + j, iCount - j);
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
} // namespace HWY_NAMESPACE
} // namespace fcu
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace fcu {
HWY_EXPORT(ResizeRowV);
HWY_EXPORT(ResizeRowV16);
} // namespace fcu

/* Targets that are real vector code: the scalar fallbacks are left to the
 * portable kernels. */
static int64_t FCU_VectorTargets(void)
{
    return HWY_TARGETS & ~(int64_t)(HWY_SCALAR | HWY_EMU128);
}

/* The horizontal scaler kernels exist only on some targets: no dispatch
 * table for them, a switch over the compiled namespaces instead. */
static void FCU_ResizeHFor(int64_t i64Target, FCU_KERNELS_S *pstKernels)
{
#    define FCU_RESIZE_H_CASE(TARGET, NS)                                                                              \
    case TARGET:                                                                                                       \
        pstKernels->pfnResizeRowH = &fcu::NS::ResizeRowH;                                                              \
        pstKernels->pfnResizeRowH16 = &fcu::NS::ResizeRowH16;                                                          \
        return;
    switch (i64Target) {
#    if HWY_TARGETS & HWY_AVX3_DL
        FCU_RESIZE_H_CASE(HWY_AVX3_DL, N_AVX3_DL)
#    endif
#    if HWY_TARGETS & HWY_AVX3
        FCU_RESIZE_H_CASE(HWY_AVX3, N_AVX3)
#    endif
#    if HWY_TARGETS & HWY_AVX2
        FCU_RESIZE_H_CASE(HWY_AVX2, N_AVX2)
#    endif
#    if HWY_TARGETS & HWY_SSE4
        FCU_RESIZE_H_CASE(HWY_SSE4, N_SSE4)
#    endif
#    if HWY_TARGETS & HWY_SSSE3
        FCU_RESIZE_H_CASE(HWY_SSSE3, N_SSSE3)
#    endif
#    if HWY_TARGETS & HWY_NEON
        FCU_RESIZE_H_CASE(HWY_NEON, N_NEON)
#    endif
    default:
        return;
    }
#    undef FCU_RESIZE_H_CASE
}

int64_t FCU_HwyTargets(void)
{
    return hwy::SupportedTargets() & FCU_VectorTargets();
}

int32_t FCU_HwyKernelsFor(int64_t i64Target, FCU_KERNELS_S *pstKernels)
{
    size_t uIdx;

    /* One target bit, compiled here and run by this CPU. */
    if (i64Target == 0 || (i64Target & (i64Target - 1)) != 0 || (i64Target & FCU_HwyTargets()) == 0) {
        return -1;
    }
#    if (HWY_TARGETS & (HWY_TARGETS - 1)) == 0
    /* A single compiled target: the dispatch tables have one entry. */
    uIdx = 0;
#    else
    /* The index the dispatch tables use for this target, as
     * hwy::ChosenTarget computes it for the best supported one. */
    uIdx = hwy::Num0BitsBelowLS1Bit_Nonzero64(static_cast<uint64_t>(
        (HWY_CHOSEN_TARGET_SHIFT(i64Target) | HWY_CHOSEN_TARGET_MASK_SCALAR) & HWY_CHOSEN_TARGET_MASK_TARGETS));
#    endif
    FCU_HwyBilinearAt(uIdx, pstKernels);
    FCU_ResizeHFor(i64Target, pstKernels);
    pstKernels->pfnResizeRowV = HWY_DISPATCH_TABLE(fcu::ResizeRowV)[uIdx];
    pstKernels->pfnResizeRowV16 = HWY_DISPATCH_TABLE(fcu::ResizeRowV16)[uIdx];
    FCU_HwyPtzRowsAt(uIdx, pstKernels);
    FCU_HwyResizeRowsAt(uIdx, pstKernels);
    pstKernels->pcTarget = hwy::TargetName(i64Target);
    return 0;
}
#endif /* HWY_ONCE */
