// Point transforms between the fisheye frame and the corrected views, and the
// correction of a fisheye point to where a request can be served: the worked
// examples of a 1080 x 1080 camera, the refusals, the zoom written back, and
// inputs far outside their views that must neither crash nor reach undefined
// behaviour.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "mapping/fcu_points.h"
#include "test_util.h"

namespace {

const float kFullRect[4] = {0, 1, 0, 1};
// The "about" values carry five decimals: half a unit of the last one.
constexpr float kAbout = 5e-6f;
// Asks ExpectPoint for equality within four ulps (EXPECT_FLOAT_EQ).
constexpr float kFewUlps = -1.0f;
// Marks a result record that a refusal must leave alone.
constexpr float kSentinel = -7.25f;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A fraction exactly as the library forms one: float over float.
float Frac(int32_t iN, int32_t iD)
{
    return static_cast<float>(iN) / static_cast<float>(iD);
}

bool SameBits(const FCU_POINTF_S &a, const FCU_POINTF_S &b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

FCU_POINT_PARAM_S PointReq(int32_t iMount, int32_t iSrc, int32_t iDst, float f32X, float f32Y, int32_t iZoom = 10000,
                           int32_t iSizeMode = 0)
{
    FCU_POINT_PARAM_S st{};
    st.iMountType = iMount;
    st.iSrcMode = iSrc;
    st.iDstMode = iDst;
    st.f32PosX = f32X;
    st.f32PosY = f32Y;
    st.iZoom = iZoom;
    st.iSizeMode = iSizeMode;
    return st;
}

FCU_PROC_PARAM_S CorrectReq(int32_t iMount, int32_t iMode, float f32Zoom, int32_t iSizeMode = 0)
{
    FCU_PROC_PARAM_S st{};
    st.iMountType = iMount;
    st.iViewMode = iMode;
    st.f32Zoom = f32Zoom;
    st.iSizeMode = iSizeMode;
    return st;
}

// Compares a result with an expected point: exactly when the tolerance is 0.
void ExpectPoint(float f32Ex, float f32Ey, float f32Tol, const FCU_POINTF_S &st)
{
    if (f32Tol == kFewUlps) {
        EXPECT_FLOAT_EQ(f32Ex, st.f32X);
        EXPECT_FLOAT_EQ(f32Ey, st.f32Y);
    } else if (f32Tol == 0.0f) {
        EXPECT_EQ(f32Ex, st.f32X);
        EXPECT_EQ(f32Ey, st.f32Y);
    } else {
        EXPECT_NEAR(f32Ex, st.f32X, f32Tol);
        EXPECT_NEAR(f32Ey, st.f32Y, f32Tol);
    }
}

// A 1080 x 1080 camera whose circle fills the frame: working frame 1072 x 1072,
// centre (536, 536), radius 536 (534 used), square (0, 0) with side 1072,
// 360-degree panorama 3352 x 524, lookup-table view 1064 x 600. The parameter
// is the table mode: the sizes the points use are set with or without tables.
class PointHandle : public ::testing::TestWithParam<int32_t> {
  protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, h_.Get());
        ASSERT_EQ(0, h_.Init(1080, 1080, kFullRect, GetParam()));
    }
    void *Get() const { return h_.Get(); }
    const FCU_CONTEXT_S &Ctx() const { return *h_.Ctx(); }

    fcu_test::Handle h_{1};
};

// ---------------------------------------------------------------------------
// Point transform

using PointTransform = PointHandle;

TEST_P(PointTransform, HandleHasTheSizesTheExamplesUse)
{
    const FCU_CONTEXT_S &c = Ctx();
    EXPECT_EQ(1072, c.iWorkWidth);
    EXPECT_EQ(536, c.iCenterX);
    EXPECT_EQ(536, c.iCenterY);
    EXPECT_EQ(536, c.iRadius);
    EXPECT_EQ(534, c.iRadiusUse);
    EXPECT_EQ(0, c.iSquareX);
    EXPECT_EQ(1072, c.iSquareW);
    EXPECT_EQ(3352, c.astMapTable[FCU_MOUNT_IDX_CEILING].stMain.iWidth);
    EXPECT_EQ(524, c.astMapTable[FCU_MOUNT_IDX_CEILING].stMain.iHeight);
    EXPECT_EQ(1064, c.astMapTable[FCU_MOUNT_IDX_WALL].stMain.iWidth);
    EXPECT_EQ(600, c.astMapTable[FCU_MOUNT_IDX_WALL].stMain.iHeight);
}

struct WindowCase {
    const char *pcName;
    bool bUseRadius; // the transform sizes by iRadius, the correction by iRadiusUse
    float f32Zoom;   // as raised by the caller
    int32_t iW, iH;
    float f32Margin;
};

const WindowCase kWindows[] = {
    {"transform_zoom1", true, 1.0f, 264, 200, 14.52f},
    {"transform_zoom2", true, 2.0f, 528, 400, 44.88f},
    {"correction_zoom1", false, 1.0f, 264, 200, 14.52f},
    {"correction_zoom_raised", false, 0.5f, 128, 100, 5.12f},
    // Capped at the largest window: 744 x 428 of radius 536, 744 x 424 of 534.
    {"transform_capped", true, 10.0f, 744, 428, 241.8f},
    {"correction_capped", false, 10.0f, 744, 424, 241.8f},
};

