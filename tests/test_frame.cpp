// The size query and the refusals of the frame entry point, with the handle
// in view: the query must give exactly the size the request then reports and
// change nothing (no byte of the handle, its PTZ channel caches included, no
// exported global); a refused frame must leave the handle, the globals and
// every byte of both frames as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "qm_algo_fcu.h"
#include "test_util.h"

namespace {

using fcu_test::Handle;

// Fill byte for buffers that a call may not write. A write shows only where it stores some other
// value, so the checks run over whole stretches of bytes.
constexpr uint8_t kMark = 0x5C;

// Everything a query or a refused call must leave alone: the handle's bytes
// and the exported globals.
struct Snapshot {
    explicit Snapshot(const Handle &h)
    {
        // The context is compared as raw bytes, so padding and cached values count too. A pointer
        // inside it counts by its address, not by what it points to.
        const auto *p = reinterpret_cast<const uint8_t *>(h.Ctx());
        ctx.assign(p, p + sizeof(FCU_CONTEXT_S));
        // Two scalars plus four values for each of the four point pairs make 18 entries. An
        // exported global added later goes unchecked until it is listed here and marked in
        // MarkGlobals.
        globals = {g_iPTZ_x, g_iPTZ_y};
        for (int i = 0; i < 4; ++i) {
            globals.insert(globals.end(), {g_astPointOnPTZ[i].iX, g_astPointOnPTZ[i].iY, g_astPointOnFish[i].iX,
                                           g_astPointOnFish[i].iY});
        }
    }
    bool operator==(const Snapshot &o) const { return ctx == o.ctx && globals == o.globals; }
    std::vector<uint8_t> ctx;
    std::vector<int32_t> globals;
};

// Marker values in the globals, so that a write of any value shows.
void MarkGlobals()
{
    // Call this before taking a Snapshot, which records whatever the globals hold at that moment.
    g_iPTZ_x = -77;
    g_iPTZ_y = -78;
    for (int i = 0; i < 4; ++i) {
        g_astPointOnPTZ[i] = {-79, -80};
        g_astPointOnFish[i] = {-81, -82};
    }
}

struct Cfg {
    int32_t w, h;
    float rc[4];
    int32_t tableMode;
};

struct Req {
    int32_t mode, mount, sizeMode;
    float zoom, x, y;
    int32_t outW, outH;
};

// The size query against QmAlgo_FCU_Process over a table of configurations
// and requests: every view code and alias, every mount (and two that are
// none), both size modes, zooms below, at and above 1, windows that are
// pulled in and positions that cannot be placed.
TEST(ViewSize, IsTheSizeTheRequestReportsAndChangesNothing)
{
    const Cfg cfgs[] = {
        {640, 480, {0.1f, 0.9f, 0.0f, 1.0f}, 1},   // small circle: zoom fixed
        {1400, 1100, {0.0f, 1.0f, 0.0f, 1.0f}, 1}, // large circle, anamorphic
        {417, 353, {0.07f, 0.93f, 0.02f, 0.98f}, 1},
        {800, 600, {0.1f, 0.9f, 0.0f, 1.0f}, 0}, // no tables
    };
    // With 5 mounts and 9 windows, the 13 codes give 585 requests per configuration and 2340 in
    // all.
    const int32_t modes[] = {0x500,   0x1000, 0x40000, 0x100,   0x50000, 0x200, 0x2000,
                             0x10000, 0x300,  0x3000,  0x20000, 0x700,   0x1234};
    const int32_t mounts[] = {1, 2, 3, 0, 4};
    const Req ptzs[] = {
        {0, 0, 0, 1.0f, 0.5f, 0.5f, 320, 240},   {0, 0, 0, 0.3f, 0.3f, 0.6f, 333, 251},
        {0, 0, 0, 2.5f, 0.7f, 0.4f, 640, 480},   {0, 0, FCU_SIZE_MODE_MAX, 1.0f, 0.45f, 0.5f, 0, 0},
        {0, 0, 0, 1.0f, 0.1f, 0.5f, 480, 400},   {0, 0, 0, 1.0f, 0.02f, 0.03f, 200, 160},
        {0, 0, 0, 1.0f, 0.5f, 0.5f, 4, 4},       {0, 0, 0, 1.0f, 1.5f, 0.5f, 200, 160},
        {0, 0, 0, 1.0f, 0.5f, 0.5f, 2000, 1600},
    };
    int32_t iSized = 0, iRefused = 0, iPulled = 0;
    for (const Cfg &c : cfgs) {
        // One handle serves all requests of a configuration, so state left by one
        // QmAlgo_FCU_Process call is still there for the next query.
        Handle h(1);
        ASSERT_EQ(0, h.Init(c.w, c.h, c.rc, c.tableMode));
        // Twice the luma size leaves room for both chroma planes even when odd sizes round up:
        // 417x353 needs 147201 + 2 * 209 * 177 = 221187 bytes and gets 294402.
        const size_t srcBytes = static_cast<size_t>(c.w) * c.h * 2;
        std::vector<uint8_t> src(srcBytes);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = static_cast<uint8_t>(i * 131 >> 3);
        for (const int32_t mode : modes) {
            for (const int32_t mount : mounts) {
                for (const Req &p : ptzs) {
                    FCU_PROC_PARAM_S r{};
                    r.iViewMode = mode;
                    r.iMountType = mount;
                    // The channel is the same throughout, so successive PTZ requests meet whatever
                    // the previous one left cached for it.
                    r.iPtzChannel = 2;
                    r.iSizeMode = p.sizeMode;
                    r.f32Zoom = p.zoom;
                    r.f32PosX = p.x;
                    r.f32PosY = p.y;
                    r.iOutWidth = p.outW;
                    r.iOutHeight = p.outH;
                    r.f32Angle = 10.0f;
                    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " mode " + std::to_string(mode) +
                                 " mount " + std::to_string(mount) + " zoom " + std::to_string(p.zoom) + " out " +
                                 std::to_string(p.outW) + "x" + std::to_string(p.outH) + " x " + std::to_string(p.x));
                    // Marked again for each request, because the previous QmAlgo_FCU_Process call
                    // was free to overwrite the globals.
                    MarkGlobals();
                    const Snapshot before(h);
                    // -1 cannot be a real size, so a width still at -1 shows that a refused query
                    // left the result alone.
                    FCU_VIEW_SIZE_S size = {-1, -1, -1, -1};
                    const int32_t q = QmAlgo_FCU_GetViewSize(h.Get(), &r, &size);
                    // This has to be checked before QmAlgo_FCU_Process runs, since a real request
                    // may change both the handle and the globals.
                    ASSERT_TRUE(before == Snapshot(h)) << "the query changed the handle or a global";

                    // One luma plane plus two chroma planes, packed. A refused query gives n = 0,
                    // leaving a buffer of just the 64 guard bytes.
                    const size_t n = q == 0 ? static_cast<size_t>(size.iWidth) * size.iHeight +
                                                  2 * static_cast<size_t>(size.iWidthC) * size.iHeightC
                                            : 0;
                    std::vector<uint8_t> dst(n + 64, kMark);
                    // Only the first plane pointer is given, so the picture lies in one contiguous
                    // buffer. The result image is set up the same way over dst.
                    FCU_IMAGE_S s = {c.w, c.h, src.data(), nullptr, nullptr};
                    // The -1 sizes tell the outcomes apart later: still -1 means no view was
                    // reported, a positive width means one was rendered.
                    FCU_IMAGE_S d = {-1, -1, dst.data(), nullptr, nullptr};
                    FCU_PROC_OUT_S out = {0, &d, nullptr};
                    const int32_t ret = QmAlgo_FCU_Process(h.Get(), &s, &r, &out);
                    if (q != 0) {
                        // Refused by the query: refused by the request, the same way, nothing written.
                        EXPECT_EQ(size.iWidth, -1);
                        EXPECT_EQ(q, ret);
                        EXPECT_EQ(-1, d.iWidth);
                        ++iRefused;
                        continue;
                    }
                    ++iSized;
                    // Chroma halves round up, so an odd width of 417 gives 209 and an odd height
                    // of 353 gives 177.
                    EXPECT_EQ(size.iWidthC, (size.iWidth + 1) >> 1);
                    EXPECT_EQ(size.iHeightC, (size.iHeight + 1) >> 1);
                    // The query can succeed where the request returns an error, because it answers
                    // for the size alone and not for where the window lands.
                    if (ret != 0) {
                        // Only a PTZ window that did not fit: rendered pulled in, or refused.
                        EXPECT_EQ(FCU_ERR_PARAM, ret);
                        EXPECT_TRUE(mode == 0x100 || mode == 0x50000);
                        // Adds 1 when the request returned an error and still reported a view,
                        // which is the pulled-in case. A window refused outright leaves the width
                        // at -1 and adds nothing.
                        iPulled += d.iWidth > 0;
                    }
                    // Sizes are compared for pulled-in views as well as for successful ones; only
                    // a result without a view is passed over.
                    if (d.iWidth != -1) {
                        EXPECT_EQ(size.iWidth, d.iWidth);
                        EXPECT_EQ(size.iHeight, d.iHeight);
                    }
                    // The 64 bytes after the n that the query promised must still hold the marker.
                    // This runs for windows refused after a successful query too.
                    EXPECT_TRUE(std::all_of(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), [](uint8_t b) {
                        return b == kMark;
                    })) << "the view is larger than the query said";
                }
            }
        }
    }
    // The table reaches every outcome.
    EXPECT_GT(iSized, 200);
    // These lower bounds keep the test from passing emptily: if a change to the table or the
    // library made one outcome vanish, the checks for it would no longer run.
    EXPECT_GT(iRefused, 100);
    EXPECT_GT(iPulled, 3);
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_GetViewSize(nullptr, nullptr, nullptr));
}

