// Remapping through the tables: the shift, the two halves, the chunk walk.
// The tables here are identities (entry = its own position) over small
// planes of distinct bytes, so every output byte names the table column it
// came from.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "core/fcu_context.h"
#include "core/fcu_lut.h"
#include "kernels/fcu_kernels.h"
#include "tables/fcu_remap.h"
#include "test_util.h"

namespace {

// An identity table of W x H over a plane of stride W.
class IdentityLut {
public:
    IdentityLut(int32_t iW, int32_t iH) : pst_(FCU_AllocLutIndex(iW, iH, 1))
    {
        for (int32_t i = 0; i < pst_->iChunkNum; i++) {
            EXPECT_EQ(0, FCU_AllocLutChunk(pst_, i, 1));
        }
        for (int32_t k = 0; k < iH; k++) {
            std::iota(FCU_LutRow(pst_, k, iW), FCU_LutRow(pst_, k, iW) + iW, k * iW);
        }
    }
    ~IdentityLut() { FCU_ReleaseLut(pst_); }
    FCU_LUT_S *Get() const { return pst_; }

private:
    FCU_LUT_S *pst_;
};

// Source plane k * W + j holds the byte (k * W + j) & 255.
std::vector<uint8_t> Ramp(int32_t iCount)
{
    std::vector<uint8_t> v(static_cast<size_t>(iCount));
    for (int32_t i = 0; i < iCount; i++) {
        v[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    }
    return v;
}

// Output column j of row k shows table column (j - a) mod W.
std::vector<uint8_t> ExpectedShift(int32_t iW, int32_t iH, int32_t iA)
{
    std::vector<uint8_t> v;
    for (int32_t k = 0; k < iH; k++) {
        for (int32_t j = 0; j < iW; j++) {
            v.push_back(static_cast<uint8_t>(k * iW + (((j - iA) % iW) + iW) % iW));
        }
    }
    return v;
}

std::vector<uint8_t> Shifted(const IdentityLut &lut, const std::vector<uint8_t> &src, int32_t iW, int32_t iH,
                             int32_t iShift)
{
    std::vector<uint8_t> dst(static_cast<size_t>(iW * iH), 0xEE);
    EXPECT_EQ(0, FCU_RemapPlaneShift(lut.Get(), src.data(), dst.data(), iW, iH, iShift));
    return dst;
}

TEST(RemapShift, NormalisedModuloTheWidth)
{
    const int32_t iW = 16, iH = 3;
    IdentityLut lut(iW, iH);
    const std::vector<uint8_t> src = Ramp(iW * iH);
    const struct {
        int32_t iShift;
        int32_t iA;
    } aCases[] = {{0, 0}, {iW, 0}, {-iW, 0}, {2, 2}, {iW + 2, 2}, {-2, iW - 2}, {3, 3}, {-33, iW - 1},
                  {INT32_MIN, (((INT32_MIN % iW) + iW) % iW)}};
    for (const auto &c : aCases) {
        EXPECT_EQ(ExpectedShift(iW, iH, c.iA), Shifted(lut, src, iW, iH, c.iShift)) << c.iShift;
    }
}

// Rows short and long enough for each prefetch density of the panoramas'
// gather, turned at several points, whole and as a band in the middle
// (whose last row's prefetch reads the first entries of the row below it):
// the dispatched and the portable kernels give the expected bytes, and the
// halves agree with each other.
TEST(RemapShift, RowsOfEitherPrefetchDensity)
{
    for (int32_t iW : {FCU_GATHER_DENSE_WIDTH - 5, FCU_GATHER_DENSE_WIDTH + 6, 300}) {
        const int32_t iH = 5;
        IdentityLut lut(iW, iH);
        const std::vector<uint8_t> src = Ramp(iW * iH);
        for (int32_t iShift : {0, 7, iW - 3, iW / 2 + 1}) {
            std::vector<std::vector<uint8_t>> aHalves;
            for (int32_t iForce = 0; iForce < 2; iForce++) {
                FCU_ForcePortableKernels(iForce);
                EXPECT_EQ(ExpectedShift(iW, iH, iShift % iW), Shifted(lut, src, iW, iH, iShift))
                    << iW << " shift " << iShift << (iForce ? " portable" : "");
                std::vector<uint8_t> band(static_cast<size_t>(iW * iH), 0xEE);
                std::vector<uint8_t> expect = ExpectedShift(iW, iH, iShift % iW);
                std::fill(expect.begin(), expect.begin() + iW, uint8_t{0xEE});
                std::fill(expect.end() - iW, expect.end(), uint8_t{0xEE});
                EXPECT_EQ(0, FCU_RemapPlaneShiftRows(lut.Get(), src.data(), band.data(), iW, iH, iShift, 1, iH - 2));
                EXPECT_EQ(expect, band) << iW << " band, shift " << iShift;
                std::vector<uint8_t> halves(static_cast<size_t>(iW * iH) + 8, 0xEE);
                EXPECT_EQ(0, FCU_RemapPlaneHalves(lut.Get(), src.data(), halves.data(), iW, iH, iShift));
                aHalves.push_back(halves);
                FCU_ForcePortableKernels(0);
            }
            EXPECT_EQ(aHalves[0], aHalves[1]) << iW << " halves, shift " << iShift;
        }
    }
}

TEST(RemapShift, RefusesMissingPlanesAndEmptySizes)
{
    IdentityLut lut(8, 2);
    std::vector<uint8_t> src = Ramp(16);
    std::vector<uint8_t> dst(16, 0xEE);
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_RemapPlaneShift(nullptr, src.data(), dst.data(), 8, 2, 0));
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_RemapPlaneShift(lut.Get(), nullptr, dst.data(), 8, 2, 0));
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_RemapPlaneHalves(lut.Get(), src.data(), nullptr, 8, 2, 0));
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_RemapPlaneLut(lut.Get(), src.data(), nullptr, 8, 2));
    EXPECT_EQ(FCU_ERR_PARAM, FCU_RemapPlaneShift(lut.Get(), src.data(), dst.data(), 0, 2, 5));
    EXPECT_EQ(FCU_ERR_PARAM, FCU_RemapPlaneHalves(lut.Get(), src.data(), dst.data(), 8, 0, 5));
    EXPECT_EQ(FCU_ERR_PARAM, FCU_RemapPlaneLut(lut.Get(), src.data(), dst.data(), 8, -1));
    EXPECT_EQ(std::vector<uint8_t>(16, 0xEE), dst);
}

