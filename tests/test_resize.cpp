// The planar scaler: worked examples with exact numbers, an independent
// reference on random planes, the image resize over its three planes, and the
// refused sizes and pointers. Every plane is a heap block of exactly its size,
// so a read or write past a plane is caught under AddressSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/fcu_context.h"
#include "kernels/fcu_kernels.h"
#include "scale/fcu_resize.h"

namespace {

// A heap block of exactly n bytes.
class Block {
  public:
    explicit Block(int64_t n) : n_(static_cast<size_t>(n)), p_(new uint8_t[static_cast<size_t>(n)]) {}
    explicit Block(const std::vector<uint8_t> &v) : Block(static_cast<int64_t>(v.size()))
    {
        std::memcpy(p_.get(), v.data(), n_);
    }
    uint8_t *Data() const { return p_.get(); }
    size_t Size() const { return n_; }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(p_.get(), p_.get() + n_); }
    void Fill(uint8_t u8) { std::memset(p_.get(), u8, n_); }

  private:
    size_t n_;
    std::unique_ptr<uint8_t[]> p_;
};

enum Content { RANDOM, CHECKER };

// Random bytes from a fixed seed, or 0/255 alternating (the largest
// differences between neighbours, for the range of the intermediate values).
std::vector<uint8_t> Plane(int32_t iW, int32_t iH, uint32_t u32Seed, Content eContent = RANDOM)
{
    std::vector<uint8_t> v(static_cast<size_t>(iW) * static_cast<size_t>(iH));
    std::mt19937 rng(u32Seed);
    std::uniform_int_distribution<int> dist(0, 255);
    for (size_t k = 0; k < v.size(); k++) {
        const size_t x = k % static_cast<size_t>(iW), y = k / static_cast<size_t>(iW);
        v[k] = static_cast<uint8_t>(eContent == RANDOM ? dist(rng) : ((x + y) & 1) * 255);
    }
    return v;
}

// Test-side reference, written from the sampling rule rather than from the
// kernels: each position is computed from its pixel index (no running sums),
// neighbours are clamped to the plane, and every blend is a weighted sum in
// 64 bits. Positions and weights are in 1/2048 pixel.
std::vector<uint8_t> Reference(const std::vector<uint8_t> &src, int32_t iSw, int32_t iSh, int32_t iDw, int32_t iDh)
{
    const int64_t xs = int64_t{iSw} * 2048 / iDw;
    const int64_t ys = int64_t{iSh} * 2048 / iDh;
    auto at = [&](int64_t x, int64_t y) -> int64_t {
        return src[static_cast<size_t>(std::min<int64_t>(y, iSh - 1) * iSw + std::min<int64_t>(x, iSw - 1))];
    };
    auto blend = [](int64_t a, int64_t b, int64_t f) { return a * (2048 - f) + b * f; };
    std::vector<uint8_t> out(static_cast<size_t>(iDw) * static_cast<size_t>(iDh));

    for (int64_t i = 0; i < iDh; i++) {
        for (int64_t j = 0; j < iDw; j++) {
            int64_t v;
            if (i == iDh - 1 && j == iDw - 1) {
                v = at(iSw - 1, iSh - 1);
            } else if (j == iDw - 1) {
                // From the top in whole steps, truncated.
                const int64_t p = i * ys;
                v = blend(at(iSw - 1, p / 2048), at(iSw - 1, p / 2048 + 1), p % 2048) / 2048;
            } else if (i == iDh - 1) {
                const int64_t p = j * xs;
                v = blend(at(p / 2048, iSh - 1), at(p / 2048 + 1, iSh - 1), p % 2048) / 2048;
            } else {
                // The centre of destination pixel j in source pixels is
                // (j + 1/2) * xs - 1/2, never left of 0; rounded at the end.
                const int64_t px = std::max<int64_t>(xs / 2 - 1024 + j * xs, 0);
                const int64_t py = std::max<int64_t>(ys / 2 - 1024 + i * ys, 0);
                const int64_t x = px / 2048, y = py / 2048;
                const int64_t top = blend(at(x, y), at(x + 1, y), px % 2048);
                const int64_t bottom = blend(at(x, y + 1), at(x + 1, y + 1), px % 2048);
                v = (blend(top, bottom, py % 2048) / 2048 + 1024) / 2048;
            }
            out[static_cast<size_t>(i * iDw + j)] = static_cast<uint8_t>(v);
        }
    }
    return out;
}

