// The working frame, crop window, circle and square derived by Init, and the
// reconfiguration variant of the working frame.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/fcu_geometry.h"
#include "core/fcu_context.h"
#include "test_util.h"

namespace {

// One row of the table that drives DerivesTheWorkedExample: a source size and fisheye rectangle,
// then the values Init must leave in the context. Init takes the circular or the elliptic branch,
// and the crop, circle and square all depend on that choice.
struct GeometryCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char *pcName;
    int32_t iW, iH;
    float af32Rect[4];  // left, right, top, bottom
    // expected
    int32_t iWorkW, iWorkH;
    int32_t iElliptic;
    // Source pixels: left 0.21875 of 1920 gives 420, and 0.2 gives 384.
    int32_t iCropX, iCropY, iCropW, iCropH;
    // Working-frame pixels, not source pixels. In each row iRu is iR - 2.
    int32_t iCx, iCy, iR, iRu;
    // The half side is iR rounded down to a multiple of 4: radius 1022 gives 1020, so the side is
    // 2040 and the offset 1022 - 1020 = 2.
    int32_t iSqX, iSqY, iSqSide;
};

// In degenerate_reset the rectangle has no width and is replaced by the full frame. The row still
// expects the elliptic branch, although square_full, with an equally square frame, expects the
// circular one: the zero width passed in counts, not the rectangle after the reset.
const GeometryCase kCases[] = {
    {"square_full", 1080, 1080, {0, 1, 0, 1}, 1072, 1072, 0, 0, 0, 1072, 1072, 536, 536, 536, 534, 0, 0, 1072},
    {"wide_centre_square", 1920, 1080, {0.21875f, 0.78125f, 0, 1}, 1072, 1072, 0, 420, 0, 1072, 1072, 536, 536, 536,
     534, 0, 0, 1072},
    {"wide_full_elliptic", 1920, 1080, {0, 1, 0, 1}, 1080, 1080, 1, 0, 3, 1920, 1080, 540, 540, 540, 538, 0, 0, 1080},
    {"wide_part_elliptic", 1920, 1080, {0.2f, 0.8f, 0, 1}, 1080, 1080, 1, 384, 3, 1160, 1080, 540, 540, 540, 538, 0,
     0, 1080},
    {"degenerate_reset", 2048, 2048, {0.5f, 0.5f, 0, 1}, 2044, 2044, 1, 0, 6, 2048, 2044, 1022, 1022, 1022, 1020, 2,
     2, 2040},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const GeometryCase &c, std::ostream *os)
{
    *os << c.pcName;
}

class InitGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(InitGeometry, DerivesTheWorkedExample)
{
    const GeometryCase &c = GetParam();
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(c.iW, c.iH, c.af32Rect, 0));
    const FCU_CONTEXT_S &x = *h.Ctx();
    EXPECT_EQ(c.iWorkW, x.iWorkWidth);
    EXPECT_EQ(c.iWorkH, x.iWorkHeight);
    EXPECT_EQ(c.iWorkW, x.iWorkStride);
    // The chroma stride rounds up, while the chroma crop values below round down: a crop y of 3
    // becomes 1.
    EXPECT_EQ((c.iWorkW + 1) >> 1, x.iWorkStrideC);
    EXPECT_EQ(c.iElliptic, x.iElliptic);
    EXPECT_EQ(c.iCropX, x.iCropX);
    EXPECT_EQ(c.iCropY, x.iCropY);
    EXPECT_EQ(c.iCropW, x.iCropW);
    EXPECT_EQ(c.iCropH, x.iCropH);
    EXPECT_EQ(c.iCropX >> 1, x.iCropXC);
    EXPECT_EQ(c.iCropY >> 1, x.iCropYC);
    EXPECT_EQ(c.iCropW >> 1, x.iCropWC);
    EXPECT_EQ(c.iCropH >> 1, x.iCropHC);
    EXPECT_EQ(c.iCx, x.iCenterX);
    EXPECT_EQ(c.iCy, x.iCenterY);
    EXPECT_EQ(c.iR, x.iRadius);
    EXPECT_EQ(c.iRu, x.iRadiusUse);
    EXPECT_EQ(c.iSqX, x.iSquareX);
    EXPECT_EQ(c.iSqY, x.iSquareY);
    EXPECT_EQ(c.iSqSide, x.iSquareW);
    EXPECT_EQ(c.iSqSide, x.iSquareH);
    EXPECT_EQ(c.iWorkW >> 1, x.iHalfWidth);
    EXPECT_EQ(c.iWorkH >> 1, x.iHalfHeight);
    EXPECT_EQ(10, x.iInnerRadius);
    const int32_t iRef = std::min(x.iHalfWidth - 1, x.iHalfHeight - 1);
    EXPECT_EQ(iRef, x.iRadiusRef);
    // The division is in integers before the conversion: 535 / 3 gives 178, not 178.33.
    EXPECT_EQ(static_cast<float>(iRef / 3), x.f32RadiusThird);
    EXPECT_EQ(static_cast<float>(static_cast<double>(iRef) * 1.6), x.f32RadiusWide);
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, InitGeometry, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GeometryCase> &i) { return std::string(i.param.pcName); });

