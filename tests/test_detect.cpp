// The circle detector through the exported interface: accuracy on a grid of
// rendered fisheye frames with every trouble, refusal of frames without a
// circle, bad arguments, exact-size buffers over strides and small sizes,
// several frames of one stream, and the bundled samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fcu_fisheye_gen.h"
#include "jpeg_luma.h"
#include "qm_algo_fcu.h"

namespace {

using fcu_gen::Fisheye;
using fcu_gen::Trouble;

FCU_CIRCLE_S Poisoned()
{
    FCU_CIRCLE_S c;
    std::memset(&c, 0xA5, sizeof(c));
    return c;
}

bool Untouched(const FCU_CIRCLE_S &c)
{
    const FCU_CIRCLE_S p = Poisoned();
    return std::memcmp(&c, &p, sizeof(c)) == 0;
}

std::string Describe(const Fisheye &f)
{
    char buf[160];
    std::snprintf(buf, sizeof(buf), "%dx%d centre (%.2f, %.2f) radii (%.2f, %.2f) %s", f.width, f.height, f.cx, f.cy,
                  f.rx, f.ry, fcu_gen::TroubleName(f.trouble));
    return buf;
}

// Largest edge error of a detected rectangle, in pixels.
double ErrorOf(const Fisheye &f, const FCU_CIRCLE_S &c)
{
    return fcu_gen::EdgeError(f, static_cast<double>(c.f32Left), static_cast<double>(c.f32Right),
                              static_cast<double>(c.f32Top), static_cast<double>(c.f32Bottom));
}

double Quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, (size_t)std::floor(q * (double)(v.size() - 1) + 0.5));
    return v[i];
}

// Every frame of the grid: each edge within 2 pixels on clean frames and 4
// with a trouble; the error distribution per trouble is printed.
TEST(DetectCircle, GridEdgesWithinTolerance)
{
    std::map<std::string, std::vector<double>> errors;
    for (const Fisheye &f : fcu_gen::Grid()) {
        const std::vector<uint8_t> plane = fcu_gen::Render(f);
        FCU_CIRCLE_S c = Poisoned();
        const int32_t ret = QmAlgo_FCU_DetectCircle(plane.data(), f.width, f.height, f.width, &c);
        EXPECT_EQ(ret, 0) << Describe(f);
        if (ret != 0) {
            continue;
        }
        const double err = ErrorOf(f, c);
        const double limit = f.trouble == Trouble::Clean ? 2.0 : 4.0;
        EXPECT_LE(err, limit) << Describe(f) << ": got centre (" << c.f32CenterX << ", " << c.f32CenterY << ") radii ("
                              << c.f32RadiusX << ", " << c.f32RadiusY << ")";
        EXPECT_EQ(c.iElliptic, std::fabs(f.rx - f.ry) > 1.0 ? 1 : 0) << Describe(f);
        EXPECT_GT(c.f32Confidence, 0.5f) << Describe(f);
        EXPECT_LE(c.f32Confidence, 1.0f) << Describe(f);
        errors[fcu_gen::TroubleName(f.trouble)].push_back(err);
    }
    std::printf("edge error in pixels per trouble (frames, median, 95th percentile, worst):\n");
    for (const Trouble t : fcu_gen::AllTroubles()) {
        const std::vector<double> &e = errors[fcu_gen::TroubleName(t)];
        std::printf("  %-12s %4zu  %.2f  %.2f  %.2f\n", fcu_gen::TroubleName(t), e.size(), Quantile(e, 0.5),
                    Quantile(e, 0.95), *std::max_element(e.begin(), e.end()));
    }
}

