/*
 * The frame entry point beside the contiguous one: the same views of a
 * 1920 x 1080 ceiling configuration through QmAlgo_FCU_Process (contiguous
 * I420) and through QmAlgo_FCU_ProcessFrame with I420 and NV12 frames of
 * padded rows, and the cost of a change of source layout (the table
 * re-encoding), paid on every frame when two layouts alternate on a handle.
 *
 * Families:
 *   Frame/<view>/image          QmAlgo_FCU_Process, contiguous I420
 *   Frame/<view>/<src>-<dst>    QmAlgo_FCU_ProcessFrame, e.g. NV12+64-NV12+64
 *   Frame/<view>/alternating    frames of two source layouts in turn: every
 *                               table view re-encodes the tables
 *   Frame/size_query/ptz        QmAlgo_FCU_GetViewSize of a PTZ request
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qm_algo_fcu.h"

namespace {

// Times one shared handle, set up for a 1920 x 1080 source, as it renders a fixed list of views
// into several output layouts. Static initialisation registers the benchmarks with pointers into
// the view and layout tables; the first benchmark to run creates the handle and the later ones
// reuse it. The rendering benchmarks first ask the library for the view's size, allocate their
// buffers outside the timed loop, then repeat the request. A nonzero return from a timed call
// marks the benchmark as failed.
constexpr int32_t kW = 1920, kH = 1080;

// Owns the memory of one frame together with the record that describes it. f holds raw pointers
// into mem, so a copied BenchFrame would still point at the buffers of the object it was copied
// from.
struct BenchFrame {
    BenchFrame(int32_t fmt, int32_t w, int32_t h, int32_t pad)
    {
        const int32_t wc = (w + 1) >> 1, hc = (h + 1) >> 1;
        f.iFormat = fmt;
        f.iWidth = w;
        f.iHeight = h;
        f.aiStride[0] = w + pad;
        // NV12 interleaves U and V in one plane, so its chroma row needs 2 * wc bytes where I420
        // needs wc in each of two planes. With w = 1920 and pad = 64 the strides are 1984, 1984, 0
        // for NV12 and 1984, 1024, 1024 for I420.
        f.aiStride[1] = (fmt == FCU_FORMAT_NV12 ? 2 * wc : wc) + pad;
        f.aiStride[2] = fmt == FCU_FORMAT_NV12 ? 0 : wc + pad;
        for (int p = 0; p < (fmt == FCU_FORMAT_NV12 ? 2 : 3); ++p) {
            const int32_t rows = p == 0 ? h : hc;
            mem[p].assign(static_cast<size_t>(rows) * static_cast<size_t>(f.aiStride[p]), 0);
            // Seven is odd, so the low byte takes 256 different values before the pattern repeats;
            // adding p starts each plane at another value.
            for (size_t i = 0; i < mem[p].size(); ++i)
                mem[p][i] = static_cast<uint8_t>(i * 7 + p);
            f.apu8Plane[p] = mem[p].data();
        }
    }
    std::vector<uint8_t> mem[3];
    FCU_FRAME_S f{};
};

struct Setup {
    Setup()
    {
        h = QmAlgo_FCU_Creat(1);
        FCU_INIT_PARAM_S prm{};
        prm.iSrcWidth = kW;
        prm.iSrcHeight = kH;
        prm.iTableMode = 1;
        // On 1920 columns these fractions fall at 420 and 1500, a span of 1080 columns, which
        // equals the frame height.
        prm.f32Left = 0.21875f;
        prm.f32Right = 0.78125f;
        prm.f32Top = 0.0f;
        prm.f32Bottom = 1.0f;
        if (h == nullptr || QmAlgo_FCU_Init(h, &prm) != 0)
            h = nullptr;
        image.assign(static_cast<size_t>(kW) * kH * 3 / 2, 0x55);
    }
    ~Setup()
    {
        if (h != nullptr)
            QmAlgo_FCU_Release(h);
    }
    void *h;
    std::vector<uint8_t> image;
};

// The handle is built on the first call, which comes from a benchmark body and not from
// registration, and is released when static objects are destroyed at exit.
Setup &TheSetup()
{
    static Setup s;
    return s;
}

struct ViewDef {
    const char *name;
    FCU_PROC_PARAM_S req;
};

// Fields not set here stay zero, iPtzChannel among them, so both PTZ entries name the same channel
// of the shared handle.
FCU_PROC_PARAM_S Req(int32_t mode, int32_t mount, int32_t outW, int32_t outH)
{
    FCU_PROC_PARAM_S r{};
    r.iViewMode = mode;
    r.iMountType = mount;
    r.f32PosX = 0.5f;
    r.f32PosY = 0.25f;
    r.f32Zoom = 1.0f;
    r.iOutWidth = outW;
    r.iOutHeight = outH;
    r.f32Angle = 37.0f;
    return r;
}

// BenchSizeQuery picks entry 3 by index, so a view inserted before "ptz" changes what it measures.
// Registration keeps the addresses of these entries, which must therefore live until the
// benchmarks have run.
const ViewDef kViews[] = {
    {"source", Req(FCU_MODE_SOURCE, FCU_MOUNT_CEILING, 0, 0)},
    {"pano360", Req(FCU_MODE_PANO360, FCU_MOUNT_CEILING, 0, 0)},
    {"lookup", Req(FCU_MODE_REMAP, FCU_MOUNT_WALL, 0, 0)},
    {"ptz", Req(FCU_MODE_PTZ, FCU_MOUNT_CEILING, 640, 480)},
    {"ptz_wall_scaled", Req(FCU_MODE_PTZ, FCU_MOUNT_WALL, 1280, 960)},
};

struct LayoutDef {
    const char *name;
    int32_t srcFmt, srcPad, dstFmt, dstPad;
};

const LayoutDef kLayouts[] = {
    {"I420+0-I420+0", FCU_FORMAT_I420, 0, FCU_FORMAT_I420, 0},
    {"I420+64-I420+64", FCU_FORMAT_I420, 64, FCU_FORMAT_I420, 64},
    {"NV12+64-NV12+64", FCU_FORMAT_NV12, 64, FCU_FORMAT_NV12, 64},
    {"NV12+64-I420+0", FCU_FORMAT_NV12, 64, FCU_FORMAT_I420, 0},
};

FCU_VIEW_SIZE_S SizeOf(const FCU_PROC_PARAM_S &req)
{
    FCU_VIEW_SIZE_S s{};
    QmAlgo_FCU_GetViewSize(TheSetup().h, &req, &s);
    return s;
}

void BenchImage(benchmark::State &state, const ViewDef *v)
{
    Setup &s = TheSetup();
    const FCU_VIEW_SIZE_S size = SizeOf(v->req);
    // Luma plus two chroma planes without padding: a 640 x 360 view with 320 x 180 chroma takes
    // 230400 + 2 * 57600 = 345600 bytes.
    std::vector<uint8_t> out(static_cast<size_t>(size.iWidth) * size.iHeight +
                             2 * static_cast<size_t>(size.iWidthC) * size.iHeightC);
    for (auto _ : state) {
        // The records are filled again on each pass, so nothing a call writes into them carries
        // over to the next.
        FCU_IMAGE_S src = {kW, kH, s.image.data(), nullptr, nullptr};
        FCU_IMAGE_S dst = {0, 0, out.data(), nullptr, nullptr};
        FCU_PROC_OUT_S o = {0, &dst, nullptr};
        if (QmAlgo_FCU_Process(s.h, &src, &v->req, &o) != 0)
            state.SkipWithError("QmAlgo_FCU_Process failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

void BenchLayout(benchmark::State &state, const ViewDef *v, const LayoutDef *l)
{
    Setup &s = TheSetup();
    const FCU_VIEW_SIZE_S size = SizeOf(v->req);
    BenchFrame src(l->srcFmt, kW, kH, l->srcPad);
    BenchFrame dst(l->dstFmt, size.iWidth, size.iHeight, l->dstPad);
    for (auto _ : state) {
        // The size is set again before each call, so that every pass starts from the same output
        // record.
        dst.f.iWidth = size.iWidth;
        dst.f.iHeight = size.iHeight;
        if (QmAlgo_FCU_ProcessFrame(s.h, &src.f, &v->req, &dst.f) != 0)
            state.SkipWithError("QmAlgo_FCU_ProcessFrame failed");
        benchmark::DoNotOptimize(dst.mem[0].data());
    }
    // Only picture bytes are counted, not row padding, so the throughput can be compared between
    // layouts and with the contiguous run.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            (static_cast<int64_t>(size.iWidth) * size.iHeight + 2LL * size.iWidthC * size.iHeightC));
}

// Two source layouts in turn: each table view re-encodes the tables first.
void BenchAlternating(benchmark::State &state, const ViewDef *v)
{
    Setup &s = TheSetup();
    const FCU_VIEW_SIZE_S size = SizeOf(v->req);
    BenchFrame a(FCU_FORMAT_I420, kW, kH, 64), b(FCU_FORMAT_NV12, kW, kH, 64);
    BenchFrame dst(FCU_FORMAT_I420, size.iWidth, size.iHeight, 0);
    int i = 0;
    for (auto _ : state) {
        dst.f.iWidth = size.iWidth;
        dst.f.iHeight = size.iHeight;
        // The first pass has i = 0 and takes b, the NV12 frame; the next takes a, the I420 frame.
        // Consecutive calls therefore never see the same source layout.
        if (QmAlgo_FCU_ProcessFrame(s.h, (i++ & 1) ? &a.f : &b.f, &v->req, &dst.f) != 0)
            state.SkipWithError("QmAlgo_FCU_ProcessFrame failed");
        benchmark::DoNotOptimize(dst.mem[0].data());
    }
}

void BenchSizeQuery(benchmark::State &state)
{
    Setup &s = TheSetup();
    FCU_VIEW_SIZE_S size{};
    for (auto _ : state) {
        if (QmAlgo_FCU_GetViewSize(s.h, &kViews[3].req, &size) != 0)
            state.SkipWithError("QmAlgo_FCU_GetViewSize failed");
        benchmark::DoNotOptimize(size);
    }
}

// The initialiser runs during program start, after kViews and kLayouts because they are defined
// earlier in the same file. It registers 28 benchmarks: five for each of the five views, two
// alternating ones and the size query.
const bool kRegistered = [] {
    for (const ViewDef &v : kViews) {
        const std::string base = std::string("Frame/") + v.name + "/";
        benchmark::RegisterBenchmark((base + "image").c_str(), BenchImage, &v)->Unit(benchmark::kMicrosecond);
        for (const LayoutDef &l : kLayouts)
            benchmark::RegisterBenchmark((base + l.name).c_str(), BenchLayout, &v, &l)->Unit(benchmark::kMicrosecond);
        if (std::strcmp(v.name, "pano360") == 0 || std::strcmp(v.name, "lookup") == 0)
            benchmark::RegisterBenchmark((base + "alternating").c_str(), BenchAlternating, &v)
                ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("Frame/size_query/ptz", BenchSizeQuery);
    return true;
}();

} // namespace
