// The kernel table and the row ranges of the plane loops.
//
// Every view is produced twice on the same handle, once through the kernel
// table as chosen for this machine and once with the portable kernels
// forced, and the two results must be the same bytes. Today both tables hold
// the same kernels; a faster variant plugged into the table must keep this
// test green. The row-range cases split a plane into bands and compare them
// with the whole-plane call.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/fcu_context.h"
#include "kernels/fcu_kernels.h"
#include "ptz/fcu_ptz_render.h"
#include "qm_algo_fcu.h"
#include "scale/fcu_resize.h"
#include "tables/fcu_remap.h"
#include "test_util.h"

namespace {

// Forces the portable kernels for one scope.
struct ForcePortable {
    // The switch is set by a call that takes no handle, so it reaches beyond the object under
    // test. Holding it in a scope clears it even when a failed ASSERT returns early from the test.
    ForcePortable() { FCU_ForcePortableKernels(1); }
    // Clears the switch instead of restoring an earlier value, so these scopes must not be nested:
    // the end of an inner one would also end the outer one.
    ~ForcePortable() { FCU_ForcePortableKernels(0); }
};

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform and a
// failing case can be repeated. Each byte is the low eight bits of one 32-bit draw.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto &b : v) {
        b = static_cast<uint8_t>(rng());
    }
    return v;
}

// One row of the view list below. Rows that leave outW and outH at 0 ask for no output size; the
// PTZ rows give one.
struct View {
    const char *name;
    int32_t mount;
    int32_t mode;
    float x, y, zoom;
    int32_t outW, outH;
};

// Every view family: source copy, both panoramas of both 360-degree mounts,
// the wall view, and PTZ windows of every mount (the wall one scaled to its
// base size, the ceiling one at the window size and scaled).
const View kViews[] = {
    {"source", FCU_MOUNT_CEILING, 0x500, 0, 0, 1, 0, 0},
    {"pano360Ceiling", FCU_MOUNT_CEILING, 0x300, 0, 0, 1, 0, 0},
    {"pano360Desktop", FCU_MOUNT_DESKTOP, 0x300, 0, 0, 1, 0, 0},
    {"pano180Ceiling", FCU_MOUNT_CEILING, 0x200, 0, 0, 1, 0, 0},
    {"pano180Desktop", FCU_MOUNT_DESKTOP, 0x200, 0, 0, 1, 0, 0},
    {"wallView", FCU_MOUNT_WALL, FCU_MODE_REMAP, 0, 0, 1, 0, 0},
    {"ptzCeiling", FCU_MOUNT_CEILING, 0x100, 0.3f, 0.25f, 1.0f, 640, 480},
    {"ptzCeilingScaled", FCU_MOUNT_CEILING, 0x100, 0.7f, 0.6f, 1.3f, 320, 240},
    {"ptzDesktop", FCU_MOUNT_DESKTOP, 0x100, 0.6f, 0.7f, 1.0f, 640, 480},
    {"ptzWall", FCU_MOUNT_WALL, 0x100, 0.55f, 0.45f, 1.0f, 640, 480},
};

FCU_PROC_PARAM_S Request(const View &v)
{
    // Value initialisation zeroes the fields not set below, so both runs of a comparison start
    // from an identical request.
    FCU_PROC_PARAM_S q{};
    q.iMountType = v.mount;
    q.iViewMode = v.mode;
    q.f32PosX = v.x;
    q.f32PosY = v.y;
    q.f32Zoom = v.zoom;
    q.iOutWidth = v.outW;
    q.iOutHeight = v.outH;
    q.f32Angle = 37.0f;
    return q;
}

// The outcome of one run. The bytes are the complete output buffer, not just the view, so whatever
// lies behind the view is compared as well.
struct ViewRun {
    int32_t ret;
    int32_t w, h;
    std::vector<uint8_t> bytes;
};

