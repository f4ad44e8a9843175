// Creation, configuration and release of a handle through the exported
// entry points: bad input, segments, and memory given back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/fcu_context.h"
#include "mem/qm_mem_internal.h"
#include "test_util.h"

namespace {

// Checks an FCU handle from the outside: each test configures or refuses one, then compares return
// codes, context fields and held memory. Rectangles are fractions of the source size in the order
// left, right, top, bottom, so kFull is the whole frame. Memory tests read TotalHeld first and
// compare once the handle is gone, so its release must come before the comparison. Scoped
// fcu_test::Handle objects serve most tests, while raw Creat and Release calls are used where the
// return value or the order of events matters. Allocator hooks outlive a test and must be reset by
// the test that sets them.
const float kFull[4] = {0, 1, 0, 1};

TEST(Lifecycle, CreatAllocatesZeroedHandleWithItsSegment)
{
    const int32_t iBefore = fcu_test::TotalHeld();
    void *pv = QmAlgo_FCU_Creat(7);
    ASSERT_NE(nullptr, pv);
    const auto *pstCtx = static_cast<const FCU_CONTEXT_S *>(pv);
    EXPECT_EQ(7, pstCtx->iSeg);
    // Width 0 and a null table pointer are the state before any Init. Release must accept it too,
    // since this handle is released without being configured.
    EXPECT_EQ(0, pstCtx->iWorkWidth);
    EXPECT_EQ(nullptr, pstCtx->astMapTable[2].stMain.pstLutY);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pv) % 16);
    // Public_Calloc_API, alignment 16: raw size is the record + 144.
    EXPECT_EQ(iBefore + static_cast<int32_t>(sizeof(FCU_CONTEXT_S)) + 144, fcu_test::TotalHeld());
    EXPECT_EQ(0, QmAlgo_FCU_Release(pv));
    EXPECT_EQ(iBefore, fcu_test::TotalHeld());
}

TEST(Lifecycle, NullHandleAndRecord)
{
    FCU_INIT_PARAM_S st = fcu_test::Param(1080, 1080, kFull, 0);
    fcu_test::Handle h(1);
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Init(nullptr, &st));
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Init(nullptr, nullptr));
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Init(h.Get(), nullptr));
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Release(nullptr));
}

TEST(Lifecycle, SourceSizeRange)
{
    // Pins both ends of the range: 10240 is accepted and 10241 refused, on either axis. The INT32
    // extremes must be refused as plain out-of-range values.
    const struct {
        int32_t iW, iH;
        int32_t iRet;
    } aCases[] = {
        {0, 1080, FCU_ERR_PARAM},         {1080, 0, FCU_ERR_PARAM},         {-1, 1080, FCU_ERR_PARAM},
        {1080, -1080, FCU_ERR_PARAM},     {10241, 1080, FCU_ERR_PARAM},     {1080, 10241, FCU_ERR_PARAM},
        {INT32_MIN, 1080, FCU_ERR_PARAM}, {INT32_MAX, 1080, FCU_ERR_PARAM}, {10240, 10240, 0},
        {1080, 1080, 0},
    };
    const int32_t iBefore = fcu_test::TotalHeld();
    for (const auto &c : aCases) {
        // Scoped to one pass, so the handle is gone before the total is compared after the loop,
        // and no case inherits another's configuration.
        fcu_test::Handle h(1);
        EXPECT_EQ(c.iRet, h.Init(c.iW, c.iH, kFull, 0)) << c.iW << "x" << c.iH;
        if (c.iRet != 0) {
            // Refused before the record is stored.
            EXPECT_EQ(0, h.Ctx()->stParam.iSrcWidth);
        }
    }
    EXPECT_EQ(iBefore, fcu_test::TotalHeld());
}

// A side of 1 passes the range check; the rectangle decides the circle.
TEST(Lifecycle, OnePixelSideAccepted)
{
    // The right edge of 1080 stretches the 1-pixel width to 1 * 1080 = 1080 pixels, matching the
    // height of 1080 * 1. The circle is therefore that of a full 1080 x 1080 source, with working
    // width 1072.
    const float af32Wide[4] = {0, 1080, 0, 1};
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(1, 1080, af32Wide, 0));
    EXPECT_EQ(1072, h.Ctx()->iWorkWidth);
    // A 1 x 1 source with the whole frame as rectangle has no usable circle.
    fcu_test::Handle h2(1);
    EXPECT_EQ(FCU_ERR_PARAM, h2.Init(1, 1, kFull, 0));
}

