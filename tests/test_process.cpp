// The frame entry and the dispatcher: view codes, plane placement, the
// source checks, the result checks, and the memory a handle with tables
// holds and gives back, also when an allocation fails part way.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/fcu_context.h"
#include "mem/qm_mem_internal.h"
#include "test_util.h"

namespace {

const float kFull[4] = {0, 1, 0, 1};

TEST(ViewCodes, FlagAndMountIndex)
{
    const struct {
        int32_t iMode;
        int32_t iFlag;
    } aCodes[] = {
        {0x500, FCU_VIEW_SOURCE},   {0x1000, FCU_VIEW_SOURCE},  {0x40000, FCU_VIEW_SOURCE}, {0x100, FCU_VIEW_PTZ},
        {0x50000, FCU_VIEW_PTZ},    {0x200, FCU_VIEW_PANO180},  {0x2000, FCU_VIEW_PANO180}, {0x10000, FCU_VIEW_PANO180},
        {0x300, FCU_VIEW_PANO360},  {0x3000, FCU_VIEW_PANO360}, {0x20000, FCU_VIEW_PANO360}, {0x700, FCU_VIEW_REMAP},
        {0, FCU_VIEW_REMAP},        {-1, FCU_VIEW_REMAP},       {0x400, FCU_VIEW_REMAP},
    };
    for (const auto &c : aCodes) {
        EXPECT_EQ(c.iFlag, FCU_ViewFlagOf(c.iMode)) << std::hex << c.iMode;
    }
    EXPECT_EQ(0, FCU_MountIndexOf(3));
    EXPECT_EQ(1, FCU_MountIndexOf(2));
    EXPECT_EQ(2, FCU_MountIndexOf(1));
    EXPECT_EQ(2, FCU_MountIndexOf(0));
    EXPECT_EQ(2, FCU_MountIndexOf(-7));
}

// A configured handle, a contiguous source of its size and a result buffer
// with a guard band behind it.
class ProcessTest : public ::testing::Test {
protected:
    void Configure(int32_t iW, int32_t iH, int32_t iTableMode)
    {
        ASSERT_EQ(0, h_.Init(iW, iH, kFull, iTableMode));
        src_.assign(static_cast<size_t>(iW) * iH * 3 / 2, 0);
        for (size_t i = 0; i < src_.size(); i++) {
            src_[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        }
        stSrc_ = FCU_IMAGE_S{iW, iH, src_.data(), nullptr, nullptr};
        out_.assign(8 << 20, 0xA5);
        stDst_ = FCU_IMAGE_S{0, 0, out_.data(), nullptr, nullptr};
        stOut_.pstImage = &stDst_;
    }
    int32_t Process(int32_t iMode, int32_t iMount, float f32Angle = 0.0f)
    {
        FCU_PROC_PARAM_S stReq{};
        stReq.iViewMode = iMode;
        stReq.iMountType = iMount;
        stReq.f32Angle = f32Angle;
        return QmAlgo_FCU_Process(h_.Get(), &stSrc_, &stReq, &stOut_);
    }
    size_t Written() const
    {
        size_t n = out_.size();
        while (n > 0 && out_[n - 1] == 0xA5) {
            n--;
        }
        return n;
    }

    fcu_test::Handle h_{1};
    std::vector<uint8_t> src_;
    std::vector<uint8_t> out_;
    FCU_IMAGE_S stSrc_{};
    FCU_IMAGE_S stDst_{};
    FCU_PROC_OUT_S stOut_{};
};

TEST_F(ProcessTest, SourceCopyAndSourcePlanes)
{
    Configure(1920, 1080, 0);
    ASSERT_EQ(0, Process(0x40000, 3));
    EXPECT_EQ(src_.data() + 2073600, stSrc_.pu8U);
    EXPECT_EQ(stSrc_.pu8U + 518400, stSrc_.pu8V);
    EXPECT_EQ(1920, stDst_.iWidth);
    EXPECT_EQ(1080, stDst_.iHeight);
    EXPECT_EQ(out_.data() + 2073600, stDst_.pu8U);
    EXPECT_EQ(stDst_.pu8U + 518400, stDst_.pu8V);
    EXPECT_LE(Written(), 3110400u);
    EXPECT_EQ(0, std::memcmp(src_.data(), out_.data(), 3110400));
}

// The result planes are placed by the view's size: U right after the luma
// plane, V right after U.
TEST_F(ProcessTest, ViewSizesAndPlanePlacement)
{
    Configure(1080, 1080, 1);
    const struct {
        int32_t iMode, iMount;
        int32_t iW, iH;
        ptrdiff_t iU, iV;
    } aCases[] = {
        {0x300, 3, 3352, 524, 3352 * 524, 1676 * 262},
        {0x300, 2, 3352, 524, 3352 * 524, 1676 * 262},
        {0x200, 3, 1676, 1048, 3352 * 524, 1676 * 262},
        {0x700, 1, 1064, 600, 1064 * 600, 532 * 300},
        {0x700, 3, 1064, 600, 1064 * 600, 532 * 300},
    };
    for (const auto &c : aCases) {
        std::fill(out_.begin(), out_.end(), 0xA5);
        stDst_ = FCU_IMAGE_S{0, 0, out_.data(), nullptr, nullptr};
        ASSERT_EQ(0, Process(c.iMode, c.iMount)) << std::hex << c.iMode;
        EXPECT_EQ(c.iW, stDst_.iWidth);
        EXPECT_EQ(c.iH, stDst_.iHeight);
        EXPECT_EQ(c.iU, stDst_.pu8U - stDst_.pu8Y);
        EXPECT_EQ(c.iV, stDst_.pu8V - stDst_.pu8U);
        EXPECT_LE(Written(), static_cast<size_t>(c.iU + 2 * c.iV));
    }
}

// The lookup-table view is the wall table's whatever the mount type.
TEST_F(ProcessTest, LookupViewIgnoresTheMount)
{
    Configure(1080, 1080, 1);
    ASSERT_EQ(0, Process(0x700, 1));
    const std::vector<uint8_t> wall(out_.begin(), out_.begin() + 1064 * 600 * 3 / 2);
    ASSERT_EQ(0, Process(0x1234, 3));
    EXPECT_TRUE(std::equal(wall.begin(), wall.end(), out_.begin()));
}

TEST_F(ProcessTest, RefusedRequests)
{
    Configure(1080, 1080, 1);
    // A wall mount has no panorama.
    EXPECT_EQ(FCU_ERR_PARAM, Process(0x300, 1));
    EXPECT_EQ(FCU_ERR_PARAM, Process(0x2000, 1));
    EXPECT_EQ(0u, Written());

    // A source of another size is refused for every view.
    std::vector<uint8_t> big(1920 * 1080 * 3 / 2);
    FCU_IMAGE_S stBig{1920, 1080, big.data(), nullptr, nullptr};
    for (int32_t iMode : {0x500, 0x100, 0x200, 0x300, 0x700}) {
        FCU_PROC_PARAM_S stReq{};
        stReq.iViewMode = iMode;
        stReq.iMountType = 3;
        EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_Process(h_.Get(), &stBig, &stReq, &stOut_)) << std::hex << iMode;
    }
    EXPECT_EQ(nullptr, stBig.pu8U);