// Runs one view through the image entry point into a fresh buffer. The source and request are the
// same on each call, which leaves the active kernel table as the intended difference between two
// runs.
ViewRun Produce(void *pv, std::vector<uint8_t> &src, int32_t W, int32_t H, const View &v)
{
    const size_t kOut = 4u << 20;
    // Both runs need the same fill: a view may end before the 4194304 bytes do, and the untouched
    // rest must compare equal. A stray write behind the view by only one of the tables then shows
    // as a difference, unless it happens to write 0x5A.
    std::vector<uint8_t> out(kOut, 0x5A);
    FCU_IMAGE_S stSrc = {W, H, src.data(), nullptr, nullptr};
    // The size goes in as 0 x 0 and is read back after the call, which is how the tests learn the
    // size of the view.
    FCU_IMAGE_S stDst = {0, 0, out.data(), nullptr, nullptr};
    FCU_PROC_OUT_S stOut = {0, &stDst, nullptr};
    const FCU_PROC_PARAM_S q = Request(v);
    ViewRun r;
    r.ret = QmAlgo_FCU_Process(pv, &stSrc, &q, &stOut);
    r.w = stDst.iWidth;
    r.h = stDst.iHeight;
    r.bytes = out;
    return r;
}

// A circular and an elliptic configuration: the elliptic one stretches the
// PTZ table positions, so the PTZ views take the float sampler there and the
// integer one on the circular source.
struct Config {
    int32_t W, H;
    float rect[4];
};
// The frame layout test picks the second entry by index, and the fixed capacity in ProduceFrame
// was chosen for that one. Check both before reordering or changing the entries.
const Config kConfigs[] = {
    {1280, 960, {0.1f, 0.9f, 0.0f, 1.0f}},
    {1600, 900, {0.0f, 1.0f, 0.0f, 1.0f}},
};

// For each configuration one handle serves all views, first with the chosen table and then with
// the portable one. A failed ASSERT ends the whole test, while a byte mismatch is only recorded
// and the next view still runs.
TEST(KernelTable, EveryViewGivesTheSameBytesWithThePortableKernels)
{
    for (const Config &c : kConfigs) {
        fcu_test::Handle h(0);
        ASSERT_EQ(0, h.Init(c.W, c.H, c.rect, 1));
        // Luma plus two quarter-size chroma planes: 1280 x 960 x 3 / 2 = 1843200 bytes. Widening
        // before the product keeps it out of 32-bit arithmetic.
        std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(c.W) * c.H * 3 / 2, 7u + c.W);
        for (const View &v : kViews) {
            SCOPED_TRACE(std::string(v.name) + " " + std::to_string(c.W) + "x" + std::to_string(c.H));
            const ViewRun fast = Produce(h.Get(), src, c.W, c.H, v);
            // Declared outside the block so that the result outlives the forced scope.
            ViewRun portable;
            {
                ForcePortable force;
                // Without this check a switch that did nothing would go unnoticed, because the
                // chosen table would then be compared with itself.
                EXPECT_EQ(FCU_GetPortableKernels(), FCU_GetKernels());
                portable = Produce(h.Get(), src, c.W, c.H, v);
            }
            // Checked against 0 first, since two runs failing with the same error would also agree
            // with each other.
            ASSERT_EQ(0, fast.ret);
            ASSERT_EQ(fast.ret, portable.ret);
            ASSERT_EQ(fast.w, portable.w);
            ASSERT_EQ(fast.h, portable.h);
            // An empty view would leave two identical fills and pass the comparison below without
            // testing anything.
            ASSERT_GT(fast.w, 0);
            EXPECT_EQ(0, std::memcmp(fast.bytes.data(), portable.bytes.data(), fast.bytes.size()));
        }
    }
}

