/*
 * The PTZ table builders' rows with Highway: everything around the math
 * library's calls in vectors, the calls themselves one by one, as the
 * portable rows make them. Every vector step is the portable row's float
 * operation in its order (a multiply, an add, a correctly rounded divide or
 * square root: the same in every lane as in scalar code; no fused
 * multiply-add, the file is built with -ffp-contract=off), so the tables
 * are the portable tables. A row is done in chunks of FCU_PTZ_CHUNK pixels
 * through buffers on the stack.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kernels/fcu_ptz_build_hwy.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>
#include <math.h>

#include "kernels/fcu_kernels_hwy.h"

#ifndef FCU_PTZ_CHUNK
#    define FCU_PTZ_CHUNK 256
#endif

/* sinf and cosf of one argument. glibc's sincosf computes both exactly as
 * sinf and cosf do (one shared reduction); a test compares them bit for bit
 * over dense sets of arguments. */
#ifndef FCU_PTZ_BUILD_HWY_ONCE
#    define FCU_PTZ_BUILD_HWY_ONCE
static inline void FCU_SinCosF(float a, float *pf32S, float *pf32C)
{
#    ifdef __GLIBC__
    sincosf(a, pf32S, pf32C);
#    else
    *pf32S = sinf(a);
    *pf32C = cosf(a);
#    endif
}
#endif

