// Reconfiguration of a live handle: what it re-derives, what it rebuilds,
// what it refuses, and the memory it holds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/fcu_context.h"
#include "mem/qm_mem_internal.h"
#include "test_util.h"

namespace {

const float kFull[4] = {0, 1, 0, 1};

int32_t Ctrl(void *pv, int32_t iW, int32_t iH, const float af32Rect[4], int32_t iTableMode)
{
    FCU_INIT_PARAM_S st = fcu_test::Param(iW, iH, af32Rect, iTableMode);
    return QmAlgo_FCU_Ctrl(pv, &st);
}

TEST(Ctrl, WithoutRebuildOnlyTheFrameAndCropFollow)
{
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(1080, 1080, kFull, 1));
    const FCU_LUT_S *pstLut = h.Ctx()->astMapTable[0].stMain.pstLutY;
    ASSERT_EQ(0, Ctrl(h.Get(), 1080, 1080, kFull, 0));
    EXPECT_EQ(1, h.Ctx()->iCtrlDone);
    EXPECT_EQ(1072, h.Ctx()->iWorkWidth);
    EXPECT_EQ(536, h.Ctx()->iRadius);
    EXPECT_EQ(pstLut, h.Ctx()->astMapTable[0].stMain.pstLutY);
    // The same record: Ctrl rounds an elliptic crop width by 4, Init by 8.
    fcu_test::Handle e(1);
    const float af32Part[4] = {0.2f, 0.8f, 0, 1};
    ASSERT_EQ(0, e.Init(1920, 1080, af32Part, 0));
    EXPECT_EQ(1160, e.Ctx()->iCropWidth);
    ASSERT_EQ(0, Ctrl(e.Get(), 1920, 1080, af32Part, 0));
    EXPECT_EQ(1156, e.Ctx()->iCropWidth);
    EXPECT_EQ(1156, e.Ctx()->iCropW);
    // Equal left and right edges stay as they are: no reset to the whole frame.
    const float af32Equal[4] = {0.5f, 0.5f, 0, 1};
    ASSERT_EQ(0, Ctrl(e.Get(), 1920, 1080, af32Equal, 0));
    EXPECT_EQ(0.5f, e.Ctx()->stParam.f32Left);
    EXPECT_EQ(0.5f, e.Ctx()->stParam.f32Right);
}

// A rebuild builds tables exactly when the handle's Init asked for them.
TEST(Ctrl, RebuildFollowsTheTableModeOfInit)
{
    for (int32_t iInitMode : {0, 1}) {
        fcu_test::Handle h(1);
        ASSERT_EQ(0, h.Init(1080, 1080, kFull, iInitMode));
        const float af32Smaller[4] = {0.1f, 0.9f, 0.1f, 0.9f};
        ASSERT_EQ(0, Ctrl(h.Get(), 1080, 1080, af32Smaller, 2));
        const FCU_CONTEXT_S &x = *h.Ctx();
        EXPECT_EQ(856, x.iWorkWidth);
        EXPECT_EQ(428, x.iRadius);
        EXPECT_EQ(iInitMode, x.iTableMode);
        EXPECT_EQ(iInitMode == 1, x.astMapTable[0].stMain.pstLutY != nullptr);
        EXPECT_EQ(iInitMode == 1, x.astMapTable[2].stMain.pstLutC != nullptr);
        EXPECT_EQ(static_cast<int32_t>(static_cast<double>(426) * 6.2831852) & ~7, x.astMapTable[0].stMain.iWidth);
        EXPECT_NE(nullptr, x.stCoordMap.stSource.pvParam);
        EXPECT_EQ(x.stPtzPlane.stMain.iWidth / 2, x.iPtzHomeX);
    }
}

TEST(Ctrl, RepeatedRebuildsHoldTheSameMemory)
{
    const int32_t iBefore = fcu_test::TotalHeld();
    {
        fcu_test::Handle h(1);
        ASSERT_EQ(0, h.Init(1080, 1080, kFull, 1));
        ASSERT_EQ(0, Ctrl(h.Get(), 1080, 1080, kFull, 2));
        const int32_t iHeld = fcu_test::TotalHeld();
        const int32_t iLive = QM_MEM_TestLiveBlocks();
        for (int i = 0; i < 5; i++) {
            ASSERT_EQ(0, Ctrl(h.Get(), 1080, 1080, kFull, 2));
            EXPECT_EQ(iHeld, fcu_test::TotalHeld());
            EXPECT_EQ(iLive, QM_MEM_TestLiveBlocks());
        }
    }
    EXPECT_EQ(iBefore, fcu_test::TotalHeld());
}