TEST_P(PointTransform, LookupWindowSizesAndMargin)
{
    for (const WindowCase &c : kWindows) {
        SCOPED_TRACE(c.pcName);
        FCU_LUT_WINDOW_S st{};
        ASSERT_EQ(0, FCU_CalcLutWindow(&Ctx(), c.bUseRadius ? Ctx().iRadius : Ctx().iRadiusUse, c.f32Zoom, &st));
        EXPECT_EQ(c.iW, st.iW);
        EXPECT_EQ(c.iH, st.iH);
        EXPECT_FLOAT_EQ(c.f32Margin, st.f32Margin);
    }
    // A margin that is no finite float refuses the window.
    FCU_LUT_WINDOW_S st{};
    EXPECT_EQ(FCU_ERR_PARAM, FCU_CalcLutWindow(&Ctx(), Ctx().iRadius, kNaN, &st));
    EXPECT_EQ(FCU_ERR_PARAM, FCU_CalcLutWindow(&Ctx(), Ctx().iRadius, kInf, &st));
    EXPECT_EQ(FCU_ERR_PARAM, FCU_CalcLutWindow(&Ctx(), Ctx().iRadius, FLT_MAX, &st));
}

struct TransformCase {
    const char *pcName;
    int32_t iMount, iSrc, iDst, iZoom, iSizeMode;
    float f32X, f32Y;
    float f32Ex, f32Ey;
    float f32Tol; // 0: exact
};

const TransformCase kTransforms[] = {
    // Wall, fisheye to lookup-table view: the row is stretched to the chord of radius 536.
    {"wall_fish_lut_centre", 1, 0x500, 0x700, 10000, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0},
    {"wall_fish_lut_right_half", 1, 0x500, 0x700, 10000, 0, 0.75f, 0.5f, Frac(800, 1064), 0.5f, 0},
    {"wall_fish_lut_right_rim_beyond", 1, 0x500, 0x700, 10000, 0, 1.0f, 0.5f, Frac(1067, 1064), 0.5f, 0},
    {"wall_fish_lut_upper_quarter", 1, 0x500, 0x700, 10000, 0, 0.5f, 0.25f, 0.5f, Frac(32, 600), 0},
    // Off both axes the chord's radius shows: 536 gives column 841, 534 would give 842.
    {"wall_fish_lut_upper_right", 1, 0x500, 0x700, 10000, 0, 0.75f, 0.25f, Frac(841, 1064), Frac(32, 600), 0},
    // Every mount type but desktop and ceiling, every source and unlisted code.
    {"other_mount_fish_lut", 0, 0x1000, 0x12345, 10000, 0, 0.75f, 0.5f, Frac(800, 1064), 0.5f, 0},
    {"unknown_mount_fish_lut", 9, 0x40000, 0, 10000, 4, 0.75f, 0.5f, Frac(800, 1064), 0.5f, 0},

    // Wall, lookup-table view to fisheye, the window (264 x 200, margin 14.52) kept inside.
    {"wall_lut_fish_centre", 1, 0x700, 0x500, 10000, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0},
    {"wall_lut_fish_top_left", 1, 0x700, 0x500, 10000, 0, 0.0f, 0.0f, Frac(161, 1072), Frac(350, 1072), 0},
    {"wall_lut_fish_bottom_right", 1, 0x700, 0x500, 10000, 0, 1.0f, 1.0f, Frac(911, 1072), Frac(721, 1072), 0},
    {"wall_lut_fish_zoom2", 1, 0x700, 0x500, 20000, 0, 0.25f, 0.5f, Frac(270, 1072), 0.5f, 0},
    {"wall_lut_fish_size_mode_ignored", 1, 0x700, 0x1000, 10000, 4, 0.0f, 0.0f, Frac(161, 1072), Frac(350, 1072), 0},
    // A zoom below 0.5 is raised: the window of 0.5 is 128 x 100 with margin
    // 5.12, so the corner is clamped to the pixel (64, 55).
    {"wall_lut_fish_zoom_raised", 1, 0x700, 0x500, 0, 0, 0.0f, 0.0f, Frac(120, 1072), Frac(291, 1072), 0},

    // Wall, lookup-table view to itself: fractions clamped directly.
    {"wall_lut_lut_top_left", 1, 0x700, 0x700, 10000, 0, 0.0f, 0.0f, 0.12406f, 0.15457f, kAbout},
    {"wall_lut_lut_centre", 1, 0x700, 0x700, 10000, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0},
    {"wall_lut_lut_zoom2_bottom_right", 1, 0x700, 0x700, 20000, 0, 1.0f, 1.0f, 0.75188f, 0.70407f, kAbout},
    // Zoom 10 caps the window at 744 x 428, the largest of radius 536 (margin 241.8).
    {"wall_lut_lut_zoom10_capped", 1, 0x700, 0x700, 100000, 0, 0.0f, 0.0f, 0.34962f, 0.15517f, kAbout},

    // Ceiling, fisheye to panorama: row 0 the outer rim.
    {"ceiling_fish_pano_top", 3, 0x500, 0x300, 10000, 0, 0.5f, 0.0f, 0.5f, 0.0f, 0},
    {"ceiling_fish_pano_left_rim", 3, 0x500, 0x300, 10000, 0, 0.0f, 0.5f, 0.25f, 0.0f, 0},
    {"ceiling_fish_pano_below_centre", 3, 0x500, 0x300, 10000, 0, 0.5f, 0.75f, 1.0f, Frac(266, 524), 0},
    // Desktop: row 0 the inner radius; the rim clamps to the last row.
    {"desktop_fish_pano_top", 2, 0x500, 0x300, 10000, 0, 0.5f, 0.0f, 0.5f, 1.0f, 0},
    {"desktop_fish_pano_left_rim", 2, 0x1000, 0x3000, 10000, 0, 0.0f, 0.5f, 0.75f, 1.0f, 0},
    // On the vertical axis below the centre the angle is a full turn, on both mounts.
    {"desktop_fish_pano_below_centre", 2, 0x500, 0x300, 10000, 0, 0.5f, 0.75f, 1.0f, Frac(258, 524), 0},

    // Panorama to fisheye, with the PTZ distance limit of the zoom.
    {"ceiling_pano_fish_rim_pulled_in", 3, 0x300, 0x500, 10000, 0, 0.25f, 0.0f, 0.10317f, 0.5f, kAbout},
    {"ceiling_pano_fish_mid_unchanged", 3, 0x300, 0x500, 10000, 0, 0.5f, 0.5f, 0.5f, Frac(264, 1072), kAbout},
    {"desktop_pano_fish_rim_pulled_in", 2, 0x20000, 0x40000, 10000, 0, 0.25f, 1.0f, 0.89683f, 0.5f, kAbout},
    // The limit follows the zoom and the size mode of the request: the rim
    // point at X = -533 lands on the circle of L, at (536 - L) / 1072.
    {"ceiling_pano_fish_zoom2", 3, 0x300, 0x500, 20000, 0, 0.25f, 0.0f, (536.0f - 323.302f) / 1072.0f, 0.5f, kAbout},
    {"ceiling_pano_fish_zoom_raised", 3, 0x300, 0x500, 2500, 0, 0.25f, 0.0f, (536.0f - 476.444f) / 1072.0f, 0.5f,
     kAbout},
    {"ceiling_pano_fish_size_mode_max", 3, 0x300, 0x500, 10000, 4, 0.25f, 0.0f, (536.0f - 319.048f) / 1072.0f, 0.5f,
     kAbout},
};