HWY_BEFORE_NAMESPACE();
namespace fcu {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using DU = hn::RebindToUnsigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
using VU = hn::Vec<DU>;

/* FCU_SubpixValue in every lane: the truncation toward zero clamped to
 * 0..65535, where NaN and values at or beyond 2^31 in size (whose
 * truncation is the most negative integer) give 0. */
HWY_INLINE VU SubpixValue(VF v)
{
    const DF df;
    const DI di;
    const DU du;
    const auto mInRange = hn::And(hn::Gt(v, hn::Set(df, -1.0f)), hn::Lt(v, hn::Set(df, 65535.0f)));
    const auto mHigh = hn::And(hn::Le(hn::Set(df, 65535.0f), v), hn::Lt(v, hn::Set(df, 2147483648.0f)));
    /* Lanes outside the range are replaced before their conversion counts. */
    const VI viTrunc = hn::ConvertTo(di, hn::IfThenElse(mInRange, v, hn::Zero(df)));
    const VI viHigh = hn::IfThenElseZero(hn::RebindMask(di, mHigh), hn::Set(di, 65535));
    return hn::BitCast(du, hn::IfThenElse(hn::RebindMask(di, mInRange), viTrunc, viHigh));
}

HWY_INLINE VU Entry(VF x, VF y)
{
    return hn::Or(SubpixValue(x), hn::ShiftLeft<16>(SubpixValue(y)));
}

void PtzTableRow(const FCU_POLAR_S *pstPolar, int32_t iCount, float f32Phi, float f32Hw, float f32Hh,
                 FCU_SUBPIX_S *pstY, FCU_SUBPIX_S *pstC)
{
#if HWY_TARGET == HWY_SCALAR
    /* One lane has no odd lanes to gather: the portable row. */
    FCU_PtzTableRow_C(pstPolar, iCount, f32Phi, f32Hw, f32Hh, pstY, pstC);
#else
    const DF df;
    const DU du;
    const int32_t n = static_cast<int32_t>(hn::Lanes(df));
    HWY_ALIGN float af32S[FCU_PTZ_CHUNK];
    HWY_ALIGN float af32C[FCU_PTZ_CHUNK];
    HWY_ALIGN float af32Rho[FCU_PTZ_CHUNK];
    int32_t j0;

    for (j0 = 0; j0 < iCount; j0 += FCU_PTZ_CHUNK) {
        /* Whole pairs of vectors only; the rest goes to the portable row. */
        const int32_t iLeft = iCount - j0 < FCU_PTZ_CHUNK ? iCount - j0 : FCU_PTZ_CHUNK;
        const int32_t m = iLeft - iLeft % (2 * n);
        int32_t k;

        for (k = 0; k < m; k++) {
            FCU_SinCosF(f32Phi + pstPolar[j0 + k].f32Theta, &af32S[k], &af32C[k]);
            af32Rho[k] = pstPolar[j0 + k].f32Rho;
        }
        for (k = 0; k < m; k += 2 * n) {
            VU avuC[2];
            for (int32_t h = 0; h < 2; h++) {
                const VF vRho = hn::Load(df, af32Rho + k + h * n);
                const VF x = hn::Add(hn::Mul(hn::Load(df, af32S + k + h * n), vRho), hn::Set(df, f32Hw));
                const VF y = hn::Add(hn::Mul(hn::Load(df, af32C + k + h * n), vRho), hn::Set(df, f32Hh));
                hn::StoreU(Entry(hn::Mul(x, hn::Set(df, 8.0f)), hn::Mul(y, hn::Set(df, 8.0f))), du,
                           reinterpret_cast<uint32_t *>(pstY + j0 + k + h * n));
                avuC[h] = Entry(hn::Mul(x, hn::Set(df, 4.0f)), hn::Mul(y, hn::Set(df, 4.0f)));
            }
            if (pstC != nullptr) {
                /* The odd pixels' entries of both vectors, in order. */
                hn::StoreU(hn::ConcatOdd(du, avuC[1], avuC[0]), du,
                           reinterpret_cast<uint32_t *>(pstC + ((j0 + k) >> 1)));
            }
        }
        if (m < iLeft) {
            /* j0 + m is even, so the portable row's odd pixels stay odd. */
            FCU_PtzTableRow_C(pstPolar + j0 + m, iLeft - m, f32Phi, f32Hw, f32Hh, pstY + j0 + m,
                              pstC != nullptr ? pstC + ((j0 + m) >> 1) : nullptr);
        }
    }
#endif
}

void PtzPolarRow(const FCU_PTZ_POLAR_ROW_S *pstRow, int32_t i, FCU_POLAR_S *pstOut)
{
    const DF df;
    const DI di;
    const int32_t n = static_cast<int32_t>(hn::Lanes(df));
    HWY_ALIGN float af32A[FCU_PTZ_CHUNK];
    HWY_ALIGN float af32F[FCU_PTZ_CHUNK];
    HWY_ALIGN float af32W[FCU_PTZ_CHUNK];
    HWY_ALIGN float af32KF[FCU_PTZ_CHUNK];
    HWY_ALIGN float af32S[FCU_PTZ_CHUNK];
    HWY_ALIGN float af32C[FCU_PTZ_CHUNK];
    HWY_ALIGN float af32Q[FCU_PTZ_CHUNK];
    HWY_ALIGN float af32R[FCU_PTZ_CHUNK];
    HWY_ALIGN float af32M[FCU_PTZ_CHUNK];
    HWY_ALIGN float af32T[FCU_PTZ_CHUNK];
    const int32_t v = i - (pstRow->iH >> 1);
    const float f32Q = static_cast<float>(pstRow->iRadius * pstRow->iRadius);
    const VF vInvL = hn::Set(df, pstRow->f32InvL);
    int32_t j0;

    for (j0 = 0; j0 < pstRow->iW; j0 += FCU_PTZ_CHUNK) {
        const int32_t iLeft = pstRow->iW - j0 < FCU_PTZ_CHUNK ? pstRow->iW - j0 : FCU_PTZ_CHUNK;
        const int32_t m = iLeft - iLeft % n;
        int32_t k;

        /* The window point on the plane, then the arc angle, the
         * compression and the divisions of FCU_PTZToPolar. */
        for (k = 0; k < m; k += n) {
            const VI u = hn::Add(hn::Iota(di, j0 + k), hn::Set(di, -(pstRow->iW >> 1)));
            const VI S = hn::Sub(hn::Mul(hn::Set(di, pstRow->iAxisX), u), hn::Set(di, pstRow->iAxisY * v));
            const VI T = hn::Add(hn::Set(di, pstRow->iAxisX * v), hn::Mul(hn::Set(di, pstRow->iAxisY), u));
            const VF vPu = hn::Sub(
                hn::Add(hn::Sub(hn::Set(df, static_cast<float>(pstRow->iDx)), hn::Mul(hn::ConvertTo(df, T), vInvL)),
                        hn::Set(df, static_cast<float>(pstRow->iHx))),
                hn::Set(df, static_cast<float>(pstRow->iCx0)));
            const VF vPv = hn::Sub(
                hn::Add(hn::Add(hn::Mul(hn::ConvertTo(df, S), vInvL), hn::Set(df, static_cast<float>(pstRow->iDy))),
                        hn::Set(df, static_cast<float>(pstRow->iHy))),
                hn::Set(df, static_cast<float>(pstRow->iCy0)));
            const VF w = hn::Add(vPv, hn::Set(df, 0.0001f));
            const VF f = hn::Div(hn::Set(df, f32Q), w);
            const VF a = hn::Div(hn::Mul(vPu, hn::Set(df, 1.2f)), f);
            const VF kk =
                hn::Add(hn::Div(hn::Mul(hn::Mul(w, w), hn::Set(df, 0.3f)), hn::Set(df, f32Q)), hn::Set(df, 0.7f));
            hn::Store(a, df, af32A + k);
            hn::Store(f, df, af32F + k);
            hn::Store(w, df, af32W + k);
            hn::Store(hn::Mul(kk, f), df, af32KF + k);
        }
        for (k = 0; k < m; k++) {
            FCU_SinCosF(af32A[k], &af32S[k], &af32C[k]);
        }
        for (k = 0; k < m; k += n) {
            const VF f = hn::Load(df, af32F + k);
            const VF h = hn::Mul(hn::Load(df, af32S + k), hn::Load(df, af32KF + k));
            const VF mm = hn::Sub(hn::Mul(hn::Load(df, af32C + k), f), hn::Sub(f, hn::Load(df, af32W + k)));
            const VF r = hn::Sqrt(hn::Add(hn::Mul(mm, mm), hn::Mul(h, h)));
            hn::Store(r, df, af32R + k);
            hn::Store(mm, df, af32M + k);
            /* h / r only where r > 0; other lanes take no angle. */
            hn::Store(hn::Div(h, hn::IfThenElse(hn::Gt(r, hn::Zero(df)), r, hn::Set(df, 1.0f))), df, af32Q + k);
        }
        for (k = 0; k < m; k++) {
            float f32Theta = af32R[k] > 0.0f ? acosf(af32Q[k]) : 0.0f;
            /* The turn to the other half, in double as the portable code. */
            if (af32M[k] > 0.0f) {
                f32Theta = static_cast<float>(6.2831852 - static_cast<double>(f32Theta));
            }
            af32T[k] = f32Theta;
        }
        for (k = 0; k < m; k++) {
            pstOut[j0 + k].f32Rho = af32R[k];
            pstOut[j0 + k].f32Theta = af32T[k];
        }
        if (m < iLeft) {
            FCU_PtzPolarRowFrom_C(pstRow, i, j0 + m, j0 + iLeft, pstOut);
        }
    }
}

// NOLINTNEXTLINE(google-readability-namespace-comments)
} // namespace HWY_NAMESPACE
} // namespace fcu
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace fcu {
HWY_EXPORT(PtzTableRow);
HWY_EXPORT(PtzPolarRow);
} // namespace fcu

void FCU_HwyPtzRowsAt(size_t uIdx, FCU_KERNELS_S *pstKernels)
{
    pstKernels->pfnPtzPolarRow = HWY_DISPATCH_TABLE(fcu::PtzPolarRow)[uIdx];
    pstKernels->pfnPtzTableRow = HWY_DISPATCH_TABLE(fcu::PtzTableRow)[uIdx];
}
#endif /* HWY_ONCE */
