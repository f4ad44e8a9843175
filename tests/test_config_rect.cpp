// The rectangle of a configuration record: what Init and Ctrl refuse, what
// they keep accepting, and the point functions' guard against results that
// are no numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/fcu_context.h"
#include "test_util.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kFull[4] = {0, 1, 0, 1};

struct RectCase {
    const char *pcName;
    float af32Rect[4]; // left, right, top, bottom
};

// Refused by Init and Ctrl alike.
const RectCase kMeaningless[] = {
    {"right_far_left_of_left", {1, -1e10f, 0.13f, 0.31f}},
    {"nan_left", {kNaN, 1.7f, 0.0001f, 0.125f}},
    {"left_1e30", {1e30f, 1, 0, 1}},
    {"both_beyond_1e30", {1e30f, 2e30f, 0, 1}},
    {"nan_bottom", {0, 1, 0, kNaN}},
    {"infinite_right", {0, kInf, 0, 1}},
    {"minus_infinite_left", {-kInf, 1, 0, 1}},
    {"infinite_width", {-kInf, kInf, 0, 1}},
    {"infinite_top", {0, 1, kInf, 1}},
    {"reversed_x", {0.6f, 0.4f, 0, 1}},
    {"bottom_above_top", {0, 1, 0.7f, 0.2f}},
    {"outside_below_right", {2, 3, 2, 3}},
    {"touches_right_edge_only", {1, 1.5f, 0, 1}},
    {"touches_left_edge_only", {-1, 0, 0, 1}},
    {"below_the_frame", {0, 1, 1.2f, 1.5f}},
    {"above_the_frame", {0, 1, -2, -0.5f}},
    {"empty_but_nan", {0.5f, 0.5f, kNaN, kNaN}},
    {"empty_but_infinite", {kInf, kInf, 0, 1}},
    // Overlapping as given, but the working frame nudges the edge past the
    // last row (elliptic: top + 0.003) or column (circular: left + 0.0005).
    {"top_pushed_past_last_row", {0.2f, 0.8f, 0.998f, 1.5f}},
    {"left_pushed_past_last_column", {0.9998f, 1.9998f, 0, 1}},
};

// Accepted by both: the rectangle overlaps the frame, however far it reaches.
const RectCase kOverlapping[] = {
    {"whole_frame", {0, 1, 0, 1}},
    {"cut_off_on_every_side", {-0.5f, 0.5f, -0.5f, 0.5f}},
    {"circle_cut_at_bottom", {0.2f, 0.8f, 0.1f, 1.05f}},
    {"three_frames", {0, 3, 0, 3}},
    {"just_inside_right", {0.999f, 1.5f, 0, 1}},
    {"just_inside_left", {-1, 0.001f, 0, 1}},
    {"huge_right", {0, 1e30f, 0, 1}},
};

void ExpectSane(void *pv, const char *pcName)
{
    FCU_GEOMETRY_S g;
    ASSERT_EQ(0, QmAlgo_FCU_GetGeometry(pv, &g));
    EXPECT_GE(g.iCropX, 0) << pcName;
    EXPECT_LT(g.iCropX, g.iSrcWidth) << pcName;
    EXPECT_GE(g.iCropY, 0) << pcName;
    EXPECT_LT(g.iCropY, g.iSrcHeight) << pcName;
    EXPECT_GT(g.iCropW, 0) << pcName;
    EXPECT_GT(g.iCropH, 0) << pcName;
    EXPECT_GT(g.iRadius, 0) << pcName;
}

std::vector<uint8_t> Snapshot(const fcu_test::Handle &h)
{
    const auto *p = reinterpret_cast<const uint8_t *>(h.Ctx());
    return {p, p + sizeof(FCU_CONTEXT_S)};
}

TEST(ConfigRect, InitRefusesMeaninglessRectanglesAndKeepsTheHandle)
{
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(2048, 2048, kFull, 0));
    const std::vector<uint8_t> before = Snapshot(h);
    for (const RectCase &c : kMeaningless) {
        EXPECT_EQ(FCU_ERR_PARAM, h.Init(2048, 2048, c.af32Rect, 0)) << c.pcName;
        EXPECT_EQ(before, Snapshot(h)) << c.pcName;
    }
    // A fresh handle stays unconfigured.
    for (const RectCase &c : kMeaningless) {
        fcu_test::Handle f(1);
        EXPECT_EQ(FCU_ERR_PARAM, f.Init(2048, 2048, c.af32Rect, 0)) << c.pcName;
        FCU_GEOMETRY_S g;
        ASSERT_EQ(0, QmAlgo_FCU_GetGeometry(f.Get(), &g));
        EXPECT_EQ(0, g.iSrcWidth) << c.pcName;
        EXPECT_EQ(0, g.iCropW) << c.pcName;
    }
}

TEST(ConfigRect, CtrlRefusesMeaninglessRectanglesAndKeepsTheHandle)
{
    const RectCase kCtrlOnly[] = {
        // Ctrl keeps an empty side, so it must name a column or row of the frame.
        {"empty_x_beyond_right", {5, 5, 0, 1}},
        {"empty_x_on_right_edge", {1, 1, 0, 1}},
        {"empty_y_above", {0, 1, -0.25f, -0.25f}},
    };
    for (int32_t iTableMode : {0, 2}) {
        fcu_test::Handle h(1);
        ASSERT_EQ(0, h.Init(2048, 2048, kFull, 0));
        const std::vector<uint8_t> before = Snapshot(h);
        for (const auto *pList : {&kMeaningless[0], &kCtrlOnly[0]}) {
            const size_t n = pList == kMeaningless ? std::size(kMeaningless) : std::size(kCtrlOnly);
            for (size_t i = 0; i < n; i++) {
                FCU_INIT_PARAM_S st = fcu_test::Param(2048, 2048, pList[i].af32Rect, iTableMode);
                EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_Ctrl(h.Get(), &st)) << pList[i].pcName << " " << iTableMode;
                EXPECT_EQ(before, Snapshot(h)) << pList[i].pcName << " " << iTableMode;
            }
        }
    }
}

