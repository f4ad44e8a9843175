// The SIMD row kernels against their portable kernels, on every SIMD target
// this machine runs: random rows of every width from 1 to 67 and two long
// ones, misaligned tables and outputs, planes read from exact-size blocks
// (so that AddressSanitizer sees any read past a plane), entries on and
// beyond every edge of the plane. Bytes must be equal, guards included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernels/fcu_kernels.h"
#ifdef FCU_HAVE_HWY
#    include "kernels/fcu_kernels_hwy.h"
#endif

namespace {

std::vector<int32_t> Widths()
{
    std::vector<int32_t> v;
    for (int32_t n = 1; n <= 67; n++) {
        v.push_back(n);
    }
    v.push_back(1920);
    v.push_back(5024);
    return v;
}

std::vector<uint8_t> RandomPlane(std::mt19937 &rng, size_t uBytes)
{
    std::vector<uint8_t> v(uBytes);
    for (uint8_t &u : v) {
        u = static_cast<uint8_t>(rng());
    }
    return v;
}

constexpr size_t kGuard = 8;

#ifdef FCU_HAVE_HWY

// One table per vector target: the portable table with that target's
// vector kernels put in.
std::vector<FCU_KERNELS_S> SimdTargets()
{
    std::vector<FCU_KERNELS_S> v;
    for (int64_t t = FCU_HwyTargets(); t != 0; t &= t - 1) {
        FCU_KERNELS_S st = *FCU_GetPortableKernels();
        if (FCU_HwyKernelsFor(t & -t, &st) == 0) {
            v.push_back(st);
        }
    }
    return v;
}

TEST(SimdKernels, EveryTargetIsReported)
{
    const std::vector<FCU_KERNELS_S> v = SimdTargets();
    if (v.empty()) {
        GTEST_SKIP() << "no SIMD target runs on this CPU";
    }
    for (const FCU_KERNELS_S &st : v) {
        EXPECT_NE(&FCU_SampleRowBilinearQ3_C, st.pfnSampleRowBilinearQ3) << st.pcTarget;
        EXPECT_NE(&FCU_SampleRowBilinear_C, st.pfnSampleRowBilinear) << st.pcTarget;
        EXPECT_NE(&FCU_ResizeRowV_C, st.pfnResizeRowV) << st.pcTarget;
        EXPECT_NE(&FCU_ResizeRowV16_C, st.pfnResizeRowV16) << st.pcTarget;
        EXPECT_NE(&FCU_ResizeRowV16x2_C, st.pfnResizeRowV16x2) << st.pcTarget;
    }
    // A target not run here, or two at once, changes nothing.
    FCU_KERNELS_S st = *FCU_GetPortableKernels();
    EXPECT_EQ(-1, FCU_HwyKernelsFor(0, &st));
    EXPECT_EQ(-1, FCU_HwyKernelsFor(FCU_HwyTargets() | (int64_t{1} << 62), &st));
    EXPECT_EQ(0, std::memcmp(&st, FCU_GetPortableKernels(), sizeof st));
}

#endif // FCU_HAVE_HWY

TEST(FastKernels, GatherMatchesThePortableKernel)
{
    std::mt19937 rng(2024);
    for (int32_t n : Widths()) {
        // Planes from a few bytes (every entry near the start) to large ones.
        const size_t uPlane = 1 + rng() % (n % 3 == 0 ? 5 : 200000);
        const std::vector<uint8_t> plane = RandomPlane(rng, uPlane);
        const size_t uLutSkew = rng() % 4;
        const size_t uDstSkew = rng() % 4;
        std::vector<int32_t> lut(static_cast<size_t>(n) + uLutSkew);
        for (int32_t &k : lut) {
            // The first and last bytes of the plane often.
            const uint32_t r = rng() % 8;
            const size_t uAt = r == 0 ? rng() % 3 : r == 1 ? uPlane - 1 - rng() % 3 : rng() % uPlane;
            k = static_cast<int32_t>(uAt < uPlane ? uAt : 0);
        }
        std::vector<uint8_t> ref(static_cast<size_t>(n) + uDstSkew + kGuard, 0x5A);
        std::vector<uint8_t> out(ref);
        FCU_GatherRow_C(plane.data(), lut.data() + uLutSkew, ref.data() + uDstSkew, n);
        FCU_GatherRow_Pack8(plane.data(), lut.data() + uLutSkew, out.data() + uDstSkew, n);
        ASSERT_EQ(0, std::memcmp(ref.data(), out.data(), ref.size())) << "width " << n;
        // The panoramas' form, which also prefetches from the run ahead:
        // none, a short one, a long one; sparse and dense.
        std::vector<int32_t> next(rng() % 3 == 0 ? 0 : 1 + rng() % 600);
        for (int32_t &k : next) {
            k = static_cast<int32_t>(rng() % uPlane);
        }
        for (int32_t iDense = 0; iDense < 2; iDense++) {
            std::vector<uint8_t> ahead(ref.size(), 0x5A);
            FCU_GatherRowAhead_Pack8(plane.data(), lut.data() + uLutSkew, ahead.data() + uDstSkew, n,
                                     next.empty() ? nullptr : next.data(), static_cast<int32_t>(next.size()), iDense);
            ASSERT_EQ(0, std::memcmp(ref.data(), ahead.data(), ref.size()))
                << "width " << n << ", " << next.size() << " ahead" << (iDense ? ", dense" : "");
        }
    }
}

#ifdef FCU_HAVE_HWY

// An entry whose neighbourhood is at, or beyond, an edge of the plane, or
// a random one inside it.
int32_t EdgeOrInside(std::mt19937 &rng, int32_t iSide)
{
    const int32_t aiEdge[] = {-2, -1, 0, 1, 2, 3, iSide - 4, iSide - 3, iSide - 2, iSide - 1, iSide, iSide + 1};
    if (rng() % 3 == 0) {
        return aiEdge[rng() % 12];
    }
    return static_cast<int32_t>(rng() % static_cast<uint32_t>(iSide));
}

uint16_t Subpix(double d)
{
    return static_cast<uint16_t>(d < 0 ? 0 : d > 65535 ? 65535 : d);
}

// The plane layouts a sampler serves: packed, padded rows (a stride above
// the width), and one of the interleaved chroma planes of an NV12 frame
// (step 2, U at the block's first byte, V at its second).
enum class Layout { kPacked, kPadded, kInterleavedU, kInterleavedV };

struct SampleCase {
    bool bStretched;
    Layout eLayout;
};

class SimdSampling : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SimdSampling, MatchesThePortableKernel)
{
    const bool bStretched = GetParam().bStretched;
    const Layout eLayout = GetParam().eLayout;
    std::mt19937 rng((bStretched ? 77 : 78) + 10 * static_cast<int>(eLayout));
    for (const FCU_KERNELS_S &st : SimdTargets()) {
        const bool bPacked = eLayout == Layout::kPacked;
        const FCU_SAMPLE_ROW_PFN pfnSimd = bStretched ? st.pfnSampleRowBilinear : st.pfnSampleRowBilinearQ3;
        const FCU_SAMPLE_ROW_PFN pfnRef = bStretched ? FCU_SampleRowBilinear_C : FCU_SampleRowBilinearQ3_C;
        for (int32_t n : Widths()) {
            // Tiny planes (1 x 1 up) as well as ordinary ones.
            const int32_t iWidth = 1 + static_cast<int32_t>(rng() % (n % 4 == 0 ? 4 : 400));
            const int32_t iRows = 1 + static_cast<int32_t>(rng() % (n % 5 == 0 ? 4 : 300));
            const int32_t iStep = eLayout == Layout::kInterleavedU || eLayout == Layout::kInterleavedV ? 2 : 1;
            const int32_t iStride =
                iWidth * iStep + (bPacked ? 0 : static_cast<int32_t>(rng() % (n % 2 == 0 ? 3 : 40)));
            // The block ends at the plane's last sample: a read past it is
            // outside the allocation.
            const size_t uFirst = eLayout == Layout::kInterleavedV ? 1 : 0;
            const size_t uBytes =
                uFirst + static_cast<size_t>(iStride) * (iRows - 1) + static_cast<size_t>(iWidth - 1) * iStep + 1;
            const std::vector<uint8_t> plane = RandomPlane(rng, uBytes);
            FCU_SAMPLE_PLANE_S stPlane = {plane.data() + uFirst,
                                          iStride,
                                          iRows,
                                          static_cast<int32_t>(rng() % 3),
                                          1.0f,
                                          1.0f,
                                          static_cast<float>(rng() % 3),
                                          iWidth,
                                          iStep};
            if (bStretched) {
                stPlane.f32Sx = 0.5f + static_cast<float>(rng() % 1000) / 700.0f;
                stPlane.f32Sy = 0.5f + static_cast<float>(rng() % 1000) / 700.0f;
                stPlane.f32Ox = static_cast<float>(rng() % 300) / 100.0f;
            }
            const size_t uMapSkew = rng() % 4;
            const size_t uDstSkew = rng() % 4;
            std::vector<FCU_SUBPIX_S> map(static_cast<size_t>(n) + uMapSkew);
            // Most rows walk smoothly, as view rows do (neighbouring pixels
            // sample neighbouring source pixels, to the plane's edges and
            // past them), along source rows (wall views) or down source
            // columns (ceiling and desktop views beside the centre); the
            // others jump at random.
            const uint32_t uWalk = rng() % 3;
            double dX = EdgeOrInside(rng, iWidth) * 8.0, dY = EdgeOrInside(rng, iRows) * 8.0;
            const double dAlong = (rng() % 2 ? 1.0 : -1.0) * (4.0 + rng() % 9), dAcross = (rng() % 7) - 3.0;
            const double dStepX = uWalk == 0 ? dAlong : dAcross, dStepY = uWalk == 0 ? dAcross : dAlong;
            for (FCU_SUBPIX_S &e : map) {
                if (uWalk < 2) {
                    e.u16X = Subpix(dX / static_cast<double>(stPlane.f32Sx));
                    e.u16Y = Subpix(dY / static_cast<double>(stPlane.f32Sy));
                    dX += dStepX;
                    dY += dStepY;
                    continue;
                }
                if (rng() % 16 == 0) {
                    e.u16X = static_cast<uint16_t>(rng());
                    e.u16Y = static_cast<uint16_t>(rng());
                    continue;
                }
                // Aim at a whole source position, then add a fraction.
                const int32_t xi = EdgeOrInside(rng, iWidth);
                const int32_t yi = EdgeOrInside(rng, iRows) - stPlane.iRow0;
                e.u16X = Subpix((xi - static_cast<double>(stPlane.f32Ox)) * 8.0 / static_cast<double>(stPlane.f32Sx) +
                                rng() % 8);
                e.u16Y = Subpix(yi * 8.0 / static_cast<double>(stPlane.f32Sy) + rng() % 8);
            }
            std::vector<uint8_t> ref(static_cast<size_t>(n) + uDstSkew + kGuard, 0xA5);
            std::vector<uint8_t> out(ref);
            pfnRef(&stPlane, map.data() + uMapSkew, ref.data() + uDstSkew, n);
            pfnSimd(&stPlane, map.data() + uMapSkew, out.data() + uDstSkew, n);
            ASSERT_EQ(0, std::memcmp(ref.data(), out.data(), ref.size()))
                << st.pcTarget << " width " << n << " plane " << iWidth << "x" << iRows << " stride " << iStride
                << " step " << iStep << " walk " << uWalk;
        }
    }
}