// FCU_ResizePlane between exact-size blocks; the result bytes.
std::vector<uint8_t> Resized(const std::vector<uint8_t> &src, int32_t iSw, int32_t iSh, int32_t iDw, int32_t iDh)
{
    const Block stSrc(src);
    Block stDst(int64_t{iDw} * iDh);
    EXPECT_EQ(0, FCU_ResizePlane(stSrc.Data(), stDst.Data(), iSw, iSh, iDw, iDh));
    return stDst.Bytes();
}

std::vector<uint8_t> Iota(int32_t n, int32_t iFirst, int32_t iStep)
{
    std::vector<uint8_t> v;
    for (int32_t k = 0; k < n; k++) {
        v.push_back(static_cast<uint8_t>(iFirst + k * iStep));
    }
    return v;
}

TEST(ResizePlane, WorkedExamples)
{
    const struct {
        const char *pcName;
        int32_t iSw, iSh;
        std::vector<uint8_t> src;
        int32_t iDw, iDh;
        std::vector<uint8_t> expected;
    } aCases[] = {
        {"2x2 up to 4x4: truncated last column and row, rounded interior",
         2,
         2,
         {0, 100, 200, 255},
         4,
         4,
         {0, 25, 75, 100, 50, 72, 117, 177, 150, 167, 200, 255, 200, 227, 255, 255}},
        {"3x3 down to 2x2", 3, 3, Iota(9, 10, 10), 2, 2, {20, 30, 70, 90}},
        // The interior pixel rounds 2.5 up; the last column takes the top-right source pixel.
        {"4x4 ramp down to 2x2", 4, 4, Iota(16, 0, 1), 2, 2, {3, 3, 12, 15}},
        {"3x3 to 1x1 is the bottom-right pixel", 3, 3, Iota(9, 10, 10), 1, 1, {90}},
        {"4x4 ramp to 1x1 is the bottom-right pixel", 4, 4, Iota(16, 0, 1), 1, 1, {15}},
        {"1x1 to 1x1", 1, 1, {77}, 1, 1, {77}},
        {"1x1 up to 3x2 repeats the pixel", 1, 1, {77}, 3, 2, {77, 77, 77, 77, 77, 77}},
    };
    for (const auto &c : aCases) {
        EXPECT_EQ(c.expected, Resized(c.src, c.iSw, c.iSh, c.iDw, c.iDh)) << c.pcName;
        EXPECT_EQ(c.expected, Reference(c.src, c.iSw, c.iSh, c.iDw, c.iDh)) << "reference: " << c.pcName;
    }
}

TEST(ResizePlane, SameSizeReproducesThePlane)
{
    const struct {
        int32_t iW, iH;
    } aCases[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {13, 7}, {64, 3}};
    for (const auto &c : aCases) {
        const std::vector<uint8_t> src = Plane(c.iW, c.iH, 7);
        EXPECT_EQ(src, Resized(src, c.iW, c.iH, c.iW, c.iH)) << c.iW << "x" << c.iH;
    }
}