// The rectangle is what Init takes: configured with it, the library's
// circle lies where the frame's circle is, up to the working frame's
// rounding (its sides are cut down to multiples of 8, or 4 for an
// anamorphic source). Circles cut off by the frame are left out: the crop
// window starts inside the frame.
TEST(DetectCircle, InitPlacesTheDetectedCircle)
{
    int checked = 0;
    for (const Fisheye &f : fcu_gen::Grid()) {
        const fcu_gen::Rect t = fcu_gen::TrueRect(f);
        if (f.trouble != Trouble::Clean || t.left < 0.0 || t.right > 1.0 || t.top < 0.0 || t.bottom > 1.0) {
            continue;
        }
        const std::vector<uint8_t> plane = fcu_gen::Render(f);
        FCU_CIRCLE_S c = Poisoned();
        ASSERT_EQ(QmAlgo_FCU_DetectCircle(plane.data(), f.width, f.height, f.width, &c), 0) << Describe(f);
        FCU_INIT_PARAM_S cfg{};
        cfg.iSrcWidth = f.width;
        cfg.iSrcHeight = f.height;
        cfg.f32Left = c.f32Left;
        cfg.f32Right = c.f32Right;
        cfg.f32Top = c.f32Top;
        cfg.f32Bottom = c.f32Bottom;
        void *h = QmAlgo_FCU_Creat(1);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(QmAlgo_FCU_Init(h, &cfg), 0) << Describe(f);
        FCU_GEOMETRY_S g;
        ASSERT_EQ(QmAlgo_FCU_GetGeometry(h, &g), 0);
        QmAlgo_FCU_Release(h);
        EXPECT_EQ(g.iElliptic, c.iElliptic) << Describe(f);
        const double sx = g.iElliptic ? (double)g.iCropW / (double)g.iWorkWidth : 1.0;
        const double sy = g.iElliptic ? (double)g.iCropH / (double)g.iWorkHeight : 1.0;
        EXPECT_NEAR(g.iCropX + g.iCenterX * sx, f.cx, 5.0) << Describe(f);
        EXPECT_NEAR(g.iCropY + g.iCenterY * sy, f.cy, 5.0) << Describe(f);
        EXPECT_NEAR(g.iRadius * sx, f.rx, 5.0) << Describe(f);
        EXPECT_NEAR(g.iRadius * sy, f.ry, 5.0) << Describe(f);
        checked++;
    }
    EXPECT_GE(checked, 30);
}

// Rectilinear, letterboxed, flat, black and smooth frames have no circle.
TEST(DetectCircle, FramesWithoutCircleAreRefused)
{
    const int shapes[][2] = {{320, 240}, {384, 216}, {256, 256}, {1280, 720}};
    uint32_t seed = 7;
    for (const fcu_gen::NoCircle k : fcu_gen::AllNoCircles()) {
        for (const auto &s : shapes) {
            const std::vector<uint8_t> plane = fcu_gen::RenderNoCircle(k, s[0], s[1], seed++);
            FCU_CIRCLE_S c = Poisoned();
            EXPECT_EQ(QmAlgo_FCU_DetectCircle(plane.data(), s[0], s[1], s[0], &c), FCU_ERR_NOCIRCLE)
                << fcu_gen::NoCircleName(k) << " " << s[0] << "x" << s[1] << ": centre (" << c.f32CenterX << ", "
                << c.f32CenterY << ") radii (" << c.f32RadiusX << ", " << c.f32RadiusY << ") confidence "
                << c.f32Confidence;
            EXPECT_TRUE(Untouched(c)) << fcu_gen::NoCircleName(k);
        }
    }
}

// Null pointers, sizes outside 16..10240 and short strides, for both entry
// points: the documented code and nothing written.
TEST(DetectCircle, BadArgumentsWriteNothing)
{
    std::vector<uint8_t> plane(64 * 64, 0);
    const uint8_t *p = plane.data();
    struct Case {
        const uint8_t *plane;
        int32_t w, h, stride;
        bool out;
        int32_t want;
    };
    const Case cases[] = {
        {nullptr, 64, 64, 64, true, FCU_ERR_NULLPTR}, {p, 64, 64, 64, false, FCU_ERR_NULLPTR},
        {p, 15, 64, 64, true, FCU_ERR_PARAM},         {p, 64, 15, 64, true, FCU_ERR_PARAM},
        {p, 10241, 16, 10241, true, FCU_ERR_PARAM},   {p, 16, 10241, 16, true, FCU_ERR_PARAM},
        {p, 64, 64, 63, true, FCU_ERR_PARAM},         {p, 0, 64, 64, true, FCU_ERR_PARAM},
        {p, -64, 64, 64, true, FCU_ERR_PARAM},        {p, 64, 64, -64, true, FCU_ERR_PARAM},
    };
    for (const Case &k : cases) {
        FCU_CIRCLE_S c = Poisoned();
        EXPECT_EQ(QmAlgo_FCU_DetectCircle(k.plane, k.w, k.h, k.stride, k.out ? &c : nullptr), k.want)
            << k.w << "x" << k.h << " stride " << k.stride;
        EXPECT_TRUE(Untouched(c));
        const uint8_t *planes[3] = {k.plane, k.plane, k.plane};
        c = Poisoned();
        EXPECT_EQ(QmAlgo_FCU_DetectCircleFrames(planes, 3, k.w, k.h, k.stride, k.out ? &c : nullptr), k.want)
            << k.w << "x" << k.h << " stride " << k.stride;
        EXPECT_TRUE(Untouched(c));
    }
    const uint8_t *good[17];
    for (const uint8_t *&g : good) {
        g = p;
    }
    FCU_CIRCLE_S c = Poisoned();
    EXPECT_EQ(QmAlgo_FCU_DetectCircleFrames(good, 0, 64, 64, 64, &c), FCU_ERR_PARAM);
    EXPECT_EQ(QmAlgo_FCU_DetectCircleFrames(good, 17, 64, 64, 64, &c), FCU_ERR_PARAM);
    EXPECT_EQ(QmAlgo_FCU_DetectCircleFrames(nullptr, 3, 64, 64, 64, &c), FCU_ERR_NULLPTR);
    good[2] = nullptr;
    EXPECT_EQ(QmAlgo_FCU_DetectCircleFrames(good, 3, 64, 64, 64, &c), FCU_ERR_NULLPTR);
    EXPECT_TRUE(Untouched(c));
}