// The float sampler's vector path scales a position by Sx / 8 where the
// portable kernel multiplies by Sx and then by 1/8: the same float only while
// no product is subnormal, so it takes stretches from 1e-30 up (below 16384)
// and leaves smaller ones to the portable kernel. Stretches at and beside
// both guards, a subnormal one, and offsets that put the positions of a row
// at the plane's left and right edges (whole and fractional), on exact-size
// planes of both steps; rows long enough for several runs of the walk.
TEST(SimdKernels, StretchedSamplingAtTheStretchGuards)
{
    struct StretchCase {
        float f32Sx;
        float f32Sy;
        float f32Ox;
    };
    const float f32Min = 1.0e-30f;
    const float f32BelowMin = std::nextafter(f32Min, 0.0f);
    const float f32Max = std::nextafter(16384.0f, 0.0f);
    const StretchCase astCases[] = {
        {f32Min, f32Min, 0.0f},      {f32BelowMin, 1.0f, 3.0f},    {1.0f, f32BelowMin, 2.5f},
        {f32Min, 1.5f, 4.75f},       {1.5f, f32Min, 0.25f},        {1.0e-40f, 1.0e-40f, 1.0f},
        {f32Max, 1.0f, 0.0f},        {1.0f, f32Max, 0.5f},         {f32Max, f32Max, 0.0f},
        {1.0f, 1.0f, 0.5f},          {0.125f, 7.75f, 1.0f},        {1.4852f, 0.9963f, 0.0f},
    };
    std::mt19937 rng(57);
    for (const FCU_KERNELS_S &st : SimdTargets()) {
        for (const StretchCase &c : astCases) {
            for (int32_t iStep = 1; iStep <= 2; iStep++) {
                for (int32_t n : {1, 7, 8, 9, 33, 67, 300, 1920}) {
                    const int32_t iWidth = 2 + static_cast<int32_t>(rng() % 60);
                    const int32_t iRows = 2 + static_cast<int32_t>(rng() % 40);
                    const int32_t iStride = iWidth * iStep;
                    const size_t uBytes =
                        static_cast<size_t>(iStride) * (iRows - 1) + static_cast<size_t>(iWidth - 1) * iStep + 1;
                    const std::vector<uint8_t> plane = RandomPlane(rng, uBytes);
                    // The offset puts the row's first positions at the left
                    // edge, in the middle, or at the right edge.
                    const float af32Ox[] = {c.f32Ox, static_cast<float>(iWidth - 2) + c.f32Ox / 8.0f,
                                            static_cast<float>(iWidth - 1), static_cast<float>(iWidth / 2)};
                    const float f32Ox = af32Ox[rng() % 4];
                    const FCU_SAMPLE_PLANE_S stPlane = {plane.data(), iStride, iRows, static_cast<int32_t>(rng() % 2),
                                                        c.f32Sx, c.f32Sy, f32Ox, iWidth, iStep};
                    const FCU_SAMPLE_ROW_PFN pfnSimd = st.pfnSampleRowBilinear;
                    std::vector<FCU_SUBPIX_S> map(static_cast<size_t>(n));
                    for (FCU_SUBPIX_S &e : map) {
                        // Small entries (0 among them), entries that reach the
                        // plane's edges at this stretch, and any entry.
                        const uint32_t uKind = rng() % 3;
                        const double dX = (static_cast<double>(rng() % (iWidth + 2)) - static_cast<double>(f32Ox)) *
                                          8.0 / static_cast<double>(c.f32Sx);
                        const double dY =
                            static_cast<double>(rng() % (iRows + 1)) * 8.0 / static_cast<double>(c.f32Sy);
                        e.u16X = uKind == 0 ? static_cast<uint16_t>(rng() % 4)
                                            : uKind == 1 ? Subpix(dX + rng() % 8) : static_cast<uint16_t>(rng());
                        e.u16Y = uKind == 0 ? static_cast<uint16_t>(rng() % 4)
                                            : uKind == 1 ? Subpix(dY + rng() % 8) : static_cast<uint16_t>(rng());
                    }
                    std::vector<uint8_t> ref(static_cast<size_t>(n) + kGuard, 0x5C);
                    std::vector<uint8_t> out(ref);
                    FCU_SampleRowBilinear_C(&stPlane, map.data(), ref.data(), n);
                    pfnSimd(&stPlane, map.data(), out.data(), n);
                    ASSERT_EQ(0, std::memcmp(ref.data(), out.data(), ref.size()))
                        << st.pcTarget << " Sx " << c.f32Sx << " Sy " << c.f32Sy << " Ox " << f32Ox << " width " << n
                        << " plane " << iWidth << "x" << iRows << " step " << iStep;
                }
            }
        }
    }
}

