// PTZ views: plane geometry and home points, point conversions, window
// corners and their publication, window placement, the channel slots with
// their table reuse and polar cache, the bilinear sampling, and the choices
// that keep every request well defined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/fcu_publish.h"
#include "core/fcu_geometry.h"
#include "core/fcu_context.h"
#include "ptz/fcu_ptz_place.h"
#include "mem/qm_mem_internal.h"
#include "ptz/fcu_ptz_geometry.h"
#include "ptz/fcu_ptz_map.h"
#include "ptz/fcu_ptz_render.h"
#include "kernels/fcu_kernels.h"
#include "test_util.h"

namespace {

const float kFull[4] = {0, 1, 0, 1};

// A working frame of the given sides with its circle, planes and home points,
// built from the derivations the handle runs.
FCU_CONTEXT_S PlaneContext(int32_t iWorkW, int32_t iWorkH)
{
    FCU_CONTEXT_S x{};
    x.iWorkWidth = iWorkW;
    x.iWorkHeight = iWorkH;
    x.iWorkStride = iWorkW;
    x.iWorkStrideC = (iWorkW + 1) >> 1;
    x.iHalfWidth = iWorkW >> 1;
    x.iHalfHeight = iWorkH >> 1;
    x.iRadiusRef = std::min(x.iHalfWidth - 1, x.iHalfHeight - 1);
    EXPECT_EQ(0, FCU_CalcCircle(&x));
    EXPECT_EQ(0, FCU_InitPTZPlane(&x));
    x.stPtzPlane.stAux.iWidth = 2 * (x.iRadiusUse & ~1);
    x.stPtzPlane.stAux.iHeight = x.stPtzPlane.stAux.iWidth;
    EXPECT_EQ(0, FCU_InitPTZHome(&x));
    EXPECT_EQ(0, FCU_InitWallHome(&x));
    return x;
}

TEST(PtzGeometry, PlanesAndHomePoints)
{
    const struct {
        int32_t iW, iH;
        int32_t iPw, iPh, iHomeX, iHomeY, iWall, iWallHome;
    } aCases[] = {
        {1072, 1072, 1592, 1068, 796, 534, 1068, 534},
        {1088, 1088, 1616, 1084, 808, 542, 1084, 542},
        {1000, 1000, 1484, 996, 742, 498, 996, 498},
        {800, 608, 888, 604, 444, 302, 604, 302},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.iW);
        const FCU_CONTEXT_S x = PlaneContext(c.iW, c.iH);
        EXPECT_EQ(c.iPw, x.stPtzPlane.stMain.iWidth);
        EXPECT_EQ(c.iPh, x.stPtzPlane.stMain.iHeight);
        EXPECT_EQ((c.iPw + 1) >> 1, x.stPtzPlane.stMain.iWidthC);
        EXPECT_EQ(c.iHomeX, x.iPtzHomeX);
        EXPECT_EQ(c.iHomeY, x.iPtzHomeY);
        EXPECT_EQ(c.iWall, x.stPtzPlane.stAux.iWidth);
        EXPECT_EQ(c.iWallHome, x.iWallHomeX);
        EXPECT_EQ(c.iWallHome, x.iWallHomeY);
    }
}

TEST(PtzGeometry, PointConversions)
{
    int32_t u = 0, v = 0;
    FCU_FishToPTZ(0, -300, &u, &v, 544);
    EXPECT_EQ(0, u);
    EXPECT_EQ(-300, v);
    FCU_FishToPTZ(100, -300, &u, &v, 544);
    EXPECT_EQ(100, u);
    EXPECT_EQ(-294, v);
    float fx = 0, fy = 0;
    FCU_PTZToFish(0.0f, -300.0f, &fx, &fy, 544, 0.0f);
    EXPECT_NEAR(300.0f, fx, 0.01f);
    EXPECT_NEAR(0.0f, fy, 0.01f);
    // A point straight above the plane centre goes to the direction of the turn.
    FCU_PTZToFish(0.0f, -200.0f, &fx, &fy, 544, 1.0f);
    EXPECT_NEAR(200.0f * std::cos(1.0f), fx, 0.01f);
    EXPECT_NEAR(-200.0f * std::sin(1.0f), fy, 0.01f);
}

struct Corners {
    int32_t iRet;
    QM_ALG_POINT_S ast[4];
};

Corners CornersOf(int32_t iX, int32_t iY, int32_t iW, int32_t iH, int32_t iHx, int32_t iHy, int32_t iMount)
{
    Corners c{};
    const FCU_PTZ_WINDOW_S stWin = {iX, iY, iW, iH};
    c.iRet = FCU_GetPTZCorners(&stWin, c.ast, iHx, iHy, iMount);
    return c;
}

#define EXPECT_POINT(pt, x, y)                                                                                         \
    do {                                                                                                               \
        EXPECT_EQ((x), (pt).iX);                                                                                       \
        EXPECT_EQ((y), (pt).iY);                                                                                       \
    } while (0)

TEST(PtzCorners, TurnedAboutTheHomePoint)
{
    const int32_t hx = 796, hy = 534;
    const Corners d = CornersOf(hx, hy - 300, 640, 360, hx, hy, FCU_MOUNT_IDX_DESKTOP);
    EXPECT_EQ(0, d.iRet);
    EXPECT_POINT(d.ast[0], hx - 319, hy - 479);
    EXPECT_POINT(d.ast[1], hx + 320, hy - 479);
    EXPECT_POINT(d.ast[2], hx - 319, hy - 119);
    EXPECT_POINT(d.ast[3], hx + 320, hy - 119);
    const Corners c = CornersOf(hx, hy - 300, 640, 360, hx, hy, FCU_MOUNT_IDX_CEILING);
    EXPECT_EQ(0, c.iRet);
    EXPECT_POINT(c.ast[0], hx + 320, hy - 119);
    EXPECT_POINT(c.ast[1], hx - 319, hy - 119);
    EXPECT_POINT(c.ast[2], hx + 320, hy - 479);
    EXPECT_POINT(c.ast[3], hx - 319, hy - 479);
}

