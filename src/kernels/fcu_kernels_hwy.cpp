/*
 * The vector row kernels: the two bilinear samplers of the PTZ views and the
 * scaler's passes. Highway compiles this file once per target
 * (foreach_target.h); FCU_HwyKernelsFor puts one target's kernels in a table.
 *
 * Every kernel walks its row in whole vectors. A vector whose work might
 * read outside the plane, or that the vector form cannot do exactly, goes to
 * the portable kernel as a group, and so does the tail of the row (fewer
 * pixels than one vector): the vector code sees only full vectors of pixels
 * it can do exactly.
 *
 * The samplers read a 2 x 2 neighbourhood per lane, from 16-byte windows of
 * source rows where a block's lanes read close together, else with 32-bit
 * gathers that never pass the plane: the upper row's word starts at p00 (a
 * row below exists), the lower row's ends at p11 (read from p11 - 3, which
 * the interior test keeps inside the plane).
 *
 * The float sampler does the portable kernel's float operations, one
 * multiply and one add each (never a fused multiply-add: the file is built
 * with -ffp-contract=off like every other), in the same order, and truncates
 * the same way, so each lane rounds exactly as the portable code does.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/fcu_kernels_hwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "kernels/fcu_kernels_hwy.h"

#ifndef HWY_MAX_LANES_I32
#    define HWY_MAX_LANES_I32 64 /* 2048-bit vectors at most */
#endif

