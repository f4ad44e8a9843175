// One frame on the caller's threads: every view, mount and PTZ request family
// gives the bytes of the single-threaded call whatever the band count, the
// order the executor runs its tasks in and the threads it runs them on; an
// executor that skips or repeats a task is caught. The suite names start with
// "Threads" so that the ThreadSanitizer job of CI runs them with a real pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "../tools/common/thread_pool.h"
#include "core/fcu_bands.h"
#include "test_util.h"

namespace {

enum class Exec { kNone, kInline, kReverse, kPool, kDropLast, kFirstTwice };

void RunInline(void *, FCU_TASK_PFN pfnTask, void *pvArg, int32_t iCount)
{
    for (int32_t i = 0; i < iCount; i++) {
        pfnTask(pvArg, i);
    }
}

void RunReverse(void *, FCU_TASK_PFN pfnTask, void *pvArg, int32_t iCount)
{
    for (int32_t i = iCount - 1; i >= 0; i--) {
        pfnTask(pvArg, i);
    }
}

void RunDropLast(void *, FCU_TASK_PFN pfnTask, void *pvArg, int32_t iCount)
{
    for (int32_t i = 0; i + 1 < iCount; i++) {
        pfnTask(pvArg, i);
    }
}

void RunFirstTwice(void *, FCU_TASK_PFN pfnTask, void *pvArg, int32_t iCount)
{
    pfnTask(pvArg, 0);
    for (int32_t i = 0; i < iCount; i++) {
        pfnTask(pvArg, i);
    }
}

// The pool every test shares: four threads, whatever band count a test asks for.
fcu::ThreadPool &Pool()
{
    static fcu::ThreadPool s_pool(4);
    return s_pool;
}

int32_t SetExec(void *pvHandle, Exec e, int32_t iThreads)
{
    switch (e) {
    case Exec::kNone:
        return QmAlgo_FCU_SetExecutor(pvHandle, nullptr, nullptr, 1);
    case Exec::kInline:
        return QmAlgo_FCU_SetExecutor(pvHandle, RunInline, nullptr, iThreads);
    case Exec::kReverse:
        return QmAlgo_FCU_SetExecutor(pvHandle, RunReverse, nullptr, iThreads);
    case Exec::kPool:
        return QmAlgo_FCU_SetExecutor(pvHandle, fcu::ThreadPool::Run, &Pool(), iThreads);
    case Exec::kDropLast:
        return QmAlgo_FCU_SetExecutor(pvHandle, RunDropLast, nullptr, iThreads);
    case Exec::kFirstTwice:
        return QmAlgo_FCU_SetExecutor(pvHandle, RunFirstTwice, nullptr, iThreads);
    }
    return -1;
}

// One band per "thread", so that the thread count is the band count.
class BandCount {
  public:
    BandCount() { FCU_TestSetBandsPerThread(1); }
    ~BandCount() { FCU_TestSetBandsPerThread(0); }
};

struct Config {
    const char *pcName;
    int32_t iW;
    int32_t iH;
    float af32Rect[4];
    bool bFew; // a large frame: fewer executor and band combinations, to keep sanitizer runs short
};

struct Request {
    int32_t iMount;
    int32_t iMode;
    int32_t iChannel;
    float x, y, fZoom;
    int32_t iOutW, iOutH;
    float fAngle;
};

// Every view of every mount; ceiling and desktop PTZ windows (rendered at the
// window's size) and wall windows at zoom 1 and scaled (also to odd sizes);
// one channel turned a little (the polar cache is kept) and moved far (it is
// rebuilt), and several channels.
const std::vector<Request> &Plan()
{
    static const std::vector<Request> s_plan = {
        {3, 0x300, 0, 0, 0, 1, 0, 0, 0.0f},
        {3, 0x300, 0, 0, 0, 1, 0, 0, 77.5f},
        {3, 0x200, 0, 0, 0, 1, 0, 0, 33.0f},
        {2, 0x300, 0, 0, 0, 1, 0, 0, 190.0f},
        {2, 0x200, 0, 0, 0, 1, 0, 0, 0.0f},
        {1, 0x700, 0, 0, 0, 1, 0, 0, 0.0f},
        {3, 0x500, 0, 0, 0, 1, 0, 0, 0.0f},
        {3, 0x100, 0, 0.7f, 0.4f, 1.0f, 320, 240, 0},
        {3, 0x100, 0, 0.71f, 0.41f, 1.0f, 320, 240, 0},
        {3, 0x100, 0, 0.2f, 0.6f, 1.5f, 333, 251, 0},
        {3, 0x100, 4, 0.45f, 0.3f, 1.0f, 0, 0, 0},
        {2, 0x100, 1, 0.3f, 0.35f, 1.0f, 640, 480, 0},
        {2, 0x100, 2, 0.6f, 0.55f, 1.2f, 0, 0, 0},
        {1, 0x100, 3, 0.5f, 0.5f, 1.0f, 320, 240, 0},
        {1, 0x100, 5, 0.3f, 0.6f, 0.7f, 0, 0, 0},
        {1, 0x100, 3, 0.62f, 0.45f, 1.3f, 301, 199, 0},
    };
    return s_plan;
}

// An output size of 0 asks for the largest window.
FCU_PROC_PARAM_S RequestOf(const Request &q)
{
    FCU_PROC_PARAM_S stReq{};
    stReq.iMountType = q.iMount;
    stReq.iViewMode = q.iMode;
    stReq.iPtzChannel = q.iChannel;
    stReq.f32PosX = q.x;
    stReq.f32PosY = q.y;
    stReq.f32Zoom = q.fZoom;
    stReq.iOutWidth = q.iOutW;
    stReq.iOutHeight = q.iOutH;
    stReq.f32Angle = q.fAngle;
    stReq.iSizeMode = q.iOutW == 0 ? FCU_SIZE_MODE_MAX : 0;
    return stReq;
}

std::vector<uint8_t> Source(int32_t iW, int32_t iH)
{
    std::vector<uint8_t> src(static_cast<size_t>(iW) * iH * 3 / 2 + 64);
    for (size_t i = 0; i < src.size(); i++) {
        src[i] = static_cast<uint8_t>(((i % 977) * 7 + (i / 977) * 13) ^ ((i * 2654435761u) >> 27));
    }
    return src;
}

// The return codes and bytes of the whole plan on a fresh handle with the
// executor set before Init (so that Init's tables are built in bands too).
// Three paths: the contiguous images of QmAlgo_FCU_Process; the same plan
// through QmAlgo_FCU_ProcessFrame from and into padded NV12 frames (their
// padding, filled beforehand, must come back as it was, so the whole buffer
// is compared); the rectilinear plan through QmAlgo_FCU_ProcessRectilinear
// into padded I420 and NV12 frames.
enum class Path { kImage, kFrameNv12, kRect };

struct Rendered {
    int32_t iInit = 0;
    std::vector<int32_t> aiRet;
    std::vector<std::vector<uint8_t>> views;
};

// Rectilinear requests of every mount, lens and a turned view, at sizes that
// are not multiples of the band count.
const std::vector<FCU_RECTILINEAR_S> &RectPlan()
{
    static const std::vector<FCU_RECTILINEAR_S> s_plan = [] {
        struct R {
            int32_t iMount, iChannel, iLens;
            float fLensFov, fPan, fTilt, fRoll, fHFov;
            int32_t w, h;
        };
        const R rs[] = {
            {FCU_MOUNT_CEILING, 0, FCU_LENS_EQUIDISTANT, 180.0f, 30.0f, 40.0f, 0.0f, 60.0f, 320, 240},
            {FCU_MOUNT_CEILING, 1, FCU_LENS_EQUISOLID, 200.0f, 200.0f, 70.0f, 12.0f, 90.0f, 334, 182},
            {FCU_MOUNT_DESKTOP, 2, FCU_LENS_STEREOGRAPHIC, 190.0f, 95.0f, 55.0f, -20.0f, 75.0f, 258, 258},
            {FCU_MOUNT_WALL, 3, FCU_LENS_ORTHOGRAPHIC, 180.0f, -15.0f, 20.0f, 0.0f, 100.0f, 402, 226},
            // Fewer grid cell rows than bands, the last one short.
            {FCU_MOUNT_CEILING, 4, FCU_LENS_EQUIDISTANT, 185.0f, 120.0f, 45.0f, 5.0f, 50.0f, 98, 30},
            // Small views at wide fields: nodes every 4, 2 and 1 view pixels.
            {FCU_MOUNT_CEILING, 5, FCU_LENS_EQUIDISTANT, 180.0f, 10.0f, 60.0f, 0.0f, 110.0f, 226, 142},
            {FCU_MOUNT_DESKTOP, 6, FCU_LENS_STEREOGRAPHIC, 180.0f, 70.0f, 50.0f, 0.0f, 140.0f, 130, 98},
            {FCU_MOUNT_WALL, 7, FCU_LENS_ORTHOGRAPHIC, 180.0f, 60.0f, 30.0f, 0.0f, 150.0f, 62, 46},
        };
        std::vector<FCU_RECTILINEAR_S> v;
        for (const R &r : rs) {
            FCU_RECTILINEAR_S q{};
            q.iMountType = r.iMount;
            q.iChannel = r.iChannel;
            q.iLens = r.iLens;
            q.f32LensFov = r.fLensFov;
            q.f32Pan = r.fPan;
            q.f32Tilt = r.fTilt;
            q.f32Roll = r.fRoll;
            q.f32HFov = r.fHFov;
            q.iOutWidth = r.w;
            q.iOutHeight = r.h;
            v.push_back(q);
        }
        return v;
    }();
    return s_plan;
}

// A frame of w x h in its own buffer, rows padded (odd paddings, so that no
// stride is a multiple of anything a band might assume).
struct PaddedFrame {
    std::vector<uint8_t> buf;
    FCU_FRAME_S f{};