TEST(ResizePlane, MatchesTheReferenceOnRandomPlanes)
{
    const struct {
        int32_t iSw, iSh, iDw, iDh;
        Content eContent;
    } aCases[] = {
        {7, 5, 19, 13, RANDOM},
        {64, 48, 17, 11, RANDOM},
        {33, 9, 8, 40, RANDOM},
        {40, 8, 9, 33, RANDOM},
        {5, 5, 7, 7, RANDOM},
        {7, 7, 5, 5, RANDOM},
        {255, 3, 2, 2, RANDOM},
        {3, 255, 300, 2, RANDOM},
        {1, 17, 1, 5, RANDOM},
        {1, 17, 6, 31, RANDOM},
        {1, 5, 1, 17, RANDOM},
        {23, 1, 9, 1, RANDOM},
        {23, 1, 50, 3, RANDOM},
        {9, 1, 23, 1, RANDOM},
        {1, 1, 5, 4, RANDOM},
        {31, 17, 1, 1, RANDOM},
        {320, 180, 640, 360, RANDOM},
        {641, 359, 97, 1023, RANDOM},
        {16, 16, 45, 45, CHECKER},
        {45, 45, 16, 16, CHECKER},
        {255, 255, 256, 254, CHECKER},
        // The largest source sides: the widest positions.
        {FCU_SIZE_MAX, 2, 7, 3, RANDOM},
        {2, FCU_SIZE_MAX, 3, 9, RANDOM},
        {FCU_SIZE_MAX, 1, 3, 2, CHECKER},
    };
    uint32_t u32Seed = 1;
    for (const auto &c : aCases) {
        const std::vector<uint8_t> src = Plane(c.iSw, c.iSh, u32Seed++, c.eContent);
        const std::vector<uint8_t> ref = Reference(src, c.iSw, c.iSh, c.iDw, c.iDh);
        const std::vector<uint8_t> got = Resized(src, c.iSw, c.iSh, c.iDw, c.iDh);
        ASSERT_EQ(ref.size(), got.size());
        EXPECT_EQ(0, std::memcmp(ref.data(), got.data(), ref.size()))
            << c.iSw << "x" << c.iSh << " -> " << c.iDw << "x" << c.iDh;
    }
}

// The two-pass scaler gives the one-pass formula's bytes for every size:
// many random sizes (strips of every width, sources narrower than a
// window, steps too wide for one), the PTZ sizes, with the dispatched
// kernels and with the portable ones forced.
TEST(ResizePlane, MatchesTheReferenceOnManyRandomSizes)
{
    struct Size {
        int32_t iSw, iSh, iDw, iDh;
    };
    std::vector<Size> sizes = {{744, 428, 640, 360},
                               {640, 360, 1280, 720},
                               {372, 214, 320, 180},
                               {320, 180, 640, 360},
                               {17, 3, 1000, 5},
                               {1000, 4, 17, 3},
                               // Scales whose fractions lie on the 1/16 grid.
                               {100, 60, 50, 30},
                               {64, 32, 256, 128},
                               {33, 17, 66, 34},
                               {300, 200, 150, 100},
                               {7, 5, 14, 10},
                               {2, 2, 8, 8},
                               // Upscales on the grid: neighbouring rows that
                               // blend the same two rows are made in one pass;
                               // strips of every remainder, odd widths.
                               {1025, 9, 2050, 18},
                               {1027, 5, 2054, 10},
                               {513, 7, 1026, 14},
                               {641, 361, 1282, 722},
                               {31, 9, 62, 36},
                               {3, 40, 6, 160},
                               {1100, 3, 2199, 6}};
    std::mt19937 rng(99);
    for (int32_t k = 0; k < 150; k++) {
        const int32_t iSw = 1 + static_cast<int32_t>(rng() % (k % 2 ? 40 : 300));
        const int32_t iSh = 1 + static_cast<int32_t>(rng() % 60);
        sizes.push_back({iSw, iSh, 1 + static_cast<int32_t>(rng() % 600), 1 + static_cast<int32_t>(rng() % 60)});
    }
    uint32_t u32Seed = 100;
    for (const Size &c : sizes) {
        const uint32_t u32This = u32Seed++;
        const std::vector<uint8_t> src = Plane(c.iSw, c.iSh, u32This, u32This % 5 == 0 ? CHECKER : RANDOM);
        const std::vector<uint8_t> ref = Reference(src, c.iSw, c.iSh, c.iDw, c.iDh);
        for (int32_t iForce = 0; iForce < 2; iForce++) {
            FCU_ForcePortableKernels(iForce);
            const std::vector<uint8_t> got = Resized(src, c.iSw, c.iSh, c.iDw, c.iDh);
            FCU_ForcePortableKernels(0);
            ASSERT_EQ(0, std::memcmp(ref.data(), got.data(), ref.size()))
                << c.iSw << "x" << c.iSh << " -> " << c.iDw << "x" << c.iDh << (iForce ? " portable" : " dispatched");
        }
    }
}