TEST_P(PointTransform, ConvertsTheWorkedExamples)
{
    for (const TransformCase &c : kTransforms) {
        SCOPED_TRACE(c.pcName);
        const FCU_POINT_PARAM_S stReq = PointReq(c.iMount, c.iSrc, c.iDst, c.f32X, c.f32Y, c.iZoom, c.iSizeMode);
        FCU_POINTF_S stOut{kSentinel, kSentinel};
        ASSERT_EQ(0, QmAlgo_FCU_Point_Transform(Get(), &stReq, &stOut));
        ExpectPoint(c.f32Ex, c.f32Ey, c.f32Tol, stOut);
    }
}

struct PanoCase {
    const char *pcName;
    int32_t iMountIdx;
    float f32X, f32Y;
    float f32Ex, f32Ey;
    float f32Tol;
};

// The panorama point in the fisheye frame before the correction moves it.
const PanoCase kPanoUncorrected[] = {
    // The angle of column 838 is the float just below a quarter turn, whose
    // cosine lifts y one ulp above 0.5 (0.50000006); x is 2 / 1072 exactly.
    {"ceiling_outer_rim_left", FCU_MOUNT_IDX_CEILING, 0.25f, 0.0f, Frac(2, 1072), 0.5f, kFewUlps},
    {"ceiling_mid_row_above", FCU_MOUNT_IDX_CEILING, 0.5f, 0.5f, 0.5f, Frac(264, 1072), kAbout},
    {"desktop_outer_rim_right", FCU_MOUNT_IDX_DESKTOP, 0.25f, 1.0f, 0.99720f, 0.5f, kAbout},
};

TEST_P(PointTransform, PanoramaToFisheyeBeforeTheCorrection)
{
    for (const PanoCase &c : kPanoUncorrected) {
        SCOPED_TRACE(c.pcName);
        FCU_POINTF_S stOut{kSentinel, kSentinel};
        ASSERT_EQ(0, FCU_PanoToFishPoint(&Ctx(), c.iMountIdx, c.f32X, c.f32Y, &stOut));
        ExpectPoint(c.f32Ex, c.f32Ey, c.f32Tol, stOut);
    }
    FCU_POINTF_S stRim{};
    ASSERT_EQ(0, FCU_PanoToFishPoint(&Ctx(), FCU_MOUNT_IDX_CEILING, 0.25f, 0.0f, &stRim));
    EXPECT_EQ(Frac(2, 1072), stRim.f32X);
}

TEST_P(PointTransform, PanoramaToFisheyeIsCorrectedAsAPtzRequestOfTheZoom)
{
    // The transform's result is exactly the correction of its uncorrected
    // point by a mount-0 PTZ request of the point request's zoom and size mode.
    struct {
        int32_t iMount, iMountIdx, iZoom, iSizeMode;
        float f32X, f32Y, f32Zoom;
    } const kCases[] = {
        {3, FCU_MOUNT_IDX_CEILING, 10000, 0, 0.25f, 0.0f, 1.0f},
        {3, FCU_MOUNT_IDX_CEILING, 20000, 4, 0.1f, 0.05f, 2.0f},
        {3, FCU_MOUNT_IDX_CEILING, 100, 0, 0.7f, 0.3f, 0.5f},
        {2, FCU_MOUNT_IDX_DESKTOP, 15000, 0, 0.25f, 1.0f, 1.5f},
        {2, FCU_MOUNT_IDX_DESKTOP, 10000, 4, 0.9f, 0.2f, 1.0f},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.iZoom);
        FCU_POINTF_S stFish{};
        ASSERT_EQ(0, FCU_PanoToFishPoint(&Ctx(), c.iMountIdx, c.f32X, c.f32Y, &stFish));
        FCU_PROC_PARAM_S stPtz = CorrectReq(0, 0x100, c.f32Zoom, c.iSizeMode);
        FCU_POINTF_S stExpected{};
        ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(Get(), &stPtz, &stFish, &stExpected));

        const FCU_POINT_PARAM_S stReq = PointReq(c.iMount, 0x300, 0x500, c.f32X, c.f32Y, c.iZoom, c.iSizeMode);
        FCU_POINTF_S stOut{kSentinel, kSentinel};
        ASSERT_EQ(0, QmAlgo_FCU_Point_Transform(Get(), &stReq, &stOut));
        EXPECT_TRUE(SameBits(stExpected, stOut)) << stOut.f32X << ", " << stOut.f32Y;
    }
}