// A small record with identity tables: luma 16 x 4, chroma 8 x 2.
struct PanoFixture {
    PanoFixture() : lutY(16, 4), lutC(8, 2), srcY(Ramp(64)), srcU(Ramp(16)), srcV(Ramp(16))
    {
        for (uint8_t &u : srcV) {
            u = static_cast<uint8_t>(u + 100);
        }
        stTable.stMain.pstLutY = lutY.Get();
        stTable.stMain.pstLutC = lutC.Get();
        stTable.stAux.iWidth = 16;
        stTable.stAux.iHeight = 4;
        stTable.stAux.iWidthC = 8;
        stTable.stAux.iHeightC = 2;
        stSrc.iWidth = 16;
        stSrc.iHeight = 4;
        stSrc.pu8Y = srcY.data();
        stSrc.pu8U = srcU.data();
        stSrc.pu8V = srcV.data();
        stDst.pu8Y = out.data();
        stDst.pu8U = out.data() + 64;
        stDst.pu8V = out.data() + 80;
    }
    std::vector<uint8_t> Luma() const { return std::vector<uint8_t>(out.begin(), out.begin() + 64); }
    std::vector<uint8_t> U() const { return std::vector<uint8_t>(out.begin() + 64, out.begin() + 80); }

    IdentityLut lutY, lutC;
    std::vector<uint8_t> srcY, srcU, srcV;
    std::vector<uint8_t> out = std::vector<uint8_t>(96, 0xEE);
    FCU_MAP_TABLE_S stTable{};
    FCU_IMAGE_S stSrc{};
    FCU_IMAGE_S stDst{};
};