    PaddedFrame(int32_t iFormat, int32_t w, int32_t h, uint8_t u8Fill)
    {
        const int32_t wc = (w + 1) >> 1;
        const int32_t hc = (h + 1) >> 1;
        const bool bNv12 = iFormat == FCU_FORMAT_NV12;
        f.iFormat = iFormat;
        f.iWidth = w;
        f.iHeight = h;
        f.aiStride[0] = w + 13;
        f.aiStride[1] = (bNv12 ? 2 * wc : wc) + 7;
        f.aiStride[2] = bNv12 ? 0 : wc + 5;
        const size_t uY = static_cast<size_t>(f.aiStride[0]) * h;
        const size_t uC = static_cast<size_t>(f.aiStride[1]) * hc;
        const size_t uV = static_cast<size_t>(f.aiStride[2]) * hc;
        buf.assign(uY + uC + uV, u8Fill);
        f.apu8Plane[0] = buf.data();
        f.apu8Plane[1] = buf.data() + uY;
        f.apu8Plane[2] = bNv12 ? nullptr : buf.data() + uY + uC;
    }
};

Rendered Render(const Config &c, Exec e, int32_t iThreads, Path path = Path::kImage)
{
    Rendered r;
    const std::vector<uint8_t> src = Source(c.iW, c.iH);
    fcu_test::Handle h(1);
    EXPECT_EQ(0, SetExec(h.Get(), e, iThreads));
    r.iInit = h.Init(c.iW, c.iH, c.af32Rect, 1);
    if (r.iInit != 0) {
        return r;
    }
    if (path != Path::kImage) {
        // The same source bytes as a padded NV12 frame.
        PaddedFrame stSrc(FCU_FORMAT_NV12, c.iW, c.iH, 0);
        for (size_t i = 0; i < stSrc.buf.size(); i++) {
            stSrc.buf[i] = src[i % src.size()];
        }
        if (path == Path::kRect) {
            for (const FCU_RECTILINEAR_S &q : RectPlan()) {
                for (int32_t iFormat : {FCU_FORMAT_I420, FCU_FORMAT_NV12}) {
                    PaddedFrame stDst(iFormat, q.iOutWidth, q.iOutHeight, 0xA5);
                    r.aiRet.push_back(QmAlgo_FCU_ProcessRectilinear(h.Get(), &stSrc.f, &q, &stDst.f));
                    r.views.push_back(stDst.buf);
                }
            }
            return r;
        }
        for (const Request &q : Plan()) {
            const FCU_PROC_PARAM_S stReq = RequestOf(q);
            FCU_VIEW_SIZE_S stSize{};
            const int32_t iSize = QmAlgo_FCU_GetViewSize(h.Get(), &stReq, &stSize);
            EXPECT_EQ(0, iSize);
            if (iSize != 0) {
                r.aiRet.push_back(iSize);
                r.views.emplace_back();
                continue;
            }
            PaddedFrame stDst(FCU_FORMAT_NV12, stSize.iWidth, stSize.iHeight, 0xA5);
            r.aiRet.push_back(QmAlgo_FCU_ProcessFrame(h.Get(), &stSrc.f, &stReq, &stDst.f));
            r.views.push_back(stDst.buf);
        }
        return r;
    }
    std::vector<uint8_t> out(static_cast<size_t>(c.iW) * c.iH * 4 + (1 << 20));
    for (const Request &q : Plan()) {
        FCU_IMAGE_S stSrc{c.iW, c.iH, const_cast<uint8_t *>(src.data()), nullptr, nullptr};
        FCU_IMAGE_S stDst{0, 0, out.data(), nullptr, nullptr};
        FCU_PROC_OUT_S stOut{0, &stDst, nullptr};
        const FCU_PROC_PARAM_S stReq = RequestOf(q);
        std::fill(out.begin(), out.end(), 0xA5);
        r.aiRet.push_back(QmAlgo_FCU_Process(h.Get(), &stSrc, &stReq, &stOut));
        const size_t uBytes = static_cast<size_t>(stDst.iWidth) * stDst.iHeight +
                              2 * static_cast<size_t>((stDst.iWidth + 1) >> 1) * ((stDst.iHeight + 1) >> 1);
        r.views.emplace_back(out.begin(), out.begin() + static_cast<ptrdiff_t>(std::min(uBytes, out.size())));
    }
    return r;
}

void ExpectSame(const Rendered &want, const Rendered &got, const std::string &what)
{
    ASSERT_EQ(want.iInit, got.iInit) << what;
    ASSERT_EQ(want.aiRet, got.aiRet) << what;
    ASSERT_EQ(want.views.size(), got.views.size()) << what;
    for (size_t i = 0; i < want.views.size(); i++) {
        ASSERT_EQ(want.views[i].size(), got.views[i].size()) << what << " request " << i;
        EXPECT_EQ(0, std::memcmp(want.views[i].data(), got.views[i].data(), want.views[i].size()))
            << what << " request " << i;
    }
}

const Config kConfigs[] = {
    {"round", 720, 720, {0, 1, 0, 1}, false},
    // A crop window and a stretched circle: the float sampler, the crop offsets.
    {"elliptic_crop", 800, 600, {0.08f, 0.93f, 0.02f, 0.97f}, false},
    // A circle above 800 pixels: the 360-degree view at half size.
    {"large", 1760, 1760, {0, 1, 0, 1}, true},
};

struct PathCase {
    Path path;
    const char *pcName;
};

class ThreadsBands : public testing::TestWithParam<std::tuple<Config, PathCase>> {};

TEST_P(ThreadsBands, EveryBandCountAndOrderGivesTheSingleThreadBytes)
{
    const Config &c = std::get<0>(GetParam());
    const Path path = std::get<1>(GetParam()).path;
    const Rendered want = Render(c, Exec::kNone, 1, path);
    ASSERT_EQ(0, want.iInit);
    ASSERT_FALSE(want.aiRet.empty());
    for (size_t i = 0; i < want.aiRet.size(); i++) {
        ASSERT_EQ(0, want.aiRet[i]) << "request " << i;
    }
    BandCount bands;
    for (Exec e : {Exec::kInline, Exec::kReverse, Exec::kPool}) {
        for (int32_t n : {1, 2, 3, 7, 16}) {
            if (c.bFew && (e == Exec::kInline || (e == Exec::kReverse) != (n == 7) || n < 3)) {
                continue; // reversed at 7 bands, the pool at 3 and 16
            }
            ExpectSame(want, Render(c, e, n, path),
                       std::string(c.pcName) + " executor " + std::to_string(static_cast<int>(e)) + " bands " +
                           std::to_string(n));
        }
    }
}

const PathCase kPaths[] = {
    {Path::kImage, "image"},
    {Path::kFrameNv12, "frame_nv12_padded"},
    {Path::kRect, "rectilinear"},
};

INSTANTIATE_TEST_SUITE_P(Configs, ThreadsBands, testing::Combine(testing::ValuesIn(kConfigs), testing::ValuesIn(kPaths)),
                         [](const testing::TestParamInfo<std::tuple<Config, PathCase>> &i) {
                             return std::string(std::get<0>(i.param).pcName) + "_" + std::get<1>(i.param).pcName;
                         });

// The real pool at its own band count (several bands per thread), as fcu and
// the benchmarks use it.
TEST(ThreadsBandsPool, DefaultBandsPerThreadGiveTheSameBytes)
{
    const Config &c = kConfigs[1];
    const Rendered want = Render(c, Exec::kNone, 1);
    for (int32_t n : {1, 4, 64}) {
        ExpectSame(want, Render(c, Exec::kPool, n), "pool threads " + std::to_string(n));
    }
}

// A task that does not run, or runs twice, fails the call that handed it
// out, in Init and in every banded view; and a failed table build is not kept
// as a cache: with a good executor afterwards the handle gives the right bytes.
TEST(ThreadsBandsExec, SkippedOrRepeatedTasksFailTheCall)
{
    const Config &c = kConfigs[0];
    BandCount bands;
    for (Exec e : {Exec::kDropLast, Exec::kFirstTwice}) {
        const Rendered r = Render(c, e, 3);
        EXPECT_EQ(FCU_ERR_EXEC, r.iInit) << static_cast<int>(e);
    }

    const Rendered want = Render(c, Exec::kNone, 1);
    const std::vector<uint8_t> src = Source(c.iW, c.iH);
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(c.iW, c.iH, c.af32Rect, 1));
    std::vector<uint8_t> out(static_cast<size_t>(c.iW) * c.iH * 4);
    for (size_t i = 0; i < Plan().size(); i++) {
        const Request &q = Plan()[i];
        const FCU_PROC_PARAM_S stReq = RequestOf(q);
        for (Exec e : {Exec::kDropLast, Exec::kFirstTwice, Exec::kInline}) {
            FCU_IMAGE_S stSrc{c.iW, c.iH, const_cast<uint8_t *>(src.data()), nullptr, nullptr};
            FCU_IMAGE_S stDst{0, 0, out.data(), nullptr, nullptr};
            FCU_PROC_OUT_S stOut{0, &stDst, nullptr};
            ASSERT_EQ(0, SetExec(h.Get(), e, 3));
            const int32_t iRet = QmAlgo_FCU_Process(h.Get(), &stSrc, &stReq, &stOut);
            if (e == Exec::kInline) {
                ASSERT_EQ(0, iRet) << i;
                EXPECT_EQ(0, std::memcmp(want.views[i].data(), out.data(), want.views[i].size())) << i;
            } else {
                EXPECT_EQ(FCU_ERR_EXEC, iRet) << i << " executor " << static_cast<int>(e);
            }
        }
    }
}