struct RefusalCase {
    const char *pcName;
    int32_t iMount, iSrc, iDst, iZoom;
    float f32X, f32Y;
};

const RefusalCase kRefusals[] = {
    // Pairs that are not among the conversions of the mount.
    {"ceiling_pano_to_pano", 3, 0x300, 0x300, 10000, 0.5f, 0.5f},
    {"ceiling_fish_to_fish", 3, 0x500, 0x500, 10000, 0.5f, 0.5f},
    {"ceiling_pano180_to_fish", 3, 0x200, 0x500, 10000, 0.5f, 0.5f},
    {"ceiling_fish_to_pano180", 3, 0x500, 0x10000, 10000, 0.5f, 0.5f},
    {"ceiling_ptz_to_fish", 3, 0x100, 0x500, 10000, 0.5f, 0.5f},
    {"ceiling_fish_to_ptz", 3, 0x500, 0x50000, 10000, 0.5f, 0.5f},
    {"ceiling_fish_to_lut", 3, 0x500, 0x700, 10000, 0.5f, 0.5f},
    {"ceiling_lut_to_fish", 3, 0x700, 0x500, 10000, 0.5f, 0.5f},
    {"desktop_lut_to_lut", 2, 0x700, 0x700, 10000, 0.5f, 0.5f},
    {"desktop_pano180_to_pano", 2, 0x2000, 0x300, 10000, 0.5f, 0.5f},
    {"wall_pano_to_fish", 1, 0x300, 0x500, 10000, 0.5f, 0.5f},
    {"wall_fish_to_pano", 1, 0x500, 0x300, 10000, 0.5f, 0.5f},
    {"wall_lut_to_pano", 1, 0x700, 0x20000, 10000, 0.5f, 0.5f},
    {"wall_fish_to_fish", 1, 0x500, 0x1000, 10000, 0.5f, 0.5f},
    {"wall_ptz_to_lut", 1, 0x100, 0x700, 10000, 0.5f, 0.5f},
    {"wall_lut_to_pano180", 1, 0x700, 0x200, 10000, 0.5f, 0.5f},
    {"other_mount_pano_to_fish", 0, 0x300, 0x500, 10000, 0.5f, 0.5f},
    // Fisheye to lookup-table view outside the circle of radius 536.
    {"wall_fish_lut_corner", 1, 0x500, 0x700, 10000, 0.0f, 0.0f},
    {"wall_fish_lut_beyond_right", 1, 0x500, 0x700, 10000, 1.01f, 0.5f},
    {"wall_fish_lut_far", 1, 0x500, 0x700, 10000, 40.0f, -3.0f},
    // On the top of the circle the chord has no length (zero over zero).
    {"wall_fish_lut_circle_top", 1, 0x500, 0x700, 10000, 0.5f, 0.0f},
    // The circle centre has no angle on the panorama.
    {"ceiling_fish_pano_centre", 3, 0x500, 0x300, 10000, 0.5f, 0.5f},
    {"desktop_fish_pano_centre", 2, 0x500, 0x300, 10000, 0.5f, 0.5f},
    // A zoom so large that the margin pushes the clamped row beyond the circle.
    {"wall_lut_fish_row_beyond_circle", 1, 0x700, 0x500, INT32_MAX, 0.5f, 0.5f},
    // Fractions that truncate to INT32_MIN lie outside the circle.
    {"wall_fish_lut_nan", 1, 0x500, 0x700, 10000, kNaN, 0.5f},
    {"wall_fish_lut_inf", 1, 0x500, 0x700, 10000, 0.5f, kInf},
    {"wall_fish_lut_huge", 1, 0x500, 0x700, 10000, 1e30f, -1e30f},
};

TEST_P(PointTransform, RefusesAndLeavesTheResultAlone)
{
    for (const RefusalCase &c : kRefusals) {
        SCOPED_TRACE(c.pcName);
        const FCU_POINT_PARAM_S stReq = PointReq(c.iMount, c.iSrc, c.iDst, c.f32X, c.f32Y, c.iZoom);
        FCU_POINTF_S stOut{kSentinel, kSentinel};
        EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_Point_Transform(Get(), &stReq, &stOut));
        EXPECT_EQ(kSentinel, stOut.f32X);
        EXPECT_EQ(kSentinel, stOut.f32Y);
    }
}

TEST_P(PointTransform, NullPointersAreRefusedWithNothingWritten)
{
    const FCU_POINT_PARAM_S stReq = PointReq(1, 0x500, 0x700, 0.5f, 0.5f);
    FCU_POINTF_S stOut{kSentinel, kSentinel};
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Point_Transform(nullptr, &stReq, &stOut));
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Point_Transform(Get(), nullptr, &stOut));
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Point_Transform(Get(), &stReq, nullptr));
    EXPECT_EQ(kSentinel, stOut.f32X);
    EXPECT_EQ(kSentinel, stOut.f32Y);
}

// The five conversions, for a sweep over hostile inputs.
struct Conversion {
    const char *pcName;
    int32_t iMount, iSrc, iDst;
};

const Conversion kConversions[] = {
    {"wall_fish_lut", 1, 0x500, 0x700},     {"wall_lut_fish", 1, 0x700, 0x500},
    {"wall_lut_lut", 1, 0x700, 0x700},      {"ceiling_pano_fish", 3, 0x300, 0x500},
    {"ceiling_fish_pano", 3, 0x500, 0x300}, {"desktop_pano_fish", 2, 0x300, 0x500},
    {"desktop_fish_pano", 2, 0x500, 0x300},
};