// An odd shift is lowered by one, and the chroma planes turn by half of it.
TEST(Pano360Img, OddShiftsAndHalfChromaShift)
{
    const struct {
        int32_t iShift;
        int32_t iLuma;
    } aCases[] = {{0, 0}, {2, 2}, {3, 2}, {-3, -4}, {-4, -4}, {16, 0}, {-16, 0}, {5, 4}};
    for (const auto &c : aCases) {
        PanoFixture f;
        ASSERT_EQ(0, FCU_GetPano360Img(&f.stTable, &f.stSrc, &f.stDst, c.iShift, nullptr));
        const int32_t iA = ((c.iLuma % 16) + 16) % 16;
        EXPECT_EQ(ExpectedShift(16, 4, iA), f.Luma()) << c.iShift;
        EXPECT_EQ(ExpectedShift(8, 2, iA / 2), f.U()) << c.iShift;
        EXPECT_EQ(16, f.stDst.iWidth);
        EXPECT_EQ(4, f.stDst.iHeight);
    }
}

// Upper half: table columns 0..W/2-1 of every row; lower half: W/2..W-1. The
// ceiling view starts half a turn on, so its halves are exchanged.
TEST(Pano180Img, HalvesPerMount)
{
    for (int32_t iMount : {FCU_MOUNT_IDX_CEILING, FCU_MOUNT_IDX_DESKTOP}) {
        PanoFixture f;
        ASSERT_EQ(0, FCU_GetPano180Img(&f.stTable, &f.stSrc, &f.stDst, 0, iMount, nullptr));
        EXPECT_EQ(8, f.stDst.iWidth);
        EXPECT_EQ(8, f.stDst.iHeight);
        const std::vector<uint8_t> luma = f.Luma();
        const int32_t iFirst = iMount == FCU_MOUNT_IDX_DESKTOP ? 0 : 8;
        for (int32_t k = 0; k < 4; k++) {
            for (int32_t j = 0; j < 8; j++) {
                EXPECT_EQ(k * 16 + (iFirst + j) % 16, luma[static_cast<size_t>(k * 8 + j)]);
                EXPECT_EQ(k * 16 + (iFirst + 8 + j) % 16, luma[static_cast<size_t>((4 + k) * 8 + j)]);
            }
        }
        // Chroma halves of 4 columns, the same exchange.
        const std::vector<uint8_t> u = f.U();
        const int32_t iFirstC = iFirst / 2;
        EXPECT_EQ(iFirstC, u[0]);
        EXPECT_EQ((iFirstC + 4) % 8, u[8]);
    }
}

// A shift that would overflow once the half turn is added still turns by the right amount.
TEST(Pano180Img, ExtremeShift)
{
    PanoFixture a;
    PanoFixture b;
    ASSERT_EQ(0, FCU_GetPano180Img(&a.stTable, &a.stSrc, &a.stDst, INT32_MAX - 1, FCU_MOUNT_IDX_CEILING, nullptr));
    ASSERT_EQ(0, FCU_GetPano180Img(&b.stTable, &b.stSrc, &b.stDst, (INT32_MAX - 1) % 16, FCU_MOUNT_IDX_CEILING, nullptr));
    EXPECT_EQ(a.out, b.out);
}