// The frame entry points hand their rows to the executor as well: every
// frame view (from and into padded NV12 frames) and every rectilinear view
// fails when a task is dropped or repeated, and renders the single-threaded
// bytes with a good executor on the same handle afterwards.
TEST(ThreadsBandsExec, FrameAndRectilinearViewsFailOnSkippedOrRepeatedTasks)
{
    const Config &c = kConfigs[1];
    BandCount bands;
    const Rendered wantFrame = Render(c, Exec::kNone, 1, Path::kFrameNv12);
    const Rendered wantRect = Render(c, Exec::kNone, 1, Path::kRect);
    const std::vector<uint8_t> src = Source(c.iW, c.iH);
    PaddedFrame stSrc(FCU_FORMAT_NV12, c.iW, c.iH, 0);
    for (size_t i = 0; i < stSrc.buf.size(); i++) {
        stSrc.buf[i] = src[i % src.size()];
    }
    fcu_test::Handle h(1);
    ASSERT_EQ(0, h.Init(c.iW, c.iH, c.af32Rect, 1));
    for (size_t i = 0; i < Plan().size(); i++) {
        const FCU_PROC_PARAM_S stReq = RequestOf(Plan()[i]);
        FCU_VIEW_SIZE_S stSize{};
        ASSERT_EQ(0, QmAlgo_FCU_GetViewSize(h.Get(), &stReq, &stSize)) << i;
        for (Exec e : {Exec::kDropLast, Exec::kFirstTwice, Exec::kInline}) {
            PaddedFrame stDst(FCU_FORMAT_NV12, stSize.iWidth, stSize.iHeight, 0xA5);
            ASSERT_EQ(0, SetExec(h.Get(), e, 3));
            const int32_t iRet = QmAlgo_FCU_ProcessFrame(h.Get(), &stSrc.f, &stReq, &stDst.f);
            if (e == Exec::kInline) {
                ASSERT_EQ(0, iRet) << i;
                EXPECT_TRUE(stDst.buf == wantFrame.views[i]) << i;
            } else {
                EXPECT_EQ(FCU_ERR_EXEC, iRet) << i << " executor " << static_cast<int>(e);
            }
        }
    }
    size_t k = 0;
    for (const FCU_RECTILINEAR_S &q : RectPlan()) {
        for (int32_t iFormat : {FCU_FORMAT_I420, FCU_FORMAT_NV12}) {
            for (Exec e : {Exec::kDropLast, Exec::kFirstTwice, Exec::kInline}) {
                PaddedFrame stDst(iFormat, q.iOutWidth, q.iOutHeight, 0xA5);
                ASSERT_EQ(0, SetExec(h.Get(), e, 3));
                const int32_t iRet = QmAlgo_FCU_ProcessRectilinear(h.Get(), &stSrc.f, &q, &stDst.f);
                if (e == Exec::kInline) {
                    ASSERT_EQ(0, iRet) << k;
                    EXPECT_TRUE(stDst.buf == wantRect.views[k]) << k;
                } else {
                    EXPECT_EQ(FCU_ERR_EXEC, iRet) << k << " executor " << static_cast<int>(e);
                }
            }
            k++;
        }
    }
}