const float kHostile[] = {0.0f,    0.5f,  1.0f,   -0.0f,   1.0f + FLT_EPSILON, -3.0f,   7.5f, 2.5e6f,
                          -2.5e6f, 1e30f, -1e30f, FLT_MAX, -FLT_MAX,           FLT_MIN, kInf, -kInf,
                          kNaN};
const int32_t kHostileZooms[] = {INT32_MIN, -1, 0, 10000, 123456, INT32_MAX};

TEST_P(PointTransform, HostileInputsGiveAResultOrARefusalNeverNaN)
{
    for (const Conversion &v : kConversions) {
        SCOPED_TRACE(v.pcName);
        for (float f32X : kHostile) {
            for (float f32Y : kHostile) {
                for (int32_t iZoom : kHostileZooms) {
                    for (int32_t iSizeMode : {0, 4}) {
                        const FCU_POINT_PARAM_S stReq =
                            PointReq(v.iMount, v.iSrc, v.iDst, f32X, f32Y, iZoom, iSizeMode);
                        FCU_POINTF_S stOut{kSentinel, kSentinel};
                        const int32_t iRet = QmAlgo_FCU_Point_Transform(Get(), &stReq, &stOut);
                        if (iRet != 0) {
                            ASSERT_EQ(FCU_ERR_PARAM, iRet);
                            ASSERT_EQ(kSentinel, stOut.f32X);
                            ASSERT_EQ(kSentinel, stOut.f32Y);
                            continue;
                        }
                        // Every result reported as success is finite, a NaN
                        // fraction clamped to the lookup view itself included.
                        ASSERT_TRUE(std::isfinite(stOut.f32X)) << f32X << ", " << f32Y << " zoom " << iZoom;
                        ASSERT_TRUE(std::isfinite(stOut.f32Y)) << f32X << ", " << f32Y << " zoom " << iZoom;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PointTableMode, PointTransform, ::testing::Values(0, 1));

TEST(PointTransformUnconfigured, HandleWithoutInitRefusesEveryConversion)
{
    // A created handle has no circle, views or square to divide by.
    fcu_test::Handle h(1);
    ASSERT_NE(nullptr, h.Get());
    for (const Conversion &v : kConversions) {
        SCOPED_TRACE(v.pcName);
        const FCU_POINT_PARAM_S stReq = PointReq(v.iMount, v.iSrc, v.iDst, 0.3f, 0.6f);
        FCU_POINTF_S stOut{kSentinel, kSentinel};
        EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_Point_Transform(h.Get(), &stReq, &stOut));
        EXPECT_EQ(kSentinel, stOut.f32X);
        EXPECT_EQ(kSentinel, stOut.f32Y);
    }
}

// ---------------------------------------------------------------------------
// Point correction

using CorrectPoint = PointHandle;

struct CorrectCase {
    const char *pcName;
    int32_t iMount, iMode;
    float f32Zoom;
    int32_t iSizeMode;
    float f32X, f32Y;
    float f32Ex, f32Ey;
    float f32Tol;
};

const CorrectCase kCorrections[] = {
    // Wall, zoom 1: window 264 x 200 with margin 14.52 on the lookup-table view.
    {"wall_centre_fits", 1, 0x100, 1.0f, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0},
    {"wall_left_to_bound", 1, 0x100, 1.0f, 0, 0.05f, 0.5f, Frac(136, 1072), 0.5f, 0},
    {"wall_top_to_margin_row", 1, 0x100, 1.0f, 0, 0.5f, 0.1f, 0.5f, 0.32698f, kAbout},
    {"wall_bottom_right", 1, 0x100, 1.0f, 0, 0.95f, 0.95f, 0.84990f, 0.67302f, kAbout},
    // Zoom 0.25 is raised to 0.5: window 128 x 100, left bound at lookup column 64.
    {"wall_zoom_raised_left_bound", 1, 0x100, 0.25f, 0, 0.05f, 0.5f, Frac(68, 1072), 0.5f, 0},
    // Zoom 10 caps the window at 744 x 424, the largest of the used radius 534
    // (margin 241.8): every row is raised to 212 + 241.8.
    {"wall_zoom_capped_by_used_radius", 1, 0x100, 10.0f, 0, 0.5f, 0.5f, 0.5f, 0.64347f, kAbout},
    // The mount decides first, whatever the view.
    {"wall_any_view", 1, 0x300, 1.0f, 0, 0.05f, 0.5f, Frac(136, 1072), 0.5f, 0},
    {"wall_source_view", 1, 0x500, 1.0f, 4, 0.05f, 0.5f, Frac(136, 1072), 0.5f, 0},

    // PTZ distance limit, size mode 0: L about 425.397.
    {"ptz_ceiling_right_pulled_in", 3, 0x100, 1.0f, 0, 0.9f, 0.5f, 0.89683f, 0.5f, kAbout},
    {"ptz_ceiling_centre_unchanged", 3, 0x100, 1.0f, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0},
    {"ptz_ceiling_corner_pulled_in", 3, 0x100, 1.0f, 0, 0.1f, 0.1f, 0.21927f, 0.21927f, kAbout},
    {"ptz_inside_limit_unchanged", 3, 0x100, 1.0f, 0, 0.3f, 0.6f, 0.3f, 0.6f, 0},
    // Size mode 4: L about 319.048; zoom 2: about 323.302; zoom 0.25 raised to 0.5: about 476.444.
    {"ptz_size_mode_max", 3, 0x100, 1.0f, 4, 0.9f, 0.5f, 0.79762f, 0.5f, kAbout},
    {"ptz_zoom2", 3, 0x100, 2.0f, 0, 0.9f, 0.5f, 0.80159f, 0.5f, kAbout},
    {"ptz_zoom_raised_unchanged", 3, 0x100, 0.25f, 0, 0.9f, 0.5f, 0.9f, 0.5f, 0},
    // Size mode 4 takes min(zoom, 1): zoom 2 is limited as zoom 1.
    {"ptz_size_mode_max_zoom2", 3, 0x100, 2.0f, 4, 0.9f, 0.5f, 0.79762f, 0.5f, kAbout},
    // Every mount but the wall is limited.
    {"ptz_desktop", 2, 0x100, 1.0f, 0, 0.9f, 0.5f, 0.89683f, 0.5f, kAbout},
    {"ptz_other_mount", 0, 0x100, 1.0f, 0, 0.1f, 0.5f, 1.0f - 0.89683f, 0.5f, kAbout},

    // Source view and 180-degree panorama: fractions of the source frame, through
    // the adjusted rectangle {0.0005, 1, 0.0005, 1}.
    {"source_centre", 3, 0x500, 1.0f, 0, 0.5f, 0.5f, 0.50025f, 0.50025f, kAbout},
    {"source_code_0x1000", 2, 0x1000, 1.0f, 0, 0.5f, 0.5f, 0.50025f, 0.50025f, kAbout},
    {"source_code_0x40000", 3, 0x40000, 1.0f, 0, 0.9f, 0.5f, 0.90005f, 0.50025f, kAbout},
    {"pano180_0x200", 3, 0x200, 1.0f, 0, 0.9f, 0.5f, 0.90005f, 0.50025f, kAbout},
    {"pano180_0x2000", 2, 0x2000, 1.0f, 0, 0.0f, 1.0f, 0.0005f, 1.0f, kAbout},
    {"pano180_0x10000", 3, 0x10000, 1.0f, 0, 0.9f, 0.5f, 0.90005f, 0.50025f, kAbout},
    // The second PTZ code takes the source fractions, not the distance limit.
    {"ptz_second_code", 3, 0x50000, 1.0f, 0, 0.9f, 0.5f, 0.90005f, 0.50025f, kAbout},

    // The 360-degree codes and every unlisted code: the point unchanged.
    {"pano360_0x300", 3, 0x300, 1.0f, 0, 0.9f, 0.5f, 0.9f, 0.5f, 0},
    {"pano360_0x3000", 2, 0x3000, 1.0f, 0, 0.9f, 0.5f, 0.9f, 0.5f, 0},
    {"pano360_0x20000", 3, 0x20000, 1.0f, 0, 0.9f, 0.5f, 0.9f, 0.5f, 0},
    {"lookup_0x700", 3, 0x700, 1.0f, 0, 0.9f, 0.5f, 0.9f, 0.5f, 0},
    {"unlisted_0", 2, 0, 1.0f, 0, 0.9f, 0.5f, 0.9f, 0.5f, 0},
    {"unlisted_0x101", 3, 0x101, 1.0f, 0, 0.9f, 0.5f, 0.9f, 0.5f, 0},
};

TEST_P(CorrectPoint, CorrectsTheWorkedExamples)
{
    for (const CorrectCase &c : kCorrections) {
        SCOPED_TRACE(c.pcName);
        FCU_PROC_PARAM_S stReq = CorrectReq(c.iMount, c.iMode, c.f32Zoom, c.iSizeMode);
        const FCU_POINTF_S stIn{c.f32X, c.f32Y};
        FCU_POINTF_S stOut{kSentinel, kSentinel};
        ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(Get(), &stReq, &stIn, &stOut));
        ExpectPoint(c.f32Ex, c.f32Ey, c.f32Tol, stOut);
    }
}

struct ZoomCase {
    const char *pcName;
    int32_t iMount, iMode;
    float f32Zoom, f32Expected;
};

// The zoom member after the call, on the radius-536 circle.
const ZoomCase kZooms[] = {
    {"wall_raised", 1, 0x100, 0.25f, 0.5f},
    {"wall_kept", 1, 0x500, 2.0f, 2.0f},
    {"wall_at_bound", 1, 0x100, 0.5f, 0.5f},
    {"ptz_raised", 3, 0x100, 0.25f, 0.5f},
    {"ptz_negative_raised", 2, 0x100, -4.0f, 0.5f},
    {"ptz_kept", 3, 0x100, 3.0f, 3.0f},
    {"source_untouched", 3, 0x500, 0.25f, 0.25f},
    {"pano180_untouched", 3, 0x200, 0.1f, 0.1f},
    {"ptz_second_code_untouched", 3, 0x50000, 0.25f, 0.25f},
    {"pano360_untouched", 3, 0x300, 0.25f, 0.25f},
    {"unlisted_untouched", 2, 0x12345, 0.25f, 0.25f},
};

TEST_P(CorrectPoint, WritesTheZoomAsTheRequestWouldUseIt)
{
    for (const ZoomCase &c : kZooms) {
        SCOPED_TRACE(c.pcName);
        FCU_PROC_PARAM_S stReq = CorrectReq(c.iMount, c.iMode, c.f32Zoom);
        const FCU_POINTF_S stIn{0.7f, 0.4f};
        FCU_POINTF_S stOut{};
        ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(Get(), &stReq, &stIn, &stOut));
        EXPECT_EQ(c.f32Expected, stReq.f32Zoom);
        // Nothing else of the request is written.
        FCU_PROC_PARAM_S stExpected = CorrectReq(c.iMount, c.iMode, c.f32Expected);
        EXPECT_EQ(0, std::memcmp(&stExpected, &stReq, sizeof(stReq)));
    }
}

struct BeyondCase {
    const char *pcName;
    float f32Zoom;
    float f32X, f32Y;
};

// Wall points that cannot be fitted come back unchanged.
const BeyondCase kWallBeyond[] = {
    // The offset row lies beyond the circle: no chord to stretch.
    {"row_above_circle", 1.0f, 0.5f, 0.0f},
    {"row_below_circle", 1.0f, 0.2f, 1.0f},
    {"row_far_away", 1.0f, 0.5f, -40.0f},
    {"row_infinite", 1.0f, 0.5f, kInf},
    // The margin of a huge zoom pushes the clamped row beyond the circle.
    {"zoom_huge", 1e6f, 0.5f, 0.5f},
    // A zoom whose margin is no finite float has no window to place.
    {"zoom_infinite", kInf, 0.3f, 0.3f},
    {"zoom_max_float", FLT_MAX, 0.3f, 0.3f},
};

TEST_P(CorrectPoint, WallPointsThatCannotBeFittedComeBackUnchanged)
{
    for (const BeyondCase &c : kWallBeyond) {
        SCOPED_TRACE(c.pcName);
        FCU_PROC_PARAM_S stReq = CorrectReq(1, 0x100, c.f32Zoom);
        const FCU_POINTF_S stIn{c.f32X, c.f32Y};
        FCU_POINTF_S stOut{kSentinel, kSentinel};
        ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(Get(), &stReq, &stIn, &stOut));
        EXPECT_TRUE(SameBits(stIn, stOut)) << stOut.f32X << ", " << stOut.f32Y;
        EXPECT_EQ(c.f32Zoom, stReq.f32Zoom);
    }
}

TEST_P(CorrectPoint, WallPointOnTheCircleTopStaysOnTheMiddleColumn)
{
    // Offset row -534 exactly: the chord has no length, and the middle of it
    // is taken to the middle column instead of dividing zero by zero.
    const float f32Y = Frac(2, 1072);
    ASSERT_EQ(-534.0f, 1072.0f * f32Y - 536.0f);
    FCU_PROC_PARAM_S stReq = CorrectReq(1, 0x100, 1.0f);
    const FCU_POINTF_S stIn{0.5f, f32Y};
    FCU_POINTF_S stOut{kSentinel, kSentinel};
    ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(Get(), &stReq, &stIn, &stOut));
    EXPECT_EQ(0.5f, stOut.f32X);
    // Moved down to the margin row 114.52, as any point of that column.
    FCU_POINTF_S stBelow{};
    const FCU_POINTF_S stInBelow{0.5f, 0.1f};
    ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(Get(), &stReq, &stInBelow, &stBelow));
    EXPECT_EQ(stBelow.f32Y, stOut.f32Y);
    EXPECT_NEAR(0.32698f, stOut.f32Y, kAbout);
}