// The same view through the frame entry point: padded rows and NV12 chroma
// take the entries for any layout and the interleaving ones.
ViewRun ProduceFrame(void *pv, const std::vector<uint8_t> &src, int32_t W, int32_t H, const View &v, int32_t srcFmt,
                     int32_t dstFmt)
{
    // Chroma sizes round up, so an odd width or height keeps its last sample. For 1600 x 900 they
    // are 800 x 450. The padding makes each stride larger than its row.
    const int32_t Wc = (W + 1) >> 1, Hc = (H + 1) >> 1, pad = 24;
    const size_t capW = 3072, capH = 1024; // every view of the configuration fits
    std::vector<uint8_t> y(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(W) * H));
    // The chroma block is large enough for either layout. At 1600 x 900 it has 1624 x 450 x 2 =
    // 1461600 bytes; NV12 uses 1624 x 450 = 730800 and I420 uses two planes of 824 x 450, together
    // 741600.
    std::vector<uint8_t> sy(static_cast<size_t>(W + pad) * H), suv(static_cast<size_t>(2 * Wc + pad) * Hc * 2);
    std::vector<uint8_t> out(static_cast<size_t>(capW + pad) * capH * 2, 0x5A);
    FCU_FRAME_S fs{}, fd{};
    fs.iFormat = srcFmt;
    fs.iWidth = W;
    fs.iHeight = H;
    fs.aiStride[0] = W + pad;
    for (int32_t r = 0; r < H; ++r)
        std::memcpy(&sy[static_cast<size_t>(r) * (W + pad)], &src[static_cast<size_t>(r) * W], static_cast<size_t>(W));
    // The packed source holds U right after the luma and V right after U. At 1600 x 900 they start
    // at 1440000 and 1800000, and V ends at 2160000, the size of the source.
    const uint8_t *pu = src.data() + static_cast<size_t>(W) * H, *pv2 = pu + static_cast<size_t>(Wc) * Hc;
    fs.apu8Plane[0] = sy.data();
    fs.apu8Plane[1] = suv.data();
    if (srcFmt == FCU_FORMAT_NV12) {
        fs.aiStride[1] = 2 * Wc + pad;
        for (int32_t r = 0; r < Hc; ++r)
            for (int32_t i = 0; i < Wc; ++i) {
                // NV12 stores U at the even byte of a pair and V at the odd one.
                suv[static_cast<size_t>(r) * fs.aiStride[1] + 2 * i] = pu[r * Wc + i];
                suv[static_cast<size_t>(r) * fs.aiStride[1] + 2 * i + 1] = pv2[r * Wc + i];
            }
    } else {
        fs.aiStride[1] = fs.aiStride[2] = Wc + pad;
        // V starts after all the padded U rows, 824 x 450 = 370800 bytes into the block at 1600 x
        // 900.
        fs.apu8Plane[2] = suv.data() + static_cast<size_t>(Wc + pad) * Hc;
        for (int32_t r = 0; r < Hc; ++r) {
            std::memcpy(fs.apu8Plane[1] + static_cast<size_t>(r) * fs.aiStride[1], pu + r * Wc,
                        static_cast<size_t>(Wc));
            std::memcpy(fs.apu8Plane[2] + static_cast<size_t>(r) * fs.aiStride[2], pv2 + r * Wc,
                        static_cast<size_t>(Wc));
        }
    }
    fd.iFormat = dstFmt;
    // The capacity goes in through the same two fields that are read back as the view's size after
    // the call.
    fd.iWidth = static_cast<int32_t>(capW);
    fd.iHeight = static_cast<int32_t>(capH);
    for (int p = 0; p < 3; ++p) {
        fd.aiStride[p] = static_cast<int32_t>(capW) + pad;
        // With a stride of 3096 the planes start at rows 0, 1024 and 1536, and the last 512 rows
        // end exactly at row 2048, the end of the buffer. All planes share the luma stride, so the
        // same offsets serve both result formats.
        fd.apu8Plane[p] = out.data() + (p == 0 ? 0 : static_cast<size_t>(capW + pad) * (capH + (p - 1) * capH / 2));
    }
    const FCU_PROC_PARAM_S q = Request(v);
    ViewRun r;
    r.ret = QmAlgo_FCU_ProcessFrame(pv, &fs, &q, &fd);
    r.w = fd.iWidth;
    r.h = fd.iHeight;
    r.bytes = out;
    return r;
}

