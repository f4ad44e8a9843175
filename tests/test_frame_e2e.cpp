// The frame entry point end to end, through the exported interface only.
//
// Every view (source copy, both panoramas, the lookup-table view, the PTZ
// view of every mount, scaled and unscaled, and in the largest size mode) is
// made by QmAlgo_FCU_Process from a contiguous I420 source, and by
// QmAlgo_FCU_ProcessFrame from the same picture in I420 and NV12 sources and
// into I420 and NV12 results with row strides of the width, the width + 1 and
// the width + 64, for even, odd and anamorphic configurations. The frame
// result, read back as contiguous I420, must equal the contiguous view byte
// for byte; the padding of every strided result must be untouched. Every
// plane lives in a heap block of exactly its extent, so that AddressSanitizer
// reports any read or write outside it. Layouts change from one call to the
// next, so the handle's tables are re-encoded back and forth on the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "qm_algo_fcu.h"

namespace {

using fcu_e2e::Half;
using fcu_e2e::kFill;

// One plane in a block of exactly (rows - 1) * stride + row bytes.
struct Plane {
    Plane(int32_t rowBytes_, int32_t rows_, int32_t stride_)
        : rowBytes(rowBytes_), rows(rows_), stride(stride_),
          extent(static_cast<size_t>(rows_ - 1) * static_cast<size_t>(stride_) + static_cast<size_t>(rowBytes_)),
          mem(new uint8_t[extent])
    {
        std::memset(mem.get(), kFill, extent);
    }
    uint8_t *Row(int32_t r) const { return mem.get() + static_cast<size_t>(r) * static_cast<size_t>(stride); }
    int32_t rowBytes;
    int32_t rows;
    int32_t stride;
    size_t extent;
    std::unique_ptr<uint8_t[]> mem;
};

// A frame of w x h in a format, every stride its row's bytes + pad.
struct Frame {
    Frame(int32_t format, int32_t w, int32_t h, int32_t pad) : fmt(format), w_(w), h_(h)
    {
        const int32_t wc = Half(w), hc = Half(h);
        planes.emplace_back(new Plane(w, h, w + pad));
        if (format == FCU_FORMAT_NV12) {
            planes.emplace_back(new Plane(2 * wc, hc, 2 * wc + pad));
        } else {
            planes.emplace_back(new Plane(wc, hc, wc + pad));
            planes.emplace_back(new Plane(wc, hc, wc + pad));
        }
        f.iFormat = format;
        f.iWidth = w;
        f.iHeight = h;
        for (size_t p = 0; p < planes.size(); ++p) {
            f.aiStride[p] = planes[p]->stride;
            f.apu8Plane[p] = planes[p]->mem.get();
        }
    }

    // The planes from Y (w x h), U and V (wc x hc each) given apart.
    void Load(const std::vector<uint8_t> &y, const std::vector<uint8_t> &u, const std::vector<uint8_t> &v)
    {
        const int32_t wc = Half(w_);
        for (int32_t r = 0; r < h_; ++r)
            std::memcpy(planes[0]->Row(r), &y[static_cast<size_t>(r) * w_], static_cast<size_t>(w_));
        for (int32_t r = 0; r < Half(h_); ++r) {
            const uint8_t *pu = &u[static_cast<size_t>(r) * wc];
            const uint8_t *pv = &v[static_cast<size_t>(r) * wc];
            if (fmt == FCU_FORMAT_NV12) {
                for (int32_t i = 0; i < wc; ++i) {
                    planes[1]->Row(r)[2 * i] = pu[i];
                    planes[1]->Row(r)[2 * i + 1] = pv[i];
                }
            } else {
                std::memcpy(planes[1]->Row(r), pu, static_cast<size_t>(wc));
                std::memcpy(planes[2]->Row(r), pv, static_cast<size_t>(wc));
            }
        }
    }

    // The w x h view in the frame, as contiguous I420 (V at U + wc * hc).
    std::vector<uint8_t> I420(int32_t w, int32_t h) const
    {
        const int32_t wc = Half(w), hc = Half(h);
        std::vector<uint8_t> out;
        for (int32_t r = 0; r < h; ++r)
            out.insert(out.end(), planes[0]->Row(r), planes[0]->Row(r) + w);
        for (int32_t c = 0; c < 2; ++c) {
            for (int32_t r = 0; r < hc; ++r) {
                if (fmt == FCU_FORMAT_NV12) {
                    for (int32_t i = 0; i < wc; ++i)
                        out.push_back(planes[1]->Row(r)[2 * i + c]);
                } else {
                    const uint8_t *row = planes[1 + static_cast<size_t>(c)]->Row(r);
                    out.insert(out.end(), row, row + wc);
                }
            }
        }
        return out;
    }