TEST_P(CorrectPoint, PtzLimitOfTheCentreAndOfAbsurdZoomsNeedsNoDivision)
{
    struct {
        const char *pcName;
        float f32Zoom;
        int32_t iSizeMode;
    } const kCases[] = {
        {"centre_zoom1", 1.0f, 0},
        // Above zoom 5.17 the limit of size mode 0 is negative: the centre
        // would otherwise be divided by its distance 0.
        {"centre_zoom6", 6.0f, 0},
        {"centre_zoom_huge", 1e20f, 0},
        {"centre_size_mode_max", 2.0f, 4},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.pcName);
        FCU_PROC_PARAM_S stReq = CorrectReq(3, 0x100, c.f32Zoom, c.iSizeMode);
        const FCU_POINTF_S stIn{0.5f, 0.5f};
        FCU_POINTF_S stOut{kSentinel, kSentinel};
        ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(Get(), &stReq, &stIn, &stOut));
        EXPECT_TRUE(SameBits(stIn, stOut)) << stOut.f32X << ", " << stOut.f32Y;
    }
    // An infinite zoom has no finite limit: the point stays.
    FCU_PROC_PARAM_S stReq = CorrectReq(3, 0x100, kInf);
    const FCU_POINTF_S stIn{0.5f, 0.9f};
    FCU_POINTF_S stOut{kSentinel, kSentinel};
    ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(Get(), &stReq, &stIn, &stOut));
    EXPECT_TRUE(SameBits(stIn, stOut)) << stOut.f32X << ", " << stOut.f32Y;
}