// Less than 10 plane pixels from the home point is refused; on the home
// point itself the corners are axis-aligned.
TEST(PtzCorners, DistanceRule)
{
    const Corners at = CornersOf(100, 200, 64, 36, 100, 200, FCU_MOUNT_IDX_CEILING);
    EXPECT_EQ(FCU_ERR_PARAM, at.iRet);
    EXPECT_POINT(at.ast[0], 68, 182);
    EXPECT_POINT(at.ast[3], 132, 218);
    const Corners nine = CornersOf(100, 191, 64, 36, 100, 200, FCU_MOUNT_IDX_CEILING);
    EXPECT_EQ(FCU_ERR_PARAM, nine.iRet);
    EXPECT_NE(68, nine.ast[0].iX);
    EXPECT_EQ(0, CornersOf(100, 190, 64, 36, 100, 200, FCU_MOUNT_IDX_CEILING).iRet);
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_GetPTZCorners(nullptr, nullptr, 0, 0, 0));
}

TEST(PtzCorners, WallCornersAndTheirFisheyeImage)
{
    const FCU_CONTEXT_S x = PlaneContext(1072, 1072);
    const Corners w = CornersOf(534, 534, 640, 360, 534, 534, FCU_MOUNT_IDX_WALL);
    EXPECT_EQ(0, w.iRet);
    EXPECT_POINT(w.ast[0], -320, -180);
    EXPECT_POINT(w.ast[1], 320, -180);
    EXPECT_POINT(w.ast[2], -320, 180);
    EXPECT_POINT(w.ast[3], 320, 180);
    const FCU_PTZ_WINDOW_S stWin = {534, 534, 640, 360};
    ASSERT_EQ(0, FCU_WallCornersToFish(&x, &stWin, FCU_MOUNT_IDX_WALL));
    const int32_t iRp = 534;
    const int32_t X = static_cast<int32_t>(std::sqrt(static_cast<float>(iRp * iRp - 180 * 180)) * -320.0f / 534.0f);
    EXPECT_POINT(g_astPointOnPTZ[0], -320, -180);
    EXPECT_POINT(g_astPointOnFish[0], X, -180);
    EXPECT_POINT(g_astPointOnFish[3], -X, 180);
}

// The fit test stops at the first corner outside the circle: later entries
// keep what they held.
TEST(PtzCorners, FirstFailingCornerChangesOnlyItsEntry)
{
    const FCU_CONTEXT_S x = PlaneContext(1072, 1072);
    for (int i = 0; i < 4; i++) {
        FCU_PublishPoint(&g_astPointOnFish[i], 7777, 7777);
    }
    // A wide desktop window far up: its first corner is the far one, outside the circle.
    const FCU_PTZ_WINDOW_S stWin = {796, 100, 744, 428};
    EXPECT_EQ(FCU_ERR_PARAM, FCU_PTZCornersToFish(&x, &stWin, FCU_MOUNT_IDX_DESKTOP));
    EXPECT_NE(7777, g_astPointOnFish[0].iX);
    for (int i = 1; i < 4; i++) {
        EXPECT_POINT(g_astPointOnFish[i], 7777, 7777);
    }
    // A corner on the plane's centre row has no arc: it fails the test. A
    // ceiling window 181 rows above the home point has P0 on that row.
    const FCU_PTZ_WINDOW_S stCentreRow = {796, 534 - 181, 640, 360};
    EXPECT_EQ(FCU_ERR_PARAM, FCU_PTZCornersToFish(&x, &stCentreRow, FCU_MOUNT_IDX_CEILING));
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_PTZCornersToFish(&x, nullptr, 0));
}

// Window sizes and placement on a 1080 x 1080 source with the whole frame.
class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, h_.Init(1080, 1080, kFull, 1)); }
    FCU_PROC_PARAM_S Req(int32_t iMount, float x, float y, float z = 1.0f) const
    {
        FCU_PROC_PARAM_S st{};
        st.iMountType = iMount;
        st.iViewMode = 0x100;
        st.f32PosX = x;
        st.f32PosY = y;
        st.f32Zoom = z;
        st.iOutWidth = 640;
        st.iOutHeight = 480;
        return st;
    }
    int32_t Place(const FCU_PROC_PARAM_S &stReq, FCU_VIEW_REQ_S *pstView, FCU_WINDOW_SIZE_S *pstSize)
    {
        FCU_CalcWindowSizes(h_.Ctx(), &stReq, pstSize);
        return FCU_PlacePTZWindow(h_.Ctx(), &stReq, pstSize, pstView);
    }
    fcu_test::Handle h_{1};
};

TEST_F(PlacementTest, WindowSizes)
{
    const struct {
        float z;
        int32_t iSizeMode;
        int32_t iW, iH, iMargin;
    } aCases[] = {{1.0f, 0, 640, 360, 35}, {2.0f, 0, 744, 428, 63}, {0.25f, 0, 320, 180, 12}, {1.0f, 4, 744, 428, 40}};
    for (const auto &c : aCases) {
        FCU_PROC_PARAM_S stReq = Req(1, 0.5f, 0.5f, c.z);
        stReq.iSizeMode = c.iSizeMode;
        FCU_WINDOW_SIZE_S st{};
        FCU_CalcWindowSizes(h_.Ctx(), &stReq, &st);
        EXPECT_EQ(c.iW, st.iW) << c.z;
        EXPECT_EQ(c.iH, st.iH) << c.z;
        EXPECT_EQ(c.iMargin, static_cast<int32_t>(FCU_WallMargin(st.f32Zoom, st.iW))) << c.z;
    }
    // A circle of radius 300: the zoom is forced to 1 and the largest window is lower.
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(608, 608, kFull, 0));
    ASSERT_EQ(300, h.Ctx()->iRadius);
    FCU_PROC_PARAM_S stReq = Req(3, 0.5f, 0.5f, 3.0f);
    stReq.iSizeMode = 4;
    FCU_WINDOW_SIZE_S st{};
    FCU_CalcWindowSizes(h.Ctx(), &stReq, &st);
    EXPECT_EQ(416, st.iW);
    EXPECT_EQ(232, st.iH);
    EXPECT_EQ(1.0f, st.f32Zoom);
}

