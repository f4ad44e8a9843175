/*
 * The vector bilinear samplers of the PTZ plane loop (PTZ views and the
 * rectilinear view), for planes of every layout: packed, padded rows, and
 * the interleaved chroma of an NV12 frame (step 2). Highway compiles this
 * file once per target (foreach_target.h); FCU_HwyBilinearAt puts one
 * target's samplers in a kernel table.
 *
 * A row is walked in groups of one vector of pixels. A group whose 2 x 2
 * blocks all lie inside the plane is done in vectors; any other group, the
 * tail of the row, and rows the vector code cannot address exactly go to the
 * portable kernel, so each byte is the portable kernel's.
 *
 * A group's neighbourhoods arrive as one 32-bit lane per pixel holding two
 * 16-bit pairs, p00 | p01 << 8 below and p10 | p11 << 8 above. Where a
 * group's 4-pixel blocks read within 16 columns of two upper rows (view rows
 * that run along source rows) they come from 16-byte row windows and byte
 * shuffles; elsewhere (view rows that run down source columns, beside the
 * centre of a ceiling or desktop view) from two scalar 16-bit loads per
 * pixel, the upper and the lower pair, which never read outside the 2 x 2
 * block. Hardware gathers are not used: on the machines measured two 32-bit
 * gathers per group cost more than the scalar pair loads.
 *
 * The integer sampler blends in 16-bit lanes: (p01 - p00) * fx + 8 p00 is
 * at most 2040, and the vertical step (b - t) * fy + 8 t == t (8 - fy) + b fy
 * is one multiply-add of 16-bit pairs. The float sampler does the portable
 * kernel's float operations, one multiply and one add each (never a fused
 * multiply-add: the file is built with -ffp-contract=off like every other),
 * in the same order, and truncates the same way.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/fcu_bilinear_hwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>
#include <string.h>

#include "kernels/fcu_kernels_hwy.h"

#ifndef FCU_BILINEAR_HWY_ONCE
#    define FCU_BILINEAR_HWY_ONCE
/* Bytes a 4-pixel block's window row spans. */
#    define FCU_BILINEAR_WINDOW 16
/* After a group that does not fit its windows, this many groups go
 * straight to the pair loads before the windows are tried again: view rows
 * keep their direction, so a row that runs down source columns does not pay
 * the window test on every group. */
#    define FCU_BILINEAR_WINDOW_RETRY 8

/* p[0] | p[iStep] << 8: the two bytes of one row of a 2 x 2 block. */
static inline uint32_t FCU_LoadPair1(const uint8_t *pu8)
{
    uint16_t u16;
    memcpy(&u16, pu8, sizeof u16);
#    if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    u16 = (uint16_t)((u16 >> 8) | (u16 << 8));
#    endif
    return u16;
}

static inline uint32_t FCU_LoadPair2(const uint8_t *pu8)
{
    return (uint32_t)pu8[0] | ((uint32_t)pu8[2] << 8);
}
#endif