    // No source: nothing to do.
    FCU_PROC_PARAM_S stReq{};
    stReq.iViewMode = 0x300;
    stReq.iMountType = 3;
    EXPECT_EQ(0, QmAlgo_FCU_Process(h_.Get(), nullptr, &stReq, &stOut_));
    // No handle or no request.
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Process(nullptr, &stSrc_, &stReq, &stOut_));
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Process(h_.Get(), &stSrc_, nullptr, &stOut_));
    EXPECT_EQ(0u, Written());
    EXPECT_EQ(0, stDst_.iWidth);
}

// A view that needs a result and gets none is refused before anything is
// written, the source's chroma pointers included.
TEST_F(ProcessTest, MissingResult)
{
    Configure(1080, 1080, 1);
    FCU_PROC_PARAM_S stReq{};
    stReq.iMountType = 3;
    for (int32_t iMode : {0x500, 0x300, 0x200, 0x700}) {
        stReq.iViewMode = iMode;
        EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Process(h_.Get(), &stSrc_, &stReq, nullptr));
        FCU_PROC_OUT_S stNoImage{};
        EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Process(h_.Get(), &stSrc_, &stReq, &stNoImage));
        FCU_IMAGE_S stNoBuffer{};
        FCU_PROC_OUT_S stOut{0, &stNoBuffer, nullptr};
        EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Process(h_.Get(), &stSrc_, &stReq, &stOut));
        EXPECT_EQ(nullptr, stNoBuffer.pu8U);
    }
    EXPECT_EQ(nullptr, stSrc_.pu8U);
    FCU_IMAGE_S stNoLuma{1080, 1080, nullptr, nullptr, nullptr};
    stReq.iViewMode = 0x500;
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Process(h_.Get(), &stNoLuma, &stReq, &stOut_));
}

