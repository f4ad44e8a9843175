// Outlines of PTZ windows through the exported interface only: configure,
// control, and trace a window onto the source view, the 360-degree panorama
// and the lookup-table view.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qm_algo_fcu.h"

namespace {

class OutlineE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        pv_ = QmAlgo_FCU_Creat(1);
        ASSERT_NE(nullptr, pv_);
        FCU_INIT_PARAM_S st{};
        st.iSrcWidth = 1080;
        st.iSrcHeight = 1080;
        st.iTableMode = 1;
        st.f32Right = 1.0f;
        st.f32Bottom = 1.0f;
        ASSERT_EQ(0, QmAlgo_FCU_Init(pv_, &st));
        st.iTableMode = 0;
        ASSERT_EQ(0, QmAlgo_FCU_Ctrl(pv_, &st));
    }
    void TearDown() override { EXPECT_EQ(0, QmAlgo_FCU_Release(pv_)); }

    // Traces an outline into a buffer of exactly the points the library may
    // write, followed by a guard.
    int32_t Trace(int32_t iMount, int32_t iMode, float x, float y)
    {
        points_.assign(FCU_OUTLINE_MAX_POINTS + kGuard, FCU_POINTF_S{-5.0f, -5.0f});
        stOutline_ = FCU_OUTLINE_S{};
        stOutline_.astLine[0].pstPoints = points_.data();
        FCU_PROC_OUT_S stOut{0, nullptr, &stOutline_};
        FCU_PROC_PARAM_S stReq{};
        stReq.iMountType = iMount;
        stReq.iViewMode = iMode;
        stReq.iOutline = 1;
        stReq.f32PosX = x;
        stReq.f32PosY = y;
        stReq.f32Zoom = 1.0f;
        stReq.iOutWidth = 640;
        stReq.iOutHeight = 480;
        return QmAlgo_FCU_Process(pv_, nullptr, &stReq, &stOut);
    }
    int32_t Count() const
    {
        int32_t n = 0;
        for (int32_t j = 0; j < stOutline_.iLineNum; j++) {
            n += stOutline_.astLine[j].iPointNum;
        }
        return n;
    }

    static constexpr int32_t kGuard = 16;
    void *pv_ = nullptr;
    std::vector<FCU_POINTF_S> points_;
    FCU_OUTLINE_S stOutline_{};
};

// Each view gets chained polylines inside it, and nothing past the points delivered.
TEST_F(OutlineE2E, EveryTargetView)
{
    const struct {
        int32_t iMount, iMode;
        float x, y;
    } aCases[] = {{3, 0x500, 0.75f, 0.35f}, {2, 0x500, 0.3f, 0.7f}, {3, 0x300, 0.75f, 0.35f},
                  {2, 0x300, 0.3f, 0.7f},   {1, 0x700, 0.5f, 0.5f},  {1, 0x700, 0.1f, 0.9f}};
    const int32_t iPtzX = g_iPTZ_x;
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.iMode);
        ASSERT_EQ(0, Trace(c.iMount, c.iMode, c.x, c.y));
        ASSERT_GE(stOutline_.iLineNum, 1);
        ASSERT_LE(stOutline_.iLineNum, 8);
        for (int32_t j = 0; j < stOutline_.iLineNum; j++) {
            EXPECT_GT(stOutline_.astLine[j].iPointNum, 0);
            EXPECT_EQ(stOutline_.astLine[j].pstPoints + stOutline_.astLine[j].iPointNum,
                      stOutline_.astLine[j + 1].pstPoints);
        }
        const int32_t n = Count();
        for (int32_t i = 0; i < n; i++) {
            const FCU_POINTF_S &p = points_[static_cast<size_t>(i)];
            ASSERT_TRUE(p.f32X >= 0.0f && p.f32X <= 1.0f && p.f32Y >= 0.0f && p.f32Y <= 1.0f) << i;
        }
        EXPECT_TRUE(std::all_of(points_.begin() + n, points_.end(),
                                [](const FCU_POINTF_S &p) { return p.f32X == -5.0f && p.f32Y == -5.0f; }));
    }
    // Outlines leave the published PTZ centre alone.
    EXPECT_EQ(iPtzX, g_iPTZ_x);
}

// A wall window centred on the circle: its top edge starts at the lookup
// pixel (212, 120), bows up to row 87 in the middle and ends at (852, 120).
TEST_F(OutlineE2E, WallWindowOnTheLookupView)
{
    ASSERT_EQ(0, Trace(1, 0x700, 0.5f, 0.5f));
    ASSERT_EQ(4, stOutline_.iLineNum);
    const FCU_POLYLINE_S &top = stOutline_.astLine[0];
    ASSERT_GT(top.iPointNum, 2);
    EXPECT_EQ(212.0f / 1064.0f, top.pstPoints[0].f32X);
    EXPECT_EQ(120.0f / 600.0f, top.pstPoints[0].f32Y);
    EXPECT_EQ(852.0f / 1064.0f, top.pstPoints[top.iPointNum - 1].f32X);
    EXPECT_EQ(120.0f / 600.0f, top.pstPoints[top.iPointNum - 1].f32Y);
    float f32MinY = 1.0f;
    for (int32_t i = 0; i < top.iPointNum; i++) {
        f32MinY = std::min(f32MinY, top.pstPoints[i].f32Y);
    }
    EXPECT_EQ(87.0f / 600.0f, f32MinY);
    // The right edge ends at the bottom-right corner (852, 480).
    const FCU_POLYLINE_S &right = stOutline_.astLine[1];
    EXPECT_EQ(852.0f / 1064.0f, right.pstPoints[right.iPointNum - 1].f32X);
    EXPECT_EQ(480.0f / 600.0f, right.pstPoints[right.iPointNum - 1].f32Y);
}

// Windows are not traced onto the views of the other plane, nor onto views
// without a mapping; nothing is written.
TEST_F(OutlineE2E, Refused)
{
    const struct {
        int32_t iMount, iMode;
    } aCases[] = {{1, 0x500}, {1, 0x300}, {3, 0x700}, {3, 0x200}, {3, 0x100}, {7, 0x500}};
    for (const auto &c : aCases) {
        EXPECT_EQ(FCU_ERR_PARAM, Trace(c.iMount, c.iMode, 0.6f, 0.4f));
        EXPECT_EQ(0, stOutline_.iLineNum);
        EXPECT_EQ(-5.0f, points_[0].f32X);
    }
}

} // namespace