HWY_BEFORE_NAMESPACE();
namespace fcu {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DI = hn::ScalableTag<int32_t>;
using DU = hn::RebindToUnsigned<DI>;
using DF = hn::RebindToFloat<DI>;
using D8 = hn::Rebind<uint8_t, DI>;
using VI = hn::Vec<DI>;
using VU = hn::Vec<DU>;
using VF = hn::Vec<DF>;

/* The 32-bit words whose top bytes are pu8Base[k] for the lanes k of viEnd
 * (each k >= 3). */
HWY_INLINE VU GatherEnding(const uint8_t *pu8Base, VI viEnd)
{
    const DI di;
    const DU du;
    const int32_t *piBase = reinterpret_cast<const int32_t *>(pu8Base);

    return hn::BitCast(du, hn::GatherOffset(di, piBase, hn::Sub(viEnd, hn::Set(di, 3))));
}

HWY_INLINE void StoreBytes(VI viValue, uint8_t *pu8Dst)
{
    const D8 d8;

    /* Every lane holds 0..255: the saturating narrowing keeps it as it is. */
    hn::StoreU(hn::DemoteTo(d8, viValue), d8, pu8Dst);
}

/* Whether a row's positions are all at or right of and below the plane's
 * origin and small enough that no lane's row sum wraps: then a group's
 * neighbourhoods lie inside the plane exactly when xi < stride - 1 and
 * row < rows - 1, two compares. Other rows go to the portable kernel. */
HWY_INLINE bool RowIsOrdinary(const FCU_SAMPLE_PLANE_S *pstPlane)
{
    /* 65535 / 8 * 16384 < 2^27: every position of such a row converts
     * exactly, and 2^27 plus a row offset below 2^30 stays below 2^31. */
    return pstPlane->f32Sx > 0.0f && pstPlane->f32Sx < 16384.0f && pstPlane->f32Sy > 0.0f &&
           pstPlane->f32Sy < 16384.0f && pstPlane->f32Ox >= 0.0f && pstPlane->f32Ox < 1073741824.0f &&
           pstPlane->iRow0 >= 0 && pstPlane->iRow0 < (1 << 30) && pstPlane->iStride >= 2 && pstPlane->iRows >= 2;
}

/* The upper-left byte offsets of a group's neighbourhoods at whole
 * positions (xi, yi) of an ordinary row, or false when any 2 x 2 block
 * leaves the plane. */
HWY_INLINE bool InteriorOffsets(const FCU_SAMPLE_PLANE_S *pstPlane, VI viXi, VI viYi, VI *pviOff, VI *pviRow)
{
    const DI di;
    const VI viRow = hn::Add(viYi, hn::Set(di, pstPlane->iRow0));

    if (!hn::AllTrue(di, hn::And(hn::Lt(viXi, hn::Set(di, pstPlane->iStride - 1)),
                                 hn::Lt(viRow, hn::Set(di, pstPlane->iRows - 1))))) {
        return false;
    }
    *pviOff = hn::Add(hn::Mul(viRow, hn::Set(di, pstPlane->iStride)), viXi);
    *pviRow = viRow;
    return true;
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

/* The four bytes of each lane's neighbourhood, as 32-bit integers. */
struct Quad {
    VI p00, p01, p10, p11;
};

#if FCU_RESIZE_BLOCKS > 0
/* The minimum of each 4-lane block, in all four of its lanes. */
HWY_INLINE VI BlockMin(VI v)
{
    const VI viPairs = hn::Min(v, hn::Shuffle1032(v));
    return hn::Min(viPairs, hn::Shuffle2301(viPairs));
}
#endif

/* The same from 16-byte windows of source rows instead of gathers, when
 * every 4-lane block's neighbourhoods lie within 16 columns and two
 * consecutive upper rows (the usual case: neighbouring view pixels sample
 * neighbouring source pixels). Three windows per block, rows r, r + 1 and
 * r + 2 from the block's leftmost column (no further right than 16 bytes
 * before the row's end), and one byte shuffle each; r + 2 must be a row of
 * the plane. False, with nothing read, when a block does not fit. */
HWY_INLINE bool LoadQuadWindows(const FCU_SAMPLE_PLANE_S *pstPlane, VI viXi, VI viRow, Quad *pstQ)
{
#if FCU_RESIZE_BLOCKS > 0
    const DI di;
    const D8Full d8;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const int32_t iStride = pstPlane->iStride;
    const VI viXMin = BlockMin(viXi);
    const VI viRMin = BlockMin(viRow);
    const VI viBase = hn::Min(viXMin, hn::Set(di, iStride - FCU_RESIZE_WINDOW));
    const VI viDx = hn::Sub(viXi, viBase);
    const VI viDr = hn::Sub(viRow, viRMin);
    HWY_ALIGN int32_t aiBase[HWY_MAX_LANES_I32];
    HWY_ALIGN int32_t aiRow[HWY_MAX_LANES_I32];
    int32_t aiOff[4];

    if (iStride < FCU_RESIZE_WINDOW ||
        !hn::AllTrue(di,
                     hn::And(hn::And(hn::Lt(viDx, hn::Set(di, FCU_RESIZE_WINDOW - 1)), hn::Lt(viDr, hn::Set(di, 2))),
                             hn::Lt(viRMin, hn::Set(di, pstPlane->iRows - 2))))) {
        return false;
    }
    hn::Store(viBase, di, aiBase);
    hn::Store(viRMin, di, aiRow);
    for (int32_t b = 0; b < n / 4; b++) {
        aiOff[b] = aiRow[4 * b] * iStride + aiBase[4 * b];
    }
    const uint8_t *pu8 = pstPlane->pu8Plane;
    /* Bytes dx and dx + 1 of the window into the two low bytes of each lane. */
    const auto vIdx = hn::BitCast(d8, hn::Add(hn::Add(viDx, hn::ShiftLeft<8>(viDx)), hn::Set(di, 0x80800100)));
    const VI viS0 = hn::BitCast(di, hn::TableLookupBytesOr0(LoadWindows(pu8, aiOff), vIdx));
    const VI viS1 = hn::BitCast(di, hn::TableLookupBytesOr0(LoadWindows(pu8 + iStride, aiOff), vIdx));
    const VI viS2 = hn::BitCast(di, hn::TableLookupBytesOr0(LoadWindows(pu8 + 2 * (ptrdiff_t)iStride, aiOff), vIdx));
    const auto mLower = hn::Eq(viDr, hn::Set(di, 1));
    const VI viTop = hn::IfThenElse(mLower, viS1, viS0);
    const VI viBottom = hn::IfThenElse(mLower, viS2, viS1);
    const VI viMask = hn::Set(di, 0xFF);
    pstQ->p00 = hn::And(viTop, viMask);
    pstQ->p01 = hn::ShiftRight<8>(viTop);
    pstQ->p10 = hn::And(viBottom, viMask);
    pstQ->p11 = hn::ShiftRight<8>(viBottom);
    return true;
#else
    (void)pstPlane;
    (void)viXi;
    (void)viRow;
    (void)pstQ;
    return false;
#endif
}

HWY_INLINE Quad LoadQuad(const FCU_SAMPLE_PLANE_S *pstPlane, VI viOff)
{
    const DI di;
    const DU du;
    const VU vuMask = hn::Set(du, 0xFFu);
    const int32_t *piBase = reinterpret_cast<const int32_t *>(pstPlane->pu8Plane);
    /* The upper row has a row below it: 4 bytes from p00 stay in the plane.
     * The lower row may be the last, so its word ends at p11. */
    const VU vuTop = hn::BitCast(du, hn::GatherOffset(di, piBase, viOff));
    const VU vuBottom = GatherEnding(pstPlane->pu8Plane, hn::Add(viOff, hn::Set(di, pstPlane->iStride + 1)));
    Quad q;

    q.p00 = hn::BitCast(di, hn::And(vuTop, vuMask));
    q.p01 = hn::BitCast(di, hn::And(hn::ShiftRight<8>(vuTop), vuMask));
    q.p10 = hn::BitCast(di, hn::And(hn::ShiftRight<16>(vuBottom), vuMask));
    q.p11 = hn::BitCast(di, hn::ShiftRight<24>(vuBottom));
    return q;
}

/* The neighbourhoods of a group, from windows where they fit, else gathered. */
HWY_INLINE Quad LoadNeighbourhoods(const FCU_SAMPLE_PLANE_S *pstPlane, VI viXi, VI viRow, VI viOff)
{
    Quad q;

    if (LoadQuadWindows(pstPlane, viXi, viRow, &q)) {
        return q;
    }
    return LoadQuad(pstPlane, viOff);
}

/* The table entries of a group: x and y in 1/8 pixel, as 32-bit integers. */
HWY_INLINE void LoadEntries(const FCU_SUBPIX_S *pstMap, VI *pviX, VI *pviY)
{
    const DI di;
    const DU du;
    /* An entry is two 16-bit halves, x first: one 32-bit lane per entry. */
    const VU vuEntry = hn::BitCast(du, hn::LoadU(di, reinterpret_cast<const int32_t *>(pstMap)));

    *pviX = hn::BitCast(di, hn::And(vuEntry, hn::Set(du, 0xFFFFu)));
    *pviY = hn::BitCast(di, hn::ShiftRight<16>(vuEntry));
}

/* The row walk both samplers share: fnPos turns a group's entries into
 * whole positions (and whatever fnBlend needs of them), fnBlend the
 * group's neighbourhoods into its bytes; rows and groups the vector path
 * cannot do, and the tail, go to the portable kernel. */
template <class FnPos, class FnBlend>
HWY_INLINE void SampleRow(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                          int32_t iCount, FCU_SAMPLE_ROW_PFN pfnPortable, const FnPos &fnPos, const FnBlend &fnBlend)
{
    const DI di;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    int32_t i = 0;

    if (!RowIsOrdinary(pstPlane)) {
        pfnPortable(pstPlane, pstMap, pu8Dst, iCount);
        return;
    }
    for (; i + n <= iCount; i += n) {
        VI viX;
        VI viY;
        VI viXi;
        VI viYi;
        VI viOff;
        VI viRow;

        LoadEntries(pstMap + i, &viX, &viY);
        const auto stPos = fnPos(viX, viY, &viXi, &viYi);
        if (!InteriorOffsets(pstPlane, viXi, viYi, &viOff, &viRow)) {
            pfnPortable(pstPlane, pstMap + i, pu8Dst + i, n);
            continue;
        }
        StoreBytes(fnBlend(stPos, LoadNeighbourhoods(pstPlane, viXi, viRow, viOff)), pu8Dst + i);
    }
    pfnPortable(pstPlane, pstMap + i, pu8Dst + i, iCount - i);
}

void SampleRowBilinearQ3(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                         int32_t iCount)
{
    const DI di;
    const VI viOx = hn::Set(di, static_cast<int32_t>(pstPlane->f32Ox));
    const VI viSeven = hn::Set(di, 7);
    struct Frac {
        VI viFx, viFy;
    };

    SampleRow(
        pstPlane, pstMap, pu8Dst, iCount, FCU_SampleRowBilinearQ3_C,
        [&](VI viX, VI viY, VI *pviXi, VI *pviYi) {
            *pviXi = hn::Add(hn::ShiftRight<3>(viX), viOx);
            *pviYi = hn::ShiftRight<3>(viY);
            return Frac{hn::And(viX, viSeven), hn::And(viY, viSeven)};
        },
        [&](const Frac &f, const Quad &q) {
            const VI viTop = hn::Add(hn::Mul(hn::Sub(q.p01, q.p00), f.viFx), hn::ShiftLeft<3>(q.p00));
            const VI viBottom = hn::Add(hn::Mul(hn::Sub(q.p11, q.p10), f.viFx), hn::ShiftLeft<3>(q.p10));
            return hn::ShiftRight<6>(hn::Add(hn::Mul(hn::Sub(viBottom, viTop), f.viFy), hn::ShiftLeft<3>(viTop)));
        });
}

void SampleRowBilinear(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst, int32_t iCount)
{
    const DI di;
    const DF df;
    const VF vfSx = hn::Set(df, pstPlane->f32Sx);
    const VF vfSy = hn::Set(df, pstPlane->f32Sy);
    const VF vfOx = hn::Set(df, pstPlane->f32Ox);
    const VF vfEighth = hn::Set(df, 0.125f);
    struct Frac {
        VF fx, fy;
    };

    SampleRow(
        pstPlane, pstMap, pu8Dst, iCount, FCU_SampleRowBilinear_C,
        [&](VI viX, VI viY, VI *pviXi, VI *pviYi) {
            const VF x = hn::Add(hn::Mul(hn::Mul(hn::ConvertTo(df, viX), vfSx), vfEighth), vfOx);
            const VF y = hn::Mul(hn::Mul(hn::ConvertTo(df, viY), vfSy), vfEighth);
            /* Truncation toward zero, as the portable kernel's; positions of
             * an ordinary row are not negative and convert exactly. */
            *pviXi = hn::ConvertTo(di, x);
            *pviYi = hn::ConvertTo(di, y);
            return Frac{hn::Sub(x, hn::ConvertTo(df, *pviXi)), hn::Sub(y, hn::ConvertTo(df, *pviYi))};
        },
        [&](const Frac &f, const Quad &q) {
            const VF p00 = hn::ConvertTo(df, q.p00);
            const VF p01 = hn::ConvertTo(df, q.p01);
            const VF p10 = hn::ConvertTo(df, q.p10);
            const VF p11 = hn::ConvertTo(df, q.p11);
            const VF vfTop = hn::Add(hn::Mul(hn::Sub(p01, p00), f.fx), p00);
            const VF vfBottom = hn::Add(hn::Mul(hn::Sub(p11, p10), f.fx), p10);
            return hn::ConvertTo(di, hn::Add(hn::Mul(hn::Sub(vfBottom, vfTop), f.fy), vfTop));
        });
}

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
HWY_EXPORT(SampleRowBilinearQ3);
HWY_EXPORT(SampleRowBilinear);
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
    pstKernels->pfnSampleRowBilinearQ3 = HWY_DISPATCH_TABLE(fcu::SampleRowBilinearQ3)[uIdx];
    pstKernels->pfnSampleRowBilinear = HWY_DISPATCH_TABLE(fcu::SampleRowBilinear)[uIdx];
    FCU_ResizeHFor(i64Target, pstKernels);
    pstKernels->pfnResizeRowV = HWY_DISPATCH_TABLE(fcu::ResizeRowV)[uIdx];
    pstKernels->pfnResizeRowV16 = HWY_DISPATCH_TABLE(fcu::ResizeRowV16)[uIdx];
    FCU_HwyPtzRowsAt(uIdx, pstKernels);
    FCU_HwyResizeRowsAt(uIdx, pstKernels);
    pstKernels->pcTarget = hwy::TargetName(i64Target);
    return 0;
}
#endif /* HWY_ONCE */