TEST_F(PlacementTest, WallPlacement)
{
    const struct {
        float x, y, z;
        int32_t iX, iY, iW, iH;
    } aCases[] = {
        {0.5f, 0.5f, 1.0f, 534, 534, 640, 360},  {0.9f, 0.5f, 1.0f, 746, 534, 640, 360},
        {0.0f, 0.0f, 1.0f, 322, 449, 640, 360},  {0.5f, 0.5f, 2.0f, 534, 534, 744, 428},
        {0.5f, 0.5f, 0.25f, 534, 534, 320, 180},
    };
    for (const auto &c : aCases) {
        FCU_VIEW_REQ_S stView{};
        FCU_WINDOW_SIZE_S stSize{};
        ASSERT_EQ(0, Place(Req(1, c.x, c.y, c.z), &stView, &stSize)) << c.x << "," << c.y;
        EXPECT_EQ(c.iX, stView.iPtzX) << c.x << "," << c.y;
        EXPECT_EQ(c.iY, stView.iPtzY) << c.x << "," << c.y;
        EXPECT_EQ(c.iW, stView.iPtzW);
        EXPECT_EQ(c.iH, stView.iPtzH);
        EXPECT_EQ(640, stView.iOutWidth);
        EXPECT_EQ(360, stView.iOutHeight);
        EXPECT_EQ(c.iX, g_iPTZ_x);
        EXPECT_EQ(c.iY, g_iPTZ_y);
    }
}

TEST_F(PlacementTest, CeilingPlacementCarriesTheDirection)
{
    FCU_VIEW_REQ_S stView{};
    FCU_WINDOW_SIZE_S stSize{};
    ASSERT_EQ(0, Place(Req(3, 0.5f, 0.25f), &stView, &stSize));
    EXPECT_EQ(796, stView.iPtzX);
    EXPECT_EQ(267, stView.iPtzY);
    EXPECT_EQ(0, stView.iDirX);
    EXPECT_EQ(-267, stView.iDirY);
    EXPECT_EQ(640, stView.iOutWidth);
    EXPECT_EQ(360, stView.iOutHeight);
}

TEST_F(PlacementTest, PositionRange)
{
    FCU_VIEW_REQ_S stView{};
    FCU_WINDOW_SIZE_S stSize{};
    FCU_PublishInt(&g_iPTZ_x, 4242);
    for (int32_t iMount : {1, 3}) {
        EXPECT_EQ(FCU_ERR_PARAM, Place(Req(iMount, 1.0f, 0.5f), &stView, &stSize));
        EXPECT_EQ(FCU_ERR_PARAM, Place(Req(iMount, 0.5f, 1.0f), &stView, &stSize));
        EXPECT_EQ(FCU_ERR_PARAM, Place(Req(iMount, -0.01f, 0.5f), &stView, &stSize));
        EXPECT_EQ(FCU_ERR_PARAM, Place(Req(iMount, std::nanf(""), 0.5f), &stView, &stSize));
    }
    EXPECT_EQ(4242, g_iPTZ_x);
    // 0 is inside the range; a ceiling target at the frame's corner lies
    // beyond the PTZ plane all the same.
    EXPECT_EQ(0, Place(Req(1, 0.0f, 0.0f), &stView, &stSize));
    EXPECT_EQ(FCU_ERR_PARAM, Place(Req(3, 0.0f, 0.0f), &stView, &stSize));
    EXPECT_EQ(0, Place(Req(3, 0.25f, 0.5f), &stView, &stSize));
}

// The bilinear sampler: an entry on a whole pixel returns that pixel, half
// way between two gives their mean, truncated; a neighbourhood leaving the
// plane is clamped to it.
TEST(PtzSampling, BilinearEntries)
{
    std::vector<uint8_t> plane(8 * 6);
    for (size_t i = 0; i < plane.size(); i++) {
        plane[i] = static_cast<uint8_t>(i * 37 % 251);
    }
    // Width and step left 0, as in a record written before they existed: a packed plane.
    const FCU_SAMPLE_PLANE_S stPlane = {plane.data(), 8, 6, 0, 1.0f, 1.0f, 0.0f, 0, 0};
    const FCU_SUBPIX_S astMap[] = {{8, 16}, {12, 16}, {63 * 8, 16}, {7 * 8 + 4, 5 * 8 + 4}, {0, 47 * 8}};
    uint8_t au8Out[5] = {};
    FCU_SampleRowBilinear_C(&stPlane, astMap, au8Out, 5);
    EXPECT_EQ(plane[2 * 8 + 1], au8Out[0]);
    EXPECT_EQ((plane[2 * 8 + 1] + plane[2 * 8 + 2]) / 2, au8Out[1]);
    EXPECT_EQ(plane[2 * 8 + 7], au8Out[2]);
    EXPECT_EQ(plane[5 * 8 + 7], au8Out[3]);
    EXPECT_EQ(plane[5 * 8 + 0], au8Out[4]);
}

