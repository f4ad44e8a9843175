// Coordinate mapping and outline tracing: the four mapping functions, the
// line and window tracers, and the outline request of a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fcu_context.h"
#include "mapping/fcu_coord_map.h"
#include "mapping/fcu_trace.h"
#include "mem/qm_mem_internal.h"
#include "test_util.h"

namespace {

const float kFull[4] = {0, 1, 0, 1};

// A 1080 x 1080 source with the whole frame: working frame 1072, PTZ plane
// 1592 x 1068, panorama 3352 x 524, lookup-table view 1064 x 600.
class CoordMapTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, h_.Init(1080, 1080, kFull, 0)); }
    const FCU_COORD_MAP_S &Map() const { return h_.Ctx()->stCoordMap; }
    FCU_TRACE_S Trace(float f32Rotation = 0.0f) const
    {
        FCU_TRACE_S st{};
        st.iRadius = h_.Ctx()->iRadius;
        st.f32Rotation = f32Rotation;
        st.iWinW = 640;
        return st;
    }
    fcu_test::Handle h_{1};
};

TEST_F(CoordMapTest, PlaneToSourceAndPanoramas)
{
    const FCU_TRACE_S stTrace = Trace();
    const struct {
        float x, y;
        int32_t iSrcX, iSrcY;
        int32_t iCeilRet, iCeilX, iCeilY;
        int32_t iDeskRet, iDeskX, iDeskY;
    } aCases[] = {
        {796, 534, 536, 536, FCU_TRACE_BREAK, 0, 0, FCU_TRACE_BREAK, 0, 0},
        {796, 234, 836, 536, 0, 2514, 234, 0, 838, 290},
        {796, 434, 636, 536, 0, 2514, 434, 0, 838, 90},
        {796, 834, 236, 536, 0, 838, 234, 0, 2514, 290},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.y);
        int32_t x = -1, y = -1;
        EXPECT_EQ(0, Map().stSource.pfnMap(c.x, c.y, &x, &y, Map().stSource.pvParam, &stTrace));
        EXPECT_EQ(c.iSrcX, x);
        EXPECT_EQ(c.iSrcY, y);
        EXPECT_EQ(c.iCeilRet, Map().stPanoCeiling.pfnMap(c.x, c.y, &x, &y, Map().stPanoCeiling.pvParam, &stTrace));
        if (c.iCeilRet == 0) {
            EXPECT_EQ(c.iCeilX, x);
            EXPECT_EQ(c.iCeilY, y);
        }
        EXPECT_EQ(c.iDeskRet, Map().stPanoDesktop.pfnMap(c.x, c.y, &x, &y, Map().stPanoDesktop.pvParam, &stTrace));
        if (c.iDeskRet == 0) {
            EXPECT_EQ(c.iDeskX, x);
            EXPECT_EQ(c.iDeskY, y);
        }
    }
    float fx = 0, fy = 0;
    FCU_PTZPointToWork(796, 534, &fx, &fy, static_cast<const FCU_COORD_SRC_S *>(Map().stSource.pvParam)->pstCommon,
                       &stTrace);
    EXPECT_EQ(536.0f, fx);
    EXPECT_EQ(536.0f, fy);
}