// No value of the rectangle may lead to undefined behaviour (this test runs
// under the sanitizers): a non-finite edge or a rectangle outside the frame
// is refused, huge values that still overlap flow through the geometry, and a
// working frame beyond 10240 pixels or without a usable circle is refused.
TEST(Lifecycle, PathologicalRectangles)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    // With a 1000 x 1000 source, a fraction times 1000 gives pixels: 0.004 is 4 pixels and
    // refused, 0.012 is 12 and accepted; three frames are 3000 and accepted, twenty are 20000 and
    // exceed 10240. One long side alone is no reason to refuse, as huge_right and elliptic_tall
    // show. Equal edges are accepted, reversed ones are not.
    const struct {
        const char *pcName;
        float af32Rect[4];
        int32_t iRet;
    } aCases[] = {
        {"nan_left", {fNaN, 1, 0, 1}, FCU_ERR_PARAM},
        {"nan_top", {0, 1, fNaN, 1}, FCU_ERR_PARAM},
        {"nan_all", {fNaN, fNaN, fNaN, fNaN}, FCU_ERR_PARAM},
        {"huge_right", {0, 1e30f, 0, 1}, 0},
        {"infinite_width", {-fInf, fInf, 0, 1}, FCU_ERR_PARAM},
        {"infinite_both", {-fInf, fInf, -fInf, fInf}, FCU_ERR_PARAM},
        {"three_frames", {0, 3, 0, 3}, 0},
        {"twenty_frames", {0, 20, 0, 20}, FCU_ERR_PARAM},
        {"elliptic_tall", {0, 1, -20, 1}, 0},
        {"reversed", {1, 0, 1, 0}, FCU_ERR_PARAM},
        {"outside_frame", {2, 3, 2, 3}, FCU_ERR_PARAM},
        {"negative_offset", {-0.5f, 0.5f, -0.5f, 0.5f}, 0},
        {"all_equal", {0.5f, 0.5f, 0.5f, 0.5f}, 0},
        {"tiny_circular", {0, 0.004f, 0, 0.004f}, FCU_ERR_PARAM},
        {"smallest_circle", {0, 0.012f, 0, 0.012f}, 0},
        {"tiny_elliptic", {0, 1, 0, 0.005f}, FCU_ERR_PARAM},
    };
    const int32_t iBefore = fcu_test::TotalHeld();
    for (const auto &c : aCases) {
        fcu_test::Handle h(1);
        EXPECT_EQ(c.iRet, h.Init(1000, 1000, c.af32Rect, 0)) << c.pcName;
        // A return of 0 is not enough for the extreme inputs: the stored geometry must also lie
        // within its limits, with a usable radius of at least 2.
        if (c.iRet == 0) {
            const FCU_CONTEXT_S &x = *h.Ctx();
            EXPECT_GE(x.iWorkWidth, 1) << c.pcName;
            EXPECT_LE(x.iWorkWidth, FCU_SIZE_MAX) << c.pcName;
            EXPECT_GE(x.iRadiusUse, 2) << c.pcName;
        }
    }
    EXPECT_EQ(iBefore, fcu_test::TotalHeld());
}

// Every allocation and release of a handle carries the handle's segment.
TEST(Lifecycle, SegmentPassedToEveryCall)
{
    std::vector<QM_MEM_TEST_EVENT_S> events;
    // The callback copies each event into the local vector, so the observer has to be removed
    // before that vector goes out of scope.
    QM_MEM_TestSetObserver(
        [](const QM_MEM_TEST_EVENT_S *e, void *u) { static_cast<std::vector<QM_MEM_TEST_EVENT_S> *>(u)->push_back(*e); },
        &events);
    void *pv = QmAlgo_FCU_Creat(5);
    FCU_INIT_PARAM_S st = fcu_test::Param(1080, 1080, kFull, 1);
    EXPECT_EQ(0, QmAlgo_FCU_Init(pv, &st));
    // The second Init on the same handle brings the memory calls of a reconfiguration under the
    // segment check as well.
    EXPECT_EQ(0, QmAlgo_FCU_Init(pv, &st));
    EXPECT_EQ(0, QmAlgo_FCU_Release(pv));
    QM_MEM_TestSetObserver(nullptr, nullptr);

    // Asserted rather than expected, because front() and back() on an empty vector are undefined.
    ASSERT_GE(events.size(), 2u);
    EXPECT_STREQ("QmAlgo_FCU_Creat", events.front().pcTag);
    EXPECT_EQ(724, events.front().iLine);
    EXPECT_STREQ("QmAlgo_FCU_Release", events.back().pcTag);
    EXPECT_EQ(1975, events.back().iLine);
    // The last event carries the size of the record itself, so the record is freed after
    // everything it owns. This is the requested size, without the 144 bytes that the held total
    // adds.
    EXPECT_EQ(static_cast<int32_t>(sizeof(FCU_CONTEXT_S)), events.back().iSize);
    for (const auto &e : events) {
        EXPECT_EQ(5, e.iSeg) << e.pcTag << ":" << e.iLine;
    }
}