// The integer kernel gives the reference kernel's bytes for every
// unstretched plane: random planes and entries (inside the plane and far
// outside it), row lengths from 1 up, misaligned rows, crop offsets.
TEST(PtzSampling, IntegerKernelMatchesTheReference)
{
    std::mt19937 rng(12345);
    const int32_t aiCount[] = {1, 2, 3, 7, 8, 15, 16, 31, 33, 64, 67, 640, 1920};
    for (int32_t iCase = 0; iCase < 40; iCase++) {
        const int32_t iStride = 1 + static_cast<int32_t>(rng() % 700);
        const int32_t iRows = 1 + static_cast<int32_t>(rng() % 500);
        std::vector<uint8_t> plane(static_cast<size_t>(iStride) * static_cast<size_t>(iRows));
        for (uint8_t &u : plane) {
            u = static_cast<uint8_t>(rng());
        }
        FCU_SAMPLE_PLANE_S stPlane = {plane.data(), iStride, iRows, static_cast<int32_t>(rng() % 40), 1.0f, 1.0f,
                                      static_cast<float>(rng() % 40), iStride, 1};
        ASSERT_TRUE(FCU_SamplePlaneIsUnstretched(&stPlane));
        const int32_t n = aiCount[iCase % 13];
        std::vector<FCU_SUBPIX_S> map(static_cast<size_t>(n) + 1);
        for (FCU_SUBPIX_S &e : map) {
            const bool bFar = rng() % 8 == 0;
            e.u16X = static_cast<uint16_t>(bFar ? rng() : rng() % static_cast<uint32_t>(8 * iStride + 16));
            e.u16Y = static_cast<uint16_t>(bFar ? rng() : rng() % static_cast<uint32_t>(8 * iRows + 16));
        }
        // Start one entry in, so that the rows are not aligned.
        std::vector<uint8_t> ref(static_cast<size_t>(n) + 3, 0), fast(static_cast<size_t>(n) + 3, 0);
        FCU_SampleRowBilinear_C(&stPlane, map.data() + 1, ref.data() + 1, n);
        FCU_SampleRowBilinearQ3_C(&stPlane, map.data() + 1, fast.data() + 1, n);
        ASSERT_EQ(0, std::memcmp(ref.data(), fast.data(), ref.size())) << "case " << iCase;
    }
    // A stretched plane or a fractional offset is not for the integer kernel.
    std::vector<uint8_t> one(4);
    const FCU_SAMPLE_PLANE_S stStretched = {one.data(), 2, 2, 0, 1.5f, 1.0f, 0.0f, 2, 1};
    const FCU_SAMPLE_PLANE_S stShifted = {one.data(), 2, 2, 0, 1.0f, 1.0f, 0.5f, 2, 1};
    EXPECT_FALSE(FCU_SamplePlaneIsUnstretched(&stStretched));
    EXPECT_FALSE(FCU_SamplePlaneIsUnstretched(&stShifted));
}

// A 1080 x 1080 handle with a source frame, for requests at the slot level.
class SlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, h_.Init(1080, 1080, kFull, 0));
        src_.resize(1080 * 1080 * 3 / 2);
        for (size_t i = 0; i < src_.size(); i++) {
            src_[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
        }
        stSrc_ = FCU_IMAGE_S{1080, 1080, src_.data(), src_.data() + 1080 * 1080,
                             src_.data() + 1080 * 1080 + 1080 * 1080 / 4};
        out_.assign(1 << 20, 0);
        stOut_ = FCU_IMAGE_S{0, 0, out_.data(), out_.data() + 640 * 360, out_.data() + 640 * 360 * 5 / 4};
    }
    int32_t Build(int32_t iSlot, int32_t iRho, int32_t iDirX, int32_t iDirY, int32_t w = 640, int32_t h = 360)
    {
        const FCU_PTZ_WINDOW_S stWin = {h_.Ctx()->iPtzHomeX, h_.Ctx()->iPtzHomeY - iRho, w, h};
        return FCU_BuildPTZMap(h_.Ctx(), iSlot, &stWin, FCU_MOUNT_IDX_CEILING, iDirX, iDirY);
    }
    FCU_PTZ_SLOT_S &Slot(int32_t i) { return h_.Ctx()->astPtzSlot[i]; }

    fcu_test::Handle h_{1};
    std::vector<uint8_t> src_;
    std::vector<uint8_t> out_;
    FCU_IMAGE_S stSrc_{};
    FCU_IMAGE_S stOut_{};
};

TEST_F(SlotTest, SameRequestBuildsOnce)
{
    ASSERT_EQ(0, Build(0, 300, 300, 0));
    Slot(0).pstMapY[0].u16X = 12345;
    ASSERT_EQ(0, Build(0, 300, 300, 0));
    EXPECT_EQ(12345, Slot(0).pstMapY[0].u16X);
    ASSERT_EQ(0, Build(0, 300, 0, 300));
    EXPECT_NE(12345, Slot(0).pstMapY[0].u16X);
}

// A turn at the same distance keeps the polar values; so does a change of
// distance of up to 2 pixels; 3 pixels recompute them.
TEST_F(SlotTest, PolarCacheRules)
{
    const struct {
        int32_t iRho;
        int32_t iDirX, iDirY;
        bool bKept;
    } aSteps[] = {{300, 0, 300, true}, {302, 302, 0, true}, {303, 0, -303, false}};
    ASSERT_EQ(0, Build(1, 300, 300, 0));
    for (const auto &s : aSteps) {
        FCU_POLAR_S *pstPolar = Slot(1).pstPolar;
        pstPolar[0].f32Rho = -1.0f;
        ASSERT_EQ(0, Build(1, s.iRho, s.iDirX, s.iDirY));
        EXPECT_EQ(pstPolar, Slot(1).pstPolar);
        EXPECT_EQ(s.bKept, Slot(1).pstPolar[0].f32Rho == -1.0f) << s.iRho;
        if (!s.bKept) {
            EXPECT_EQ(static_cast<float>(303), Slot(1).f32PolarDist);
        } else {
            EXPECT_EQ(300.0f, Slot(1).f32PolarDist);
        }
    }
}