TEST_F(CoordMapTest, WallToLookup)
{
    const FCU_TRACE_S stTrace = Trace();
    const struct {
        float x, y;
        int32_t iRet, iX, iY;
    } aCases[] = {
        {0, 0, 0, 532, 300},     {-320, -180, 0, 212, 120}, {320, 180, 0, 852, 480}, {0, -180, 0, 532, 87},
        {600, 0, 0, 1063, 300},  {0, 300, 0, 532, 599},     {-600, 0, FCU_TRACE_BREAK, 0, 0},
        {0, -300, FCU_TRACE_BREAK, 0, 0},
    };
    for (const auto &c : aCases) {
        int32_t x = -1, y = -1;
        EXPECT_EQ(c.iRet, Map().stWallView.pfnMap(c.x, c.y, &x, &y, Map().stWallView.pvParam, &stTrace)) << c.x << "," << c.y;
        if (c.iRet == 0) {
            EXPECT_EQ(c.iX, x) << c.x << "," << c.y;
            EXPECT_EQ(c.iY, y) << c.x << "," << c.y;
        }
    }
    // Beyond the circle the square roots have no real value: outside.
    int32_t x = 0, y = 0;
    EXPECT_EQ(FCU_TRACE_BREAK, Map().stWallView.pfnMap(0, 5000, &x, &y, Map().stWallView.pvParam, &stTrace));
    EXPECT_EQ(FCU_TRACE_BREAK, Map().stWallView.pfnMap(std::nanf(""), 0, &x, &y, Map().stWallView.pvParam, &stTrace));
}

TEST_F(CoordMapTest, ReleaseClearsTheRecordsOnce)
{
    FCU_COORD_MAP_S stMap = h_.Ctx()->stCoordMap;
    h_.Ctx()->stCoordMap = FCU_COORD_MAP_S{};
    EXPECT_EQ(0, FCU_ReleaseCoordMap(&stMap));
    EXPECT_EQ(nullptr, stMap.stSource.pvParam);
    EXPECT_EQ(nullptr, stMap.stPanoCeiling.pvParam);
    EXPECT_EQ(nullptr, stMap.stPanoDesktop.pvParam);
    EXPECT_EQ(nullptr, stMap.stWallView.pvParam);
    EXPECT_NE(nullptr, stMap.stWallView.pfnMap);
    EXPECT_EQ(0, FCU_ReleaseCoordMap(&stMap));
    EXPECT_EQ(0, FCU_ReleaseCoordMap(nullptr));
}

// Every allocation of the table can fail; what it obtained is given back.
TEST_F(CoordMapTest, FailedBuildGivesBackWhatItTook)
{
    const int32_t iLive = QM_MEM_TestLiveBlocks();
    for (int32_t n = 1; n <= 5; n++) {
        FCU_COORD_MAP_S stMap{};
        QM_MEM_TestFailAfter(n);
        EXPECT_EQ(FCU_ERR_NOMEM, FCU_InitCoordMap(&stMap, h_.Ctx()));
        QM_MEM_TestFailAfter(0);
        EXPECT_EQ(nullptr, stMap.stSource.pvParam);
        EXPECT_EQ(iLive, QM_MEM_TestLiveBlocks());
    }
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_InitCoordMap(nullptr, h_.Ctx()));
}

std::vector<QM_ALG_POINT_S> Traced(const FCU_COORD_ENTRY_S &stEntry, QM_ALG_POINT_S stA, QM_ALG_POINT_S stB,
                                   const FCU_TRACE_S &stTrace, int32_t *piRet, int32_t iCapacity = 8192)
{
    std::vector<QM_ALG_POINT_S> v(8192);
    int32_t n = -1;
    *piRet = FCU_TraceLine(v.data(), &n, iCapacity, stEntry.pfnMap, stEntry.pvParam, &stA, &stB, &stTrace);
    v.resize(static_cast<size_t>(n < 0 ? 0 : n));
    return v;
}

// A map with a jump of a given size after plane x = 5 along the row, or
// diagonally: the tracer keeps a jump of up to 100 pixels (squared distance
// 10000) and cuts the line at a longer one, with the points before it.
int32_t JumpMap(float f32X, float f32Y, int32_t *piX, int32_t *piY, const void *pvParam, const FCU_TRACE_S *)
{
    const int32_t *piJump = static_cast<const int32_t *>(pvParam);
    const int32_t iPast = f32X > 5.0f ? 1 : 0;
    *piX = static_cast<int32_t>(f32X) + iPast * piJump[0];
    *piY = static_cast<int32_t>(f32Y) + iPast * piJump[1];
    return 0;
}