    // Every byte outside the w x h view's rows still holds the marker.
    bool OutsideUntouched(int32_t w, int32_t h) const
    {
        const int32_t wc = Half(w), hc = Half(h);
        for (size_t p = 0; p < planes.size(); ++p) {
            const Plane &pl = *planes[p];
            const int32_t rows = p == 0 ? h : hc;
            const size_t bytes = static_cast<size_t>(p == 0 ? w : (fmt == FCU_FORMAT_NV12 ? 2 * wc : wc));
            for (size_t i = 0; i < pl.extent; ++i) {
                const size_t r = i / static_cast<size_t>(pl.stride), col = i % static_cast<size_t>(pl.stride);
                const bool inView = r < static_cast<size_t>(rows) && col < bytes;
                if (!inView && pl.mem[i] != kFill)
                    return false;
            }
        }
        return true;
    }

    int32_t fmt;
    int32_t w_, h_;
    std::vector<std::unique_ptr<Plane>> planes;
    FCU_FRAME_S f{};
};

struct Config {
    const char *name;
    int32_t w, h;
    float l, r, t, b;
};

const Config kConfigs[] = {
    {"even", 480, 360, 0.125f, 0.875f, 0.0f, 1.0f},
    {"odd", 417, 353, 0.07f, 0.93f, 0.02f, 0.98f},
    {"anamorphic", 330, 211, 0.0f, 1.0f, 0.0f, 1.0f},
};

struct View {
    const char *name;
    int32_t mode, mount;
    float zoom;
    int32_t outW, outH, sizeMode;
    float x, y;
};

const View kViews[] = {
    {"source", 0x500, 3, 1.0f, 0, 0, 0, 0.5f, 0.5f},
    {"pano360", 0x300, 3, 1.0f, 0, 0, 0, 0.5f, 0.5f},
    {"pano360_desktop", 0x3000, 2, 1.0f, 0, 0, 0, 0.5f, 0.5f},
    {"pano180_ceiling", 0x200, 3, 1.0f, 0, 0, 0, 0.5f, 0.5f},
    {"pano180_desktop", 0x200, 2, 1.0f, 0, 0, 0, 0.5f, 0.5f},
    {"lookup", 0x700, 1, 1.0f, 0, 0, 0, 0.5f, 0.5f},
    {"ptz_ceiling", 0x100, 3, 1.0f, 200, 160, 0, 0.3f, 0.6f},
    {"ptz_desktop", 0x100, 2, 1.5f, 168, 120, 0, 0.7f, 0.4f},
    {"ptz_ceiling_max", 0x50000, 3, 1.0f, 0, 0, FCU_SIZE_MODE_MAX, 0.45f, 0.5f},
    {"ptz_wall", 0x100, 1, 1.0f, 160, 120, 0, 0.5f, 0.5f},
    {"ptz_wall_scaled", 0x100, 1, 1.0f, 400, 300, 0, 0.4f, 0.55f},
    {"ptz_wall_scaled_odd", 0x100, 1, 1.0f, 264, 372, 0, 0.6f, 0.45f},
    {"ptz_ceiling_pulled_in", 0x100, 3, 1.0f, 240, 200, 0, 0.1f, 0.5f},
    {"ptz_wall_max", 0x100, 1, 1.0f, 0, 0, FCU_SIZE_MODE_MAX, 0.5f, 0.5f},
};

FCU_PROC_PARAM_S Request(const View &v)
{
    FCU_PROC_PARAM_S r{};
    r.iMountType = v.mount;
    r.iViewMode = v.mode;
    r.iPtzChannel = 3;
    r.f32PosX = v.x;
    r.f32PosY = v.y;
    r.f32Zoom = v.zoom;
    r.iOutWidth = v.outW;
    r.iOutHeight = v.outH;
    r.f32Angle = 37.0f;
    r.iSizeMode = v.sizeMode;
    return r;
}

struct HandleGuard {
    explicit HandleGuard(const Config &c)
    {
        h = QmAlgo_FCU_Creat(1);
        FCU_INIT_PARAM_S prm{};
        prm.iSrcWidth = c.w;
        prm.iSrcHeight = c.h;
        prm.iTableMode = 1;
        prm.f32Left = c.l;
        prm.f32Right = c.r;
        prm.f32Top = c.t;
        prm.f32Bottom = c.b;
        if (h != nullptr && QmAlgo_FCU_Init(h, &prm) != 0) {
            QmAlgo_FCU_Release(h);
            h = nullptr;
        }
    }
    ~HandleGuard()
    {
        if (h != nullptr)
            QmAlgo_FCU_Release(h);
    }
    HandleGuard(const HandleGuard &) = delete;
    HandleGuard &operator=(const HandleGuard &) = delete;
    void *h;
};

// The source picture: three planes apart, random bytes.
struct Picture {
    Picture(int32_t w, int32_t h, uint32_t seed)
        : y(static_cast<size_t>(w) * h), u(static_cast<size_t>(Half(w)) * Half(h)), v(u.size())
    {
        std::mt19937 rng(seed);
        for (auto *p : {&y, &u, &v})
            for (uint8_t &b : *p)
                b = static_cast<uint8_t>(rng());
    }
    std::vector<uint8_t> y, u, v;
};

// The contiguous view of QmAlgo_FCU_Process: its code, size and bytes (Y,
// U, V as the record places them).
struct Contiguous {
    int32_t ret = 0, w = 0, h = 0;
    std::vector<uint8_t> y, u, v;
};

Contiguous ContiguousView(void *h, const Picture &pic, int32_t W, int32_t H, const FCU_PROC_PARAM_S &req,
                          const FCU_VIEW_SIZE_S &size)
{
    Contiguous c;
    std::vector<uint8_t> y = pic.y, u = pic.u, v = pic.v;
    FCU_IMAGE_S src = {W, H, y.data(), u.data(), v.data()};
    const size_t n =
        static_cast<size_t>(size.iWidth) * size.iHeight + 2 * static_cast<size_t>(size.iWidthC) * size.iHeightC;
    std::vector<uint8_t> buf(n, kFill);
    FCU_IMAGE_S dst = {-1, -1, buf.data(), nullptr, nullptr};
    FCU_PROC_OUT_S out = {0, &dst, nullptr};
    c.ret = QmAlgo_FCU_Process(h, &src, &req, &out);
    c.w = dst.iWidth;
    c.h = dst.iHeight;
    if (dst.pu8U == nullptr || c.w <= 0)
        return c;
    const size_t luma = static_cast<size_t>(c.w) * c.h;
    // The source copy moves (W * H) / 4 bytes of each chroma plane; the other views whole planes.
    const size_t chroma = req.iViewMode == 0x500 ? luma / 4 : static_cast<size_t>(Half(c.w)) * Half(c.h);
    c.y.assign(dst.pu8Y, dst.pu8Y + luma);
    c.u.assign(dst.pu8U, dst.pu8U + chroma);
    c.v.assign(dst.pu8V, dst.pu8V + chroma);
    return c;
}

struct Layout {
    int32_t srcFmt, srcPad, dstFmt, dstPad;
};

const Layout kLayouts[] = {
    {FCU_FORMAT_I420, 0, FCU_FORMAT_I420, 0},   {FCU_FORMAT_I420, 1, FCU_FORMAT_NV12, 1},
    {FCU_FORMAT_NV12, 64, FCU_FORMAT_I420, 64}, {FCU_FORMAT_NV12, 0, FCU_FORMAT_NV12, 64},
    {FCU_FORMAT_I420, 64, FCU_FORMAT_I420, 1},  {FCU_FORMAT_NV12, 1, FCU_FORMAT_NV12, 0},
    {FCU_FORMAT_I420, 0, FCU_FORMAT_NV12, 0},   {FCU_FORMAT_NV12, 64, FCU_FORMAT_NV12, 1},
};

std::string Name(int32_t fmt, int32_t pad)
{
    return std::string(fmt == FCU_FORMAT_NV12 ? "NV12" : "I420") + "+" + std::to_string(pad);
}

TEST(FrameEntry, EveryViewEveryLayoutGivesTheContiguousBytes)
{
    uint32_t seed = 7;
    for (const Config &cfg : kConfigs) {
        HandleGuard hg(cfg);
        ASSERT_NE(nullptr, hg.h) << cfg.name;
        const Picture pic(cfg.w, cfg.h, seed++);
        for (const View &view : kViews) {
            const FCU_PROC_PARAM_S req = Request(view);
            FCU_VIEW_SIZE_S size{};
            ASSERT_EQ(0, QmAlgo_FCU_GetViewSize(hg.h, &req, &size)) << cfg.name << " " << view.name;
            for (const Layout &lay : kLayouts) {
                SCOPED_TRACE(std::string(cfg.name) + " " + view.name + " " + Name(lay.srcFmt, lay.srcPad) + " -> " +
                             Name(lay.dstFmt, lay.dstPad));
                // The contiguous view first, each time: the tables go back to
                // the contiguous layout and forth again.
                const Contiguous ref = ContiguousView(hg.h, pic, cfg.w, cfg.h, req, size);
                ASSERT_TRUE(ref.ret == 0 || ref.ret == FCU_ERR_PARAM) << ref.ret;
                ASSERT_EQ(size.iWidth, ref.w);
                ASSERT_EQ(size.iHeight, ref.h);

                Frame src(lay.srcFmt, cfg.w, cfg.h, lay.srcPad);
                src.Load(pic.y, pic.u, pic.v);
                Frame dst(lay.dstFmt, size.iWidth, size.iHeight, lay.dstPad);
                ASSERT_EQ(ref.ret, QmAlgo_FCU_ProcessFrame(hg.h, &src.f, &req, &dst.f));
                EXPECT_EQ(size.iWidth, dst.f.iWidth);
                EXPECT_EQ(size.iHeight, dst.f.iHeight);

                const std::vector<uint8_t> got = dst.I420(size.iWidth, size.iHeight);
                const size_t luma = static_cast<size_t>(size.iWidth) * size.iHeight;
                const size_t chroma = static_cast<size_t>(size.iWidthC) * size.iHeightC;
                ASSERT_EQ(luma + 2 * chroma, got.size());
                EXPECT_EQ(0, std::memcmp(got.data(), ref.y.data(), luma)) << "Y";
                EXPECT_EQ(0, std::memcmp(got.data() + luma, ref.u.data(), ref.u.size())) << "U";
                EXPECT_EQ(0, std::memcmp(got.data() + luma + chroma, ref.v.data(), ref.v.size())) << "V";
                if (view.mode == 0x500) {
                    // The frame's source copy holds the whole chroma planes.
                    EXPECT_EQ(0, std::memcmp(got.data() + luma, pic.u.data(), chroma)) << "whole U";
                    EXPECT_EQ(0, std::memcmp(got.data() + luma + chroma, pic.v.data(), chroma)) << "whole V";
                }
                EXPECT_TRUE(dst.OutsideUntouched(size.iWidth, size.iHeight)) << "padding written";
                EXPECT_TRUE(src.OutsideUntouched(cfg.w, cfg.h)) << "source padding written";
            }
        }
    }
}

// A result with room to spare gets the view in its top-left corner and
// nothing else; one row or column too few is refused with nothing written.
TEST(FrameEntry, ResultCapacity)
{
    const Config &cfg = kConfigs[0];
    HandleGuard hg(cfg);
    ASSERT_NE(nullptr, hg.h);
    const Picture pic(cfg.w, cfg.h, 99);
    for (const View &view : {kViews[1], kViews[6], kViews[10]}) {
        SCOPED_TRACE(view.name);
        const FCU_PROC_PARAM_S req = Request(view);
        FCU_VIEW_SIZE_S size{};
        ASSERT_EQ(0, QmAlgo_FCU_GetViewSize(hg.h, &req, &size));
        Frame src(FCU_FORMAT_NV12, cfg.w, cfg.h, 16);
        src.Load(pic.y, pic.u, pic.v);

        Frame exact(FCU_FORMAT_I420, size.iWidth, size.iHeight, 0);
        ASSERT_EQ(0, QmAlgo_FCU_ProcessFrame(hg.h, &src.f, &req, &exact.f));
        Frame roomy(FCU_FORMAT_I420, size.iWidth + 6, size.iHeight + 4, 3);
        ASSERT_EQ(0, QmAlgo_FCU_ProcessFrame(hg.h, &src.f, &req, &roomy.f));
        EXPECT_EQ(size.iWidth, roomy.f.iWidth);
        EXPECT_EQ(size.iHeight, roomy.f.iHeight);
        EXPECT_EQ(exact.I420(size.iWidth, size.iHeight), roomy.I420(size.iWidth, size.iHeight));
        EXPECT_TRUE(roomy.OutsideUntouched(size.iWidth, size.iHeight));

        for (const auto &less : {std::make_pair(1, 0), std::make_pair(0, 1)}) {
            Frame small(FCU_FORMAT_NV12, size.iWidth - less.first, size.iHeight - less.second, 0);
            const int32_t w0 = small.f.iWidth, h0 = small.f.iHeight;
            EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_ProcessFrame(hg.h, &src.f, &req, &small.f));
            EXPECT_EQ(w0, small.f.iWidth);
            EXPECT_EQ(h0, small.f.iHeight);
            EXPECT_TRUE(small.OutsideUntouched(0, 0));
        }
    }
}

} // namespace