// An unconfigured handle has no view; outlines have no size.
TEST(ViewSize, NoViewWithoutConfigurationOrForOutlines)
{
    Handle h(1);
    FCU_PROC_PARAM_S r{};
    FCU_VIEW_SIZE_S size{};
    r.iViewMode = 0x500;
    EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_GetViewSize(h.Get(), &r, &size));
    const float rc[4] = {0.1f, 0.9f, 0.0f, 1.0f};
    ASSERT_EQ(0, h.Init(640, 480, rc, 1));
    // The request refused above is accepted once the handle is configured, so the missing
    // configuration alone caused that refusal.
    ASSERT_EQ(0, QmAlgo_FCU_GetViewSize(h.Get(), &r, &size));
    EXPECT_EQ(640, size.iWidth);
    // For this view code the size is that of the 640x480 source, so the chroma height is (480 + 1)
    // >> 1 = 240.
    EXPECT_EQ(240, size.iHeightC);
    r.iOutline = 1;
    EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_GetViewSize(h.Get(), &r, &size));
}

// A frame and its planes, all marker bytes, of generous size: the refusals
// below never read them, whatever stride they claim.
struct Planes {
    // Each plane gets w * h bytes, chroma included. The frame record points into the vectors of
    // this object, so a copied Planes would still refer to the original's buffers.
    explicit Planes(int32_t fmt, int32_t w, int32_t h)
        : y(static_cast<size_t>(w) * h, kMark), u(y.size(), kMark), v(y.size(), kMark)
    {
        f.iFormat = fmt;
        f.iWidth = w;
        f.iHeight = h;
        f.aiStride[0] = w;
        // NV12 interleaves U and V in the second plane, so a row holds two bytes per chroma
        // column: 640 for a width of 640, where I420 needs 320. NV12 leaves the third stride at 0
        // and the third pointer null.
        f.aiStride[1] = fmt == FCU_FORMAT_NV12 ? 2 * ((w + 1) >> 1) : (w + 1) >> 1;
        f.aiStride[2] = fmt == FCU_FORMAT_NV12 ? 0 : (w + 1) >> 1;
        f.apu8Plane[0] = y.data();
        f.apu8Plane[1] = u.data();
        f.apu8Plane[2] = fmt == FCU_FORMAT_NV12 ? nullptr : v.data();
    }
    bool Untouched() const
    {
        // Walks the vectors themselves and not the frame record, so the answer holds even after a
        // case has altered strides or nulled plane pointers.
        for (const auto *p : {&y, &u, &v})
            for (uint8_t b : *p)
                if (b != kMark)
                    return false;
        return true;
    }
    // y must stay declared first: members are initialised in declaration order, and the
    // constructor sizes u and v from y.size().
    std::vector<uint8_t> y, u, v;
    FCU_FRAME_S f{};
};