TEST(LineTracer, CutsTheLineAtAJumpOfMoreThan100Pixels)
{
    const FCU_TRACE_S stTrace{};
    const struct {
        int32_t aiJump[2];
        int32_t iRet;
        size_t uPoints;
    } aCases[] = {
        {{99, 0}, 0, 11},               // the step and the jump: 100 pixels, kept
        {{100, 0}, FCU_TRACE_BREAK, 6}, // 101 pixels: cut after x = 5
        {{0, 99}, 0, 11},               // 1^2 + 99^2 = 9802
        {{0, 100}, FCU_TRACE_BREAK, 6}, // 1^2 + 100^2 = 10001
        {{70, 70}, 0, 11},              // 71^2 + 70^2 = 9941
        {{71, 71}, FCU_TRACE_BREAK, 6}, // 72^2 + 71^2 = 10225: each axis under 100, still cut
        {{-300, 0}, FCU_TRACE_BREAK, 6},
    };
    for (const auto &c : aCases) {
        std::vector<QM_ALG_POINT_S> v(64);
        int32_t n = -1;
        const QM_ALG_POINT_S stA = {0, 0}, stB = {10, 0};
        EXPECT_EQ(c.iRet, FCU_TraceLine(v.data(), &n, 64, JumpMap, c.aiJump, &stA, &stB, &stTrace))
            << c.aiJump[0] << "," << c.aiJump[1];
        EXPECT_EQ(c.uPoints, static_cast<size_t>(n)) << c.aiJump[0] << "," << c.aiJump[1];
    }
}

TEST_F(CoordMapTest, LineTracer)
{
    const FCU_TRACE_S stTrace = Trace();
    int32_t iRet = -1;
    // Along x: 11 positions, one point each.
    std::vector<QM_ALG_POINT_S> v = Traced(Map().stSource, {796, 234}, {806, 234}, stTrace, &iRet);
    EXPECT_EQ(0, iRet);
    ASSERT_EQ(11u, v.size());
    for (int32_t i = 0; i < 11; i++) {
        EXPECT_EQ(836, v[static_cast<size_t>(i)].iX);
        EXPECT_EQ(536 + i, v[static_cast<size_t>(i)].iY);
    }
    // Along y: 10 steps.
    v = Traced(Map().stSource, {796, 234}, {799, 244}, stTrace, &iRet);
    EXPECT_EQ(0, iRet);
    ASSERT_EQ(11u, v.size());
    EXPECT_EQ(836, v.front().iX);
    EXPECT_EQ(536, v.front().iY);
    EXPECT_EQ(826, v.back().iX);
    EXPECT_EQ(539, v.back().iY);
    // A segment of one point.
    v = Traced(Map().stSource, {796, 234}, {796, 234}, stTrace, &iRet);
    EXPECT_EQ(0, iRet);
    EXPECT_EQ(1u, v.size());
    // The capacity ends a trace with what it stored.
    v = Traced(Map().stSource, {796, 234}, {806, 234}, stTrace, &iRet, 4);
    EXPECT_EQ(FCU_TRACE_FULL, iRet);
    EXPECT_EQ(4u, v.size());
    int32_t n = 0;
    const QM_ALG_POINT_S stA = {0, 0};
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_TraceLine(nullptr, &n, 10, Map().stSource.pfnMap, Map().stSource.pvParam, &stA,
                                             &stA, &stTrace));
    QM_ALG_POINT_S stOne{};
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_TraceLine(&stOne, &n, 10, Map().stSource.pfnMap, nullptr, &stA, &stA, &stTrace));
}