TEST(PanoImg, MissingTablesFailAtTheLumaPlane)
{
    PanoFixture f;
    f.stTable.stMain.pstLutY = nullptr;
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_GetPano360Img(&f.stTable, &f.stSrc, &f.stDst, 0, nullptr));
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_GetPano180Img(&f.stTable, &f.stSrc, &f.stDst, 0, 1, nullptr));
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_GetWallViewImg(&f.stTable, &f.stSrc, &f.stDst, nullptr));
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_GetPano360Img(nullptr, &f.stSrc, &f.stDst, 0, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(96, 0xEE), f.out);
    EXPECT_EQ(0, f.stDst.iWidth);
}

// A table of several chunks gives the same bytes as a flat walk.
TEST(RemapLut, ChunkedTableIsWalkedRowByRow)
{
    const int32_t iW = 65536, iH = 45;  // 20 rows per chunk: 3 chunks, the last one partly used
    IdentityLut lut(iW, iH);
    ASSERT_EQ(3, lut.Get()->iChunkNum);
    const std::vector<uint8_t> src = Ramp(iW * iH);
    std::vector<uint8_t> dst(src.size(), 0xEE);
    ASSERT_EQ(0, FCU_RemapPlaneLut(lut.Get(), src.data(), dst.data(), iW, iH));
    EXPECT_TRUE(src == dst);
    std::vector<uint8_t> dstShift(src.size(), 0xEE);
    ASSERT_EQ(0, FCU_RemapPlaneShift(lut.Get(), src.data(), dstShift.data(), iW, iH, 7));
    EXPECT_EQ(src[static_cast<size_t>(44 * iW + iW - 7)], dstShift[static_cast<size_t>(44 * iW)]);
    EXPECT_EQ(src[static_cast<size_t>(21 * iW)], dstShift[static_cast<size_t>(21 * iW + 7)]);
}

// Whatever the table, a uniform source gives a uniform picture.
TEST(RemapViews, UniformSourceGivesUniformPicture)
{
    fcu_test::Handle h(1);
    const float af32Full[4] = {0, 1, 0, 1};
    ASSERT_EQ(0, h.Init(1920, 1080, af32Full, 1));
    const FCU_CONTEXT_S &x = *h.Ctx();
    std::vector<uint8_t> src(1920 * 1080 * 3 / 2, 77);
    std::memset(src.data() + 1920 * 1080, 200, 1920 * 1080 / 2);
    FCU_IMAGE_S stSrc{1920, 1080, src.data(), nullptr, nullptr};
    stSrc.pu8U = src.data() + 1920 * 1080;
    stSrc.pu8V = stSrc.pu8U + 1920 * 1080 / 4;
    std::vector<uint8_t> out(4 << 20, 0);
    for (int32_t iView = 0; iView < 3; iView++) {
        const FCU_MAP_TABLE_S &t = x.astMapTable[iView == 2 ? 2 : 0];
        const FCU_MAP_PLANE_S &sz = iView == 2 ? t.stMain : t.stAux;
        FCU_IMAGE_S stDst{0, 0, out.data(), out.data() + sz.iWidth * sz.iHeight,
                          out.data() + sz.iWidth * sz.iHeight + sz.iWidthC * sz.iHeightC};
        const int32_t iRet = iView == 0   ? FCU_GetPano360Img(&t, &stSrc, &stDst, 12, nullptr)
                             : iView == 1 ? FCU_GetPano180Img(&t, &stSrc, &stDst, 0, 0, nullptr)
                                          : FCU_GetWallViewImg(&t, &stSrc, &stDst, nullptr);
        ASSERT_EQ(0, iRet);
        const size_t uLuma = static_cast<size_t>(sz.iWidth * sz.iHeight);
        const size_t uChroma = static_cast<size_t>(2 * sz.iWidthC * sz.iHeightC);
        for (size_t i = 0; i < uLuma; i++) {
            ASSERT_EQ(77, out[i]) << iView;
        }
        for (size_t i = uLuma; i < uLuma + uChroma; i++) {
            ASSERT_EQ(200, out[i]) << iView;
        }
    }
}

} // namespace