// A plane in a heap block of exactly (h - 1) * stride + w bytes, so that a
// read past its last pixel is caught by AddressSanitizer.
struct ExactPlane {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
    ExactPlane(const std::vector<uint8_t> &rows, int w, int h, int stride)
        : size((size_t)(h - 1) * (size_t)stride + (size_t)w)
    {
        bytes.reset(new uint8_t[size]);
        std::memset(bytes.get(), 0x7F, size);
        for (int y = 0; y < h; y++) {
            std::memcpy(bytes.get() + (size_t)y * (size_t)stride, rows.data() + (size_t)y * (size_t)w, (size_t)w);
        }
    }
};

// Sizes down to 16 x 16 and strides above the width, with a circle, with a
// circle touching every side, and with noise: reads stay in the plane, and
// a strided plane gives the result of the contiguous one.
TEST(DetectCircle, ExactBuffersOverStridesAndSizes)
{
    const int sizes[][2] = {{16, 16}, {17, 16},   {16, 23},   {31, 29},    {64, 48},
                            {97, 61}, {160, 120}, {130, 257}, {10240, 16}, {16, 10240}};
    int checked = 0;
    for (const auto &s : sizes) {
        const int w = s[0], h = s[1];
        Fisheye inside;
        inside.width = w;
        inside.height = h;
        inside.cx = w / 2.0;
        inside.cy = h / 2.0;
        inside.rx = inside.ry = 0.42 * std::min(w, h);
        Fisheye touching = inside;
        touching.rx = w / 2.0;
        touching.ry = h / 2.0;
        std::vector<std::vector<uint8_t>> contents = {fcu_gen::Render(inside), fcu_gen::Render(touching),
                                                      fcu_gen::RenderNoCircle(fcu_gen::NoCircle::BlackNoisy, w, h, 3),
                                                      std::vector<uint8_t>((size_t)w * (size_t)h, 255)};
        for (const std::vector<uint8_t> &rows : contents) {
            FCU_CIRCLE_S ref = Poisoned();
            const int32_t refRet = QmAlgo_FCU_DetectCircle(rows.data(), w, h, w, &ref);
            ASSERT_TRUE(refRet == 0 || refRet == FCU_ERR_NOCIRCLE) << w << "x" << h;
            for (const int pad : {0, 1, 13}) {
                const ExactPlane plane(rows, w, h, w + pad);
                FCU_CIRCLE_S c = Poisoned();
                const int32_t ret = QmAlgo_FCU_DetectCircle(plane.bytes.get(), w, h, w + pad, &c);
                EXPECT_EQ(ret, refRet) << w << "x" << h << " stride " << w + pad;
                EXPECT_EQ(std::memcmp(&c, &ref, sizeof(c)), 0) << w << "x" << h << " stride " << w + pad;
                const uint8_t *planes[3] = {plane.bytes.get(), plane.bytes.get(), plane.bytes.get()};
                FCU_CIRCLE_S m = Poisoned();
                EXPECT_EQ(QmAlgo_FCU_DetectCircleFrames(planes, 3, w, h, w + pad, &m), refRet);
                EXPECT_EQ(std::memcmp(&m, &ref, sizeof(m)), 0) << w << "x" << h << " stride " << w + pad;
                checked++;
            }
        }
        // The circle well inside the frame is found from 64 pixels on.
        if (std::min(w, h) >= 64) {
            FCU_CIRCLE_S c = Poisoned();
            ASSERT_EQ(QmAlgo_FCU_DetectCircle(contents[0].data(), w, h, w, &c), 0) << w << "x" << h;
            EXPECT_LE(ErrorOf(inside, c), 2.0) << w << "x" << h;
        }
    }
    EXPECT_EQ(checked, 10 * 4 * 3);
}