// An edge across the point straight below the centre is cut at the
// panorama's border: traced forwards it breaks, traced back from its end it
// gives the other part.
TEST_F(CoordMapTest, PanoramaBorderCutsTheEdge)
{
    const FCU_TRACE_S stTrace = Trace(static_cast<float>(6.2831852 - static_cast<double>(std::acos(0.0f))));
    int32_t iRet = -1;
    std::vector<QM_ALG_POINT_S> v = Traced(Map().stPanoCeiling, {776, 234}, {816, 234}, stTrace, &iRet);
    EXPECT_EQ(FCU_TRACE_BREAK, iRet);
    ASSERT_EQ(20u, v.size());
    EXPECT_EQ(3318, v.front().iX);
    EXPECT_EQ(3350, v.back().iX);
    for (const auto &p : v) {
        EXPECT_EQ(234, p.iY);
    }
    v = Traced(Map().stPanoCeiling, {816, 234}, {776, 234}, stTrace, &iRet);
    EXPECT_EQ(FCU_TRACE_BREAK, iRet);
    ASSERT_EQ(20u, v.size());
    EXPECT_EQ(34, v.front().iX);
    EXPECT_EQ(2, v.back().iX);
}

// Outline requests on a controlled 1080 x 1080 handle.
class OutlineTest : public CoordMapTest {
protected:
    void SetUp() override
    {
        CoordMapTest::SetUp();
        FCU_INIT_PARAM_S st = fcu_test::Param(1080, 1080, kFull, 0);
        ASSERT_EQ(0, QmAlgo_FCU_Ctrl(h_.Get(), &st));
        points_.assign(FCU_OUTLINE_MAX_POINTS, FCU_POINTF_S{-7.0f, -7.0f});
        stOutline_ = FCU_OUTLINE_S{};
        stOutline_.iLineNum = -1;
        stOutline_.astLine[0].pstPoints = points_.data();
        stOut_ = FCU_PROC_OUT_S{0, nullptr, &stOutline_};
    }
    int32_t Outline(int32_t iMount, int32_t iMode, float x, float y, float z = 1.0f, int32_t iOutW = 640)
    {
        FCU_PROC_PARAM_S st{};
        st.iMountType = iMount;
        st.iViewMode = iMode;
        st.iOutline = 1;
        st.f32PosX = x;
        st.f32PosY = y;
        st.f32Zoom = z;
        st.iOutWidth = iOutW;
        st.iOutHeight = 480;
        return QmAlgo_FCU_Process(h_.Get(), nullptr, &st, &stOut_);
    }
    int32_t Delivered() const
    {
        int32_t n = 0;
        for (int32_t j = 0; j < stOutline_.iLineNum; j++) {
            n += stOutline_.astLine[j].iPointNum;
        }
        return n;
    }
    std::vector<FCU_POINTF_S> points_;
    FCU_OUTLINE_S stOutline_{};
    FCU_PROC_OUT_S stOut_{};
};

// The polylines follow each other in the caller's buffer, each entry
// pointing just past the previous one; the points are fractions of the view.
TEST_F(OutlineTest, PolylinesAreChained)
{
    const struct {
        int32_t iMount, iMode;
        float x, y;
    } aCases[] = {{3, 0x500, 0.7f, 0.4f}, {2, 0x500, 0.3f, 0.6f}, {3, 0x300, 0.7f, 0.4f}, {2, 0x3000, 0.3f, 0.6f},
                  {1, 0x700, 0.5f, 0.5f}, {1, 0x700, 0.2f, 0.7f}};
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.iMode);
        std::fill(points_.begin(), points_.end(), FCU_POINTF_S{-7.0f, -7.0f});
        stOutline_.iLineNum = -1;
        ASSERT_EQ(0, Outline(c.iMount, c.iMode, c.x, c.y));
        ASSERT_GE(stOutline_.iLineNum, 1);
        EXPECT_LE(stOutline_.iLineNum, 8);
        EXPECT_EQ(points_.data(), stOutline_.astLine[0].pstPoints);
        for (int32_t j = 0; j < stOutline_.iLineNum; j++) {
            EXPECT_GT(stOutline_.astLine[j].iPointNum, 0);
            EXPECT_EQ(stOutline_.astLine[j].pstPoints + stOutline_.astLine[j].iPointNum,
                      stOutline_.astLine[j + 1].pstPoints);
        }
        for (int32_t i = 0; i < Delivered(); i++) {
            ASSERT_GE(points_[static_cast<size_t>(i)].f32X, -0.01f);
            ASSERT_LE(points_[static_cast<size_t>(i)].f32X, 1.01f);
            ASSERT_GE(points_[static_cast<size_t>(i)].f32Y, -0.01f);
            ASSERT_LE(points_[static_cast<size_t>(i)].f32Y, 1.01f);
        }
        EXPECT_EQ(-7.0f, points_[static_cast<size_t>(Delivered())].f32X);
    }
}

