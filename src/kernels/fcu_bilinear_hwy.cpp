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
 * 16-bit pairs, p00 | p01 << 8 below and p10 | p11 << 8 above. Where the
 * group reads within 16 columns of two upper rows (view rows that run along
 * source rows) they come from one 16-byte window per source row and byte
 * shuffles; elsewhere from two scalar 16-bit loads per pixel, the upper and
 * the lower pair, which never read outside the 2 x 2 block. Hardware
 * gathers are not used: on the machines measured two 32-bit gathers per
 * group cost more than the scalar pair loads.
 *
 * Beside the centre of a ceiling or desktop view, view rows run down source
 * columns and a view column runs along a source row: the integer sampler's
 * block kernel takes eight view rows at once and, on AVX2, walks them by
 * columns (entries transposed into columns, each column one group through
 * the windows, the bytes transposed back into rows). The float sampler
 * keeps to rows: walked by columns it was faster beside the gather floor
 * but slower beside cv::remap, whose maps share the caches with it, and
 * with its two-pass walk (SampleRowOf) slower beside both.
 *
 * The integer sampler blends in 16-bit lanes: (p01 - p00) * fx + 8 p00 is
 * at most 2040, and the vertical step (b - t) * fy + 8 t == t (8 - fy) + b fy
 * is one multiply-add of 16-bit pairs. The float sampler does the portable
 * kernel's float operations, one multiply and one add each (never a fused
 * multiply-add: the file is built with -ffp-contract=off like every other),
 * in the same order, and truncates the same way; only the scaling of a
 * position by the stretch and by 1/8 is one multiply, where that gives the
 * same float (see SampleRowBilinear).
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

