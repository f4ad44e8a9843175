// Separate handles on separate threads at once: each gives the views it
// gives alone, and the process-wide state they share (the memory service,
// the exported PTZ globals) stays consistent. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "mem/qm_mem_internal.h"
#include "test_util.h"

namespace {

const float kFull[4] = {0, 1, 0, 1};

struct Job {
    int32_t iMount;
    int32_t iMode;
    float x, y;
};

// Renders the jobs on a fresh handle and returns the concatenated results.
std::vector<uint8_t> RenderAll(const std::vector<uint8_t> &src, const std::vector<Job> &jobs)
{
    std::vector<uint8_t> all;
    fcu_test::Handle h(1);
    if (h.Init(720, 720, kFull, 1) != 0) {
        // An empty vector stands for failure here and below; the test rejects empty baselines, so
        // a failed render in a thread shows up as a mismatch.
        return all;
    }
    std::vector<uint8_t> out(720 * 720 * 3);
    // The handle is kept across rounds while channel and angle change together: 0 and 0, 1 and 30,
    // 2 and 60.
    for (int iRound = 0; iRound < 3; iRound++) {
        for (const Job &j : jobs) {
            FCU_IMAGE_S stSrc{720, 720, const_cast<uint8_t *>(src.data()), nullptr, nullptr};
            FCU_IMAGE_S stDst{0, 0, out.data(), nullptr, nullptr};
            FCU_PROC_OUT_S stOut{0, &stDst, nullptr};
            FCU_PROC_PARAM_S stReq{};
            stReq.iMountType = j.iMount;
            stReq.iViewMode = j.iMode;
            stReq.iPtzChannel = iRound;
            stReq.f32PosX = j.x;
            stReq.f32PosY = j.y;
            stReq.f32Zoom = 1.0f;
            stReq.iOutWidth = 320;
            stReq.iOutHeight = 240;
            stReq.f32Angle = 30.0f * static_cast<float>(iRound);
            if (QmAlgo_FCU_Process(h.Get(), &stSrc, &stReq, &stOut) != 0) {
                return std::vector<uint8_t>();
            }
            // The size is read back from stDst, which went in as 0 x 0. Luma plus two quarter-size
            // chroma planes: 320 x 240 gives 115200 bytes.
            const size_t uBytes = static_cast<size_t>(stDst.iWidth) * static_cast<size_t>(stDst.iHeight) * 3 / 2;
            all.insert(all.end(), out.begin(), out.begin() + static_cast<ptrdiff_t>(uBytes));
        }
    }
    return all;
}

TEST(Threads, SeparateHandlesAtOnce)
{
    std::vector<uint8_t> src(720 * 720 * 3 / 2);
    for (size_t i = 0; i < src.size(); i++) {
        // Bits 24 to 31 of the product, a repeatable scattered pattern: i = 1 gives 158, i = 2
        // gives 60.
        src[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    }
    const std::vector<std::vector<Job>> plans = {
        {{3, 0x300, 0, 0}, {3, 0x100, 0.7f, 0.4f}, {3, 0x200, 0, 0}},
        {{1, 0x700, 0, 0}, {1, 0x100, 0.5f, 0.5f}, {1, 0x100, 0.3f, 0.6f}},
        {{2, 0x300, 0, 0}, {2, 0x100, 0.3f, 0.3f}, {2, 0x500, 0, 0}},
        {{3, 0x100, 0.2f, 0.5f}, {1, 0x100, 0.6f, 0.45f}, {2, 0x200, 0, 0}},
    };
    std::vector<std::vector<uint8_t>> expected;
    for (const auto &p : plans) {
        // Baselines are rendered one after another, before any thread starts.
        expected.push_back(RenderAll(src, p));
        ASSERT_FALSE(expected.back().empty());
    }
    const int32_t iBefore = fcu_test::TotalHeld();
    // Sized up front so that no element moves while threads write, each to its own slot. With four
    // plans, threads t and t + 4 render the same one at once.
    std::vector<std::vector<uint8_t>> got(plans.size() * 2);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); t++) {
        // t is captured by value because the loop goes on changing it; src and plans are shared
        // but only read.
        threads.emplace_back([&, t] { got[t] = RenderAll(src, plans[t % plans.size()]); });
    }
    for (auto &th : threads) {
        // Joining comes before got and the held total are read, as every thread's handle is gone
        // by then.
        th.join();
    }
    for (size_t t = 0; t < got.size(); t++) {
        EXPECT_TRUE(got[t] == expected[t % plans.size()]) << t;
    }
    EXPECT_EQ(iBefore, fcu_test::TotalHeld());
}

} // namespace