// The samplers' vector paths address a plane with 16-bit columns, table
// rows and stride factors: a caller's stride beyond 32767 (a padded frame)
// must keep them to the pair loads or the portable kernel, and so must
// table rows beyond 32767 (a stretch) and a crop offset far down the plane.
// Strides and row counts on both sides of the limit, both steps, on
// exact-size planes; the rows and the eight-row blocks walk along source
// rows, down source columns and at random, to every edge.
TEST(SimdKernels, SamplingAtTheSixteenBitGuards)
{
    struct GuardCase {
        int32_t iWidth;
        int32_t iStride;
        int32_t iRows;
        int32_t iRow0;
        int32_t iStep;
        float f32Sy; /* the float sampler's; the integer kernels take 1 */
    };
    const GuardCase astCases[] = {
        {40, 32767, 5, 0, 1, 1.0f},      {40, 32768, 5, 1, 1, 1.0f},      {300, 70001, 4, 0, 1, 1.0f},
        {30, 40001, 4, 1, 2, 1.0f},      {64, 64, 32767, 0, 1, 4.5f},     {64, 70, 33000, 0, 1, 4.5f},
        {24, 26, 40000, 39990, 1, 1.0f}, {17, 36, 33000, 32990, 2, 1.0f},
    };
    const int32_t iBlock = FCU_SAMPLE_BLOCK_ROWS;
    std::mt19937 rng(63);
    uint32_t uTry = 0;
    for (const GuardCase &c : astCases) {
        const size_t uBytes =
            static_cast<size_t>(c.iStride) * (c.iRows - 1) + static_cast<size_t>(c.iWidth - 1) * c.iStep + 1;
        const std::vector<uint8_t> plane = RandomPlane(rng, uBytes);
        for (const FCU_KERNELS_S &st : SimdTargets()) {
            for (int32_t iKind = 0; iKind < 3; iKind++) { // float row, integer row, integer block
                for (int32_t n : {8, 9, 16, 33, 67, 300}) {
                    const float f32Sy = iKind == 0 ? c.f32Sy : 1.0f;
                    const float f32Ox = static_cast<float>(rng() % 3);
                    const FCU_SAMPLE_PLANE_S stPlane = {plane.data(), c.iStride, c.iRows,  c.iRow0, 1.0f,
                                                        f32Sy,        f32Ox,     c.iWidth, c.iStep};
                    // Entry (r, k) of the table block, in eighths of a plane
                    // pixel: table rows along source rows (walk 0), down source
                    // columns (walk 1), or at random (walk 2).
                    const uint32_t uWalk = uTry++ % 3;
                    // Rows from the crop offset on, as far as an entry reaches.
                    const int32_t iRowLo = c.iRow0;
                    const int32_t iReach = static_cast<int32_t>(8000.0f * f32Sy);
                    const int32_t iRowSpan = c.iRows - c.iRow0 < iReach ? c.iRows - c.iRow0 : iReach;
                    const double dAlong = (rng() % 2 ? 1.0 : -1.0) * (4.0 + rng() % 9), dAcross = (rng() % 3) - 1.0;
                    // A smooth walk starts where its first group's 16-column
                    // window lies inside the row, on the side it leaves from,
                    // and runs on past the far edge.
                    const int32_t iWin = c.iWidth - 15;
                    const int32_t iFrom = static_cast<int32_t>(rng() % static_cast<uint32_t>(iWin / 2 + 1));
                    const double dX0 = (dAlong > 0 ? iFrom : iWin - 1 - iFrom) * 8.0;
                    // Rows where a table row passes 32767 (in planes that deep),
                    // the last rows, or any.
                    const uint32_t uAim = rng() % 4;
                    const int32_t iAimY = uAim < 2 && iRowSpan > 32800 ? 32760 + static_cast<int32_t>(rng() % 16)
                                          : uAim < 3 ? iRowSpan - 1 - static_cast<int32_t>(rng() % 3)
                                                     : EdgeOrInside(rng, iRowSpan);
                    const double dY0 = (iRowLo + iAimY) * 8.0;
                    std::vector<FCU_SUBPIX_S> map(static_cast<size_t>(n) * iBlock);
                    for (int32_t r = 0; r < iBlock; r++) {
                        for (int32_t k = 0; k < n; k++) {
                            double dX = dX0 + r * dAcross + k * dAlong, dY = dY0 + r * dAlong + k * dAcross;
                            if (uWalk == 1) {
                                dX = dX0 + r * dAlong + k * dAcross;
                                dY = dY0 + r * dAcross + k * dAlong;
                            } else if (uWalk == 2) {
                                dX = EdgeOrInside(rng, c.iWidth) * 8.0 + rng() % 8;
                                dY = (iRowLo + EdgeOrInside(rng, iRowSpan)) * 8.0 + rng() % 8;
                            }
                            FCU_SUBPIX_S &e = map[static_cast<size_t>(r) * n + k];
                            e.u16X = Subpix(dX - 8.0 * static_cast<double>(f32Ox));
                            e.u16Y = Subpix((dY - 8.0 * c.iRow0) / static_cast<double>(f32Sy));
                        }
                    }
                    const size_t uOut = static_cast<size_t>(n) * (iKind == 2 ? iBlock : 1) + kGuard;
                    std::vector<uint8_t> ref(uOut, 0x6A), out(ref);
                    if (iKind == 0) {
                        FCU_SampleRowBilinear_C(&stPlane, map.data(), ref.data(), n);
                        st.pfnSampleRowBilinear(&stPlane, map.data(), out.data(), n);
                    } else if (iKind == 1) {
                        FCU_SampleRowBilinearQ3_C(&stPlane, map.data(), ref.data(), n);
                        st.pfnSampleRowBilinearQ3(&stPlane, map.data(), out.data(), n);
                    } else {
                        FCU_SampleBlockQ3_C(&stPlane, map.data(), n, ref.data(), n, n);
                        st.pfnSampleBlockQ3(&stPlane, map.data(), n, out.data(), n, n);
                    }
                    ASSERT_EQ(0, std::memcmp(ref.data(), out.data(), ref.size()))
                        << st.pcTarget << " kernel " << iKind << " width " << n << " plane " << c.iWidth << "x"
                        << c.iRows << " stride " << c.iStride << " step " << c.iStep << " row0 " << c.iRow0 << " walk "
                        << uWalk;
                }
            }
        }
    }
}

