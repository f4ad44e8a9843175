/*
 * The rectilinear view: a cached 1280 x 720 view beside the PTZ gather
 * floor of the same output bytes, and a table rebuild for a new direction.
 *
 *   Rect/cached/1280x720        a repeated identical request through
 *                               QmAlgo_FCU_ProcessRectilinear (table reused)
 *   Floor/gather/rect/1280x720  the plain gather of the view's bytes (luma and
 *                               both chroma planes) through an int32 offset
 *                               array: the top-left neighbour of every sample
 *   Ratio/rect/1280x720         view and floor alternated in one loop; the time
 *                               is the view's, x_floor is view / floor
 *   Ratio/rect_sampler/1280x720 the request and the PTZ plane loop
 *                               (FCU_RemapPTZFrameRows, the PTZ view's kernels)
 *                               on the same table alternated; x_sampler is
 *                               request / plane loop
 *   Build/rect/1280x720         two pans alternate: every request rebuilds
 *                               the table (and renders)
 *   Build/rect_only/1280x720    FCU_BuildRectMap alone, two pans alternating
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "fcu_bench_floor.h"
#include "qm_algo_fcu.h"
#include "ptz/fcu_ptz_render.h"
#include "rect/fcu_rect_view.h"

namespace {

// Measures rectilinear rendering on one shared setup: a 1920 x 1080 I420 source, a 1280 x 720
// destination and one library handle. The setup's constructor renders once and converts the
// resulting lookup table into plain byte offsets, so the gather floor reads the same source places
// as the view. The benchmarks then time the render alone, the floor alone, the render interleaved
// with a reference loop, or table building. They all work on the same handle and output buffers,
// so the table left by one is what the next one finds.
constexpr int kSrcW = 1920, kSrcH = 1080, kW = 1280, kH = 720;

struct RectBench {
    void *h;
    std::vector<uint8_t> sy, su, sv, dy, du, dv;
    FCU_FRAME_S src, dst;
    std::vector<int32_t> offY, offC;
    RectBench()
    {
        h = QmAlgo_FCU_Creat(0);
        FCU_INIT_PARAM_S p = {};
        p.iSrcWidth = kSrcW;
        p.iSrcHeight = kSrcH;
        // The crop runs from 0.21875 * 1920 = 420 to 0.78125 * 1920 = 1500, which is 1080 columns.
        // With the top left at zero and the bottom at 1.0 it is a square of the full source
        // height.
        p.f32Left = 0.21875f;
        p.f32Right = 0.78125f;
        p.f32Bottom = 1.0f;
        QmAlgo_FCU_Init(h, &p);
        sy.assign(kSrcW * kSrcH, 0);
        su.assign(kSrcW * kSrcH / 4, 128);
        sv.assign(kSrcW * kSrcH / 4, 128);
        // Bits 24 to 31 of a multiplicative hash of the index give a repeatable pattern whose
        // neighbouring bytes differ.
        for (size_t i = 0; i < sy.size(); i++)
            sy[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        dy.assign(kW * kH, 0);
        du.assign(kW * kH / 4, 0);
        dv.assign(kW * kH / 4, 0);
        // Both descriptors point into the vectors above, so those must keep their size and storage
        // from here on.
        src = {FCU_FORMAT_I420, kSrcW, kSrcH, {kSrcW, kSrcW / 2, kSrcW / 2}, {sy.data(), su.data(), sv.data()}};
        dst = {FCU_FORMAT_I420, kW, kH, {kW, kW / 2, kW / 2}, {dy.data(), du.data(), dv.data()}};
        // The floor reads the view's own table positions, whole pixels.
        FCU_RECTILINEAR_S r = Req(30.0f);
        // This render has to come before the table is read, because it is what fills the slot used
        // below.
        Render(r);
        const FCU_CONTEXT_S *c = static_cast<const FCU_CONTEXT_S *>(h);
        const FCU_PTZ_SLOT_S &m = c->astRectSlot[0].stMap;
        // Positions carry three fractional bits: 805 >> 3 is pixel 100, and the remaining 5/8 is
        // dropped. They are relative to the crop, hence the added iCropX; no row offset is needed
        // because the crop starts at row 0.
        for (int i = 0; i < kW * kH; i++)
            offY.push_back((m.pstMapY[i].u16Y >> 3) * kSrcW + (m.pstMapY[i].u16X >> 3) + c->iCropX);
        // Chroma planes have half the width and height, so the stride and the crop offset are
        // halved too. One offset array serves both planes.
        for (int i = 0; i < kW * kH / 4; i++)
            offC.push_back((m.pstMapC[i].u16Y >> 3) * (kSrcW / 2) + (m.pstMapC[i].u16X >> 3) + c->iCropX / 2);
    }
    // Equal pans give field-for-field equal requests, which the cached runs depend on; the other
    // fields stay zero.
    static FCU_RECTILINEAR_S Req(float pan)
    {
        FCU_RECTILINEAR_S r = {};
        r.iMountType = FCU_MOUNT_CEILING;
        r.f32LensFov = 180.0f;
        r.f32Pan = pan;
        r.f32Tilt = 50.0f;
        r.f32HFov = 90.0f;
        r.iOutWidth = kW;
        r.iOutHeight = kH;
        return r;
    }
    // Passes a copy of the destination descriptor, so the stored one is the same for every call.
    int Render(const FCU_RECTILINEAR_S &r)
    {
        FCU_FRAME_S d = dst;
        return QmAlgo_FCU_ProcessRectilinear(h, &src, &r, &d);
    }
    void Floor()
    {
        FCU_BenchGatherFloor(sy.data(), offY.data(), dy.data(), static_cast<ptrdiff_t>(offY.size()));
        FCU_BenchGatherFloor(su.data(), offC.data(), du.data(), static_cast<ptrdiff_t>(offC.size()));
        FCU_BenchGatherFloor(sv.data(), offC.data(), dv.data(), static_cast<ptrdiff_t>(offC.size()));
    }
};

// Built on the first call, which each benchmark makes before its timed loop, so allocation and the
// first table build are not measured.
RectBench &Bench()
{
    static RectBench s;
    return s;
}

void BM_RectCached(benchmark::State &st)
{
    RectBench &b = Bench();
    const FCU_RECTILINEAR_S r = RectBench::Req(30.0f);
    for (auto _ : st)
        benchmark::DoNotOptimize(b.Render(r));
}
BENCHMARK(BM_RectCached)->Name("Rect/cached/1280x720")->Unit(benchmark::kMillisecond);

void BM_RectFloor(benchmark::State &st)
{
    RectBench &b = Bench();
    for (auto _ : st) {
        b.Floor();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RectFloor)->Name("Floor/gather/rect/1280x720")->Unit(benchmark::kMillisecond);

// Interleaving exposes both sides to the same clock and load changes. The counter divides summed
// times, so long iterations weigh more than in a mean of per-iteration ratios: 3 ms of view over 2
// ms of floor gives 1.5.
void BM_RectRatio(benchmark::State &st)
{
    RectBench &b = Bench();
    const FCU_RECTILINEAR_S r = RectBench::Req(30.0f);
    double view = 0.0, floor = 0.0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(b.Render(r));
        auto t1 = std::chrono::steady_clock::now();
        b.Floor();
        // Makes the floor's stores count as observed, so they cannot be dropped or moved past the
        // second time stamp.
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        view += std::chrono::duration<double>(t1 - t0).count();
        floor += std::chrono::duration<double>(t2 - t1).count();
        // Only the view's share is reported as iteration time; the floor's reaches the output
        // through the counter alone.
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    st.counters["x_floor"] = floor > 0.0 ? view / floor : 0.0;
}
BENCHMARK(BM_RectRatio)->Name("Ratio/rect/1280x720")->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RectVsSampler(benchmark::State &st)
{
    RectBench &b = Bench();
    const FCU_RECTILINEAR_S r = RectBench::Req(30.0f);
    // The plane loop takes its table straight from slot 0, so the comparison holds only while that
    // slot has the table of this same request.
    const FCU_CONTEXT_S *c = static_cast<const FCU_CONTEXT_S *>(b.h);
    FCU_PLANES_S src = {kSrcW, kSrcH, {b.sy.data(), b.su.data(), b.sv.data()}, {kSrcW, kSrcW / 2, kSrcW / 2}, 1};
    FCU_PLANES_S dst = {kW, kH, {b.dy.data(), b.du.data(), b.dv.data()}, {kW, kW / 2, kW / 2}, 1};
    double view = 0.0, loop = 0.0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(b.Render(r));
        auto t1 = std::chrono::steady_clock::now();
        // Rows 0 to kH cover the whole picture in a single call, matching the output of the
        // request.
        benchmark::DoNotOptimize(FCU_RemapPTZFrameRows(c, &c->astRectSlot[0].stMap, &src, &dst, 0, kH));
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        view += std::chrono::duration<double>(t1 - t0).count();
        loop += std::chrono::duration<double>(t2 - t1).count();
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    st.counters["x_sampler"] = loop > 0.0 ? view / loop : 0.0;
}
BENCHMARK(BM_RectVsSampler)->Name("Ratio/rect_sampler/1280x720")->UseManualTime()->Unit(benchmark::kMillisecond);

// Even iterations ask for pan 30 and odd ones for pan 31, so no request equals the one before it.
void BM_RectBuild(benchmark::State &st)
{
    RectBench &b = Bench();
    int k = 0;
    for (auto _ : st)
        benchmark::DoNotOptimize(b.Render(RectBench::Req((k++ & 1) ? 31.0f : 30.0f)));
}
BENCHMARK(BM_RectBuild)->Name("Build/rect/1280x720")->Unit(benchmark::kMillisecond);

void BM_RectBuildOnly(benchmark::State &st)
{
    RectBench &b = Bench();
    FCU_CONTEXT_S *c = static_cast<FCU_CONTEXT_S *>(b.h);
    FCU_RECT_VIEW_S v[2];
    const FCU_RECTILINEAR_S r0 = RectBench::Req(30.0f), r1 = RectBench::Req(31.0f);
    // Both views are prepared ahead of the loop, which leaves only the map build in the measured
    // time.
    FCU_PrepareRect(c, &r0, &v[0]);
    FCU_PrepareRect(c, &r1, &v[1]);
    int k = 0;
    for (auto _ : st)
        benchmark::DoNotOptimize(FCU_BuildRectMap(c, &v[k++ & 1]));
}
BENCHMARK(BM_RectBuildOnly)->Name("Build/rect_only/1280x720")->Unit(benchmark::kMillisecond);

} // namespace