// On the source view of a 1080 x 1080 source the crop origin is 0, so a
// traced pixel is delivered as pixel / 1080.
TEST_F(OutlineTest, SourceViewPointsAreFractionsOfTheSource)
{
    ASSERT_EQ(0, Outline(3, 0x500, 0.8f, 0.5f));
    ASSERT_GE(stOutline_.iLineNum, 1);
    const FCU_COORD_MAP_S &m = Map();
    // The first point is the source pixel of the window's first corner.
    const int32_t px = 322, py = 0;  // 1072 * 0.8 - 536, rounded; straight right of the centre
    const int32_t hx = h_.Ctx()->iPtzHomeX, hy = h_.Ctx()->iPtzHomeY;
    FCU_PTZ_WINDOW_S stWin = {hx, hy - 322, 640, 360};
    QM_ALG_POINT_S astCorner[4];
    FCU_GetPTZCorners(&stWin, astCorner, hx, hy, FCU_MOUNT_IDX_CEILING);
    FCU_TRACE_S stTrace = Trace(0.0f);
    stTrace.iDirX = px;
    stTrace.iDirY = py;
    int32_t x = 0, y = 0;
    ASSERT_EQ(0, m.stSource.pfnMap(static_cast<float>(astCorner[0].iX), static_cast<float>(astCorner[0].iY), &x, &y,
                                   m.stSource.pvParam, &stTrace));
    EXPECT_EQ(static_cast<float>(x) / 1080.0f, points_[0].f32X);
    EXPECT_EQ(static_cast<float>(y) / 1080.0f, points_[0].f32Y);
}

TEST_F(OutlineTest, RefusedAndEmptyOutlines)
{
    // Flags without a mapping, and windows of the other plane.
    const struct {
        int32_t iMount, iMode;
    } aRefused[] = {{3, 0x100}, {3, 0x200}, {1, 0x500}, {1, 0x300}, {3, 0x700}, {2, 0x1234}, {0, 0x500}, {5, 0x700}};
    for (const auto &c : aRefused) {
        EXPECT_EQ(FCU_ERR_PARAM, Outline(c.iMount, c.iMode, 0.7f, 0.4f)) << c.iMount << " " << std::hex << c.iMode;
        EXPECT_EQ(-1, stOutline_.iLineNum);
    }
    // A window without pixels, or a target absurdly far away.
    EXPECT_EQ(FCU_ERR_PARAM, Outline(3, 0x500, 0.7f, 0.4f, 1.0f, -640));
    EXPECT_EQ(FCU_ERR_PARAM, Outline(3, 0x500, 5000.0f, 0.4f));
    EXPECT_EQ(-1, stOutline_.iLineNum);
    EXPECT_EQ(-7.0f, points_[0].f32X);
    // Missing records.
    FCU_PROC_PARAM_S st{};
    st.iMountType = 3;
    st.iViewMode = 0x500;
    st.iOutline = 1;
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Process(h_.Get(), nullptr, &st, nullptr));
    FCU_OUTLINE_S stNoBuffer{};
    FCU_PROC_OUT_S stOut{0, nullptr, &stNoBuffer};
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Process(h_.Get(), nullptr, &st, &stOut));
    // A position outside 0..1 is traced all the same; a window whose first
    // corner lies outside the panorama has no polyline.
    EXPECT_EQ(0, Outline(3, 0x500, 1.5f, 0.5f));
    EXPECT_EQ(0, Outline(3, 0x300, 0.5f, -0.3f));
    EXPECT_EQ(0, stOutline_.iLineNum);
}