// A smaller window keeps the table blocks; the polar cache is replaced.
TEST_F(SlotTest, SmallerWindowKeepsTheBlocks)
{
    ASSERT_EQ(0, Build(2, 300, 300, 0, 640, 360));
    const FCU_SUBPIX_S *pstY = Slot(2).pstMapY;
    ASSERT_EQ(0, Build(2, 300, 300, 0, 320, 180));
    EXPECT_EQ(pstY, Slot(2).pstMapY);
    EXPECT_EQ(4 * 640 * 360, Slot(2).iMapBytes);
    EXPECT_EQ(320, Slot(2).iPolarWidth);
    // The chroma entry of a 2 x 2 block is half the luma position of its bottom-right pixel.
    EXPECT_EQ(Slot(2).pstMapY[320 + 1].u16X / 2, Slot(2).pstMapC[0].u16X);
    EXPECT_EQ(Slot(2).pstMapY[320 + 1].u16Y / 2, Slot(2).pstMapC[0].u16Y);
}

TEST_F(SlotTest, ChannelSlots)
{
    const FCU_PTZ_WINDOW_S stWin = {h_.Ctx()->iPtzHomeX, h_.Ctx()->iPtzHomeY - 300, 640, 360};
    EXPECT_EQ(FCU_ERR_PARAM, FCU_RenderPTZSlot(h_.Ctx(), FCU_PTZMountOfIndex(0), &stSrc_, &stOut_, -1, &stWin, 300, 0));
    EXPECT_EQ(nullptr, Slot(8).pstMapY);
    ASSERT_EQ(0, FCU_RenderPTZSlot(h_.Ctx(), FCU_PTZMountOfIndex(0), &stSrc_, &stOut_, 9, &stWin, 300, 0));
    EXPECT_NE(nullptr, Slot(0).pstMapY);
    Slot(0).pstMapY[0].u16X = 4321;
    ASSERT_EQ(0, FCU_RenderPTZSlot(h_.Ctx(), FCU_PTZMountOfIndex(0), &stSrc_, &stOut_, -9, &stWin, 300, 0));
    EXPECT_EQ(4321, Slot(0).pstMapY[0].u16X);
    EXPECT_EQ(640, stOut_.iWidth);
    EXPECT_EQ(360, stOut_.iHeight);
}

// The wall table's window corner is made even: a window centred at
// (Rp + 321, Rp + 181) starts at the plane point (Rp, Rp), whose first pixel
// samples the circle centre plus half a pixel.
TEST_F(SlotTest, WallTableOrigin)
{
    const int32_t iRp = h_.Ctx()->iRadiusUse;
    const FCU_PTZ_WINDOW_S stWin = {iRp + 321, iRp + 181, 640, 360};
    ASSERT_EQ(0, FCU_BuildWallMap(h_.Ctx(), 4, &stWin, FCU_MOUNT_IDX_WALL));
    EXPECT_EQ(8 * 536 + 4, Slot(4).pstMapY[0].u16X);
    EXPECT_EQ(8 * 536 + 4, Slot(4).pstMapY[0].u16Y);
    Slot(4).pstMapY[0].u16X = 1;
    ASSERT_EQ(0, FCU_BuildWallMap(h_.Ctx(), 4, &stWin, FCU_MOUNT_IDX_WALL));
    EXPECT_EQ(1, Slot(4).pstMapY[0].u16X);
}

// A window centred on the home point (a target at the circle centre) has no
// axis and no direction: its tables are those of a view straight up from the
// centre, and every entry is a position inside the working frame.
TEST_F(SlotTest, WindowOnTheHomePointIsWellDefined)
{
    const FCU_PTZ_WINDOW_S stHome = {h_.Ctx()->iPtzHomeX, h_.Ctx()->iPtzHomeY, 640, 360};
    ASSERT_EQ(0, FCU_BuildPTZMap(h_.Ctx(), 5, &stHome, FCU_MOUNT_IDX_CEILING, 0, 0));
    std::vector<FCU_SUBPIX_S> atCentre(Slot(5).pstMapY, Slot(5).pstMapY + 640 * 360);
    ASSERT_EQ(0, FCU_BuildPTZMap(h_.Ctx(), 6, &stHome, FCU_MOUNT_IDX_CEILING, 0, -1));
    EXPECT_EQ(0, std::memcmp(atCentre.data(), Slot(6).pstMapY, atCentre.size() * sizeof(FCU_SUBPIX_S)));
    for (const FCU_SUBPIX_S &e : atCentre) {
        ASSERT_LT(e.u16X, 8 * 1072);
        ASSERT_LT(e.u16Y, 8 * 1072);
    }
    // The centre pixel of the view samples the circle centre.
    const FCU_SUBPIX_S &c = atCentre[180 * 640 + 320];
    EXPECT_NEAR(8 * 536, c.u16X, 16);
    EXPECT_NEAR(8 * 536, c.u16Y, 16);
}

// Every slot's blocks are given back, also after a failure in a table build.
TEST_F(SlotTest, FailedBuildLeavesTheSlotEmpty)
{
    const int32_t iLive = QM_MEM_TestLiveBlocks();
    for (int32_t n = 1; n <= 3; n++) {
        QM_MEM_TestFailAfter(n);
        EXPECT_EQ(FCU_ERR_NOMEM, Build(7, 300 + n * 10, 300, 0));
        QM_MEM_TestFailAfter(0);
        EXPECT_EQ(nullptr, Slot(7).pstMapY);
        EXPECT_EQ(nullptr, Slot(7).pstPolar);
        EXPECT_EQ(0, Slot(7).iMapBytes);
        EXPECT_EQ(iLive, QM_MEM_TestLiveBlocks());
    }
    ASSERT_EQ(0, Build(7, 300, 300, 0));
}