// A record the handle cannot take is refused before anything changes.
TEST(Ctrl, RefusedRecordsChangeNothing)
{
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(1080, 1080, kFull, 1));
    const float af32Tiny[4] = {0, 0.02f, 0, 0.02f};
    const float af32Huge[4] = {0, 20, 0, 20};
    const struct {
        int32_t iW, iH;
        const float *pf32Rect;
        int32_t iTableMode;
    } aCases[] = {
        {0, 1080, kFull, 2},      {1080, 10241, kFull, 2}, {-5, 1080, kFull, 0},   {1000, 1000, kFull, 0},
        {1080, 1080, af32Huge, 0}, {1080, 1080, af32Huge, 2}, {1080, 1080, af32Tiny, 2},
    };
    std::vector<uint8_t> before(sizeof(FCU_CONTEXT_S));
    std::memcpy(before.data(), h.Ctx(), before.size());
    for (const auto &c : aCases) {
        EXPECT_EQ(FCU_ERR_PARAM, Ctrl(h.Get(), c.iW, c.iH, c.pf32Rect, c.iTableMode)) << c.iW << " " << c.iTableMode;
        EXPECT_EQ(0, std::memcmp(before.data(), h.Ctx(), before.size()));
    }
    FCU_INIT_PARAM_S st = fcu_test::Param(1080, 1080, kFull, 2);
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Ctrl(nullptr, &st));
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Ctrl(h.Get(), nullptr));
    // A new source size is taken when everything is rebuilt for it.
    EXPECT_EQ(0, Ctrl(h.Get(), 1000, 1000, kFull, 2));
    EXPECT_EQ(992, h.Ctx()->iWorkWidth);
}

// After a rebuild for another circle, a channel shows the view of the new
// circle, not the tables it kept from the old one. A target at the centre
// keeps the channel's key (direction (0, 0), same window) across the two
// circles, so only the invalidation tells the channel to rebuild.
TEST(Ctrl, RebuildRefreshesThePtzChannels)
{
    std::vector<uint8_t> src(1080 * 1080 * 3 / 2);
    for (size_t i = 0; i < src.size(); i++) {
        src[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    }
    auto render = [&src](void *pv, std::vector<uint8_t> *pOut) {
        FCU_IMAGE_S stSrc{1080, 1080, src.data(), nullptr, nullptr};
        pOut->assign(744 * 428 * 3 / 2, 0);
        FCU_IMAGE_S stDst{0, 0, pOut->data(), nullptr, nullptr};
        FCU_PROC_OUT_S stOut{0, &stDst, nullptr};
        FCU_PROC_PARAM_S stReq{};
        stReq.iMountType = 3;
        stReq.iViewMode = 0x100;
        stReq.f32PosX = 0.5f;
        stReq.f32PosY = 0.5f;
        stReq.f32Zoom = 1.0f;
        stReq.iOutWidth = 640;
        stReq.iOutHeight = 480;
        return QmAlgo_FCU_Process(pv, &stSrc, &stReq, &stOut);
    };
    const float af32Smaller[4] = {0.05f, 0.95f, 0.05f, 0.95f};
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(1080, 1080, kFull, 0));
    std::vector<uint8_t> old, rebuilt, fresh;
    ASSERT_EQ(FCU_ERR_PARAM, render(h.Get(), &old));
    ASSERT_EQ(0, Ctrl(h.Get(), 1080, 1080, af32Smaller, 2));
    ASSERT_EQ(FCU_ERR_PARAM, render(h.Get(), &rebuilt));
    fcu_test::Handle f(1);
    ASSERT_EQ(0, f.Init(1080, 1080, kFull, 0));
    ASSERT_EQ(0, Ctrl(f.Get(), 1080, 1080, af32Smaller, 2));
    ASSERT_EQ(FCU_ERR_PARAM, render(f.Get(), &fresh));
    EXPECT_NE(old, rebuilt);
    EXPECT_EQ(fresh, rebuilt);
}

// Every allocation of a rebuild can fail: the handle stays releasable and
// nothing is left behind.
TEST(Ctrl, FailedRebuild)
{
    const int32_t iBefore = fcu_test::TotalHeld();
    for (int32_t n = 1;; n++) {
        void *pv = QmAlgo_FCU_Creat(2);
        FCU_INIT_PARAM_S st = fcu_test::Param(1080, 1080, kFull, 1);
        ASSERT_EQ(0, QmAlgo_FCU_Init(pv, &st));
        st.iTableMode = 2;
        QM_MEM_TestFailAfter(n);
        const int32_t iRet = QmAlgo_FCU_Ctrl(pv, &st);
        QM_MEM_TestFailAfter(0);
        EXPECT_EQ(0, QmAlgo_FCU_Release(pv));
        ASSERT_EQ(iBefore, fcu_test::TotalHeld()) << n;
        if (iRet == 0) {
            EXPECT_GT(n, 15);
            break;
        }
        ASSERT_EQ(FCU_ERR_NOMEM, iRet) << n;
    }
}

} // namespace