// A padded source frame of the configuration's size, its rows iPad bytes
// wider than PaddedFrame pads them; I420 chroma planes at one stride, as
// the tables read U and V through one chroma table.
PaddedFrame LayoutSource(const std::vector<uint8_t> &src, const Config &c, int32_t iFormat, int32_t iPad)
{
    PaddedFrame st(iFormat, c.iW + iPad, c.iH, 0);
    st.f.iWidth = c.iW;
    if (iFormat == FCU_FORMAT_I420) {
        st.f.aiStride[1] = st.f.aiStride[2];
    }
    for (size_t i = 0; i < st.buf.size(); i++) {
        st.buf[i] = src[i % src.size()];
    }
    return st;
}

// The table views of one handle through frames whose layout changes from
// request to request (padded I420, padded NV12 of two strides, then the
// contiguous images of QmAlgo_FCU_Process again): every change re-encodes
// the view's table set in bands. The return codes and whole result buffers.
Rendered RenderLayouts(const Config &c, Exec e, int32_t iThreads)
{
    struct Layout {
        int32_t iFormat; // -1: QmAlgo_FCU_Process
        int32_t iPad;
    };
    const Layout kLayouts[] = {{FCU_FORMAT_I420, 0}, {FCU_FORMAT_NV12, 0}, {FCU_FORMAT_NV12, 6}, {-1, 0}};
    const int32_t kModes[][2] = {{3, 0x300}, {2, 0x200}, {1, 0x700}, {3, 0x500}};
    Rendered r;
    const std::vector<uint8_t> src = Source(c.iW, c.iH);
    fcu_test::Handle h(1);
    r.iInit = h.Init(c.iW, c.iH, c.af32Rect, 1);
    if (r.iInit != 0) {
        return r;
    }
    // One request through the layout's entry point: its return code and result.
    const auto render = [&](const Layout &l, const FCU_PROC_PARAM_S &stReq) {
        if (l.iFormat < 0) {
            std::vector<uint8_t> out(static_cast<size_t>(c.iW) * c.iH * 4, 0xA5);
            FCU_IMAGE_S stSrc{c.iW, c.iH, const_cast<uint8_t *>(src.data()), nullptr, nullptr};
            FCU_IMAGE_S stDst{0, 0, out.data(), nullptr, nullptr};
            FCU_PROC_OUT_S stOut{0, &stDst, nullptr};
            r.aiRet.push_back(QmAlgo_FCU_Process(h.Get(), &stSrc, &stReq, &stOut));
            r.views.push_back(out);
        } else {
            const PaddedFrame stSrc = LayoutSource(src, c, l.iFormat, l.iPad);
            FCU_VIEW_SIZE_S stSize{};
            EXPECT_EQ(0, QmAlgo_FCU_GetViewSize(h.Get(), &stReq, &stSize));
            PaddedFrame stDst(FCU_FORMAT_I420, stSize.iWidth, stSize.iHeight, 0xA5);
            r.aiRet.push_back(QmAlgo_FCU_ProcessFrame(h.Get(), &stSrc.f, &stReq, &stDst.f));
            r.views.push_back(stDst.buf);
        }
    };
    for (const Layout &l : kLayouts) {
        for (const auto &m : kModes) {
            const FCU_PROC_PARAM_S stReq = RequestOf(Request{m[0], m[1], 0, 0, 0, 1, 0, 0, 15.0f});
            // The executor is set per request: the faulty ones fail the
            // request that changes the layout, a good one renders it.
            EXPECT_EQ(0, SetExec(h.Get(), e, iThreads));
            render(l, stReq);
            if (e == Exec::kDropLast || e == Exec::kFirstTwice) {
                // The same request again with a good executor: the tables
                // index the new layout whole.
                EXPECT_EQ(0, SetExec(h.Get(), Exec::kInline, iThreads));
                render(l, stReq);
            }
        }
    }
    return r;
}