// The plain tests can share the fixture's name because the parameterized ones are registered under
// the WorkedExamples/ prefix.
TEST(InitGeometry, SquareSourceRadiiAndAdjustedEdges)
{
    fcu_test::Handle h(1);
    const float af32Full[4] = {0, 1, 0, 1};
    ASSERT_EQ(0, h.Init(1080, 1080, af32Full, 0));
    EXPECT_EQ(535, h.Ctx()->iRadiusRef);
    EXPECT_EQ(178.0f, h.Ctx()->f32RadiusThird);
    EXPECT_EQ(856.0f, h.Ctx()->f32RadiusWide);
    EXPECT_EQ(0.0005f, h.Ctx()->stParam.f32Left);
    EXPECT_EQ(0.0005f, h.Ctx()->stParam.f32Top);
    EXPECT_EQ(1.0f, h.Ctx()->stParam.f32Right);
}

TEST(InitGeometry, EllipticTopShiftAndResetRectangle)
{
    fcu_test::Handle h(1);
    const float af32Degenerate[4] = {0.5f, 0.5f, 0, 1};
    ASSERT_EQ(0, h.Init(2048, 2048, af32Degenerate, 0));
    const FCU_INIT_PARAM_S &p = h.Ctx()->stParam;
    EXPECT_EQ(0.0f, p.f32Left);
    EXPECT_EQ(1.0f, p.f32Right);
    // This shift is where the table's crop y comes from: 0.003 * 2048 = 6.144, cut to 6.
    EXPECT_EQ(0.003f, p.f32Top);
    EXPECT_EQ(1.0f, p.f32Bottom);
    EXPECT_EQ(2048, h.Ctx()->iCropWidth);
    EXPECT_EQ(2044, h.Ctx()->iCropHeight);
}

// |wpx - hpx| of 30 takes the elliptic branch, 29 the circular one.
TEST(InitGeometry, EllipticThresholdIsThirtyPixels)
{
    const struct {
        int32_t iW;
        int32_t iElliptic;
    } aCases[] = {{1060, 1}, {1058, 0}, {940, 1}, {942, 0}};
    // Half of each side, so the height is always 500 pixels: width 1060 gives 530 (difference 30)
    // and 1058 gives 529 (29). 940 and 942 test the same limit from below.
    const float af32Half[4] = {0, 0.5f, 0, 0.5f};
    for (const auto &c : aCases) {
        fcu_test::Handle h(1);
        ASSERT_EQ(0, h.Init(c.iW, 1000, af32Half, 0)) << c.iW;
        EXPECT_EQ(c.iElliptic, h.Ctx()->iElliptic) << c.iW;
    }
}

// The reconfiguration variant: no reset of a degenerate rectangle and the
// elliptic crop width rounded by 4 instead of 8.
TEST(CtrlGeometry, WorkFrameVariant)
{
    const struct {
        float af32Rect[4];
        FCU_CALLER_E eCaller;
        // The rectangle is 0.6 * 1920 = 1152 wide, already a multiple of 8, yet the results lie
        // one step above it: 1160 for Init, 1156 for Ctrl. A width of zero likewise gives 4 under
        // Ctrl.
        int32_t iCropWidth;
        float f32Left, f32Right;
    } aCases[] = {
        {{0.2f, 0.8f, 0, 1}, FCU_CALLER_INIT, 1160, 0.2f, 0.8f},
        {{0.2f, 0.8f, 0, 1}, FCU_CALLER_CTRL, 1156, 0.2f, 0.8f},
        {{0.5f, 0.5f, 0, 1}, FCU_CALLER_INIT, 1920, 0.0f, 1.0f},
        {{0.5f, 0.5f, 0, 1}, FCU_CALLER_CTRL, 4, 0.5f, 0.5f},
    };
    for (const auto &c : aCases) {
        FCU_CONTEXT_S x{};
        x.stParam = fcu_test::Param(1920, 1080, c.af32Rect, 0);
        // Must run before FCU_CalcCropWindow, which takes its elliptic width from the result.
        FCU_CalcWorkFrame(&x, c.eCaller);
        ASSERT_EQ(0, FCU_CalcCropWindow(&x));
        EXPECT_EQ(1, x.iElliptic);
        EXPECT_EQ(c.iCropWidth, x.iCropWidth);
        EXPECT_EQ(c.iCropWidth, x.iCropW);
        EXPECT_EQ(1080, x.iWorkWidth);
        EXPECT_EQ(c.f32Left, x.stParam.f32Left);
        EXPECT_EQ(c.f32Right, x.stParam.f32Right);
    }
}