// Each format pair has NV12 on at least one side, so chroma is split, joined or both on the way.
// The whole buffer is compared, row padding included.
TEST(KernelTable, EveryFrameLayoutGivesTheSameBytesWithThePortableKernels)
{
    const Config &c = kConfigs[1];
    fcu_test::Handle h(0);
    ASSERT_EQ(0, h.Init(c.W, c.H, c.rect, 1));
    const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(c.W) * c.H * 3 / 2, 11u);
    for (const View &v : kViews) {
        for (const auto &fmt :
             {std::make_pair(FCU_FORMAT_NV12, FCU_FORMAT_NV12), std::make_pair(FCU_FORMAT_I420, FCU_FORMAT_NV12),
              std::make_pair(FCU_FORMAT_NV12, FCU_FORMAT_I420)}) {
            SCOPED_TRACE(std::string(v.name) + " " + std::to_string(fmt.first) + " -> " + std::to_string(fmt.second));
            const ViewRun fast = ProduceFrame(h.Get(), src, c.W, c.H, v, fmt.first, fmt.second);
            ViewRun portable;
            {
                ForcePortable force;
                portable = ProduceFrame(h.Get(), src, c.W, c.H, v, fmt.first, fmt.second);
            }
            ASSERT_EQ(0, fast.ret);
            ASSERT_EQ(fast.ret, portable.ret);
            ASSERT_EQ(fast.w, portable.w);
            ASSERT_GT(fast.w, 0);
            EXPECT_EQ(0, std::memcmp(fast.bytes.data(), portable.bytes.data(), fast.bytes.size()));
        }
    }
}

// The rectilinear view samples through the PTZ plane loop: the same bytes
// with the portable kernels, on the circular source (integer sampler) and
// the elliptic one (float sampler), into I420 and NV12 results.
TEST(KernelTable, RectilinearViewGivesTheSameBytesWithThePortableKernels)
{
    for (const Config &c : kConfigs) {
        fcu_test::Handle h(0);
        ASSERT_EQ(0, h.Init(c.W, c.H, c.rect, 0));
        std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(c.W) * c.H * 3 / 2, 11u + c.W);
        // Plain halving is exact here because both configurations have even sizes; an odd one
        // would need the rounding used in ProduceFrame.
        const int32_t wc = c.W / 2;
        FCU_FRAME_S in = {FCU_FORMAT_I420, c.W, c.H, {c.W, wc, wc},
                          {src.data(), src.data() + c.W * c.H, src.data() + c.W * c.H + wc * (c.H / 2)}};
        for (int32_t fmt : {FCU_FORMAT_I420, FCU_FORMAT_NV12}) {
            FCU_RECTILINEAR_S req{};
            req.iMountType = FCU_MOUNT_CEILING;
            req.iLens = FCU_LENS_STEREOGRAPHIC;
            req.f32LensFov = 185.0f;
            req.f32Pan = 75.0f;
            req.f32Tilt = 60.0f;
            req.f32HFov = 100.0f;
            req.iOutWidth = 400;
            req.iOutHeight = 300;
            // The fills differ on purpose. The view covers the whole buffer of 180000 bytes, so a
            // byte that neither run writes stays 1 in one and 2 in the other and fails the
            // comparison.
            std::vector<uint8_t> fast(400 * 300 * 3 / 2, 1), portable(400 * 300 * 3 / 2, 2);
            auto run = [&](std::vector<uint8_t> &out) {
                // Chroma follows 120000 luma bytes. NV12 fills the remaining 60000 with 150 rows
                // of 400, while I420 puts two planes of 200 x 150 there, V starting at 150000.
                FCU_FRAME_S dst = {fmt, 400, 300, {400, fmt == FCU_FORMAT_NV12 ? 400 : 200, 200},
                                   {out.data(), out.data() + 400 * 300, out.data() + 400 * 300 * 5 / 4}};
                return QmAlgo_FCU_ProcessRectilinear(h.Get(), &in, &req, &dst);
            };
            ASSERT_EQ(0, run(fast));
            {
                ForcePortable force;
                ASSERT_EQ(0, run(portable));
            }
            EXPECT_EQ(0, std::memcmp(fast.data(), portable.data(), fast.size())) << c.W << " format " << fmt;
        }
    }
}