TEST(Lifecycle, ReleaseAfterFailedInitGivesEverythingBack)
{
    const int32_t iBefore = fcu_test::TotalHeld();
    const int32_t iLive = QM_MEM_TestLiveBlocks();
    // On a 1000-pixel source this is a 4-pixel square, too small for a usable circle. Init fails,
    // yet the handle must still be releasable.
    const float af32Tiny[4] = {0, 0.004f, 0, 0.004f};
    void *pv = QmAlgo_FCU_Creat(2);
    FCU_INIT_PARAM_S st = fcu_test::Param(1000, 1000, af32Tiny, 1);
    EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_Init(pv, &st));
    EXPECT_EQ(0, QmAlgo_FCU_Release(pv));
    EXPECT_EQ(iBefore, fcu_test::TotalHeld());
    // The block count complements the byte total: both must return to their starting values.
    EXPECT_EQ(iLive, QM_MEM_TestLiveBlocks());
}

TEST(Lifecycle, CreatFailureLeavesNothing)
{
    const int32_t iBefore = fcu_test::TotalHeld();
    // Makes the allocation inside Creat fail. Setting 0 afterwards disarms the hook, so that later
    // tests can allocate again.
    QM_MEM_TestFailAfter(1);
    EXPECT_EQ(nullptr, QmAlgo_FCU_Creat(1));
    QM_MEM_TestFailAfter(0);
    EXPECT_EQ(iBefore, fcu_test::TotalHeld());
}

TEST(Lifecycle, SecondInitReconfigures)
{
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(1920, 1080, kFull, 0));
    EXPECT_EQ(1, h.Ctx()->iElliptic);
    // On a width of 1920 the edges are 420 and 1500, giving a 1080 x 1080 square. Both fractions
    // are exact in binary, so no rounding blurs the expected offset.
    const float af32Square[4] = {0.21875f, 0.78125f, 0, 1};
    ASSERT_EQ(0, h.Init(1920, 1080, af32Square, 0));
    // The first Init set this flag to 1, so 0 proves that it is worked out anew.
    EXPECT_EQ(0, h.Ctx()->iElliptic);
    EXPECT_EQ(1072, h.Ctx()->iCropW);
    // The crop starts at the rectangle's left edge, 0.21875 * 1920 = 420. Narrowing the width from
    // 1080 to 1072 does not shift it.
    EXPECT_EQ(420, h.Ctx()->iCropX);
}

TEST(Lifecycle, GeometryOfTheWorkedExample)
{
    fcu_test::Handle h(1);
    FCU_GEOMETRY_S st{};
    // Both null checks run before Init, so they hold for an unconfigured handle too.
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_GetGeometry(nullptr, &st));
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_GetGeometry(h.Get(), nullptr));
    ASSERT_EQ(0, h.Init(1080, 1080, kFull, 1));
    ASSERT_EQ(0, QmAlgo_FCU_GetGeometry(h.Get(), &st));
    EXPECT_EQ(1072, st.iWorkWidth);
    // Half the working width: 1072 / 2 = 536. The usable radius is 2 less, and its double, 1068,
    // returns as the PTZ plane height and the wall plane side.
    EXPECT_EQ(536, st.iRadius);
    EXPECT_EQ(534, st.iRadiusUse);
    EXPECT_EQ(1592, st.iPtzPlaneW);
    EXPECT_EQ(1068, st.iPtzPlaneH);
    EXPECT_EQ(1068, st.iWallPlaneSide);
    EXPECT_EQ(3352, st.iPanoViewWidth);
    EXPECT_EQ(524, st.iPanoHeight);
    EXPECT_EQ(1064, st.iLookupWidth);
    EXPECT_EQ(600, st.iLookupHeight);
    EXPECT_EQ(1, st.iHasTables);
    // Init alone builds the tables but leaves this flag at 0.
    EXPECT_EQ(0, st.iCtrlDone);
}

TEST(Lifecycle, LibInfoWritesNothing)
{
    int32_t iAny = 0;
    // Null is accepted here with 0, unlike in the entry points that answer FCU_ERR_NULLPTR.
    EXPECT_EQ(0, QmAlgo_FCU_GetLibInfo(nullptr));
    EXPECT_EQ(0, QmAlgo_FCU_GetLibInfo(&iAny));
    EXPECT_EQ(0, iAny);
}

} // namespace