// The pull-in: a window that does not fit moves 10 plane pixels at a time
// towards the home point; the request is refused but the view is rendered
// from the last position.
TEST_F(SlotTest, PullInRendersFromTheLastPosition)
{
    FCU_CONTEXT_S *pstCtx = h_.Ctx();
    const int32_t hx = pstCtx->iPtzHomeX, hy = pstCtx->iPtzHomeY;
    // The farthest window straight above the home point that still fits.
    int32_t iFit = 0;
    for (int32_t d = 10; d < 600; d++) {
        const FCU_PTZ_WINDOW_S stWin = {hx, hy - d, 320, 180};
        if (FCU_PTZCornersToFish(pstCtx, &stWin, FCU_MOUNT_IDX_CEILING) == 0) {
            iFit = d;
        }
    }
    ASSERT_GT(iFit, 100);
    // 25 pixels too far: the third step of 10 brings it inside.
    FCU_PTZ_WINDOW_S stWin = {hx, hy - (iFit + 25), 320, 180};
    stOut_ = FCU_IMAGE_S{0, 0, out_.data(), out_.data() + 320 * 180, out_.data() + 320 * 180 * 5 / 4};
    EXPECT_EQ(FCU_ERR_PARAM, FCU_GetPTZImg(pstCtx, 0, &stSrc_, &stOut_, 320, 180, &stWin, 0, 0, -(iFit + 25)));
    EXPECT_EQ(hy - (iFit + 25) + 30, stWin.iY);
    EXPECT_EQ(320, stOut_.iWidth);
    const std::vector<uint8_t> pulled(out_.begin(), out_.begin() + 320 * 180 * 3 / 2);
    FCU_PTZ_WINDOW_S stThere = stWin;
    EXPECT_EQ(0, FCU_GetPTZImg(pstCtx, 1, &stSrc_, &stOut_, 320, 180, &stThere, 0, 0, -(iFit + 25)));
    EXPECT_TRUE(std::equal(pulled.begin(), pulled.end(), out_.begin()));

    // 4 pixels from the home point it can never fit: 20 steps, refused, rendered.
    std::fill(out_.begin(), out_.end(), 0);
    FCU_PTZ_WINDOW_S stNear = {hx, hy - 4, 320, 180};
    EXPECT_EQ(FCU_ERR_PARAM, FCU_GetPTZImg(pstCtx, 2, &stSrc_, &stOut_, 320, 180, &stNear, 0, 0, -4));
    EXPECT_EQ(hy - 4, stNear.iY);
    EXPECT_NE(0u, static_cast<size_t>(std::count_if(out_.begin(), out_.begin() + 320 * 180, [](uint8_t u) { return u != 0; })));
    // Without a source only the corners are published.
    std::fill(out_.begin(), out_.end(), 0xCD);
    FCU_PTZ_WINDOW_S stAway = {hx, hy - 200, 320, 180};
    EXPECT_EQ(0, FCU_GetPTZImg(pstCtx, 2, nullptr, &stOut_, 320, 180, &stAway, 0, 0, -200));
    EXPECT_EQ(hx + 160, g_astPointOnPTZ[0].iX);
    EXPECT_EQ(0xCD, out_[0]);
}

// The wall view is rendered at the window's size into intermediate planes
// taken under the handle's segment, then scaled; the channel caches are
// taken under segment 1 whatever the handle's.
TEST(PtzMemory, SegmentsTagsAndRelease)
{
    const int32_t iBefore = fcu_test::TotalHeld();
    std::vector<QM_MEM_TEST_EVENT_S> events;
    {
        fcu_test::Handle h(5);
        ASSERT_EQ(0, h.Init(1080, 1080, kFull, 0));
        std::vector<uint8_t> src(1080 * 1080 * 3 / 2, 128);
        // Ceiling and desktop views come out at the window's size (up to 744 x 428 here).
        std::vector<uint8_t> out(744 * 428 * 3 / 2);
        QM_MEM_TestSetObserver(
            [](const QM_MEM_TEST_EVENT_S *e, void *u) {
                static_cast<std::vector<QM_MEM_TEST_EVENT_S> *>(u)->push_back(*e);
            },
            &events);
        for (int32_t iMount : {1, 2, 3}) {
            for (float z : {1.0f, 2.0f, 1.3f}) {
                FCU_IMAGE_S stSrc{1080, 1080, src.data(), nullptr, nullptr};
                FCU_IMAGE_S stDst{0, 0, out.data(), nullptr, nullptr};
                FCU_PROC_OUT_S stOut{0, &stDst, nullptr};
                FCU_PROC_PARAM_S stReq{};
                stReq.iMountType = iMount;
                stReq.iViewMode = 0x100;
                stReq.iPtzChannel = iMount;
                stReq.f32PosX = 0.6f;
                stReq.f32PosY = 0.3f;
                stReq.f32Zoom = z;
                stReq.iOutWidth = 640;
                stReq.iOutHeight = 480;
                const int32_t iRet = QmAlgo_FCU_Process(h.Get(), &stSrc, &stReq, &stOut);
                EXPECT_TRUE(iRet == 0 || iRet == FCU_ERR_PARAM) << iMount << " " << z;
            }
        }
        QM_MEM_TestSetObserver(nullptr, nullptr);
    }
    EXPECT_EQ(iBefore, fcu_test::TotalHeld());
    int32_t iPlanes = 0, iCaches = 0;
    for (const auto &e : events) {
        if (std::strcmp(e.pcTag, "FCU_GetPTZImg2") == 0) {
            EXPECT_EQ(5, e.iSeg);
            EXPECT_TRUE(e.iLine >= 2136 && e.iLine <= 2138 ? e.iOp == 1 : e.iOp == 0) << e.iLine;
            iPlanes++;
        } else if (e.iOp == 1) {
            EXPECT_STREQ("FCU_Malloc", e.pcTag);
            EXPECT_EQ(1, e.iSeg);
            iCaches++;
        }
    }
    // Two of the three wall zooms need scaling: three planes taken and given back each.
    EXPECT_EQ(12, iPlanes);
    EXPECT_GT(iCaches, 0);
}