TEST(ThreadsBandsLayout, ReencodedTablesGiveTheSingleThreadBytes)
{
    const Config &c = kConfigs[1];
    const Rendered want = RenderLayouts(c, Exec::kNone, 1);
    ASSERT_EQ(0, want.iInit);
    for (size_t i = 0; i < want.aiRet.size(); i++) {
        ASSERT_EQ(0, want.aiRet[i]) << "request " << i;
    }
    BandCount bands;
    for (Exec e : {Exec::kReverse, Exec::kPool}) {
        for (int32_t n : {1, 2, 3, 7, 16}) {
            ExpectSame(want, RenderLayouts(c, e, n),
                       "executor " + std::to_string(static_cast<int>(e)) + " bands " + std::to_string(n));
        }
    }
}

// A task dropped or repeated while the tables are re-encoded for a new
// layout fails that request; the tables are still re-encoded whole, so the
// same request with a good executor gives the single-threaded bytes, and so
// does every later layout.
TEST(ThreadsBandsLayout, FaultyExecutorFailsTheChangeAndLeavesTheTablesWhole)
{
    const Config &c = kConfigs[1];
    const Rendered want = RenderLayouts(c, Exec::kNone, 1);
    BandCount bands;
    for (Exec e : {Exec::kDropLast, Exec::kFirstTwice}) {
        const Rendered got = RenderLayouts(c, e, 3);
        ASSERT_EQ(2 * want.aiRet.size(), got.aiRet.size());
        for (size_t i = 0; i < want.aiRet.size(); i++) {
            EXPECT_EQ(FCU_ERR_EXEC, got.aiRet[2 * i]) << "request " << i << " executor " << static_cast<int>(e);
            ASSERT_EQ(0, got.aiRet[2 * i + 1]) << "request " << i;
            EXPECT_TRUE(got.views[2 * i + 1] == want.views[i])
                << "request " << i << " executor " << static_cast<int>(e);
        }
    }
}