struct BadCase {
    const char *name;
    int32_t srcFmt, dstFmt, mode;
    // Spoils one thing in an otherwise acceptable call, so the expected code can be put down to
    // that one defect. A plain function pointer suffices because the lambdas capture nothing.
    void (*mutate)(FCU_FRAME_S &src, FCU_FRAME_S &dst, FCU_PROC_PARAM_S &req);
    int32_t expected;
};

// Every refusal comes before anything is read or written.
TEST(FrameEntry, BadInputIsRefusedBeforeAnythingIsTouched)
{
    const int32_t I = FCU_FORMAT_I420, N = FCU_FORMAT_NV12, P = FCU_ERR_PARAM, Z = FCU_ERR_NULLPTR;
    // The stride cases sit right at the limit: for the 640 wide source, I420 chroma drops from 320
    // to 319 and NV12 chroma from 640 to 639.
    static const BadCase cases[] = {
        {"source luma stride below width", I, I, 0x300,
         [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) { s.aiStride[0] = s.iWidth - 1; }, P},
        {"source U stride below its row", I, I, 0x100,
         [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) { s.aiStride[1]--; }, P},
        {"source V stride below its row", I, N, 0x500,
         [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) { s.aiStride[2]--; }, P},
        {"source UV stride below its pairs", N, I, 0x700,
         [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) { s.aiStride[1]--; }, P},
        {"result luma stride below capacity", I, I, 0x300,
         [](FCU_FRAME_S &, FCU_FRAME_S &d, FCU_PROC_PARAM_S &) { d.aiStride[0]--; }, P},
        {"result UV stride below its pairs", I, N, 0x100,
         [](FCU_FRAME_S &, FCU_FRAME_S &d, FCU_PROC_PARAM_S &) { d.aiStride[1]--; }, P},
        {"negative stride", I, I, 0x500,
         [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) { s.aiStride[0] = -s.iWidth; }, P},
        {"source luma extent beyond int32", I, I, 0x300,
         [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) {
             // 21474836 is well above the width, so the stride itself is long enough, but over 480
             // rows it spans about 10.3 billion bytes, past the int32 maximum of 2147483647.
             s.aiStride[0] = std::numeric_limits<int32_t>::max() / 100;
         },
         P},
        {"result chroma extent beyond int32", I, I, 0x500,
         [](FCU_FRAME_S &, FCU_FRAME_S &d, FCU_PROC_PARAM_S &) {
             // 42949672 over the 240 chroma rows comes to the same 10.3 billion or so.
             d.aiStride[2] = std::numeric_limits<int32_t>::max() / 50;
         },
         P},
        {"source unknown format", I, I, 0x300, [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) { s.iFormat = 2; },
         P},
        {"result unknown format", I, I, 0x300,
         [](FCU_FRAME_S &, FCU_FRAME_S &d, FCU_PROC_PARAM_S &) { d.iFormat = -1; }, P},
        {"source null luma", I, I, 0x500,
         [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) { s.apu8Plane[0] = nullptr; }, Z},
        {"source null V", I, I, 0x100,
         [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) { s.apu8Plane[2] = nullptr; }, Z},
        {"source null UV", N, I, 0x300,
         [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) { s.apu8Plane[1] = nullptr; }, Z},
        {"result null U", I, I, 0x700,
         [](FCU_FRAME_S &, FCU_FRAME_S &d, FCU_PROC_PARAM_S &) { d.apu8Plane[1] = nullptr; }, Z},
        {"result null luma", I, N, 0x100,
         [](FCU_FRAME_S &, FCU_FRAME_S &d, FCU_PROC_PARAM_S &) { d.apu8Plane[0] = nullptr; }, Z},
        {"source of another size", I, I, 0x500, [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) { s.iWidth--; },
         P},
        {"source of negative size", I, I, 0x500,
         [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) { s.iHeight = -480; }, P},
        {"result without capacity", I, I, 0x300,
         [](FCU_FRAME_S &, FCU_FRAME_S &d, FCU_PROC_PARAM_S &) { d.iWidth = 0; }, P},
        {"result of negative capacity", I, I, 0x300,
         [](FCU_FRAME_S &, FCU_FRAME_S &d, FCU_PROC_PARAM_S &) { d.iHeight = -1; }, P},
        {"result capacity one row short", I, I, 0x500,
         [](FCU_FRAME_S &, FCU_FRAME_S &d, FCU_PROC_PARAM_S &) { d.iHeight--; }, P},
        {"outline request", I, I, 0x100, [](FCU_FRAME_S &, FCU_FRAME_S &, FCU_PROC_PARAM_S &r) { r.iOutline = 1; }, P},
        {"table view, U and V strides differ", I, I, 0x300,
         [](FCU_FRAME_S &s, FCU_FRAME_S &, FCU_PROC_PARAM_S &) { s.aiStride[2]++; }, P},
        {"panorama of the wall mount", I, I, 0x300,
         [](FCU_FRAME_S &, FCU_FRAME_S &, FCU_PROC_PARAM_S &r) { r.iMountType = 1; }, P},
        {"PTZ window that cannot be placed", N, N, 0x100,
         [](FCU_FRAME_S &, FCU_FRAME_S &, FCU_PROC_PARAM_S &r) { r.f32PosX = NAN; }, P},
    };
    const float rc[4] = {0.1f, 0.9f, 0.0f, 1.0f};
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new handle for each case keeps one case from influencing the next.
        Handle h(1);
        ASSERT_EQ(0, h.Init(640, 480, rc, 1));
        Planes src(c.srcFmt, 640, 480);
        // Room for every view of this configuration.
        Planes dst(c.dstFmt, 1200, 480);
        FCU_PROC_PARAM_S req{};
        req.iViewMode = c.mode;
        req.iMountType = 3;
        req.f32PosX = 0.4f;
        req.f32PosY = 0.5f;
        req.f32Zoom = 1.0f;
        req.iOutWidth = 320;
        req.iOutHeight = 240;
        // The view for this code is the 640x480 source, so the capacity is cut to exactly that and
        // taking one row off makes it too small.
        if (c.mode == 0x500) {
            dst.f.iWidth = 640;
            dst.f.aiStride[0] = 640;
            dst.f.aiStride[1] = c.dstFmt == N ? 640 : 320;
            dst.f.aiStride[2] = c.dstFmt == N ? 0 : 320;
        }
        // Must follow all the defaults and the adjustment above, which would otherwise overwrite
        // the defect, and must precede the copy of the result record below.
        c.mutate(src.f, dst.f, req);
        const FCU_FRAME_S dstBefore = dst.f;
        MarkGlobals();
        const Snapshot before(h);
        EXPECT_EQ(c.expected, QmAlgo_FCU_ProcessFrame(h.Get(), &src.f, &req, &dst.f));
        EXPECT_TRUE(before == Snapshot(h)) << "the handle or a global changed";
        EXPECT_TRUE(src.Untouched());
        EXPECT_TRUE(dst.Untouched());
        // Compares the record itself, meaning its sizes, strides and plane pointers; the pixels
        // were checked just above.
        EXPECT_EQ(0, std::memcmp(&dstBefore, &dst.f, sizeof dst.f)) << "the result record changed";
    }
    // Both frames are well formed here, so the handle is the only null pointer among the
    // arguments.
    Planes src(I, 640, 480), dst(I, 640, 480);
    FCU_PROC_PARAM_S req{};
    EXPECT_EQ(Z, QmAlgo_FCU_ProcessFrame(nullptr, &src.f, &req, &dst.f));
}