// A circular rectangle after an elliptic one drops the elliptic crop, so the
// crop window follows the current rectangle.
TEST(CtrlGeometry, CircularRectangleEndsEllipticCrop)
{
    // One context serves both rectangles on purpose: a crop left over from the first would show up
    // as 1920 x 1080 instead of 1072 x 1072.
    FCU_CONTEXT_S x{};
    const float af32Wide[4] = {0, 1, 0, 1};
    const float af32Square[4] = {0.21875f, 0.78125f, 0, 1};
    x.stParam = fcu_test::Param(1920, 1080, af32Wide, 0);
    FCU_CalcWorkFrame(&x, FCU_CALLER_CTRL);
    FCU_CalcCropWindow(&x);
    ASSERT_EQ(1, x.iElliptic);
    x.stParam = fcu_test::Param(1920, 1080, af32Square, 0);
    FCU_CalcWorkFrame(&x, FCU_CALLER_CTRL);
    FCU_CalcCropWindow(&x);
    EXPECT_EQ(0, x.iElliptic);
    EXPECT_EQ(1072, x.iCropW);
    EXPECT_EQ(1072, x.iCropH);
}

TEST(Geometry, RectangleCheck)
{
    // Every ordered comparison with NaN is false, so a check that only looks for values below 0 or
    // above 1 would accept it.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        FCU_RECT_S st;
        int32_t iRet;
    } aCases[] = {
        {{0, 1, 0, 1}, 0},          {{0.25f, 0.75f, 0.1f, 0.9f}, 0}, {{0.5f, 0.5f, 0, 1}, FCU_ERR_PARAM},
        {{0.6f, 0.5f, 0, 1}, FCU_ERR_PARAM}, {{0, 1, 1, 0}, FCU_ERR_PARAM}, {{-0.1f, 1, 0, 1}, FCU_ERR_PARAM},
        {{0, 1.01f, 0, 1}, FCU_ERR_PARAM},   {{0, 1, fNaN, 1}, FCU_ERR_PARAM},
    };
    for (const auto &c : aCases) {
        EXPECT_EQ(c.iRet, FCU_CheckRect(&c.st));
    }
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_CheckRect(nullptr));
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_CalcCircle(nullptr));
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_CalcCropWindow(nullptr));
}

// Frames of unequal or odd sides: the circle takes the shorter side and the
// square stays inside the frame.
TEST(Geometry, SquareOfUnevenFrames)
{
    // Only the two working sides are filled in; the circle and square are derived from them alone.
    FCU_CONTEXT_S x{};
    x.iWorkWidth = 1000;
    x.iWorkHeight = 1006;
    ASSERT_EQ(0, FCU_CalcCircle(&x));
    // r 500, cx 500, cy 503, side 2 * 500 = 1000, fits both ways.
    EXPECT_EQ(500, x.iRadius);
    EXPECT_EQ(503, x.iCenterY);
    EXPECT_EQ(1000, x.iSquareW);
    EXPECT_EQ(3, x.iSquareY);
    x.iWorkWidth = 1001;
    x.iWorkHeight = 1001;
    // r 500, cx 501: 1000 + 1 fits; r & ~3 keeps 500.
    ASSERT_EQ(0, FCU_CalcCircle(&x));
    // The centre rounds up where the radius rounds down: 1001 gives 501 and 500. The square then
    // starts at 501 - 500 = 1 and ends exactly at the frame's edge, 1 + 1000 = 1001.
    EXPECT_EQ(501, x.iCenterX);
    EXPECT_EQ(1, x.iSquareX);
    EXPECT_EQ(1000, x.iSquareW);
}

} // namespace