// PTZ tables hold 16-bit positions in 1/8 pixel: a working frame of 8192
// pixels cannot be addressed, so PTZ requests are refused; other views work.
TEST(PtzLimits, LargeWorkingFrameRefusesPtz)
{
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(8200, 8200, kFull, 0));
    ASSERT_EQ(8192, h.Ctx()->iWorkWidth);
    std::vector<uint8_t> src(static_cast<size_t>(8200) * 8200 * 3 / 2, 9);
    std::vector<uint8_t> out(src.size(), 0);
    FCU_IMAGE_S stSrc{8200, 8200, src.data(), nullptr, nullptr};
    FCU_IMAGE_S stDst{0, 0, out.data(), nullptr, nullptr};
    FCU_PROC_OUT_S stOut{0, &stDst, nullptr};
    FCU_PROC_PARAM_S stReq{};
    stReq.iMountType = 3;
    stReq.iViewMode = 0x100;
    stReq.f32PosX = 0.6f;
    stReq.f32PosY = 0.3f;
    stReq.f32Zoom = 1.0f;
    stReq.iOutWidth = 640;
    stReq.iOutHeight = 480;
    EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_Process(h.Get(), &stSrc, &stReq, &stOut));
    EXPECT_EQ(0, stDst.iWidth);
    stReq.iViewMode = 0x500;
    EXPECT_EQ(0, QmAlgo_FCU_Process(h.Get(), &stSrc, &stReq, &stOut));
    EXPECT_EQ(8200, stDst.iWidth);
}

// Requests that cannot make a view are refused before anything is placed,
// published or rendered.
TEST(PtzLimits, RefusedBeforePlacement)
{
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(1080, 1080, kFull, 0));
    std::vector<uint8_t> src(1080 * 1080 * 3 / 2, 9);
    std::vector<uint8_t> out(1 << 20, 0xEE);
    const struct {
        int32_t iMount, iOutW, iOutH;
        float z;
    } aCases[] = {{0, 640, 480, 1.0f}, {4, 640, 480, 1.0f}, {-1, 640, 480, 1.0f}, {3, 0, 480, 1.0f},
                  {3, 640, 4, 1.0f},   {1, -640, 480, 1.0f}, {1, 640, 480, std::nanf("")}, {2, 7, 480, 1.0f}};
    FCU_PublishInt(&g_iPTZ_x, 999);
    FCU_PublishPoint(&g_astPointOnPTZ[0], 998, 997);
    for (const auto &c : aCases) {
        FCU_IMAGE_S stSrc{1080, 1080, src.data(), nullptr, nullptr};
        FCU_IMAGE_S stDst{0, 0, out.data(), nullptr, nullptr};
        FCU_PROC_OUT_S stOut{0, &stDst, nullptr};
        FCU_PROC_PARAM_S stReq{};
        stReq.iMountType = c.iMount;
        stReq.iViewMode = 0x100;
        stReq.f32PosX = 0.6f;
        stReq.f32PosY = 0.3f;
        stReq.f32Zoom = c.z;
        stReq.iOutWidth = c.iOutW;
        stReq.iOutHeight = c.iOutH;
        EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_Process(h.Get(), &stSrc, &stReq, &stOut)) << c.iMount << " " << c.iOutW;
        EXPECT_EQ(0, stDst.iWidth);
        EXPECT_EQ(nullptr, stDst.pu8U);
    }
    EXPECT_EQ(999, g_iPTZ_x);
    EXPECT_EQ(998, g_astPointOnPTZ[0].iX);
    EXPECT_EQ(0xEE, out[0]);
}