void SampleBlockQ3(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, int32_t iMapStride,
                   uint8_t *pu8Dst, int32_t iDstStride, int32_t iCount)
{
    FCU_SampleBlockQ3_C(pstPlane, pstMap, iMapStride, pu8Dst, iDstStride, iCount);
}
#else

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
    HWY_ALIGN uint32_t au32Off[HWY_MAX_LANES_I32];
    HWY_ALIGN uint32_t au32Pair[HWY_MAX_LANES_I32];

    /* Offsets inside the plane are not negative: as unsigned they index
     * without a sign extension. */
    hn::Store(hn::BitCast(du, viOff), du, au32Off);
    for (int32_t k = 0; k < n; k++) {
        const uint8_t *pu8At = pu8 + au32Off[k];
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
#endif

using VS16 = hn::Vec<DS16>;

/* The group's minimum of each 16-bit half (x below, y above), in every lane. */
HWY_INLINE VS16 GroupMin(VS16 v)
{
#if FCU_BILINEAR_BLOCKS == 1 || FCU_BILINEAR_BLOCKS == 2
    const DS16 ds16;
    const DU du;
    VS16 vm = hn::Min(v, hn::BitCast(ds16, hn::Shuffle1032(hn::BitCast(du, v))));
    vm = hn::Min(vm, hn::BitCast(ds16, hn::Shuffle2301(hn::BitCast(du, vm))));
#    if FCU_BILINEAR_BLOCKS == 2
    vm = hn::Min(vm, hn::ConcatLowerUpper(ds16, vm, vm));
#    endif
    return vm;
#else
    return v;
#endif
}

/* The pairs of a whole group of a step-1 plane from one 16-byte window of
 * rows r, r + 1 and r + 2 (the same window in every 16-byte block), when
 * the group's blocks lie within 16 columns and two upper rows. vPos holds
 * each pixel's column and row in its 16-bit halves, relative to the column
 * and row of byte viBase; vWinBound bounds the window's left column (so
 * that its 16 bytes end inside the row) and its upper row (so that r + 2
 * is a row of the plane); vFactor is (1, stride). False, with nothing
 * read, when the group does not fit, and on targets with more than two
 * blocks per vector (a group spans more than 16 columns there). */
HWY_INLINE bool LoadPairsGroupWindow(const Plane &p, VS16 vPos, VS16 vWinBound, VS16 vFactor, VI viBase,
                                     VU *pvuPairs)
{
#if FCU_BILINEAR_BLOCKS == 1 || FCU_BILINEAR_BLOCKS == 2
    const DI di;
    const DU du;
    const DS16 ds16;
    const D8Full d8;
    const VS16 vMin = GroupMin(vPos);
    const VS16 vD = hn::Sub(vPos, vMin);
    const VS16 vSpan = hn::BitCast(ds16, hn::Set(du, static_cast<uint32_t>(FCU_BILINEAR_WINDOW - 1) | (2u << 16)));

    if (!hn::AllTrue(ds16, hn::And(hn::Lt(vD, vSpan), hn::Lt(vMin, vWinBound)))) {
        return false;
    }
    VI viOdd = hn::Zero(di);
    const int32_t iOff =
        hn::GetLane(hn::RearrangeToOddPlusEven(hn::ReorderWidenMulAccumulate(di, vMin, vFactor, viBase, viOdd), viOdd));
    const uint8_t *pu8 = p.pu8 + iOff;
    /* Bytes dx and dx + 1 of the window into the two low bytes of each lane
     * (dx is vD's low byte, below 15), none into the high ones. */
    HWY_ALIGN static constexpr uint8_t kDupDx[16] = {0,    0,    0x80, 0x80, 4,    4,    0x80, 0x80,
                                                     8,    8,    0x80, 0x80, 12,   12,   0x80, 0x80};
    const auto vIdx = hn::Add(hn::TableLookupBytesOr0(hn::BitCast(d8, vD), hn::LoadDup128(d8, kDupDx)),
                              hn::BitCast(d8, hn::Set(du, 0x80800100u)));
    const VU vuS0 = hn::BitCast(du, hn::TableLookupBytesOr0(hn::LoadDup128(d8, pu8), vIdx));
    const VU vuS1 = hn::BitCast(du, hn::TableLookupBytesOr0(hn::LoadDup128(d8, pu8 + p.iStride), vIdx));
    const VU vuS2 = hn::BitCast(du, hn::TableLookupBytesOr0(hn::LoadDup128(d8, pu8 + 2 * (ptrdiff_t)p.iStride), vIdx));
#    if HWY_TARGET == HWY_AVX2
    /* dy is 0 or 1: the pixels of the lower row are the lanes of vD above
     * 0xFFFF, a compare whose lanes are the byte blend's mask as they are. */
    const __m256i vLower = _mm256_cmpgt_epi32(vD.raw, _mm256_set1_epi32(0xFFFF));
    *pvuPairs = hn::Or(VU{_mm256_blendv_epi8(vuS0.raw, vuS1.raw, vLower)},
                       hn::ShiftLeft<16>(VU{_mm256_blendv_epi8(vuS1.raw, vuS2.raw, vLower)}));
#    else
    const VU vuDy = hn::ShiftRight<16>(hn::BitCast(du, vD));
    const auto mLower = hn::Eq(vuDy, hn::Set(du, 1u));
    *pvuPairs = hn::Or(hn::IfThenElse(mLower, vuS1, vuS0), hn::ShiftLeft<16>(hn::IfThenElse(mLower, vuS2, vuS1)));
#    endif
    return true;
#else
    (void)p;
    (void)vPos;
    (void)vWinBound;
    (void)vFactor;
    (void)viBase;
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

    const hn::Rebind<int16_t, DI> d16;

    /* Every lane holds 0..255: the saturating narrowings keep it as it is
     * (through signed 16 bits: one pack each, no clamp of its own). */
    hn::StoreU(hn::DemoteTo(d8, hn::DemoteTo(d16, viValue)), d8, pu8Dst);
}

/* Two groups' values (0..255 each) as bytes, the first group's first. */
HWY_INLINE void StoreBytes2(VI viValue0, VI viValue1, uint8_t *pu8Dst)
{
#if HWY_TARGET == HWY_AVX2
    /* Per 16-byte block the packs give group 0's four lanes then group 1's,
     * twice; the permutation takes both blocks' halves in order. */
    const __m256i vPacked = _mm256_packus_epi16(_mm256_packs_epi32(viValue0.raw, viValue1.raw), _mm256_setzero_si256());
    const __m256i vOrdered = _mm256_permutevar8x32_epi32(vPacked, _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(pu8Dst), _mm256_castsi256_si128(vOrdered));
#else
    StoreBytes(viValue0, pu8Dst);
    StoreBytes(viValue1, pu8Dst + hn::Lanes(DI()));
#endif
}

/* Pixels of a row the samplers' walks take per run (a multiple of every
 * vector's lanes). */
#define FCU_BILINEAR_RUN (4 * HWY_MAX_LANES_I32)

/* The float sampler's walk, in runs of FCU_BILINEAR_RUN pixels and two
 * passes per run: the first turns each group's entries into whole positions
 * and fractions (fnPos) and loads its pairs, the second blends them into
 * bytes (fnBlend). One pass per group chains the position, the loads that
 * depend on it and the blend that depends on them, longer than the
 * processor's window holds for more than about two groups; split, each
 * pass's groups overlap. Groups the vector path cannot do go to the portable
 * kernel in the first pass and are left alone by the second, and so does
 * the tail of the row. The group window takes the columns and table rows in
 * 16-bit halves, planes below 32768 bytes a row and 32768 rows. */
template <int kStep, class FnPos, class FnBlend>
HWY_INLINE void SampleRowOf(const Plane &p, const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap,
                            uint8_t *pu8Dst, int32_t iCount, FCU_SAMPLE_ROW_PFN pfnPortable, const FnPos &fnPos,
                            const FnBlend &fnBlend)
{
    const DI di;
    const DU du;
    const DF df;
    const DS16 ds16;
    const int32_t n = static_cast<int32_t>(hn::Lanes(di));
    const VI viStride = hn::Set(di, p.iStride);
    const bool bWindows = kStep == 1 && p.iStride < 32768 && pstPlane->iRows < 32768;
    const int32_t iWx = p.iWidth - (FCU_BILINEAR_WINDOW - 1);
    const int32_t iWy = p.iRowEnd - 1 - p.iRow0;
    const auto vWinBound = hn::BitCast(ds16, hn::Set(du, static_cast<uint32_t>(iWx < 0 ? 0 : iWx) |
                                                             (static_cast<uint32_t>(iWy < 0 ? 0 : iWy) << 16)));
    const auto vFactor = hn::BitCast(ds16, hn::Set(du, 1u | (static_cast<uint32_t>(p.iStride) << 16)));
    /* Only used when a group lies inside, so with iRow0 < iRows. */
    const VI viBase = hn::Set(di, p.iRow0 < pstPlane->iRows ? p.iRow0 * p.iStride : 0);
    HWY_ALIGN float af32Fx[FCU_BILINEAR_RUN];
    HWY_ALIGN float af32Fy[FCU_BILINEAR_RUN];
    HWY_ALIGN uint32_t au32Pairs[FCU_BILINEAR_RUN];
    bool abVector[FCU_BILINEAR_RUN];
    int32_t iSkipWindows = bWindows ? 0 : iCount;
    int32_t iRetry = FCU_BILINEAR_WINDOW_RETRY;
    int32_t i = 0;

    while (i + n <= iCount) {
        const int32_t iRun = iCount - i < FCU_BILINEAR_RUN ? (iCount - i) / n * n : FCU_BILINEAR_RUN;
        for (int32_t j = 0; j < iRun; j += n) {
            VI viX;
            VI viY;
            VI viXi;
            VI viYi;
            VI viRow;
            VF vfFx;
            VF vfFy;
            VU vuPairs;

            LoadEntries(pstMap + i + j, &viX, &viY);
            fnPos(viX, viY, &viXi, &viYi, &vfFx, &vfFy);
            abVector[j] = Interior(p, viXi, viYi, &viRow);
            if (!abVector[j]) {
                pfnPortable(pstPlane, pstMap + i + j, pu8Dst + i + j, n);
                continue;
            }
            hn::Store(vfFx, df, af32Fx + j);
            hn::Store(vfFy, df, af32Fy + j);
            if (iSkipWindows > 0) {
                iSkipWindows--;
            } else if (LoadPairsGroupWindow(
                           p, hn::BitCast(ds16, hn::Or(hn::BitCast(du, viXi), hn::ShiftLeft<16>(hn::BitCast(du, viYi)))),
                           vWinBound, vFactor, viBase, &vuPairs)) {
                hn::Store(vuPairs, du, au32Pairs + j);
                iRetry = FCU_BILINEAR_WINDOW_RETRY;
                continue;
            } else {
                /* Rows that keep missing their windows (down source
                 * columns) try them less and less often. */
                iSkipWindows = iRetry;
                iRetry = iRetry < 64 ? 2 * iRetry : 64;
            }
            const VI viCol = kStep == 1 ? viXi : hn::Add(viXi, viXi);
            hn::Store(LoadPairsScalar<kStep>(p, hn::Add(hn::Mul(viRow, viStride), viCol)), du, au32Pairs + j);
        }
        /* Two groups at a time share their narrowing and their store. */
        int32_t j = 0;
        for (; j + 2 * n <= iRun; j += 2 * n) {
            if (abVector[j] && abVector[j + n]) {
                StoreBytes2(
                    fnBlend(hn::Load(df, af32Fx + j), hn::Load(df, af32Fy + j), hn::Load(du, au32Pairs + j)),
                    fnBlend(hn::Load(df, af32Fx + j + n), hn::Load(df, af32Fy + j + n), hn::Load(du, au32Pairs + j + n)),
                    pu8Dst + i + j);
                continue;
            }
            for (int32_t k = j; k < j + 2 * n; k += n) {
                if (abVector[k]) {
                    StoreBytes(fnBlend(hn::Load(df, af32Fx + k), hn::Load(df, af32Fy + k), hn::Load(du, au32Pairs + k)),
                               pu8Dst + i + k);
                }
            }
        }
        if (j < iRun && abVector[j]) {
            StoreBytes(fnBlend(hn::Load(df, af32Fx + j), hn::Load(df, af32Fy + j), hn::Load(du, au32Pairs + j)),
                       pu8Dst + i + j);
        }
        i += iRun;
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

/* The horizontal step of the integer blend, (p01 - p00) * fx + p00 * 8 in
 * the lower 16-bit half of each lane and the same of the lower row in the
 * upper half, 0..2040 each, from a group's pairs and the weights WeightsX
 * made of fx. x86 has a multiply-add of unsigned bytes by signed bytes
 * into 16 bits: p00 (8 - fx) + p01 fx, the same value, in one instruction
 * (it saturates above 32767, far above 2040). Elsewhere 16-bit lanes, whose
 * wrap-around arithmetic is exact here. */
#undef FCU_BILINEAR_MADDUBS
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL || HWY_TARGET == HWY_SSSE3 ||        \
    HWY_TARGET == HWY_SSE4
#    define FCU_BILINEAR_MADDUBS 1
#else
#    define FCU_BILINEAR_MADDUBS 0
#endif

/* The weights of a group from its entries vuE: *pvuWx for HorizontalStep,
 * *pvuWy the 16-bit pairs (8 - fy, fy) of the vertical step. */
HWY_INLINE void WeightsQ3(VU vuE, VU *pvuWx, VU *pvuWy)
{
    const DU du;
    const VU vuF = hn::And(vuE, hn::Set(du, 0x00070007u));
#if FCU_BILINEAR_MADDUBS
    /* f * 255 + 8 in each 16-bit half is the bytes 8 - f, f (x below, y
     * above); one byte shuffle each spreads them as the two steps take
     * them: 8 - fx, fx, 8 - fx, fx and 8 - fy, 0, fy, 0. */
    const D16 d16;
    const hn::Repartition<uint8_t, DU> d8;
    HWY_ALIGN static constexpr uint8_t kIdxX[16] = {0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13};
    HWY_ALIGN static constexpr uint8_t kIdxY[16] = {2, 0x80, 3, 0x80, 6, 0x80, 7, 0x80, 10, 0x80, 11, 0x80, 14, 0x80, 15, 0x80};
    const auto vT = hn::BitCast(
        d8, hn::Add(hn::Mul(hn::BitCast(d16, vuF), hn::Set(d16, uint16_t{255})), hn::Set(d16, uint16_t{8})));
    *pvuWx = hn::BitCast(du, hn::TableLookupBytes(vT, hn::LoadDup128(d8, kIdxX)));
    *pvuWy = hn::BitCast(du, hn::TableLookupBytesOr0(vT, hn::LoadDup128(d8, kIdxY)));
#else
    /* fx in both 16-bit halves; 8 - fy below, fy above. */
    const VU vuFx = hn::And(vuF, hn::Set(du, 0xFFFFu));
    const VU vuFy = hn::ShiftRight<16>(vuF);
    *pvuWx = hn::Or(vuFx, hn::ShiftLeft<16>(vuFx));
    *pvuWy = hn::Add(hn::Sub(hn::ShiftLeft<16>(vuFy), vuFy), hn::Set(du, 8u));
#endif
}

HWY_INLINE VU HorizontalStep(VU vuPairs, VU vuWx)
{
    const DU du;
#if FCU_BILINEAR_MADDUBS
#    if HWY_TARGET == HWY_AVX2
    return VU{_mm256_maddubs_epi16(vuPairs.raw, vuWx.raw)};
#    elif HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    return VU{_mm512_maddubs_epi16(vuPairs.raw, vuWx.raw)};
#    else
    return VU{_mm_maddubs_epi16(vuPairs.raw, vuWx.raw)};
#    endif
    (void)du;
#else
    const D16 d16;
    const auto vP = hn::BitCast(d16, vuPairs);
    const auto vLeft = hn::And(vP, hn::Set(d16, uint16_t{0xFF}));
    const auto vRight = hn::ShiftRight<8>(vP);
    return hn::BitCast(
        du, hn::Add(hn::Mul(hn::Sub(vRight, vLeft), hn::BitCast(d16, vuWx)), hn::ShiftLeft<3>(vLeft)));
#endif
}

/* The integer blend of a group: the horizontal step, then t (8 - fy) + b fy
 * == (b - t) * fy + 8 t by one multiply-add of 16-bit pairs with the
 * weights (8 - fy, fy), then the division by 64. */
HWY_INLINE VI BlendQ3(VU vuPairs, VU vuWx, VU vuWy)
{
    const DI di;
    const DS16 ds16;
    VI viOdd = hn::Zero(di);
    const VI viSum = hn::ReorderWidenMulAccumulate(di, hn::BitCast(ds16, HorizontalStep(vuPairs, vuWx)),
                                                   hn::BitCast(ds16, vuWy), hn::Zero(di), viOdd);
    return hn::ShiftRight<6>(hn::RearrangeToOddPlusEven(viSum, viOdd));
}

/* The integer sampler's constants for a plane: an entry's whole position
 * (x >> 3, y >> 3) stays in its two 16-bit halves (both below 8192), so one
 * compare of the halves with vBound tests a group against the plane, and
 * one multiply-add of 16-bit pairs with vFactor (step, stride) plus viBase
 * gives its byte offsets; vWinBound bounds a group window's left column and
 * upper row. Only for planes where some block lies inside and the stride is
 * below 32768 (Q3Usable). */
HWY_INLINE bool Q3Usable(const Plane &p, int32_t iOx)
{
    return p.iColEnd - iOx > 0 && p.iRowEnd - p.iRow0 > 0 && p.iStride < 32768;
}

template <int kStep>
HWY_INLINE void Q3Constants(const Plane &p, int32_t iOx, VS16 *pvBound, VS16 *pvFactor, VS16 *pvWinBound,
                            VI *pviBase)
{
    const DI di;
    const DU du;
    const DS16 ds16;
    /* A block lies inside the plane when x >> 3 < iColEnd - ox and
     * y >> 3 < iRowEnd - row0; bounds of 8192 admit every position. */
    const int32_t iBx = p.iColEnd - iOx < 8192 ? p.iColEnd - iOx : 8192;
    const int32_t iBy = p.iRowEnd - p.iRow0 < 8192 ? p.iRowEnd - p.iRow0 : 8192;
    /* A window's left column at most iWidth - 16, its upper row at most
     * iRows - 3. */
    const int32_t iWx = p.iWidth - (FCU_BILINEAR_WINDOW - 1) - iOx;
    const int32_t iWy = p.iRowEnd - 1 - p.iRow0;

    *pvBound = hn::BitCast(ds16, hn::Set(du, static_cast<uint32_t>(iBx) | (static_cast<uint32_t>(iBy) << 16)));
    *pvFactor = hn::BitCast(ds16, hn::Set(du, static_cast<uint32_t>(kStep) | (static_cast<uint32_t>(p.iStride) << 16)));
    *pvWinBound = hn::BitCast(ds16, hn::Set(du, static_cast<uint32_t>(iWx < 0 ? 0 : iWx > 8192 ? 8192 : iWx) |
                                                    (static_cast<uint32_t>(iWy < 0 ? 0 : iWy > 8192 ? 8192 : iWy) << 16)));
    /* Below iRows * iStride < 2^31: the origin row and column are inside. */
    *pviBase = hn::Set(di, p.iRow0 * p.iStride + iOx * kStep);
}

/* The pairs of one group of the integer sampler from its entries vuE:
 * false, with nothing read, when a block leaves the plane. *piSkipWindows
 * counts the groups left before the window is tried again. */
template <int kStep>
HWY_INLINE bool Q3Pairs(const Plane &p, VU vuE, VS16 vBound, VS16 vFactor, VS16 vWinBound, VI viBase,
                        int32_t *piSkipWindows, VU *pvuPairs)
{
    const DI di;
    const D16 d16;
    const DS16 ds16;
    const VS16 vPos = hn::BitCast(ds16, hn::ShiftRight<3>(hn::BitCast(d16, vuE)));

    /* A group inside its windows lies inside the plane (the windows' bounds
     * are tighter than vBound), so the windows are tried first. */
    bool bMissed = false;
    if (*piSkipWindows > 0) {
        (*piSkipWindows)--;
    } else if (LoadPairsGroupWindow(p, vPos, vWinBound, vFactor, viBase, pvuPairs)) {
        return true;
    } else {
        bMissed = true;
    }
    if (!hn::AllTrue(ds16, hn::Lt(vPos, vBound))) {
        return false;
    }
    if (bMissed) {
        *piSkipWindows = FCU_BILINEAR_WINDOW_RETRY;
    }
    VI viOdd = hn::Zero(di);
    const VI viOff = hn::RearrangeToOddPlusEven(hn::ReorderWidenMulAccumulate(di, vPos, vFactor, viBase, viOdd), viOdd);
    *pvuPairs = LoadPairsScalar<kStep>(p, viOff);
    return true;
}

/* A group's bytes from its entries and its pairs. */
HWY_INLINE VI Q3Blend(VU vuE, VU vuPairs)
{
    VU vuWx;
    VU vuWy;

    WeightsQ3(vuE, &vuWx, &vuWy);
    return BlendQ3(vuPairs, vuWx, vuWy);
}

/* One group of the integer sampler: Q3Pairs, then the blend. */
template <int kStep>
HWY_INLINE bool Q3Group(const Plane &p, VU vuE, VS16 vBound, VS16 vFactor, VS16 vWinBound, VI viBase,
                        int32_t *piSkipWindows, VI *pviOut)
{
    VU vuPairs;

    if (!Q3Pairs<kStep>(p, vuE, vBound, vFactor, vWinBound, viBase, piSkipWindows, &vuPairs)) {
        return false;
    }
    *pviOut = Q3Blend(vuE, vuPairs);
    return true;
}

/* Vector groups of a row from entry i up to the first group with a block
 * outside the plane (or the last whole group); returns where they stopped.
 * In runs of FCU_BILINEAR_RUN pixels: the pairs of a run's groups first,
 * then their blends, so that the loads of many groups are under way before
 * the first blend waits for them (one group after another, each blend
 * waited for its own loads). */
template <int kStep>
HWY_NOINLINE int32_t SampleRunQ3(const Plane &p, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst, int32_t i,
                                 int32_t iCount, int32_t iOx, int32_t *piSkipWindows)
{
    const DU du;
    const int32_t n = static_cast<int32_t>(hn::Lanes(du));
    VS16 vBound, vFactor, vWinBound;
    VI viBase;
    int32_t iSkipWindows = *piSkipWindows;
    HWY_ALIGN uint32_t au32Pairs[FCU_BILINEAR_RUN];

    Q3Constants<kStep>(p, iOx, &vBound, &vFactor, &vWinBound, &viBase);
    while (i + n <= iCount) {
        const int32_t iRun = iCount - i < FCU_BILINEAR_RUN ? (iCount - i) / n * n : FCU_BILINEAR_RUN;
        const FCU_SUBPIX_S *pstRun = pstMap + i;
        int32_t j = 0;
        for (; j < iRun; j += n) {
            VU vuPairs;
            if (!Q3Pairs<kStep>(p, hn::LoadU(du, reinterpret_cast<const uint32_t *>(pstRun + j)), vBound, vFactor,
                                vWinBound, viBase, &iSkipWindows, &vuPairs)) {
                break;
            }
            hn::Store(vuPairs, du, au32Pairs + j);
        }
        /* Two groups at a time share their narrowing and their store. */
        int32_t k = 0;
        for (; k + 2 * n <= j; k += 2 * n) {
            StoreBytes2(Q3Blend(hn::LoadU(du, reinterpret_cast<const uint32_t *>(pstRun + k)), hn::Load(du, au32Pairs + k)),
                        Q3Blend(hn::LoadU(du, reinterpret_cast<const uint32_t *>(pstRun + k + n)),
                                hn::Load(du, au32Pairs + k + n)),
                        pu8Dst + i + k);
        }
        if (k < j) {
            StoreBytes(Q3Blend(hn::LoadU(du, reinterpret_cast<const uint32_t *>(pstRun + k)), hn::Load(du, au32Pairs + k)),
                       pu8Dst + i + k);
        }
        i += j;
        if (j < iRun) {
            break;
        }
    }
    *piSkipWindows = iSkipWindows;
    return i;
}

/* Runs of vector groups and the portable kernel between them, as the float
 * sampler's walk; nothing when no block can lie inside the plane or the
 * stride is beyond a 16-bit factor. */
template <int kStep>
HWY_INLINE void SampleRowQ3Of(const Plane &p, const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap,
                              uint8_t *pu8Dst, int32_t iCount, int32_t iOx)
{
    const int32_t n = static_cast<int32_t>(hn::Lanes(DI()));
    int32_t iSkipWindows = kStep == 1 ? 0 : iCount;
    int32_t i = 0;

    if (Q3Usable(p, iOx)) {
        for (;;) {
            i = SampleRunQ3<kStep>(p, pstMap, pu8Dst, i, iCount, iOx, &iSkipWindows);
            if (i + n > iCount) {
                break;
            }
            FCU_SampleRowBilinearQ3_C(pstPlane, pstMap + i, pu8Dst + i, n);
            i += n;
        }
    }
    FCU_SampleRowBilinearQ3_C(pstPlane, pstMap + i, pu8Dst + i, iCount - i);
}

#if HWY_TARGET == HWY_AVX2
/* The block walked by view columns: eight rows of entries at a time are
 * transposed so that each group is one view column (lane r from row r),
 * and eight columns of results are transposed back into eight rows of
 * eight bytes. */
#    define FCU_BILINEAR_BLOCK_COLUMNS 1

/* The 8 x 8 transpose of 32-bit lanes: pv[c] becomes column c of the rows pv[0..7]. */
HWY_INLINE void Transpose8x8(__m256i *pv)
{
    const __m256i t0 = _mm256_unpacklo_epi32(pv[0], pv[1]), t1 = _mm256_unpackhi_epi32(pv[0], pv[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(pv[2], pv[3]), t3 = _mm256_unpackhi_epi32(pv[2], pv[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(pv[4], pv[5]), t5 = _mm256_unpackhi_epi32(pv[4], pv[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(pv[6], pv[7]), t7 = _mm256_unpackhi_epi32(pv[6], pv[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    pv[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    pv[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    pv[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    pv[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    pv[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    pv[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    pv[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    pv[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

/* Eight columns of results (lane r of pv[c]: row r, 0..255) as eight rows
 * of eight bytes. */
HWY_INLINE void StoreColumns8x8(const __m256i *pv, uint8_t *pu8Dst, ptrdiff_t iDstStride)
{
    /* Per 16-byte block, columns 0..3 (4..7) of rows 0..3 below and of
     * rows 4..7 above, column after column; then row after row. */
    const __m256i vIdx = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                          9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i b0 = _mm256_shuffle_epi8(
        _mm256_packus_epi16(_mm256_packs_epi32(pv[0], pv[1]), _mm256_packs_epi32(pv[2], pv[3])), vIdx);
    const __m256i b1 = _mm256_shuffle_epi8(
        _mm256_packus_epi16(_mm256_packs_epi32(pv[4], pv[5]), _mm256_packs_epi32(pv[6], pv[7])), vIdx);
    const __m256i vLo = _mm256_unpacklo_epi32(b0, b1); /* rows 0, 1 | 4, 5 */
    const __m256i vHi = _mm256_unpackhi_epi32(b0, b1); /* rows 2, 3 | 6, 7 */
    const __m128i v01 = _mm256_castsi256_si128(vLo), v45 = _mm256_extracti128_si256(vLo, 1);
    const __m128i v23 = _mm256_castsi256_si128(vHi), v67 = _mm256_extracti128_si256(vHi, 1);

    _mm_storel_epi64(reinterpret_cast<__m128i *>(pu8Dst), v01);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(pu8Dst + iDstStride), _mm_unpackhi_epi64(v01, v01));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(pu8Dst + 2 * iDstStride), v23);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(pu8Dst + 3 * iDstStride), _mm_unpackhi_epi64(v23, v23));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(pu8Dst + 4 * iDstStride), v45);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(pu8Dst + 5 * iDstStride), _mm_unpackhi_epi64(v45, v45));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(pu8Dst + 6 * iDstStride), v67);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(pu8Dst + 7 * iDstStride), _mm_unpackhi_epi64(v67, v67));
}

/* Columns of eight at a time; a column with a block outside the plane is
 * marked in pu8Left (one bit per column of the eight) and left for the
 * portable kernel. Returns the first column not done. */
HWY_NOINLINE int32_t SampleBlockRunQ3(const Plane &p, const FCU_SUBPIX_S *pstMap, ptrdiff_t iMapStride,
                                      uint8_t *pu8Dst, ptrdiff_t iDstStride, int32_t iCount, int32_t iOx,
                                      uint8_t *pu8Left)
{
    VS16 vBound, vFactor, vWinBound;
    VI viBase;
    int32_t iSkipWindows = 0;
    int32_t j = 0;

    Q3Constants<1>(p, iOx, &vBound, &vFactor, &vWinBound, &viBase);
    for (; j + 8 <= iCount; j += 8) {
        __m256i av[8];
        uint32_t uLeft = 0;
        for (int32_t r = 0; r < 8; r++) {
            av[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pstMap + r * iMapStride + j));
        }
        Transpose8x8(av);
        for (int32_t c = 0; c < 8; c++) {
            VI viOut;
            if (Q3Group<1>(p, VU{av[c]}, vBound, vFactor, vWinBound, viBase, &iSkipWindows, &viOut)) {
                av[c] = viOut.raw;
            } else {
                av[c] = _mm256_setzero_si256();
                uLeft |= 1u << c;
            }
        }
        StoreColumns8x8(av, pu8Dst + j, iDstStride);
        pu8Left[j >> 3] = static_cast<uint8_t>(uLeft);
    }
    return j;
}

/* Views up to this wide are walked by columns (the marks of left columns
 * live on the stack). */
#    define FCU_BILINEAR_BLOCK_MAX_COLS 8192
#else
#    define FCU_BILINEAR_BLOCK_COLUMNS 0
#endif

void SampleRowBilinearQ3(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                         int32_t iCount);

void SampleBlockQ3(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, int32_t iMapStride,
                   uint8_t *pu8Dst, int32_t iDstStride, int32_t iCount)
{
#if FCU_BILINEAR_BLOCK_COLUMNS
    const int32_t iOx = static_cast<int32_t>(pstPlane->f32Ox);
    Plane p;

    if (iCount >= 8 && iCount <= FCU_BILINEAR_BLOCK_MAX_COLS && PlaneOf(pstPlane, &p) && p.iStep == 1 &&
        Q3Usable(p, iOx)) {
        uint8_t au8Left[FCU_BILINEAR_BLOCK_MAX_COLS / 8];
        const int32_t j = SampleBlockRunQ3(p, pstMap, iMapStride, pu8Dst, iDstStride, iCount, iOx, au8Left);
        for (int32_t k8 = 0; k8 < (j >> 3); k8++) {
            for (uint32_t uLeft = au8Left[k8]; uLeft != 0; uLeft &= uLeft - 1) {
                const int32_t k = 8 * k8 + static_cast<int32_t>(hwy::Num0BitsBelowLS1Bit_Nonzero32(uLeft));
                for (int32_t r = 0; r < FCU_SAMPLE_BLOCK_ROWS; r++) {
                    FCU_SampleRowBilinearQ3_C(pstPlane, pstMap + (ptrdiff_t)r * iMapStride + k,
                                              pu8Dst + (ptrdiff_t)r * iDstStride + k, 1);
                }
            }
        }
        for (int32_t r = 0; r < FCU_SAMPLE_BLOCK_ROWS; r++) {
            FCU_SampleRowBilinearQ3_C(pstPlane, pstMap + (ptrdiff_t)r * iMapStride + j,
                                      pu8Dst + (ptrdiff_t)r * iDstStride + j, iCount - j);
        }
        return;
    }
#endif
    for (int32_t r = 0; r < FCU_SAMPLE_BLOCK_ROWS; r++) {
        SampleRowBilinearQ3(pstPlane, pstMap + (ptrdiff_t)r * iMapStride, pu8Dst + (ptrdiff_t)r * iDstStride, iCount);
    }
}

void SampleRowBilinearQ3(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                         int32_t iCount)
{
    const int32_t iOx = static_cast<int32_t>(pstPlane->f32Ox);
    Plane p;

    if (!PlaneOf(pstPlane, &p)) {
        FCU_SampleRowBilinearQ3_C(pstPlane, pstMap, pu8Dst, iCount);
    } else if (p.iStep == 1) {
        SampleRowQ3Of<1>(p, pstPlane, pstMap, pu8Dst, iCount, iOx);
    } else {
        SampleRowQ3Of<2>(p, pstPlane, pstMap, pu8Dst, iCount, iOx);
    }
}

/* Truncation toward zero of values that fit int32 (positions of an
 * addressable row, blended bytes): the conversion instruction itself. Highway's
 * ConvertTo also fixes up values beyond int32, four more instructions per
 * conversion on x86 that can never change these lanes. */
HWY_INLINE VI TruncToInt(VF v)
{
#if HWY_TARGET == HWY_AVX2
    return VI{_mm256_cvttps_epi32(v.raw)};
#elif HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    return VI{_mm512_cvttps_epi32(v.raw)};
#elif HWY_TARGET == HWY_SSSE3 || HWY_TARGET == HWY_SSE4
    return VI{_mm_cvttps_epi32(v.raw)};
#else
    const DI di;
    return hn::ConvertTo(di, v);
#endif
}

/* The differences p01 - p00 and p11 - p10 of a group's pairs, in the lower
 * and the upper 16-bit half of each lane (-255..255). For bytes,
 * float(p01 - p00) == float(p01) - float(p00) exactly, so the blend may
 * convert the difference instead of both bytes. x86 has a multiply-add of
 * unsigned bytes by signed bytes into 16 bits: -p00 + p01 with the weights
 * (-1, +1) in one instruction. Elsewhere 16-bit lanes. */
HWY_INLINE VI PairDiffs(VU vuPairs)
{
    const DI di;
#if FCU_BILINEAR_MADDUBS
    /* HorizontalStep's multiply-add, with the weights (-1, +1). */
    const DU du;
    return hn::BitCast(di, HorizontalStep(vuPairs, hn::Set(du, 0x01FF01FFu)));
#else
    const D16 d16;
    const auto vP = hn::BitCast(d16, vuPairs);
    return hn::BitCast(di, hn::Sub(hn::ShiftRight<8>(vP), hn::And(vP, hn::Set(d16, uint16_t{0xFF}))));
#endif
}

/* The smallest stretch whose eighth is a normal float, with room: see
 * SampleRowBilinear. */
#define FCU_BILINEAR_MIN_STRETCH 1.0e-30f

void SampleRowBilinear(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst, int32_t iCount)
{
    const DI di;
    const DU du;
    const DF df;
    /*
     * The portable kernel computes ((float)X * Sx) * 0.125f; this one
     * (float)X * (Sx * 0.125f), one multiply fewer, with the same result:
     * Sx * 0.125f is exact when it is a normal float, and for X >= 1 the
     * product X * Sx / 8 then lies between the normal minimum and the
     * maximum (PlaneOf admits Sx below 16384 only), where rounding commutes
     * with scaling by a power of two: fl(X * Sx) / 8 == fl(X * (Sx / 8)).
     * X == 0 gives +0 both ways. Planes with a smaller stretch keep the
     * portable kernel (1e-30 is far above 8 * 2^-126 and below any real
     * stretch). The same for y and Sy.
     */
    if (!(pstPlane->f32Sx >= FCU_BILINEAR_MIN_STRETCH && pstPlane->f32Sy >= FCU_BILINEAR_MIN_STRETCH)) {
        FCU_SampleRowBilinear_C(pstPlane, pstMap, pu8Dst, iCount);
        return;
    }
    const VF vfSx8 = hn::Set(df, pstPlane->f32Sx * 0.125f);
    const VF vfSy8 = hn::Set(df, pstPlane->f32Sy * 0.125f);
    const VF vfOx = hn::Set(df, pstPlane->f32Ox);
    SampleRow(
        pstPlane, pstMap, pu8Dst, iCount, FCU_SampleRowBilinear_C,
        [&](VI viX, VI viY, VI *pviXi, VI *pviYi, VF *pvfFx, VF *pvfFy) {
            const VF x = hn::Add(hn::Mul(hn::ConvertTo(df, viX), vfSx8), vfOx);
            const VF y = hn::Mul(hn::ConvertTo(df, viY), vfSy8);
            /* Truncation toward zero, as the portable kernel's; positions of
             * an addressable row are not negative and convert exactly. */
            *pviXi = TruncToInt(x);
            *pviYi = TruncToInt(y);
            *pvfFx = hn::Sub(x, hn::ConvertTo(df, *pviXi));
            *pvfFy = hn::Sub(y, hn::ConvertTo(df, *pviYi));
        },
        [&](VF vfFx, VF vfFy, VU vuPairs) {
            const VU vuMask = hn::Set(du, 0xFFu);
            const VI viDiff = PairDiffs(vuPairs);
            const VF p00 = hn::ConvertTo(df, hn::BitCast(di, hn::And(vuPairs, vuMask)));
            const VF p10 = hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRight<16>(vuPairs), vuMask)));
            /* The signed 16-bit halves, sign-extended. */
            const VF vfDTop = hn::ConvertTo(df, hn::ShiftRight<16>(hn::ShiftLeft<16>(viDiff)));
            const VF vfDBottom = hn::ConvertTo(df, hn::ShiftRight<16>(viDiff));
            const VF vfTop = hn::Add(hn::Mul(vfDTop, vfFx), p00);
            const VF vfBottom = hn::Add(hn::Mul(vfDBottom, vfFx), p10);
            return TruncToInt(hn::Add(hn::Mul(hn::Sub(vfBottom, vfTop), vfFy), vfTop));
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
HWY_EXPORT(SampleBlockQ3);
} // namespace fcu

void FCU_HwyBilinearAt(size_t uIdx, FCU_KERNELS_S *pstKernels)
{
    /* The same kernels read every layout: packed planes and any other. */
    pstKernels->pfnSampleRowBilinearQ3 = HWY_DISPATCH_TABLE(fcu::SampleRowBilinearQ3)[uIdx];
    pstKernels->pfnSampleRowBilinear = HWY_DISPATCH_TABLE(fcu::SampleRowBilinear)[uIdx];
    pstKernels->pfnSampleBlockQ3 = HWY_DISPATCH_TABLE(fcu::SampleBlockQ3)[uIdx];
}
#endif /* HWY_ONCE */