// The source view of an odd-sized frame: QmAlgo_FCU_Process copies chroma
// blocks of (w x h) / 4 bytes, which do not split into whole chroma rows,
// and QmAlgo_FCU_ProcessFrame whole Wc x Hc planes. Exact-size source
// buffers, so that a band reading past its plane shows under AddressSanitizer;
// every band count gives the single-threaded bytes.
TEST(ThreadsBandsSource, OddSizedCopiesGiveTheSingleThreadBytes)
{
    const int32_t w = 417;
    const int32_t hgt = 353;
    const float af32Rect[4] = {0.07f, 0.93f, 0.02f, 0.98f};
    const size_t uLuma = static_cast<size_t>(w) * hgt;
    const std::vector<uint8_t> src = Source(w, hgt);
    const std::vector<uint8_t> srcExact(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(uLuma + uLuma / 2));
    const FCU_PROC_PARAM_S stReq = RequestOf(Request{3, 0x500, 0, 0, 0, 1, 0, 0, 15.0f});
    const auto render = [&](Exec e, int32_t iThreads) {
        std::vector<std::vector<uint8_t>> views;
        fcu_test::Handle h(1);
        EXPECT_EQ(0, h.Init(w, hgt, af32Rect, 1));
        EXPECT_EQ(0, SetExec(h.Get(), e, iThreads));
        std::vector<uint8_t> out(uLuma * 2, 0xA5);
        FCU_IMAGE_S stSrc{w, hgt, const_cast<uint8_t *>(srcExact.data()), nullptr, nullptr};
        FCU_IMAGE_S stDst{0, 0, out.data(), nullptr, nullptr};
        FCU_PROC_OUT_S stOut{0, &stDst, nullptr};
        EXPECT_EQ(0, QmAlgo_FCU_Process(h.Get(), &stSrc, &stReq, &stOut));
        views.push_back(out);
        for (int32_t iFormat : {FCU_FORMAT_I420, FCU_FORMAT_NV12}) {
            PaddedFrame stIn(iFormat, w, hgt, 0);
            for (size_t i = 0; i < stIn.buf.size(); i++) {
                stIn.buf[i] = src[i % src.size()];
            }
            PaddedFrame stOutFrame(iFormat == FCU_FORMAT_I420 ? FCU_FORMAT_NV12 : FCU_FORMAT_I420, w, hgt, 0xA5);
            EXPECT_EQ(0, QmAlgo_FCU_ProcessFrame(h.Get(), &stIn.f, &stReq, &stOutFrame.f));
            views.push_back(stOutFrame.buf);
        }
        return views;
    };
    const std::vector<std::vector<uint8_t>> want = render(Exec::kNone, 1);
    // The image copy is the source's bytes as they lie.
    ASSERT_EQ(0, std::memcmp(want[0].data(), srcExact.data(), srcExact.size()));
    BandCount bands;
    for (Exec e : {Exec::kReverse, Exec::kPool}) {
        for (int32_t n : {2, 3, 7, 16}) {
            const std::vector<std::vector<uint8_t>> got = render(e, n);
            ASSERT_EQ(want.size(), got.size());
            for (size_t i = 0; i < want.size(); i++) {
                EXPECT_TRUE(got[i] == want[i]) << "view " << i << " executor " << static_cast<int>(e) << " bands " << n;
            }
        }
    }
}