// A target at the centre has no direction: the outline is traced unturned.
TEST_F(OutlineTest, TargetAtTheCentre)
{
    ASSERT_EQ(0, Outline(2, 0x500, 0.5f, 0.5f));
    EXPECT_GE(stOutline_.iLineNum, 1);
}

// The largest windows of a large circle have more perimeter than the buffer:
// the trace stops at the limit and delivers exactly what it counted.
TEST(OutlineLimit, StopsAtTheBuffer)
{
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(10240, 10240, kFull, 0));
    FCU_INIT_PARAM_S st = fcu_test::Param(10240, 10240, kFull, 0);
    ASSERT_EQ(0, QmAlgo_FCU_Ctrl(h.Get(), &st));
    std::vector<FCU_POINTF_S> points(FCU_OUTLINE_MAX_POINTS + 16, FCU_POINTF_S{-7.0f, -7.0f});
    FCU_OUTLINE_S stOutline{};
    stOutline.astLine[0].pstPoints = points.data();
    FCU_PROC_OUT_S stOut{0, nullptr, &stOutline};
    FCU_PROC_PARAM_S stReq{};
    stReq.iMountType = 1;
    stReq.iViewMode = 0x700;
    stReq.iOutline = 1;
    stReq.f32PosX = 0.5f;
    stReq.f32PosY = 0.5f;
    stReq.f32Zoom = 4.0f;
    stReq.iSizeMode = 4;
    ASSERT_EQ(0, QmAlgo_FCU_Process(h.Get(), nullptr, &stReq, &stOut));
    int32_t n = 0;
    for (int32_t j = 0; j < stOutline.iLineNum; j++) {
        n += stOutline.astLine[j].iPointNum;
    }
    EXPECT_EQ(FCU_OUTLINE_MAX_POINTS, n);
    EXPECT_EQ(-7.0f, points[FCU_OUTLINE_MAX_POINTS].f32X);
}

// Before the first reconfiguration an outline request does nothing.
TEST(OutlineRequest, NeedsAReconfiguration)
{
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(1080, 1080, kFull, 0));
    std::vector<FCU_POINTF_S> points(FCU_OUTLINE_MAX_POINTS);
    FCU_OUTLINE_S stOutline{};
    stOutline.iLineNum = -3;
    stOutline.astLine[0].pstPoints = points.data();
    FCU_PROC_OUT_S stOut{0, nullptr, &stOutline};
    FCU_PROC_PARAM_S stReq{};
    stReq.iMountType = 3;
    stReq.iViewMode = 0x500;
    stReq.iOutline = 1;
    stReq.f32PosX = 0.7f;
    stReq.f32PosY = 0.4f;
    stReq.f32Zoom = 1.0f;
    stReq.iOutWidth = 640;
    stReq.iOutHeight = 480;
    const int32_t iX = g_iPTZ_x;
    EXPECT_EQ(0, QmAlgo_FCU_Process(h.Get(), nullptr, &stReq, &stOut));
    EXPECT_EQ(-3, stOutline.iLineNum);
    FCU_INIT_PARAM_S st = fcu_test::Param(1080, 1080, kFull, 0);
    ASSERT_EQ(0, QmAlgo_FCU_Ctrl(h.Get(), &st));
    EXPECT_EQ(0, QmAlgo_FCU_Process(h.Get(), nullptr, &stReq, &stOut));
    EXPECT_GE(stOutline.iLineNum, 1);
    EXPECT_EQ(iX, g_iPTZ_x);
}

} // namespace