// Inputs that reach the edges of the integer arithmetic: a refused Init
// keeps the previous configuration, sources with one chroma plane, a result
// record without a buffer, a zoom whose margin leaves no row, an outline
// target far off the plane. Each is refused or served without undefined
// behaviour (this runs under the sanitizers).
TEST(PtzLimits, EdgesOfTheArithmetic)
{
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(1080, 1080, kFull, 0));
    const float fNaN = std::nanf("");
    const float af32NaN[4] = {fNaN, 1, fNaN, 1};
    EXPECT_EQ(FCU_ERR_PARAM, h.Init(1080, 1080, af32NaN, 0));
    EXPECT_EQ(1072, h.Ctx()->iWorkWidth);
    EXPECT_EQ(536, h.Ctx()->iRadius);

    std::vector<uint8_t> src(1080 * 1080 * 3 / 2, 50);
    std::vector<uint8_t> out(744 * 428 * 3 / 2, 0xEE);
    FCU_PROC_PARAM_S stReq{};
    stReq.iViewMode = 0x100;
    stReq.iMountType = 3;
    stReq.f32PosX = 0.6f;
    stReq.f32PosY = 0.3f;
    stReq.f32Zoom = 1.0f;
    stReq.iOutWidth = 640;
    stReq.iOutHeight = 480;
    FCU_IMAGE_S stDst{0, 0, out.data(), nullptr, nullptr};
    FCU_PROC_OUT_S stOut{0, &stDst, nullptr};
    EXPECT_EQ(0, QmAlgo_FCU_Process(h.Get(), nullptr, &stReq, &stOut));
    for (int32_t iMode : {0x100, 0x500}) {
        stReq.iViewMode = iMode;
        FCU_IMAGE_S stHalf{1080, 1080, src.data(), src.data() + 1080 * 1080, nullptr};
        EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Process(h.Get(), &stHalf, &stReq, &stOut)) << iMode;
    }
    // No source and no buffer: the corners are published, the record is left alone.
    stReq.iViewMode = 0x100;
    FCU_IMAGE_S stNoBuffer{};
    FCU_PROC_OUT_S stOutNoBuffer{0, &stNoBuffer, nullptr};
    QmAlgo_FCU_Process(h.Get(), nullptr, &stReq, &stOutNoBuffer);
    EXPECT_EQ(nullptr, stNoBuffer.pu8U);
    // A wall window whose margin is larger than the plane.
    stReq.iMountType = 1;
    stReq.iOutWidth = 8;
    stReq.iOutHeight = 6;
    stReq.f32Zoom = 1e8f;
    FCU_IMAGE_S stSrc{1080, 1080, src.data(), nullptr, nullptr};
    EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_Process(h.Get(), &stSrc, &stReq, &stOut));
    // An outline target a hundred frames away.
    FCU_INIT_PARAM_S stCtrl = fcu_test::Param(1080, 1080, kFull, 0);
    ASSERT_EQ(0, QmAlgo_FCU_Ctrl(h.Get(), &stCtrl));
    std::vector<FCU_POINTF_S> points(FCU_OUTLINE_MAX_POINTS);
    FCU_OUTLINE_S stOutline{};
    stOutline.astLine[0].pstPoints = points.data();
    FCU_PROC_OUT_S stOutOutline{0, nullptr, &stOutline};
    stReq = FCU_PROC_PARAM_S{};
    stReq.iViewMode = 0x500;
    stReq.iMountType = 3;
    stReq.iOutline = 1;
    stReq.f32PosX = 0.5f;
    stReq.f32PosY = 100.0f;
    stReq.f32Zoom = 1.0f;
    stReq.iOutWidth = 640;
    stReq.iOutHeight = 480;
    EXPECT_EQ(0, QmAlgo_FCU_Process(h.Get(), nullptr, &stReq, &stOutOutline));
}

} // namespace

namespace {

// The chord stretch of the wall plane, for offsets where the half-up
// rounding of both coordinates decides the pixel (negative rows included),
// and a row on or beyond the circle, which has no chord.
TEST(WallModel, FishToWallRoundsHalfUp)
{
    const struct {
        int64_t a, b;
        int32_t R, u, v;
    } aCases[] = {
        {3, 6, 10, 4, 6},        // 30 / 8 = 3.75 -> 4
        {3, -6, 10, 4, -5},      // row -6 + 0.5 truncates to -5
        {-3, -6, 10, -3, -5},    // -3.75 + 0.5 truncates to -3
        {1, 0, 10, 1, 0},        // 1.0 + 0.5 -> 1
        {5, 8, 10, 8, 8},        // 50 / 6 = 8.33 -> 8
        {0, 10, 10, INT32_MIN, 10},
        {0, -11, 10, INT32_MIN, -10},
        {1 << 20, 3, 500, 1048595, 3}, // far off the plane: 32-bit products would wrap
    };
    for (const auto &c : aCases) {
        int32_t u = 0, v = 0;
        FCU_FishToWall(c.a, c.b, c.R, &u, &v);
        EXPECT_EQ(c.u, u) << c.a << "," << c.b;
        EXPECT_EQ(c.v, v) << c.a << "," << c.b;
    }
    int64_t X = 0;
    EXPECT_EQ(0, FCU_WallToFish(6, 8, 10, &X));
    EXPECT_EQ(3, X); // sqrt(36) * 6 / 10 = 3.6
    EXPECT_EQ(FCU_ERR_PARAM, FCU_WallToFish(0, 11, 10, &X));
}

// An odd working frame puts the circle's centre one pixel right of and below
// the frame's centre: both home points move off the planes' centres. Only an
// elliptic source whose rectangle spans its whole odd height gets one.
TEST(WallModel, OddWorkingFrameMovesTheHomePoints)
{
    fcu_test::Handle h(0);
    const float rect[4] = {0.0f, 1.0f, -0.003f, 1.0f};
    ASSERT_EQ(0, h.Init(1600, 901, rect, 0));
    const FCU_CONTEXT_S *x = h.Ctx();
    ASSERT_EQ(901, x->iWorkWidth);
    ASSERT_EQ(901, x->iWorkHeight);
    ASSERT_EQ(1, x->iCenterX - x->iHalfWidth);
    ASSERT_EQ(1, x->iCenterY - x->iHalfHeight);
    const int32_t iSide = x->stPtzPlane.stAux.iWidth;
    EXPECT_EQ(iSide / 2 + 1, x->iWallHomeX);
    EXPECT_EQ(iSide / 2 + 1, x->iWallHomeY);
    int32_t u = 0, v = 0;
    FCU_FishToPTZ(1, 1, &u, &v, x->iRadius);
    EXPECT_EQ(x->stPtzPlane.stMain.iWidth / 2 + u, x->iPtzHomeX);
    EXPECT_EQ(x->stPtzPlane.stMain.iHeight / 2 + v, x->iPtzHomeY);

    // A wall window's published corners are relative to the home point.
    const FCU_PTZ_WINDOW_S stWin = {x->iWallHomeX + 40, x->iWallHomeY - 30, 64, 36};
    ASSERT_EQ(0, FCU_WallCornersToFish(x, &stWin, FCU_MOUNT_IDX_WALL));
    EXPECT_EQ(40 - 32, g_astPointOnPTZ[0].iX);
    EXPECT_EQ(-30 - 18, g_astPointOnPTZ[0].iY);
    EXPECT_EQ(40 + 32, g_astPointOnPTZ[3].iX);
    EXPECT_EQ(-30 + 18, g_astPointOnPTZ[3].iY);
}

} // namespace