// The block kernel of the integer sampler: FCU_SAMPLE_BLOCK_ROWS view rows
// at once, which a vector variant may walk by columns, against the portable
// kernel on each row: tables whose columns run along source rows (rows
// running down source columns, as beside the centre of a ceiling view),
// whose rows do, and random ones, reaching every edge of exact-size planes
// of every layout; table and result rows with strides of their own.
TEST(SimdKernels, SampleBlockMatchesThePortableRows)
{
    std::mt19937 rng(91);
    const int32_t iBlock = FCU_SAMPLE_BLOCK_ROWS;
    for (const FCU_KERNELS_S &st : SimdTargets()) {
        ASSERT_NE(&FCU_SampleBlockQ3_C, st.pfnSampleBlockQ3) << st.pcTarget;
        for (int32_t n : Widths()) {
            const int32_t iStep = n % 5 == 4 ? 2 : 1;
            const int32_t iWidth = 1 + static_cast<int32_t>(rng() % (n % 4 == 0 ? 4 : 400));
            const int32_t iRows = 1 + static_cast<int32_t>(rng() % (n % 6 == 0 ? 4 : 300));
            const int32_t iStride = iWidth * iStep + static_cast<int32_t>(rng() % 3);
            const size_t uBytes = static_cast<size_t>(iStride) * (iRows - 1) + static_cast<size_t>(iWidth - 1) * iStep + 1;
            const std::vector<uint8_t> plane = RandomPlane(rng, uBytes);
            const FCU_SAMPLE_PLANE_S stPlane = {plane.data(), iStride, iRows, static_cast<int32_t>(rng() % 3), 1.0f, 1.0f,
                                                static_cast<float>(rng() % 3), iWidth, iStep};
            const int32_t iMapStride = n + static_cast<int32_t>(rng() % 5);
            const int32_t iDstStride = n + static_cast<int32_t>(rng() % 9);
            std::vector<FCU_SUBPIX_S> map(static_cast<size_t>(iMapStride) * iBlock);
            const uint32_t uWalk = rng() % 3;
            const double dX0 = EdgeOrInside(rng, iWidth) * 8.0, dY0 = EdgeOrInside(rng, iRows) * 8.0;
            const double dAlong = (rng() % 2 ? 1.0 : -1.0) * (4.0 + rng() % 9), dAcross = (rng() % 7) - 3.0;
            for (int32_t r = 0; r < iBlock; r++) {
                for (int32_t c = 0; c < iMapStride; c++) {
                    FCU_SUBPIX_S &e = map[static_cast<size_t>(r) * iMapStride + c];
                    if (uWalk == 2) {
                        e.u16X = Subpix(EdgeOrInside(rng, iWidth) * 8.0 + rng() % 8);
                        e.u16Y = Subpix(EdgeOrInside(rng, iRows) * 8.0 + rng() % 8);
                        continue;
                    }
                    // Walk 0: down a table column along a source row; walk 1:
                    // along a table row.
                    const double dR = uWalk == 0 ? r : c, dC = uWalk == 0 ? c : r;
                    e.u16X = Subpix(dX0 + dR * dAlong + dC * dAcross);
                    e.u16Y = Subpix(dY0 + dR * dAcross + dC * dAlong);
                }
            }
            std::vector<uint8_t> ref(static_cast<size_t>(iDstStride) * iBlock + kGuard, 0x3C);
            std::vector<uint8_t> out(ref);
            FCU_SampleBlockQ3_C(&stPlane, map.data(), iMapStride, ref.data(), iDstStride, n);
            st.pfnSampleBlockQ3(&stPlane, map.data(), iMapStride, out.data(), iDstStride, n);
            ASSERT_EQ(0, std::memcmp(ref.data(), out.data(), ref.size()))
                << st.pcTarget << " width " << n << " plane " << iWidth << "x" << iRows << " step " << iStep
                << " walk " << uWalk;
        }
    }
}