// Refused for a table view, an I420 source whose U and V strides differ
// serves the PTZ view and the source copy (no table between them).
TEST(FrameEntry, SeparateChromaStridesServeTheTableFreeViews)
{
    const float rc[4] = {0.1f, 0.9f, 0.0f, 1.0f};
    Handle h(1);
    ASSERT_EQ(0, h.Init(640, 480, rc, 1));
    Planes src(FCU_FORMAT_I420, 640, 480);
    // V rows are now 328 bytes apart while U rows stay at 320. The plane still has room, as 240 *
    // 328 = 78720 is below its 307200 bytes.
    src.f.aiStride[2] += 8;
    // The pattern changes from byte to byte, so a V row read at the wrong offset gives a different
    // picture. Without it, the marker fill would look alike at any stride.
    for (auto *p : {&src.y, &src.u, &src.v})
        for (size_t i = 0; i < p->size(); ++i)
            (*p)[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    for (int32_t mode : {0x100, 0x500}) {
        // Both results start from the same marker bytes, so the comparisons below can cover whole
        // buffers, including the parts outside the view.
        Planes a(FCU_FORMAT_I420, 640, 480), b(FCU_FORMAT_I420, 640, 480);
        Planes same(FCU_FORMAT_I420, 640, 480);
        std::copy(src.y.begin(), src.y.end(), same.y.begin());
        std::copy(src.u.begin(), src.u.end(), same.u.begin());
        // The same picture with equal strides: its V rows read where the wide ones are.
        for (int32_t r = 0; r < 240; ++r)
            std::memcpy(&same.v[static_cast<size_t>(r) * 320], &src.v[static_cast<size_t>(r) * 328], 320);
        FCU_PROC_PARAM_S req{};
        req.iViewMode = mode;
        req.iMountType = 3;
        req.f32PosX = 0.4f;
        req.f32PosY = 0.5f;
        req.f32Zoom = 1.0f;
        req.iOutWidth = 320;
        req.iOutHeight = 240;
        ASSERT_EQ(0, QmAlgo_FCU_ProcessFrame(h.Get(), &src.f, &req, &a.f));
        ASSERT_EQ(0, QmAlgo_FCU_ProcessFrame(h.Get(), &same.f, &req, &b.f));
        // Without this, two results that were both left unwritten would compare equal and the test
        // would pass.
        EXPECT_FALSE(a.Untouched());
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.u, b.u);
        EXPECT_EQ(a.v, b.v);
    }
}

} // namespace