TEST(ResizePlane, RefusesBadSizesAndWritesNothing)
{
    const struct {
        int32_t iSw, iSh, iDw, iDh;
    } aCases[] = {
        {0, 4, 4, 4},
        {4, 0, 4, 4},
        {4, 4, 0, 4},
        {4, 4, 4, 0},
        {-1, 4, 4, 4},
        {4, 4, -4, 4},
        {4, 4, 4, -1},
        {INT32_MIN, 4, 4, 4},
        {4, 4, 4, INT32_MIN},
        {FCU_SIZE_MAX + 1, 1, 4, 4},
        {1, FCU_SIZE_MAX + 1, 4, 4},
        {INT32_MAX, 1, 4, 4},
    };
    const Block stSrc(Plane(4, 4, 3));
    Block stDst(16);
    for (const auto &c : aCases) {
        stDst.Fill(0xA5);
        EXPECT_EQ(FCU_ERR_PARAM, FCU_ResizePlane(stSrc.Data(), stDst.Data(), c.iSw, c.iSh, c.iDw, c.iDh))
            << c.iSw << "x" << c.iSh << " -> " << c.iDw << "x" << c.iDh;
        EXPECT_EQ(std::vector<uint8_t>(16, 0xA5), stDst.Bytes());
    }
}

TEST(ResizePlane, RefusesNullPlanesBeforeSizes)
{
    const Block stSrc(Plane(4, 4, 3));
    Block stDst(16);
    stDst.Fill(0xA5);
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_ResizePlane(nullptr, stDst.Data(), 4, 4, 4, 4));
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_ResizePlane(stSrc.Data(), nullptr, 4, 4, 4, 4));
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_ResizePlane(nullptr, nullptr, 4, 4, 4, 4));
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_ResizePlane(nullptr, stDst.Data(), 0, 4, 4, 4));
    EXPECT_EQ(std::vector<uint8_t>(16, 0xA5), stDst.Bytes());
}

// An I420 image in three separate exact-size blocks.
struct Image {
    Image(int32_t iW, int32_t iH)
        : stY(int64_t{iW} * iH), stU(int64_t{(iW + 1) >> 1} * ((iH + 1) >> 1)),
          stV(int64_t{(iW + 1) >> 1} * ((iH + 1) >> 1)), st{iW, iH, stY.Data(), stU.Data(), stV.Data()}
    {
    }
    Block stY, stU, stV;
    FCU_IMAGE_S st;
};

TEST(ResizeImage, ResizesEachPlaneFromItsOwnSource)
{
    const struct {
        int32_t iSw, iSh, iDw, iDh;
    } aCases[] = {{640, 360, 1280, 720}, {7, 5, 4, 3}, {5, 3, 11, 9}, {1, 1, 3, 2}, {8, 6, 8, 6}};
    for (const auto &c : aCases) {
        const int32_t iSwC = (c.iSw + 1) >> 1, iShC = (c.iSh + 1) >> 1;
        const int32_t iDwC = (c.iDw + 1) >> 1, iDhC = (c.iDh + 1) >> 1;
        // Different contents in Y, U and V, so that a plane taken from the wrong source shows.
        const std::vector<uint8_t> y = Plane(c.iSw, c.iSh, 11), u = Plane(iSwC, iShC, 12), v = Plane(iSwC, iShC, 13);
        Image stSrc(c.iSw, c.iSh), stDst(c.iDw, c.iDh);
        std::memcpy(stSrc.stY.Data(), y.data(), y.size());
        std::memcpy(stSrc.stU.Data(), u.data(), u.size());
        std::memcpy(stSrc.stV.Data(), v.data(), v.size());
        stDst.st.iWidth = 0;
        stDst.st.iHeight = 0;

        EXPECT_EQ(0, FCU_ResizeImage(&stSrc.st, &stDst.st, c.iDw, c.iDh, nullptr));
        EXPECT_EQ(c.iDw, stDst.st.iWidth);
        EXPECT_EQ(c.iDh, stDst.st.iHeight);
        EXPECT_EQ(Reference(y, c.iSw, c.iSh, c.iDw, c.iDh), stDst.stY.Bytes()) << c.iSw << "x" << c.iSh;
        EXPECT_EQ(Reference(u, iSwC, iShC, iDwC, iDhC), stDst.stU.Bytes()) << c.iSw << "x" << c.iSh;
        EXPECT_EQ(Reference(v, iSwC, iShC, iDwC, iDhC), stDst.stV.Bytes()) << c.iSw << "x" << c.iSh;
    }
}