void RunCounting(void *pvCount, FCU_TASK_PFN pfnTask, void *pvArg, int32_t iCount)
{
    ++*static_cast<int32_t *>(pvCount);
    RunInline(nullptr, pfnTask, pvArg, iCount);
}

TEST(ThreadsBandsExec, RefusedSettingsLeaveTheHandleAsItWas)
{
    fcu_test::Handle h(1);
    const float kFull[4] = {0, 1, 0, 1};
    int32_t iCalls = 0;
    int32_t iOther = 0;
    EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_SetExecutor(nullptr, RunInline, nullptr, 2));
    ASSERT_EQ(0, QmAlgo_FCU_SetExecutor(h.Get(), RunCounting, &iCalls, 2));
    struct Bad {
        FCU_RUN_PFN pfn;
        void *pv;
        int32_t n;
    };
    for (const Bad &b : {Bad{nullptr, &iOther, 1}, Bad{RunCounting, &iOther, 0}, Bad{RunCounting, &iOther, -1},
                         Bad{RunCounting, &iOther, FCU_EXEC_THREADS_MAX + 1}, Bad{RunCounting, &iOther, INT32_MIN}}) {
        EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_SetExecutor(h.Get(), b.pfn, b.pv, b.n)) << b.n;
    }
    // Still the first executor: Init's table builds go through it.
    ASSERT_EQ(0, h.Init(720, 720, kFull, 1));
    EXPECT_GT(iCalls, 0);
    EXPECT_EQ(0, iOther);
    // The limit itself is taken; a null function with a null context removes
    // the executor whatever the count.
    EXPECT_EQ(0, QmAlgo_FCU_SetExecutor(h.Get(), RunCounting, &iCalls, FCU_EXEC_THREADS_MAX));
    EXPECT_EQ(0, QmAlgo_FCU_SetExecutor(h.Get(), nullptr, nullptr, 0));
    iCalls = 0;
    ASSERT_EQ(0, h.Init(720, 720, kFull, 1));
    EXPECT_EQ(0, iCalls);
}