// Without tables the table views fail and write nothing; the copy still works.
TEST_F(ProcessTest, NoTablesNoTableViews)
{
    Configure(1080, 1080, 0);
    EXPECT_EQ(FCU_ERR_NULLPTR, Process(0x300, 3));
    EXPECT_EQ(FCU_ERR_NULLPTR, Process(0x200, 2));
    EXPECT_EQ(FCU_ERR_NULLPTR, Process(0x700, 1));
    EXPECT_EQ(0u, Written());
    EXPECT_EQ(nullptr, stDst_.pu8U);
    EXPECT_EQ(0, Process(0x500, 1));
}

// The angle is a turn in degrees whatever the circle: for a circle sampled at
// half size the shift is taken from the sampled width.
TEST_F(ProcessTest, AngleTurnsByDegrees)
{
    Configure(2048, 2048, 1);
    const int32_t iW = h_.Ctx()->astMapTable[0].stAux.iWidth;
    const int32_t iH = h_.Ctx()->astMapTable[0].stAux.iHeight;
    ASSERT_EQ(3192, iW);
    ASSERT_EQ(0, Process(0x300, 3, 0.0f));
    const std::vector<uint8_t> straight(out_.begin(), out_.begin() + iW * iH);
    ASSERT_EQ(0, Process(0x300, 3, 90.0f));
    // A quarter turn: output column 798 shows table column 0.
    for (int32_t k = 0; k < iH; k += 97) {
        EXPECT_EQ(straight[static_cast<size_t>(k * iW)], out_[static_cast<size_t>(k * iW + 798)]) << k;
        EXPECT_EQ(straight[static_cast<size_t>(k * iW + iW - 798)], out_[static_cast<size_t>(k * iW)]) << k;
    }
}

// Every allocation that Init makes can fail: each failure returns
// FCU_ERR_NOMEM, leaves a handle that Release takes down, and leaks nothing.
TEST(ProcessMemory, InitFailureSweep)
{
    const struct {
        int32_t iW, iH;
    } aCases[] = {{1080, 1080}, {1920, 1080}, {2048, 2048}};
    for (const auto &c : aCases) {
        const int32_t iBefore = fcu_test::TotalHeld();
        const int32_t iLive = QM_MEM_TestLiveBlocks();
        int32_t n = 1;
        for (;; n++) {
            void *pv = QmAlgo_FCU_Creat(3);
            ASSERT_NE(nullptr, pv);
            FCU_INIT_PARAM_S st = fcu_test::Param(c.iW, c.iH, kFull, 1);
            QM_MEM_TestFailAfter(n);
            const int32_t iRet = QmAlgo_FCU_Init(pv, &st);
            QM_MEM_TestFailAfter(0);
            EXPECT_EQ(0, QmAlgo_FCU_Release(pv));
            ASSERT_EQ(iBefore, fcu_test::TotalHeld()) << c.iW << "x" << c.iH << " n=" << n;
            ASSERT_EQ(iLive, QM_MEM_TestLiveBlocks());
            if (iRet == 0) {
                break;
            }
            ASSERT_EQ(FCU_ERR_NOMEM, iRet) << n;
        }
        // Two index blocks and their chunks per 360-degree plane, one table per chord plane.
        EXPECT_GT(n, 8) << c.iW << "x" << c.iH;
    }
}

// Initialising a configured handle again gives back what the first Init built.
TEST(ProcessMemory, SecondInitHoldsTheSame)
{
    const int32_t iBefore = fcu_test::TotalHeld();
    {
        fcu_test::Handle h(1);
        ASSERT_EQ(0, h.Init(1080, 1080, kFull, 1));
        const int32_t iHeld = fcu_test::TotalHeld();
        ASSERT_EQ(0, h.Init(1080, 1080, kFull, 1));
        EXPECT_EQ(iHeld, fcu_test::TotalHeld());
        ASSERT_EQ(0, h.Init(1080, 1080, kFull, 0));
        EXPECT_LT(fcu_test::TotalHeld(), iHeld);
    }
    EXPECT_EQ(iBefore, fcu_test::TotalHeld());
}

} // namespace