TEST(KernelTable, EveryEntryIsFilled)
{
    // The list is kept by hand, so a pointer added to the table is checked only once it gets a
    // line here.
    for (const FCU_KERNELS_S *k : {FCU_GetKernels(), FCU_GetPortableKernels()}) {
        EXPECT_NE(nullptr, k->pfnGatherRow);
        EXPECT_NE(nullptr, k->pfnSampleRowBilinear);
        EXPECT_NE(nullptr, k->pfnSampleRowBilinearQ3);
        EXPECT_NE(nullptr, k->pfnResizeRowH);
        EXPECT_NE(nullptr, k->pfnResizeRowV);
        EXPECT_NE(nullptr, k->pfnResizeRowH16);
        EXPECT_NE(nullptr, k->pfnResizeRowV16);
        EXPECT_NE(nullptr, k->pfnResizeRowV16x2);
        EXPECT_NE(nullptr, k->pfnGatherRowAhead);
        EXPECT_NE(nullptr, k->pfnResizeRowLast);
        EXPECT_NE(nullptr, k->pfnPtzPolarRow);
        EXPECT_NE(nullptr, k->pfnPtzTableRow);
        // Text rather than a function. The SIMD tests stream it into their failure messages, and
        // streaming a null character pointer is undefined.
        EXPECT_NE(nullptr, k->pcTarget);
        EXPECT_NE(nullptr, k->pfnGatherRowUV);
        EXPECT_NE(nullptr, k->pfnInterleaveRowUV);
        EXPECT_NE(nullptr, k->pfnDeinterleaveRowUV);
    }
    EXPECT_EQ(FCU_GatherRow_C, FCU_GetPortableKernels()->pfnGatherRow);
}

// Bands [0, a), [a, b), [b, H) give the whole plane, each band writes only
// its rows, and a range outside the plane is refused with nothing written.
TEST(RowRange, BandsOfEveryPlaneLoopGiveTheWholePlane)
{
    fcu_test::Handle h(0);
    const float rect[4] = {0, 1, 0, 1};
    ASSERT_EQ(0, h.Init(1024, 1024, rect, 1));
    FCU_CONTEXT_S *x = h.Ctx();
    std::vector<uint8_t> src = RandomBytes(1024 * 1024 * 3 / 2, 3);
    // References into the context, not copies, so the handle has to outlive every loop below.
    const FCU_MAP_TABLE_S &pano = x->astMapTable[FCU_MOUNT_IDX_CEILING];
    const FCU_MAP_PLANE_S &wall = x->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
    const int32_t pw = pano.stAux.iWidth, ph = pano.stAux.iHeight;

    using Loop = std::function<int32_t(uint8_t *, int32_t, int32_t)>;
    // Gives loops with different arguments one shape: destination, first row, row count. The
    // destination is always the start of the whole plane, never of the band, so each loop has to
    // find its first row itself.
    struct Case {
        const char *name;
        int32_t rows;
        size_t bytes;
        Loop loop;
    };
    const Case cases[] = {
        {"shift", ph, static_cast<size_t>(pw) * ph,
         [&](uint8_t *d, int32_t r0, int32_t n) {
             return FCU_RemapPlaneShiftRows(pano.stMain.pstLutY, src.data(), d, pw, ph, 101, r0, n);
         }},
        {"halves", ph, static_cast<size_t>(pw) * ph,
         [&](uint8_t *d, int32_t r0, int32_t n) {
             return FCU_RemapPlaneHalvesRows(pano.stMain.pstLutY, src.data(), d, pw, ph, 57, r0, n);
         }},
        {"wallView", wall.iHeight, static_cast<size_t>(wall.iWidth) * wall.iHeight,
         [&](uint8_t *d, int32_t r0, int32_t n) {
             return FCU_RemapPlaneLutRows(wall.pstLutY, src.data(), d, wall.iWidth, wall.iHeight, r0, n);
         }},
        {"resize", 301, static_cast<size_t>(333) * 301,
         [&](uint8_t *d, int32_t r0, int32_t n) {
             // Reads the first 640 x 480 bytes of the source as a plane. Neither 333 nor 301
             // divides its source size, so the steps are fractional.
             return FCU_ResizePlaneRows(src.data(), d, 640, 480, 333, 301, r0, n);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> whole(c.bytes, 0), banded(c.bytes, 0);
        ASSERT_EQ(0, c.loop(whole.data(), 0, c.rows));
        // For 301 rows this gives a = 100 and b = 300: bands of 100, 200 and 1 rows, the last
        // being the smallest a band can be without being empty.
        const int32_t a = c.rows / 3, b = c.rows - 1;
        // The top band is left for last, so a loop that relies on the rows above it having been
        // done first would give different bytes.
        ASSERT_EQ(0, c.loop(banded.data(), a, b - a));
        ASSERT_EQ(0, c.loop(banded.data(), b, c.rows - b));
        EXPECT_NE(0, std::memcmp(whole.data(), banded.data(), c.bytes)); // rows 0 .. a - 1 not yet written
        ASSERT_EQ(0, c.loop(banded.data(), 0, a));
        EXPECT_EQ(0, std::memcmp(whole.data(), banded.data(), c.bytes));
        std::vector<uint8_t> none(c.bytes, 0xEE);
        // The three refused ranges start before the plane, run one row past its end, and have a
        // negative count. The first two overlap valid rows, so clipping them instead of refusing
        // would leave marks in the fill.
        EXPECT_EQ(FCU_ERR_PARAM, c.loop(none.data(), -1, 2));
        EXPECT_EQ(FCU_ERR_PARAM, c.loop(none.data(), c.rows - 1, 2));
        EXPECT_EQ(FCU_ERR_PARAM, c.loop(none.data(), 0, -1));
        EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](uint8_t v) { return v == 0xEE; }));
    }
}