// The band layout: bands cover [0, rows) once, in order, with bounds on
// multiples of the alignment; the chroma rows of even-bounded luma bands
// cover the chroma plane once.
struct Seen {
    std::vector<std::pair<int32_t, int32_t>> bands;
};

int32_t Record(void *pvSeen, int32_t iFirst, int32_t iCount)
{
    static_cast<Seen *>(pvSeen)->bands.emplace_back(iFirst, iCount);
    return iFirst == 1000 ? FCU_ERR_PARAM : 0;
}

TEST(ThreadsBandsRunner, BandsCoverTheRowsOnceOnAlignedBounds)
{
    BandCount one;
    const FCU_EXEC_S stExec = {RunReverse, nullptr, 0};
    for (int32_t iRows : {0, 1, 2, 5, 7, 33, 480, 1001}) {
        for (int32_t iAlign : {1, 2}) {
            for (int32_t n : {1, 2, 3, 7, 16, 64}) {
                FCU_EXEC_S st = stExec;
                st.iThreads = n;
                Seen seen;
                const int32_t iRet = FCU_RunBands(&st, iRows, iAlign, Record, &seen);
                std::sort(seen.bands.begin(), seen.bands.end());
                const int32_t iWant = std::max(1, std::min(n, iRows / iAlign));
                ASSERT_EQ(static_cast<size_t>(iWant), seen.bands.size()) << iRows << " " << n;
                int32_t iNext = 0;
                int32_t iNextC = 0;
                bool bFailed = false;
                for (const auto &b : seen.bands) {
                    EXPECT_EQ(iNext, b.first);
                    EXPECT_EQ(0, b.first % iAlign);
                    bFailed = bFailed || b.first == 1000;
                    int32_t iFirstC;
                    int32_t iCountC;
                    FCU_ChromaBand(iRows, (iRows + 1) >> 1, b.first, b.second, &iFirstC, &iCountC);
                    if (iAlign == 2) {
                        EXPECT_EQ(iNextC, iFirstC);
                        iNextC = iFirstC + iCountC;
                    }
                    iNext = b.first + b.second;
                }
                EXPECT_EQ(iRows, iNext);
                if (iAlign == 2) {
                    EXPECT_EQ((iRows + 1) >> 1, iNextC);
                }
                EXPECT_EQ(bFailed ? FCU_ERR_PARAM : 0, iRet);
            }
        }
    }
}

} // namespace