// A refused image call leaves every destination plane and the size as they were.
void ExpectUntouched(const Image &stDst, int32_t iW, int32_t iH)
{
    EXPECT_EQ(iW, stDst.st.iWidth);
    EXPECT_EQ(iH, stDst.st.iHeight);
    EXPECT_EQ(std::vector<uint8_t>(stDst.stY.Size(), 0xA5), stDst.stY.Bytes());
    EXPECT_EQ(std::vector<uint8_t>(stDst.stU.Size(), 0xA5), stDst.stU.Bytes());
    EXPECT_EQ(std::vector<uint8_t>(stDst.stV.Size(), 0xA5), stDst.stV.Bytes());
}

TEST(ResizeImage, RefusesMissingImagesAndPlanesAndWritesNothing)
{
    // Each plane pointer in turn cleared: source Y, U, V, then destination Y, U, V.
    for (int32_t iMissing = -2; iMissing < 6; iMissing++) {
        Image stSrc(4, 4), stDst(8, 8);
        stDst.stY.Fill(0xA5);
        stDst.stU.Fill(0xA5);
        stDst.stV.Fill(0xA5);
        uint8_t **apu8Plane[6] = {&stSrc.st.pu8Y, &stSrc.st.pu8U, &stSrc.st.pu8V,
                                  &stDst.st.pu8Y, &stDst.st.pu8U, &stDst.st.pu8V};
        if (iMissing >= 0) {
            *apu8Plane[iMissing] = nullptr;
        }
        const FCU_IMAGE_S *pstSrc = iMissing == -2 ? nullptr : &stSrc.st;
        FCU_IMAGE_S *pstDst = iMissing == -1 ? nullptr : &stDst.st;

        EXPECT_EQ(FCU_ERR_NULLPTR, FCU_ResizeImage(pstSrc, pstDst, 8, 8, nullptr)) << iMissing;
        ExpectUntouched(stDst, 8, 8);
    }
}

TEST(ResizeImage, RefusesBadSizesAndWritesNothing)
{
    const struct {
        int32_t iSw, iSh, iDw, iDh;
    } aCases[] = {{0, 4, 8, 8},        {4, -3, 8, 8}, {4, 4, 0, 8}, {4, 4, 8, -1}, {FCU_SIZE_MAX + 1, 4, 8, 8},
                  {INT32_MAX, 4, 8, 8}};
    for (const auto &c : aCases) {
        Image stSrc(4, 4), stDst(8, 8);
        stDst.stY.Fill(0xA5);
        stDst.stU.Fill(0xA5);
        stDst.stV.Fill(0xA5);
        stSrc.st.iWidth = c.iSw;
        stSrc.st.iHeight = c.iSh;
        EXPECT_EQ(FCU_ERR_PARAM, FCU_ResizeImage(&stSrc.st, &stDst.st, c.iDw, c.iDh, nullptr))
            << c.iSw << "x" << c.iSh << " -> " << c.iDw << "x" << c.iDh;
        ExpectUntouched(stDst, 8, 8);
    }
}

} // namespace
