// The PTZ builders' vector rows against the portable rows, on every SIMD
// target this machine runs, over dense sets of windows (sizes, rows),
// targets (directions and distances around the circle) and sources
// (radii), and table rows over dense turns and extreme polar values.
// Tables must be equal bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kernels/fcu_kernels.h"
#ifdef FCU_HAVE_HWY
#    include "kernels/fcu_kernels_hwy.h"
#endif

namespace {

// The vector rows call sincosf where the portable rows call sinf and
// cosf: the same bits for every argument the tables can meet (angles from
// -4 pi to 4 pi, densely, and beyond). Called through pointers so that the
// compiler cannot merge the test's own sinf and cosf into sincosf.
TEST(PtzBuild, SincosfIsSinfAndCosf)
{
#ifdef __GLIBC__
    float (*volatile pfnSin)(float) = sinf;
    float (*volatile pfnCos)(float) = cosf;
    void (*volatile pfnSinCos)(float, float *, float *) = sincosf;
    int64_t iChecked = 0;
    for (float a0 : {0.0f, -0.0f}) {
        uint32_t u;
        std::memcpy(&u, &a0, 4);
        // Every 61st float up to 64 in size: all exponents, dense mantissas.
        for (uint32_t k = 0; k < 0x42800000u; k += 61) {
            uint32_t b = u | k;
            float a;
            std::memcpy(&a, &b, 4);
            float s, c;
            pfnSinCos(a, &s, &c);
            const float s1 = pfnSin(a), c1 = pfnCos(a);
            ASSERT_EQ(0, std::memcmp(&s, &s1, 4)) << a;
            ASSERT_EQ(0, std::memcmp(&c, &c1, 4)) << a;
            iChecked++;
        }
    }
    EXPECT_GT(iChecked, 30000000);
#else
    GTEST_SKIP() << "sinf and cosf are used directly without glibc";
#endif
}

#ifdef FCU_HAVE_HWY

std::vector<FCU_KERNELS_S> Targets()
{
    std::vector<FCU_KERNELS_S> v;
    for (int64_t t = FCU_HwyTargets(); t != 0; t &= t - 1) {
        FCU_KERNELS_S st = *FCU_GetPortableKernels();
        if (FCU_HwyKernelsFor(t & -t, &st) == 0 && st.pfnPtzPolarRow != &FCU_PtzPolarRow_C) {
            v.push_back(st);
        }
    }
    return v;
}

// The builder's parameters for a window of w x h on the plane of a source
// of radius r, centred at distance d from the home point in direction k.
FCU_PTZ_POLAR_ROW_S Window(int32_t r, int32_t w, int32_t h, int32_t d, int32_t k, int32_t iMount)
{
    const int32_t hx = r * 3 / 2, hy = r;
    const double t = k * 6.283185307179586 / 24.0;
    FCU_PTZ_POLAR_ROW_S st{};
    st.iW = w;
    st.iH = h;
    st.iDx = static_cast<int32_t>(d * std::cos(t));
    st.iDy = static_cast<int32_t>(d * std::sin(t));
    float fd = std::sqrt(static_cast<float>(st.iDx * st.iDx + st.iDy * st.iDy));
    st.iAxisX = st.iDx;
    st.iAxisY = st.iDy;
    if (fd == 0.0f) {
        st.iAxisX = 0;
        st.iAxisY = -1;
        fd = 1.0f;
    }
    st.f32InvL = 1.0f / (fd * (iMount == 0 ? 1.0f : -1.0f));
    st.iHx = hx;
    st.iHy = hy;
    st.iCx0 = hx + 3;
    st.iCy0 = hy - 2;
    st.iRadius = r;
    return st;
}

TEST(PtzBuild, PolarRowsMatchThePortableRows)
{
    const auto v = Targets();
    if (v.empty()) {
        GTEST_SKIP() << "no SIMD target runs on this CPU";
    }
    for (const FCU_KERNELS_S &st : v) {
        for (int32_t r : {300, 536, 1496}) {
            for (int32_t w : {7, 67, 640}) {
                for (int32_t d : {0, 1, 300, r}) {
                    for (int32_t k = 0; k < 24; k++) {
                        const FCU_PTZ_POLAR_ROW_S stRow = Window(r, w, 360, d, k, k % 2);
                        for (int32_t i : {0, 179, 180, 359}) {
                            std::vector<FCU_POLAR_S> ref(static_cast<size_t>(w)), out(ref.size());
                            FCU_PtzPolarRow_C(&stRow, i, ref.data());
                            st.pfnPtzPolarRow(&stRow, i, out.data());
                            ASSERT_EQ(0, std::memcmp(ref.data(), out.data(), ref.size() * sizeof(FCU_POLAR_S)))
                                << st.pcTarget << " r " << r << " w " << w << " d " << d << " k " << k << " i " << i;
                        }
                    }
                }
            }
        }
    }
}

TEST(PtzBuild, TableRowsMatchThePortableRows)
{
    const auto v = Targets();
    if (v.empty()) {
        GTEST_SKIP() << "no SIMD target runs on this CPU";
    }
    std::mt19937 rng(5);
    const float afOdd[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           1e10f,
                           -1e10f,
                           8191.9f,
                           8192.0f,
                           -0.1f,
                           -0.2f,
                           268435456.0f,
                           300.0f};
    for (const FCU_KERNELS_S &st : v) {
        for (int32_t w : {1, 2, 7, 16, 17, 33, 67, 640, 641}) {
            // Real polar rows, then rows with values at the entries' limits.
            const FCU_PTZ_POLAR_ROW_S stRow = Window(536, w, 360, 300, w % 24, 0);
            std::vector<FCU_POLAR_S> polar(static_cast<size_t>(w));
            FCU_PtzPolarRow_C(&stRow, 7, polar.data());
            for (int32_t iKind = 0; iKind < 2; iKind++) {
                if (iKind == 1) {
                    for (FCU_POLAR_S &p : polar) {
                        p.f32Rho = afOdd[rng() % 11];
                        p.f32Theta = static_cast<float>(rng() % 6284) / 1000.0f;
                    }
                }
                for (int32_t iPhi = 0; iPhi < 64; iPhi++) {
                    const float f32Phi = static_cast<float>(iPhi) * 0.0981747704f;
                    std::vector<FCU_SUBPIX_S> refY(static_cast<size_t>(w) + 2, {7, 7}), outY(refY);
                    std::vector<FCU_SUBPIX_S> refC(static_cast<size_t>(w) / 2 + 2, {9, 9}), outC(refC);
                    FCU_PtzTableRow_C(polar.data(), w, f32Phi, 540.0f, 540.0f, refY.data(), refC.data());
                    st.pfnPtzTableRow(polar.data(), w, f32Phi, 540.0f, 540.0f, outY.data(), outC.data());
                    ASSERT_EQ(0, std::memcmp(refY.data(), outY.data(), refY.size() * 4)) << st.pcTarget << " " << w;
                    ASSERT_EQ(0, std::memcmp(refC.data(), outC.data(), refC.size() * 4)) << st.pcTarget << " " << w;
                    FCU_PtzTableRow_C(polar.data(), w, f32Phi, 540.0f, 540.0f, refY.data(), nullptr);
                    st.pfnPtzTableRow(polar.data(), w, f32Phi, 540.0f, 540.0f, outY.data(), nullptr);
                    ASSERT_EQ(0, std::memcmp(refY.data(), outY.data(), refY.size() * 4)) << st.pcTarget << " " << w;
                }
            }
        }
    }
}

#endif // FCU_HAVE_HWY

} // namespace
