/*
 * Cost of finding the fisheye circle in one luma plane, beside a floor over
 * the same bytes: one plain pass that reads every byte of the plane (the
 * detector's box average reads each byte once; everything else works on the
 * small copy or along rays). Frames are rendered with a known circle, with
 * noise, before the timed loops. One thread; speed is only reported here.
 *
 *   Detect/<w>x<h>        QmAlgo_FCU_DetectCircle
 *   Floor/read/<w>x<h>    sum of every byte of the plane
 *   Detect/frames5/<w>x<h> QmAlgo_FCU_DetectCircleFrames over 5 frames
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fcu_fisheye_gen.h"
#include "qm_algo_fcu.h"

namespace {

const std::vector<uint8_t> &Frame(int w, int h)
{
    static std::map<std::pair<int, int>, std::vector<uint8_t>> frames;
    auto it = frames.find({w, h});
    if (it == frames.end()) {
        fcu_gen::Fisheye f;
        f.width = w;
        f.height = h;
        f.cx = w / 2.0 + 0.03 * w;
        f.cy = h / 2.0;
        f.rx = f.ry = 0.48 * h;
        f.trouble = fcu_gen::Trouble::Noise;
        it = frames.emplace(std::make_pair(w, h), fcu_gen::Render(f)).first;
    }
    return it->second;
}

__attribute__((noinline)) uint32_t ReadFloor(const uint8_t *p, size_t n)
{
    uint32_t s = 0;
    for (size_t i = 0; i < n; i++) {
        s += p[i];
    }
    return s;
}

void BM_Detect(benchmark::State &state)
{
    const int w = (int)state.range(0), h = (int)state.range(1);
    const std::vector<uint8_t> &plane = Frame(w, h);
    FCU_CIRCLE_S c;
    for (auto _ : state) {
        const int32_t ret = QmAlgo_FCU_DetectCircle(plane.data(), w, h, w, &c);
        benchmark::DoNotOptimize(ret);
        if (ret != 0) {
            state.SkipWithError("no circle found");
            break;
        }
    }
}

void BM_ReadFloor(benchmark::State &state)
{
    const int w = (int)state.range(0), h = (int)state.range(1);
    const std::vector<uint8_t> &plane = Frame(w, h);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadFloor(plane.data(), plane.size()));
    }
}

void BM_DetectFrames(benchmark::State &state)
{
    const int w = (int)state.range(0), h = (int)state.range(1);
    const std::vector<uint8_t> &plane = Frame(w, h);
    const uint8_t *planes[5] = {plane.data(), plane.data(), plane.data(), plane.data(), plane.data()};
    FCU_CIRCLE_S c;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QmAlgo_FCU_DetectCircleFrames(planes, 5, w, h, w, &c));
    }
}

} // namespace

BENCHMARK(BM_Detect)->Name("Detect")->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloor)->Name("Floor/read")->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectFrames)
    ->Name("Detect/frames5")
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