TEST_P(CorrectPoint, NullPointersAreRefusedWithNothingWritten)
{
    FCU_PROC_PARAM_S stReq = CorrectReq(1, 0x100, 0.25f);
    const FCU_POINTF_S stIn{0.05f, 0.5f};
    FCU_POINTF_S stOut{kSentinel, kSentinel};
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_CorrectPoint(nullptr, &stReq, &stIn, &stOut));
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_CorrectPoint(Get(), nullptr, &stIn, &stOut));
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_CorrectPoint(Get(), &stReq, nullptr, &stOut));
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_CorrectPoint(Get(), &stReq, &stIn, nullptr));
    EXPECT_EQ(kSentinel, stOut.f32X);
    EXPECT_EQ(kSentinel, stOut.f32Y);
    // The zoom is not raised by a refused call either.
    EXPECT_EQ(0.25f, stReq.f32Zoom);
}

TEST_P(CorrectPoint, InputAndResultMayBeTheSameRecord)
{
    struct {
        const char *pcName;
        int32_t iMount, iMode, iSizeMode;
        float f32Zoom;
        float f32X, f32Y;
    } const kCases[] = {
        {"wall", 1, 0x100, 0, 1.0f, 0.95f, 0.95f}, {"wall_unfittable", 1, 0x100, 0, 1.0f, 0.5f, 0.0f},
        {"ptz", 3, 0x100, 0, 1.0f, 0.1f, 0.1f},    {"ptz_max", 2, 0x100, 4, 2.0f, 0.9f, 0.3f},
        {"source", 3, 0x500, 0, 1.0f, 0.3f, 0.8f}, {"pano360", 3, 0x300, 0, 1.0f, 0.3f, 0.8f},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.pcName);
        FCU_PROC_PARAM_S stReqA = CorrectReq(c.iMount, c.iMode, c.f32Zoom, c.iSizeMode);
        FCU_PROC_PARAM_S stReqB = stReqA;
        const FCU_POINTF_S stIn{c.f32X, c.f32Y};
        FCU_POINTF_S stSeparate{};
        FCU_POINTF_S stSame = stIn;
        ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(Get(), &stReqA, &stIn, &stSeparate));
        ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(Get(), &stReqB, &stSame, &stSame));
        EXPECT_TRUE(SameBits(stSeparate, stSame));
    }
}