TEST(ConfigRect, OverlappingRectanglesStayAccepted)
{
    for (const RectCase &c : kOverlapping) {
        fcu_test::Handle h(1);
        ASSERT_EQ(0, h.Init(2048, 2048, c.af32Rect, 0)) << c.pcName;
        ExpectSane(h.Get(), c.pcName);
        for (int32_t iTableMode : {0, 2}) {
            FCU_INIT_PARAM_S st = fcu_test::Param(2048, 2048, c.af32Rect, iTableMode);
            ASSERT_EQ(0, QmAlgo_FCU_Ctrl(h.Get(), &st)) << c.pcName << " " << iTableMode;
            ExpectSane(h.Get(), c.pcName);
        }
    }
}

// Init takes an empty rectangle as the whole frame wherever it lies (the
// working frame's shape still follows the rectangle as given); Ctrl keeps one
// whose empty side is a column or row of the frame.
TEST(ConfigRect, EmptyRectanglesKeepTheirRules)
{
    fcu_test::Handle full(1);
    ASSERT_EQ(0, full.Init(2048, 2048, kFull, 0));
    FCU_GEOMETRY_S gFull;
    ASSERT_EQ(0, QmAlgo_FCU_GetGeometry(full.Get(), &gFull));
    const struct {
        float af32Rect[4];
        bool bSquare; // equal in both directions: the whole frame's geometry
    } aEmpty[] = {
        {{0.5f, 0.5f, 0.2f, 0.8f}, false}, {{0, 1, 3, 3}, false}, {{5, 5, 5, 5}, true}, {{-2, -2, 0.1f, 0.1f}, true}};
    for (const auto &e : aEmpty) {
        fcu_test::Handle h(1);
        ASSERT_EQ(0, h.Init(2048, 2048, e.af32Rect, 0)) << e.af32Rect[0] << " " << e.af32Rect[2];
        // The whole frame, as the working frame's branch adjusts it.
        EXPECT_EQ(e.bSquare ? 0.0005f : 0.0f, h.Ctx()->stParam.f32Left);
        EXPECT_EQ(1.0f, h.Ctx()->stParam.f32Right);
        EXPECT_EQ(1.0f, h.Ctx()->stParam.f32Bottom);
        ExpectSane(h.Get(), "init_empty");
        FCU_GEOMETRY_S g;
        ASSERT_EQ(0, QmAlgo_FCU_GetGeometry(h.Get(), &g));
        if (e.bSquare) {
            EXPECT_EQ(0, std::memcmp(&gFull, &g, sizeof g)) << e.af32Rect[0];
        }
    }
    const float af32Column[4] = {0.5f, 0.5f, 0, 1};
    FCU_INIT_PARAM_S st = fcu_test::Param(2048, 2048, af32Column, 0);
    ASSERT_EQ(0, QmAlgo_FCU_Ctrl(full.Get(), &st));
    EXPECT_EQ(0.5f, full.Ctx()->stParam.f32Left);
    EXPECT_EQ(0.5f, full.Ctx()->stParam.f32Right);
    ExpectSane(full.Get(), "ctrl_column");
}

// A rectangle wider than a float can hold overlaps the frame and is taken,
// but mapping a point through it gives no number: the point comes back as
// it went in.
TEST(ConfigRect, CorrectPointGivesBackWhatWouldNotBeFinite)
{
    fcu_test::Handle h(1);
    const float af32Wide[4] = {-3e38f, 3e38f, 0, 1};
    ASSERT_EQ(0, h.Init(2048, 2048, af32Wide, 0));
    FCU_PROC_PARAM_S q{};
    q.iMountType = FCU_MOUNT_CEILING;
    q.iViewMode = FCU_MODE_SOURCE;
    q.f32Zoom = 1.0f;
    for (float f32X : {0.0f, 0.25f, 0.5f, 1.0f}) {
        const FCU_POINTF_S in{f32X, 0.5f};
        FCU_POINTF_S out{-7.0f, -7.0f};
        ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(h.Get(), &q, &in, &out));
        EXPECT_EQ(in.f32X, out.f32X) << f32X;
        EXPECT_EQ(in.f32Y, out.f32Y) << f32X;
    }
    // On an ordinary handle the same request moves the point.
    fcu_test::Handle o(1);
    const float af32Part[4] = {0.25f, 0.75f, 0, 1};
    ASSERT_EQ(0, o.Init(2048, 2048, af32Part, 0));
    const FCU_POINTF_S in{0.5f, 0.5f};
    FCU_POINTF_S out{};
    ASSERT_EQ(0, QmAlgo_FCU_CorrectPoint(o.Get(), &q, &in, &out));
    EXPECT_TRUE(std::isfinite(out.f32X) && std::isfinite(out.f32Y));
    EXPECT_NE(in.f32Y, out.f32Y);
}

} // namespace