// The detector keeps no state: several threads at once get the results of
// one thread, byte for byte.
TEST(DetectCircle, ThreadsAtOnceGiveTheSameResults)
{
    std::vector<Fisheye> frames;
    for (const Fisheye &f : fcu_gen::Grid()) {
        if (f.width == 384 && frames.size() < 4) {
            frames.push_back(f);
        }
    }
    std::vector<std::vector<uint8_t>> planes;
    std::vector<FCU_CIRCLE_S> want(frames.size());
    for (size_t i = 0; i < frames.size(); i++) {
        planes.push_back(fcu_gen::Render(frames[i]));
        ASSERT_EQ(
            QmAlgo_FCU_DetectCircle(planes[i].data(), frames[i].width, frames[i].height, frames[i].width, &want[i]), 0);
    }
    std::vector<int> same(frames.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < frames.size(); i++) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 8; k++) {
                FCU_CIRCLE_S c = Poisoned();
                const uint8_t *three[3] = {planes[i].data(), planes[i].data(), planes[i].data()};
                const int32_t ret = k % 2 == 0 ? QmAlgo_FCU_DetectCircle(planes[i].data(), frames[i].width,
                                                                         frames[i].height, frames[i].width, &c)
                                               : QmAlgo_FCU_DetectCircleFrames(three, 3, frames[i].width,
                                                                               frames[i].height, frames[i].width, &c);
                same[i] += ret == 0 && std::memcmp(&c, &want[i], sizeof(c)) == 0;
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    for (size_t i = 0; i < frames.size(); i++) {
        EXPECT_EQ(same[i], 8) << Describe(frames[i]);
    }
}

// A stream whose first frames are black: one frame does not decide, the
// median of several finds the circle.
TEST(DetectCircle, MedianOfFramesOutvotesDarkFrames)
{
    Fisheye f;
    f.width = 384;
    f.height = 216;
    f.cx = 200.3;
    f.cy = 107.6;
    f.rx = f.ry = 101.2;
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 5; i++) {
        if (i < 2) {
            frames.push_back(std::vector<uint8_t>((size_t)f.width * (size_t)f.height, 0));
        } else {
            f.trouble = Trouble::Noise;
            f.seed = (uint32_t)(100 + i);
            frames.push_back(fcu_gen::Render(f));
        }
    }
    const uint8_t *planes[5];
    for (int i = 0; i < 5; i++) {
        planes[i] = frames[(size_t)i].data();
    }
    FCU_CIRCLE_S c = Poisoned();
    EXPECT_EQ(QmAlgo_FCU_DetectCircle(planes[0], f.width, f.height, f.width, &c), FCU_ERR_NOCIRCLE);
    EXPECT_EQ(QmAlgo_FCU_DetectCircleFrames(planes, 2, f.width, f.height, f.width, &c), FCU_ERR_NOCIRCLE);
    EXPECT_TRUE(Untouched(c));
    ASSERT_EQ(QmAlgo_FCU_DetectCircleFrames(planes, 5, f.width, f.height, f.width, &c), 0);
    EXPECT_LE(ErrorOf(f, c), 2.0);
}


// The bundled samples give the rectangles their README documents, within
// 2 pixels per edge.
TEST(DetectCircle, BundledSamplesGiveTheirDocumentedRectangles)
{
    struct Sample {
        const char *file;
        double left, right, top, bottom;
    };
    const Sample samples[] = {{"ceiling.jpg", 0.21875, 0.78125, 0.0, 1.0}, {"wall.jpg", 0.0, 1.0, 0.0, 1.0}};
    for (const Sample &s : samples) {
        int w = 0, h = 0;
        const std::vector<uint8_t> plane = ReadJpegLuma(std::string(FCU_SAMPLES_DIR) + "/" + s.file, &w, &h);
        ASSERT_FALSE(plane.empty()) << s.file;
        FCU_CIRCLE_S c = Poisoned();
        ASSERT_EQ(QmAlgo_FCU_DetectCircle(plane.data(), w, h, w, &c), 0) << s.file;
        EXPECT_NEAR(c.f32Left * w, s.left * w, 2.0) << s.file;
        EXPECT_NEAR(c.f32Right * w, s.right * w, 2.0) << s.file;
        EXPECT_NEAR(c.f32Top * h, s.top * h, 2.0) << s.file;
        EXPECT_NEAR(c.f32Bottom * h, s.bottom * h, 2.0) << s.file;
        EXPECT_EQ(c.iElliptic, 0) << s.file;
        EXPECT_GT(c.f32Confidence, 0.5f) << s.file;
    }
}

} // namespace