TEST_P(CorrectPoint, HostileInputsAlwaysGiveAResult)
{
    const struct {
        int32_t iMount, iMode, iSizeMode;
    } kBranches[] = {{1, 0x100, 0}, {3, 0x100, 0}, {2, 0x100, 4}, {3, 0x500, 0}, {3, 0x300, 0}};
    const float kAnyZooms[] = {kNaN, kInf, -kInf, 0.0f, 0.25f, 1.0f, 6.0f, 1e6f, FLT_MAX, -FLT_MAX};
    for (const auto &b : kBranches) {
        SCOPED_TRACE(b.iMode);
        for (float f32Zoom : kAnyZooms) {
            for (float f32X : kHostile) {
                for (float f32Y : kHostile) {
                    FCU_PROC_PARAM_S stReq = CorrectReq(b.iMount, b.iMode, f32Zoom, b.iSizeMode);
                    const FCU_POINTF_S stIn{f32X, f32Y};
                    FCU_POINTF_S stOut{kSentinel, kSentinel};
                    ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(Get(), &stReq, &stIn, &stOut));
                    // A finite point gives a finite point, whatever the zoom.
                    if (std::isfinite(f32X) && std::isfinite(f32Y)) {
                        ASSERT_TRUE(std::isfinite(stOut.f32X) && std::isfinite(stOut.f32Y))
                            << f32X << ", " << f32Y << " zoom " << f32Zoom;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CorrectTableMode, CorrectPoint, ::testing::Values(0, 1));

// Circles below radius 350 aim every PTZ view at zoom 1.
struct SmallCircleCase {
    const char *pcName;
    int32_t iSide;   // square source
    int32_t iRadius; // expected
    bool bForced;
};

const SmallCircleCase kSmallCircles[] = {
    {"radius_296", 600, 296, true},
    {"radius_348", 704, 348, true},
    {"radius_352", 712, 352, false},
};

TEST(CorrectPointSmallCircle, PtzZoomIsForcedToOneBelowRadius350)
{
    for (const SmallCircleCase &c : kSmallCircles) {
        SCOPED_TRACE(c.pcName);
        fcu_test::Handle h(1);
        ASSERT_EQ(0, h.Init(c.iSide, c.iSide, kFullRect, 0));
        ASSERT_EQ(c.iRadius, h.Ctx()->iRadius);
        const FCU_POINTF_S stIn{0.97f, 0.2f};
        FCU_PROC_PARAM_S stOne = CorrectReq(3, 0x100, 1.0f);
        FCU_POINTF_S stAtOne{};
        ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(h.Get(), &stOne, &stIn, &stAtOne));
        for (float f32Zoom : {0.25f, 2.0f, 3.0f}) {
            SCOPED_TRACE(f32Zoom);
            FCU_PROC_PARAM_S stReq = CorrectReq(3, 0x100, f32Zoom);
            FCU_POINTF_S stOut{};
            ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(h.Get(), &stReq, &stIn, &stOut));
            if (c.bForced) {
                EXPECT_EQ(1.0f, stReq.f32Zoom);
                EXPECT_TRUE(SameBits(stAtOne, stOut));
            } else {
                EXPECT_EQ(f32Zoom < 0.5f ? 0.5f : f32Zoom, stReq.f32Zoom);
                EXPECT_FALSE(SameBits(stAtOne, stOut));
            }
        }
        // The wall fit only raises the zoom, whatever the radius.
        FCU_PROC_PARAM_S stWall = CorrectReq(1, 0x100, 3.0f);
        FCU_POINTF_S stOut{};
        ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(h.Get(), &stWall, &stIn, &stOut));
        EXPECT_EQ(3.0f, stWall.f32Zoom);
    }
}

TEST(CorrectPointUnconfigured, HandleWithoutInitGivesPointsBack)
{
    // No circle and no working frame to divide by: the wall fit and the PTZ
    // limit give the point back; the zoom is still raised.
    fcu_test::Handle h(1);
    ASSERT_NE(nullptr, h.Get());
    for (int32_t iMount : {1, 3}) {
        SCOPED_TRACE(iMount);
        FCU_PROC_PARAM_S stReq = CorrectReq(iMount, 0x100, 0.25f);
        const FCU_POINTF_S stIn{0.9f, 0.1f};
        FCU_POINTF_S stOut{kSentinel, kSentinel};
        ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(h.Get(), &stReq, &stIn, &stOut));
        EXPECT_TRUE(SameBits(stIn, stOut));
        EXPECT_EQ(iMount == 1 ? 0.5f : 1.0f, stReq.f32Zoom);
    }
}

} // namespace