// The scaler's kernels: the horizontal pass over strips of every width
// with steps from a sixth to five source pixels (wider steps have no
// windows and take the portable loop), and the vertical pass on random
// filtered rows at every fraction.
TEST(SimdKernels, ScalerPassesMatchThePortableKernels)
{
    std::mt19937 rng(31);
    for (const FCU_KERNELS_S &st : SimdTargets()) {
        for (int32_t n : Widths()) {
            const int32_t iStrip = n < FCU_RESIZE_STRIP ? n : FCU_RESIZE_STRIP;
            const int32_t iSrcW = 1 + static_cast<int32_t>(rng() % (n % 4 == 0 ? 20 : 2000));
            // Every third case a 2 x scale, which has a kernel of its own.
            const int32_t iDstW = n % 3 == 0 ? 2 * iSrcW - static_cast<int32_t>(rng() % 2)
                                             : 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(6 * iSrcW));
            const int32_t iXStep = (iSrcW << FCU_RESIZE_SHIFT) / iDstW;
            const int32_t iJ0 =
                iDstW > iStrip ? static_cast<int32_t>(rng() % static_cast<uint32_t>(iDstW - iStrip)) : 0;
            const int32_t iCount = iStrip < iDstW - 1 - iJ0 ? iStrip : iDstW - 1 - iJ0;
            const std::vector<uint8_t> row = RandomPlane(rng, static_cast<size_t>(iSrcW));
            FCU_RESIZE_COLS_S stCols;
            if (iCount > 0 && st.pfnResizeRowH != &FCU_ResizeRowH_C) {
                FCU_ResizeColumns(&stCols, iSrcW, iXStep, iJ0, iCount, 0);
                std::vector<int32_t> ref(static_cast<size_t>(iCount) + kGuard, -7), out(ref);
                FCU_ResizeRowH_C(row.data(), &stCols, iCount, ref.data());
                st.pfnResizeRowH(row.data(), &stCols, iCount, out.data());
                ASSERT_EQ(0, std::memcmp(ref.data(), out.data(), ref.size() * 4))
                    << st.pcTarget << " " << iSrcW << " -> " << iDstW << " from " << iJ0;
                FCU_ResizeColumns(&stCols, iSrcW, iXStep, iJ0, iCount, FCU_RESIZE_GRID_SHIFT);
                std::vector<uint16_t> ref16(static_cast<size_t>(iCount) + kGuard, 7), out16(ref16);
                FCU_ResizeRowH16_C(row.data(), &stCols, iCount, ref16.data());
                st.pfnResizeRowH16(row.data(), &stCols, iCount, out16.data());
                ASSERT_EQ(0, std::memcmp(ref16.data(), out16.data(), ref16.size() * 2))
                    << st.pcTarget << " 16-bit " << iSrcW << " -> " << iDstW << " from " << iJ0;
            }
            std::vector<int32_t> h0(static_cast<size_t>(n) + 3), h1(h0.size());
            for (size_t k = 0; k < h0.size(); k++) {
                h0[k] = static_cast<int32_t>(rng() % (255 * 2048 + 1));
                h1[k] = rng() % 4 == 0 ? h0[k] : static_cast<int32_t>(rng() % (255 * 2048 + 1));
            }
            const int32_t iFy = static_cast<int32_t>(rng() % 2048);
            const size_t uSkew = rng() % 4;
            std::vector<uint8_t> ref(static_cast<size_t>(n) + uSkew + kGuard, 0x33), out(ref);
            FCU_ResizeRowV_C(h0.data() + uSkew % 3, h1.data() + uSkew % 3, iFy, ref.data() + uSkew, n);
            st.pfnResizeRowV(h0.data() + uSkew % 3, h1.data() + uSkew % 3, iFy, out.data() + uSkew, n);
            ASSERT_EQ(0, std::memcmp(ref.data(), out.data(), ref.size())) << st.pcTarget << " width " << n;
            std::vector<uint16_t> g0(h0.size()), g1(h0.size());
            for (size_t k = 0; k < g0.size(); k++) {
                g0[k] = static_cast<uint16_t>(h0[k] >> FCU_RESIZE_GRID_SHIFT);
                g1[k] = static_cast<uint16_t>(h1[k] >> FCU_RESIZE_GRID_SHIFT);
            }
            const int32_t iWy = static_cast<int32_t>(rng() % 17);
            FCU_ResizeRowV16_C(g0.data() + uSkew % 3, g1.data() + uSkew % 3, iWy, ref.data() + uSkew, n);
            st.pfnResizeRowV16(g0.data() + uSkew % 3, g1.data() + uSkew % 3, iWy, out.data() + uSkew, n);
            ASSERT_EQ(0, std::memcmp(ref.data(), out.data(), ref.size())) << st.pcTarget << " 16-bit width " << n;
            // Two rows from the same filtered rows: each as the one-row
            // kernel gives it, the second written into a row of its own.
            const int32_t iWyB = rng() % 2 ? 16 - iWy : static_cast<int32_t>(rng() % 17);
            std::vector<uint8_t> refB(ref.size(), 0x44), out2(ref.size(), 0x33), outB(refB);
            FCU_ResizeRowV16_C(g0.data() + uSkew % 3, g1.data() + uSkew % 3, iWyB, refB.data() + uSkew, n);
            st.pfnResizeRowV16x2(g0.data() + uSkew % 3, g1.data() + uSkew % 3, iWy, out2.data() + uSkew, iWyB,
                                 outB.data() + uSkew, n);
            ASSERT_EQ(0, std::memcmp(ref.data(), out2.data(), ref.size())) << st.pcTarget << " pair, width " << n;
            ASSERT_EQ(0, std::memcmp(refB.data(), outB.data(), refB.size()))
                << st.pcTarget << " pair, second row, width " << n;
        }
    }
}