// The PTZ sampler: even bands of a channel's view give the whole view.
TEST(RowRange, PtzBandsGiveTheWholeView)
{
    fcu_test::Handle h(0);
    const float rect[4] = {0, 1, 0, 1};
    ASSERT_EQ(0, h.Init(1024, 1024, rect, 0));
    FCU_CONTEXT_S *x = h.Ctx();
    std::vector<uint8_t> src = RandomBytes(1024 * 1024 * 3 / 2, 5);
    FCU_IMAGE_S stSrc = {1024, 1024, src.data(), src.data() + 1024 * 1024, src.data() + 1024 * 1024 * 5 / 4};
    const int32_t w = 320, hgt = 180;
    std::vector<uint8_t> whole(w * hgt * 3 / 2, 0), banded(w * hgt * 3 / 2, 0);
    // All three planes lie in one vector, 57600 bytes of luma and two times 14400 of chroma, so a
    // single memcmp covers them.
    FCU_IMAGE_S stWhole = {0, 0, whole.data(), whole.data() + w * hgt, whole.data() + w * hgt * 5 / 4};
    FCU_IMAGE_S stBand = {0, 0, banded.data(), banded.data() + w * hgt, banded.data() + w * hgt * 5 / 4};
    const FCU_PTZ_WINDOW_S stWin = {x->iPtzHomeX, x->iPtzHomeY - 200, w, hgt};
    ASSERT_EQ(0,
              FCU_RenderPTZSlot(x, FCU_PTZMountOfIndex(FCU_MOUNT_IDX_CEILING), &stSrc, &stWhole, 0, &stWin, 0, -200));
    // The band calls work from the slot as the render call above left it, so that call has to come
    // first.
    const FCU_PTZ_SLOT_S *pstSlot = &x->astPtzSlot[0];
    // Two luma rows share one chroma row, so the split must be even: row 100 starts chroma row 50,
    // while an odd split would cut a shared row. The lower band goes first, as in the plane loops.
    ASSERT_EQ(0, FCU_RemapPTZRows(x, pstSlot, &stSrc, &stBand, 100, hgt - 100));
    ASSERT_EQ(0, FCU_RemapPTZRows(x, pstSlot, &stSrc, &stBand, 0, 100));
    EXPECT_EQ(0, std::memcmp(whole.data(), banded.data(), whole.size()));
    // Row 180 is the first one past the view, so even a single row from there is out of range.
    EXPECT_EQ(FCU_ERR_PARAM, FCU_RemapPTZRows(x, pstSlot, &stSrc, &stBand, hgt, 1));
}

} // namespace