HWY_BEFORE_NAMESPACE();
namespace fcu {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DI = hn::ScalableTag<int32_t>;
using DU = hn::RebindToUnsigned<DI>;
using DF = hn::RebindToFloat<DI>;
using D8 = hn::Rebind<uint8_t, DI>;
using D16 = hn::Repartition<uint16_t, DI>;
using DS16 = hn::Repartition<int16_t, DI>;
using VI = hn::Vec<DI>;
using VU = hn::Vec<DU>;
using VF = hn::Vec<DF>;

#ifndef HWY_MAX_LANES_I32
#    define HWY_MAX_LANES_I32 64 /* 2048-bit vectors at most */
#endif

/* What a row's groups need of its plane, read once per row. */
struct Plane {
    const uint8_t *pu8;
    int32_t iStride;
    int32_t iStep;
    int32_t iWidth;
    int32_t iColEnd; /* a block's left column lies below this, iWidth - 1 */
    int32_t iRowEnd; /* a block's upper row lies below this, iRows - 1 */
    int32_t iRow0;
};

/* Whether the vector code can address a row of this plane exactly: positions
 * at or right of and below the plane's origin, small enough that no lane's
 * sum wraps, and byte offsets within 32 bits. Then a block lies inside the
 * plane exactly when xi < iColEnd and row < iRowEnd. Other rows go to
 * the portable kernel. */
HWY_INLINE bool PlaneOf(const FCU_SAMPLE_PLANE_S *pstPlane, Plane *pst)
{
    const int32_t iStep = pstPlane->iStep > 0 ? pstPlane->iStep : 1;
    const int32_t iWidth = pstPlane->iWidth > 0 ? pstPlane->iWidth : pstPlane->iStride;

    /* 65535 / 8 * 16384 < 2^27: every position of such a row converts
     * exactly, and 2^27 plus a row offset below 2^30 stays below 2^31. */
    if (!(pstPlane->f32Sx > 0.0f && pstPlane->f32Sx < 16384.0f && pstPlane->f32Sy > 0.0f &&
          pstPlane->f32Sy < 16384.0f && pstPlane->f32Ox >= 0.0f && pstPlane->f32Ox < 1073741824.0f &&
          pstPlane->iRow0 >= 0 && pstPlane->iRow0 < (1 << 30) && iWidth >= 2 && pstPlane->iRows >= 2 &&
          iStep <= 2 && pstPlane->iStride >= (iWidth - 1) * iStep + 1 &&
          (int64_t)pstPlane->iRows * pstPlane->iStride < ((int64_t)1 << 31))) {
        return false;
    }
    pst->pu8 = pstPlane->pu8Plane;
    pst->iStride = pstPlane->iStride;
    pst->iStep = iStep;
    pst->iWidth = iWidth;
    pst->iColEnd = iWidth - 1;
    pst->iRowEnd = pstPlane->iRows - 1;
    pst->iRow0 = pstPlane->iRow0;
    return true;
}

/* The plane rows of a group at table rows viYi, or false when any 2 x 2
 * block leaves the plane. */
HWY_INLINE bool Interior(const Plane &p, VI viXi, VI viYi, VI *pviRow)
{
    const DI di;
    const VI viRow = hn::Add(viYi, hn::Set(di, p.iRow0));

    *pviRow = viRow;
    return hn::AllTrue(di, hn::And(hn::Lt(viXi, hn::Set(di, p.iColEnd)), hn::Lt(viRow, hn::Set(di, p.iRowEnd))));
}

/* The pairs of a group by two scalar 16-bit loads per pixel at the byte
 * offsets viOff of its upper-left pixels. */
template <int kStep>
HWY_INLINE VU LoadPairsScalar(const Plane &p, VI viOff)
{
    const DI di;
    const DU du;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const uint8_t *pu8 = p.pu8;
    const ptrdiff_t iStride = p.iStride;
    HWY_ALIGN int32_t aiOff[HWY_MAX_LANES_I32];
    HWY_ALIGN uint32_t au32Pair[HWY_MAX_LANES_I32];

    hn::Store(viOff, di, aiOff);
    for (int32_t k = 0; k < n; k++) {
        const uint8_t *pu8At = pu8 + aiOff[k];
        if (kStep == 1) {
            au32Pair[k] = FCU_LoadPair1(pu8At) | (FCU_LoadPair1(pu8At + iStride) << 16);
        } else {
            au32Pair[k] = FCU_LoadPair2(pu8At) | (FCU_LoadPair2(pu8At + iStride) << 16);
        }
    }
    return hn::Load(du, au32Pair);
}

/* Byte shuffles work within 16-byte blocks: the window loads need the
 * number of blocks per vector at compile time (none on the scalable
 * targets, which take the pair loads). */
#undef FCU_BILINEAR_BLOCKS
#if HWY_TARGET == HWY_AVX2
#    define FCU_BILINEAR_BLOCKS 2
#elif HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
#    define FCU_BILINEAR_BLOCKS 4
#elif HWY_TARGET == HWY_SSSE3 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_NEON
#    define FCU_BILINEAR_BLOCKS 1
#else
#    define FCU_BILINEAR_BLOCKS 0
#endif

#if FCU_BILINEAR_BLOCKS > 0
using D8Full = hn::Repartition<uint8_t, DI>;

/* The 16-byte windows at pu8Row + piOff[b] of FCU_BILINEAR_BLOCKS blocks, one
 * per 16-byte block of the vector. */
HWY_INLINE hn::Vec<D8Full> LoadWindows(const uint8_t *pu8Row, const int32_t *piOff)
{
    const hn::Full128<uint8_t> d128;
#    if FCU_BILINEAR_BLOCKS == 1
    return hn::LoadU(d128, pu8Row + piOff[0]);
#    elif FCU_BILINEAR_BLOCKS == 2
    const D8Full d8;
    return hn::Combine(d8, hn::LoadU(d128, pu8Row + piOff[1]), hn::LoadU(d128, pu8Row + piOff[0]));
#    else
    const D8Full d8;
    const hn::Half<D8Full> d256;
    return hn::Combine(d8, hn::Combine(d256, hn::LoadU(d128, pu8Row + piOff[3]), hn::LoadU(d128, pu8Row + piOff[2])),
                       hn::Combine(d256, hn::LoadU(d128, pu8Row + piOff[1]), hn::LoadU(d128, pu8Row + piOff[0])));
#    endif
}

/* The minimum of each 4-lane block, in all four of its lanes. */
HWY_INLINE VI BlockMin(VI v)
{
    const VI viPairs = hn::Min(v, hn::Shuffle1032(v));
    return hn::Min(viPairs, hn::Shuffle2301(viPairs));
}
#endif

/* The pairs of a group of a packed or padded plane (step 1) from 16-byte
 * windows of rows r, r + 1 and r + 2 at each 4-pixel block's leftmost
 * column (no further right than 16 bytes before the row's end), when every
 * block's neighbourhoods lie within 16 columns and two upper rows and
 * r + 2 is a row of the plane. False, with nothing read, when a block does
 * not fit. */
HWY_INLINE bool LoadPairsWindows(const Plane &p, VI viXi, VI viRow, VU *pvuPairs)
{
#if FCU_BILINEAR_BLOCKS > 0
    const DI di;
    const DU du;
    const D8Full d8;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const int32_t iStride = p.iStride;
    const VI viXMin = BlockMin(viXi);
    const VI viRMin = BlockMin(viRow);
    const VI viBase = hn::Min(viXMin, hn::Set(di, p.iWidth - FCU_BILINEAR_WINDOW));
    const VI viDx = hn::Sub(viXi, viBase);
    const VI viDr = hn::Sub(viRow, viRMin);
    HWY_ALIGN int32_t aiBase[HWY_MAX_LANES_I32];
    HWY_ALIGN int32_t aiRow[HWY_MAX_LANES_I32];
    int32_t aiOff[4];

    if (p.iWidth < FCU_BILINEAR_WINDOW ||
        !hn::AllTrue(di, hn::And(hn::And(hn::Lt(viDx, hn::Set(di, FCU_BILINEAR_WINDOW - 1)),
                                         hn::Lt(viDr, hn::Set(di, 2))),
                                 hn::Lt(viRMin, hn::Set(di, p.iRowEnd - 1))))) {
        return false;
    }
    hn::Store(viBase, di, aiBase);
    hn::Store(viRMin, di, aiRow);
    for (int32_t b = 0; b < n / 4; b++) {
        aiOff[b] = aiRow[4 * b] * iStride + aiBase[4 * b];
    }
    /* Bytes dx and dx + 1 of the window into the two low bytes of each lane. */
    const auto vIdx = hn::BitCast(d8, hn::Add(hn::Add(viDx, hn::ShiftLeft<8>(viDx)), hn::Set(di, 0x80800100)));
    const VU vuS0 = hn::BitCast(du, hn::TableLookupBytesOr0(LoadWindows(p.pu8, aiOff), vIdx));
    const VU vuS1 = hn::BitCast(du, hn::TableLookupBytesOr0(LoadWindows(p.pu8 + iStride, aiOff), vIdx));
    const VU vuS2 =
        hn::BitCast(du, hn::TableLookupBytesOr0(LoadWindows(p.pu8 + 2 * (ptrdiff_t)iStride, aiOff), vIdx));
    const auto mLower = hn::RebindMask(du, hn::Eq(viDr, hn::Set(di, 1)));
    *pvuPairs = hn::Or(hn::IfThenElse(mLower, vuS1, vuS0), hn::ShiftLeft<16>(hn::IfThenElse(mLower, vuS2, vuS1)));
    return true;
#else
    (void)p;
    (void)viXi;
    (void)viRow;
    (void)pvuPairs;
    return false;
#endif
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

HWY_INLINE void StoreBytes(VI viValue, uint8_t *pu8Dst)
{
    const D8 d8;

    /* Every lane holds 0..255: the saturating narrowing keeps it as it is. */
    hn::StoreU(hn::DemoteTo(d8, viValue), d8, pu8Dst);
}

/* The row walk both samplers share: fnPos turns a group's entries into
 * whole positions (and whatever fnBlend needs of them), fnBlend the
 * group's pairs into its bytes; groups the vector path cannot do, and the
 * tail, go to the portable kernel. */
template <int kStep, class FnPos, class FnBlend>
HWY_INLINE void SampleRowOf(const Plane &p, const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap,
                            uint8_t *pu8Dst, int32_t iCount, FCU_SAMPLE_ROW_PFN pfnPortable, const FnPos &fnPos,
                            const FnBlend &fnBlend)
{
    const DI di;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const VI viStride = hn::Set(di, p.iStride);
    int32_t iSkipWindows = kStep == 1 ? 0 : iCount;
    int32_t i = 0;

    for (; i + n <= iCount; i += n) {
        VI viX;
        VI viY;
        VI viXi;
        VI viYi;
        VI viRow;
        VU vuPairs;

        LoadEntries(pstMap + i, &viX, &viY);
        const auto stPos = fnPos(viX, viY, &viXi, &viYi);
        if (!Interior(p, viXi, viYi, &viRow)) {
            pfnPortable(pstPlane, pstMap + i, pu8Dst + i, n);
            continue;
        }
        if (iSkipWindows > 0) {
            iSkipWindows--;
        } else if (!LoadPairsWindows(p, viXi, viRow, &vuPairs)) {
            iSkipWindows = FCU_BILINEAR_WINDOW_RETRY;
        } else {
            StoreBytes(fnBlend(stPos, vuPairs), pu8Dst + i);
            continue;
        }
        const VI viCol = kStep == 1 ? viXi : hn::Add(viXi, viXi);
        vuPairs = LoadPairsScalar<kStep>(p, hn::Add(hn::Mul(viRow, viStride), viCol));
        StoreBytes(fnBlend(stPos, vuPairs), pu8Dst + i);
    }
    pfnPortable(pstPlane, pstMap + i, pu8Dst + i, iCount - i);
}

template <class FnPos, class FnBlend>
HWY_INLINE void SampleRow(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                          int32_t iCount, FCU_SAMPLE_ROW_PFN pfnPortable, const FnPos &fnPos, const FnBlend &fnBlend)
{
    Plane p;

    if (!PlaneOf(pstPlane, &p)) {
        pfnPortable(pstPlane, pstMap, pu8Dst, iCount);
    } else if (p.iStep == 1) {
        SampleRowOf<1>(p, pstPlane, pstMap, pu8Dst, iCount, pfnPortable, fnPos, fnBlend);
    } else {
        SampleRowOf<2>(p, pstPlane, pstMap, pu8Dst, iCount, pfnPortable, fnPos, fnBlend);
    }
}

#if HWY_TARGET == HWY_SCALAR
/* One lane has no 16-bit halves: the scalar target, never chosen for the
 * table, keeps the portable kernels. */
void SampleRowBilinearQ3(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                         int32_t iCount)
{
    FCU_SampleRowBilinearQ3_C(pstPlane, pstMap, pu8Dst, iCount);
}

void SampleRowBilinear(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst, int32_t iCount)
{
    FCU_SampleRowBilinear_C(pstPlane, pstMap, pu8Dst, iCount);
}
#else
void SampleRowBilinearQ3(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                         int32_t iCount)
{
    const DI di;
    const DU du;
    const D16 d16;
    const DS16 ds16;
    const VI viOx = hn::Set(di, static_cast<int32_t>(pstPlane->f32Ox));
    const VI viSeven = hn::Set(di, 7);
    /* Per pixel the 16-bit weights (fx, fx) of the horizontal step and
     * (8 - fy, fy) of the vertical one. */
    struct Weights {
        VU vuFx, vuWy;
    };

    SampleRow(
        pstPlane, pstMap, pu8Dst, iCount, FCU_SampleRowBilinearQ3_C,
        [&](VI viX, VI viY, VI *pviXi, VI *pviYi) {
            const VU vuFx = hn::BitCast(du, hn::And(viX, viSeven));
            const VU vuFy = hn::BitCast(du, hn::And(viY, viSeven));
            *pviXi = hn::Add(hn::ShiftRight<3>(viX), viOx);
            *pviYi = hn::ShiftRight<3>(viY);
            return Weights{hn::Or(vuFx, hn::ShiftLeft<16>(vuFx)),
                           hn::Add(hn::Sub(hn::ShiftLeft<16>(vuFy), vuFy), hn::Set(du, 8u))};
        },
        [&](const Weights &w, VU vuPairs) {
            const auto vP = hn::BitCast(d16, vuPairs);
            const auto vLeft = hn::And(vP, hn::Set(d16, uint16_t{0xFF}));
            const auto vRight = hn::ShiftRight<8>(vP);
            /* (p01 - p00) * fx + p00 * 8 below, the same of the lower row
             * above; 0..2040, so 16-bit wrap-around arithmetic is exact. */
            const auto vRows =
                hn::Add(hn::Mul(hn::Sub(vRight, vLeft), hn::BitCast(d16, w.vuFx)), hn::ShiftLeft<3>(vLeft));
            VI viOdd = hn::Zero(di);
            const VI viSum = hn::ReorderWidenMulAccumulate(di, hn::BitCast(ds16, vRows), hn::BitCast(ds16, w.vuWy),
                                                           hn::Zero(di), viOdd);
            return hn::ShiftRight<6>(hn::RearrangeToOddPlusEven(viSum, viOdd));
        });
}

void SampleRowBilinear(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst, int32_t iCount)
{
    const DI di;
    const DU du;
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
             * an addressable row are not negative and convert exactly. */
            *pviXi = hn::ConvertTo(di, x);
            *pviYi = hn::ConvertTo(di, y);
            return Frac{hn::Sub(x, hn::ConvertTo(df, *pviXi)), hn::Sub(y, hn::ConvertTo(df, *pviYi))};
        },
        [&](const Frac &f, VU vuPairs) {
            const VU vuMask = hn::Set(du, 0xFFu);
            const VF p00 = hn::ConvertTo(df, hn::BitCast(di, hn::And(vuPairs, vuMask)));
            const VF p01 = hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRight<8>(vuPairs), vuMask)));
            const VF p10 = hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRight<16>(vuPairs), vuMask)));
            const VF p11 = hn::ConvertTo(df, hn::BitCast(di, hn::ShiftRight<24>(vuPairs)));
            const VF vfTop = hn::Add(hn::Mul(hn::Sub(p01, p00), f.fx), p00);
            const VF vfBottom = hn::Add(hn::Mul(hn::Sub(p11, p10), f.fx), p10);
            return hn::ConvertTo(di, hn::Add(hn::Mul(hn::Sub(vfBottom, vfTop), f.fy), vfTop));
        });
}

#endif /* HWY_TARGET == HWY_SCALAR */

// NOLINTNEXTLINE(google-readability-namespace-comments)
} // namespace HWY_NAMESPACE
} // namespace fcu
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace fcu {
HWY_EXPORT(SampleRowBilinearQ3);
HWY_EXPORT(SampleRowBilinear);
} // namespace fcu

void FCU_HwyBilinearAt(size_t uIdx, FCU_KERNELS_S *pstKernels)
{
    /* The same kernels read every layout: packed planes and any other. */
    pstKernels->pfnSampleRowBilinearQ3 = HWY_DISPATCH_TABLE(fcu::SampleRowBilinearQ3)[uIdx];
    pstKernels->pfnSampleRowBilinear = HWY_DISPATCH_TABLE(fcu::SampleRowBilinear)[uIdx];
    pstKernels->pfnSampleRowBilinearQ3Any = pstKernels->pfnSampleRowBilinearQ3;
    pstKernels->pfnSampleRowBilinearAny = pstKernels->pfnSampleRowBilinear;
}
#endif /* HWY_ONCE */