std::string SampleCaseName(const ::testing::TestParamInfo<SampleCase> &stInfo)
{
    static const char *const s_apcLayout[] = {"Packed", "Padded", "InterleavedU", "InterleavedV"};
    return std::string(stInfo.param.bStretched ? "Float" : "Q3") + s_apcLayout[static_cast<int>(stInfo.param.eLayout)];
}

INSTANTIATE_TEST_SUITE_P(Kernels, SimdSampling,
                         ::testing::Values(SampleCase{false, Layout::kPacked}, SampleCase{true, Layout::kPacked},
                                           SampleCase{false, Layout::kPadded}, SampleCase{true, Layout::kPadded},
                                           SampleCase{false, Layout::kInterleavedU},
                                           SampleCase{true, Layout::kInterleavedU},
                                           SampleCase{false, Layout::kInterleavedV},
                                           SampleCase{true, Layout::kInterleavedV}),
                         SampleCaseName);

#endif // FCU_HAVE_HWY

// The chosen table's gather is the 8-byte-store kernel, on every machine.
TEST(KernelTable, ChosenGatherIsThePackedKernel)
{
    EXPECT_EQ(&FCU_GatherRow_Pack8, FCU_GetKernels()->pfnGatherRow);
    EXPECT_EQ(&FCU_GatherRowAhead_Pack8, FCU_GetKernels()->pfnGatherRowAhead);
    EXPECT_EQ(&FCU_GatherRowAhead_C, FCU_GetPortableKernels()->pfnGatherRowAhead);
}

} // namespace
