// End-to-end views through the exported interface only.
//
// For a table of source sizes and circle rectangles, every table view (the
// 360-degree panorama, the two-half panorama, the lookup-table view) and the
// source copy are produced by the shared library and compared byte for byte
// with a reference computed here. The reference derives the geometry of the
// configuration on its own (working frame, crop window, circle, stretch of an
// elliptic source) and samples every output pixel with the same float and
// double steps, in the same order, as the library's table builders.
//
// Every table entry is clamped into its source plane (luma iSrcWidth x
// iSrcHeight, chroma ((w + 1) >> 1) x ((h + 1) >> 1)) before the offset is
// formed, so a crop window that leaves the frame never reads outside the
// source. Source frames are heap blocks of exactly the contiguous I420 extent,
// so AddressSanitizer reports any read past them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_util.h"
#include "reference/table_views_reference.h"
#include "qm_algo_fcu.h"

namespace {

using namespace fcu_ref_tables;

// ---------------------------------------------------------------------------
// Running a request

FCU_PROC_PARAM_S Request(int32_t mode, int32_t mount, float angle = 0.0f)
{
    FCU_PROC_PARAM_S r{};
    r.iMountType = mount;
    r.iViewMode = mode;
    r.f32Angle = angle;
    r.f32Zoom = 1.0f;
    return r;
}

using fcu_e2e::Result;

std::string FirstMismatch(const Expected &e, const uint8_t *got)
{
    for (size_t i = 0; i < e.bytes.size(); ++i) {
        if (e.bytes[i] == got[i])
            continue;
        std::ostringstream os;
        const char *plane = i < e.lumaBytes ? "Y" : (i < e.lumaBytes + e.chromaBytes ? "U" : "V");
        const size_t off = i < e.lumaBytes ? i : (i - e.lumaBytes) % e.chromaBytes;
        const size_t w = i < e.lumaBytes ? static_cast<size_t>(e.w) : static_cast<size_t>(Half(e.w));
        os << "first difference in plane " << plane << " at row " << off / w << ", column " << off % w << ": expected "
           << int{e.bytes[i]} << ", got " << int{got[i]};
        return os.str();
    }
    return "no difference";
}

// Runs one request on a contiguous source and checks the whole result.
void ExpectView(void *handle, const Frame &src, const FCU_PROC_PARAM_S &req, const Expected &e)
{
    Result res(e.bytes.size());
    FCU_PROC_OUT_S out = res.Out();
    FCU_IMAGE_S s = src.Image();
    ASSERT_EQ(0, QmAlgo_FCU_Process(handle, &s, &req, &out));

    EXPECT_EQ(s.pu8U, s.pu8Y + src.LumaBytes());
    EXPECT_EQ(s.pu8V, s.pu8U + src.LumaBytes() / 4);
    EXPECT_EQ(res.img.iWidth, e.w);
    EXPECT_EQ(res.img.iHeight, e.h);
    EXPECT_EQ(res.img.pu8Y, res.buf.data());
    EXPECT_EQ(res.img.pu8U, res.img.pu8Y + e.lumaBytes);
    EXPECT_EQ(res.img.pu8V, res.img.pu8U + e.chromaBytes);
    EXPECT_TRUE(std::memcmp(res.buf.data(), e.bytes.data(), e.bytes.size()) == 0) << FirstMismatch(e, res.buf.data());
    EXPECT_TRUE(res.GuardIntact()) << "bytes written past the end of the view";
}

struct HandleGuard {
    explicit HandleGuard(void *p) : h(p) {}
    ~HandleGuard()
    {
        if (h != nullptr)
            QmAlgo_FCU_Release(h);
    }
    HandleGuard(const HandleGuard &) = delete;
    HandleGuard &operator=(const HandleGuard &) = delete;
    void *h;
};

// A created and configured handle, or null when either step fails.
void *NewHandle(int32_t w, int32_t h, Rect rc, int32_t tableMode)
{
    void *p = QmAlgo_FCU_Creat(1);
    if (p == nullptr)
        return nullptr;
    FCU_INIT_PARAM_S prm{};
    prm.iSrcWidth = w;
    prm.iSrcHeight = h;
    prm.iTableMode = tableMode;
    prm.f32Left = rc.l;
    prm.f32Right = rc.r;
    prm.f32Top = rc.t;
    prm.f32Bottom = rc.b;
    if (QmAlgo_FCU_Init(p, &prm) != 0) {
        QmAlgo_FCU_Release(p);
        return nullptr;
    }
    return p;
}

// ---------------------------------------------------------------------------
// Configurations and views

struct Config {
    const char *name;
    int32_t w, h;
    Rect rect;
    // Sizes the geometry must give, as literals: usable radius, sampled
    // panorama, lookup-table view.
    int32_t C, panoW, panoH, lutW, lutH;
};

const Config kConfigs[] = {
    {"Square1080", 1080, 1080, {0.0f, 1.0f, 0.0f, 1.0f}, 534, 3352, 524, 1064, 600},
    {"CircleInWide1920", 1920, 1080, {0.21875f, 0.78125f, 0.0f, 1.0f}, 534, 3352, 524, 1064, 600},
    // Elliptic: the crop window reaches 3 rows past the bottom of the source.
    {"EllipticFull1920", 1920, 1080, {0.0f, 1.0f, 0.0f, 1.0f}, 538, 3376, 528, 1072, 604},
    {"EllipticCrop1160", 1920, 1080, {0.2f, 0.8f, 0.0f, 1.0f}, 538, 3376, 528, 1072, 604},
    // Usable radius 1018 > 800: the panoramas are sampled at half size.
    {"HalfSampled2048", 2048, 2048, {0.0f, 1.0f, 0.0f, 1.0f}, 1018, 3192, 504, 2032, 1144},
    {"Odd1001x999", 1001, 999, {0.0f, 1.0f, 0.0f, 1.0f}, 494, 3096, 484, 984, 552},
    // Rectangles that leave the frame: every entry is clamped into the source.
    {"OffFrameTopLeft", 1080, 1080, {-0.3f, 0.7f, -0.2f, 0.8f}, 534, 3352, 524, 1064, 600},
    {"OffFrameBottomRight", 1080, 1080, {0.5f, 1.5f, 0.5f, 1.5f}, 534, 3352, 524, 1064, 600},
    {"OffFrameElliptic", 1920, 1080, {0.5f, 1.5f, 0.5f, 1.5f}, 538, 3376, 528, 1072, 604},
};

// Angles for both panoramas: none, a fraction, a negative quarter, two turns,
// one degree (an odd column count), minus one degree, minus a whole turn.
const float kAngles[] = {0.0f, 37.5f, -90.0f, 720.0f, 1.0f, -1.0f, -360.0f};

struct ViewReq {
    const char *name;
    int32_t mode, mount;
};

const ViewReq kAllViews[] = {
    {"Pano360Ceiling", FCU_MODE_PANO360, FCU_MOUNT_CEILING}, {"Pano360Desktop", FCU_MODE_PANO360, FCU_MOUNT_DESKTOP},
    {"Pano180Ceiling", FCU_MODE_PANO180, FCU_MOUNT_CEILING}, {"Pano180Desktop", FCU_MODE_PANO180, FCU_MOUNT_DESKTOP},
    {"LookupWall", FCU_MODE_REMAP, FCU_MOUNT_WALL},          {"SourceCopy", FCU_MODE_SOURCE, FCU_MOUNT_CEILING},
};

// One configured handle with its source frame, geometry and reference
// tables. Only the configuration in use is kept: the cases run one
// configuration after the other.
class Configured {
  public:
    explicit Configured(int idx)
        : idx_(idx), cfg_(kConfigs[idx]), geo_(Derive(cfg_.w, cfg_.h, cfg_.rect)),
          handle_(NewHandle(cfg_.w, cfg_.h, cfg_.rect, 1)),
          frame_(cfg_.w, cfg_.h, static_cast<uint32_t>(cfg_.w * 7919 + cfg_.h))
    {
    }
    static Configured &For(int idx)
    {
        if (!current_ || current_->idx_ != idx) {
            current_.reset();
            current_.reset(new Configured(idx));
        }
        return *current_;
    }
    static void Drop() { current_.reset(); }

    const Config &Cfg() const { return cfg_; }
    const Geometry &Geo() const { return geo_; }
    void *Handle() const { return handle_.h; }
    const Frame &Src() const { return frame_; }
    // The unturned panorama strip of mount index 0 or 1, or (2) the
    // lookup-table view, sampled through reference tables built here.
    const Expected &Strip(int mountIdx)
    {
        Expected &e = strips_[mountIdx];
        if (e.bytes.empty()) {
            if (mountIdx == 2)
                e = Sampled(ChordTable(geo_, false), ChordTable(geo_, true), frame_);
            else
                e = Sampled(PanoTable(geo_, mountIdx, false), PanoTable(geo_, mountIdx, true), frame_);
        }
        return e;
    }

  private:
    int idx_;
    const Config &cfg_;
    Geometry geo_;
    HandleGuard handle_;
    Frame frame_;
    Expected strips_[3];
    static std::unique_ptr<Configured> current_;
};
std::unique_ptr<Configured> Configured::current_;

// Releases the last handle before the program ends.
class DropConfigured : public ::testing::Environment {
  public:
    void TearDown() override { Configured::Drop(); }
};
::testing::Environment *const kDropConfigured = ::testing::AddGlobalTestEnvironment(new DropConfigured);

TEST(ViewsE2EGeometry, DerivedSizesMatchTheConfiguration)
{
    for (const Config &c : kConfigs) {
        SCOPED_TRACE(c.name);
        const Geometry g = Derive(c.w, c.h, c.rect);
        EXPECT_EQ(g.C, c.C);
        EXPECT_EQ(g.panoW, c.panoW);
        EXPECT_EQ(g.panoH, c.panoH);
        EXPECT_EQ(g.lutW, c.lutW);
        EXPECT_EQ(g.lutH, c.lutH);
    }
    // Crop windows of the elliptic and off-frame cases.
    const Geometry e = Derive(1920, 1080, {0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_TRUE(e.elliptic);
    EXPECT_EQ(e.cropY + e.cropHeight, 1083);
    EXPECT_EQ(Derive(1920, 1080, {0.2f, 0.8f, 0.0f, 1.0f}).cropWidth, 1160);
    const Geometry o = Derive(1920, 1080, {0.5f, 1.5f, 0.5f, 1.5f});
    EXPECT_EQ(o.cropX, 960);
    EXPECT_EQ(o.cropY, 543);
}

using ViewCase = std::tuple<int, ViewReq>;

class ViewsE2E : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewsE2E, MatchesReference)
{
    Configured &su = Configured::For(std::get<0>(GetParam()));
    ASSERT_NE(su.Handle(), nullptr);
    const ViewReq v = std::get<1>(GetParam());
    const Frame &src = su.Src();

    if (v.mode == FCU_MODE_SOURCE) {
        ExpectView(su.Handle(), src, Request(v.mode, v.mount), SourceView(src, su.Cfg().w, su.Cfg().h));
    } else if (v.mode == FCU_MODE_REMAP) {
        ExpectView(su.Handle(), src, Request(v.mode, v.mount), su.Strip(2));
    } else {
        const int idx = v.mount == FCU_MOUNT_CEILING ? 0 : 1;
        for (const float angle : kAngles) {
            SCOPED_TRACE(::testing::Message() << "angle " << static_cast<double>(angle));
            ExpectView(su.Handle(), src, Request(v.mode, v.mount, angle),
                       PanoView(su.Strip(idx), v.mode == FCU_MODE_PANO180, idx, angle));
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<ViewCase> &info)
{
    return std::string(kConfigs[std::get<0>(info.param)].name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Configs, ViewsE2E,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kConfigs))),
                                            ::testing::ValuesIn(kAllViews)),
                         CaseName);

// ---------------------------------------------------------------------------
// Known pixels, as literal source positions

struct KnownPixel {
    int config; // index into kConfigs
    int32_t mode, mount;
    float angle;
    bool chroma;        // U plane instead of luma
    int32_t row, col;   // in the view
    int32_t srcX, srcY; // in the source plane
    const char *what;
};

const KnownPixel kKnownPixels[] = {
    // 1080 x 1080: centre (536, 536), usable radius 534, inner radius 10.
    {0, FCU_MODE_PANO360, FCU_MOUNT_CEILING, 0.0f, false, 0, 0, 536, 1070, "ceiling row 0: outer radius"},
    {0, FCU_MODE_PANO360, FCU_MOUNT_DESKTOP, 0.0f, false, 0, 0, 536, 546, "desktop row 0: inner radius"},
    {0, FCU_MODE_PANO360, FCU_MOUNT_CEILING, 0.0f, true, 0, 0, 268, 535, "ceiling chroma, radius 267"},
    {0, FCU_MODE_PANO360, FCU_MOUNT_DESKTOP, 90.0f, false, 0, 838, 536, 546, "quarter turn: 838 columns"},
    {0, FCU_MODE_PANO360, FCU_MOUNT_DESKTOP, 90.0f, true, 0, 419, 268, 273, "quarter turn: 419 chroma columns"},
    {0, FCU_MODE_PANO180, FCU_MOUNT_CEILING, 0.0f, false, 0, 0, 536, 2, "two-half ceiling: half a turn on"},
    {0, FCU_MODE_PANO180, FCU_MOUNT_DESKTOP, 0.0f, false, 524, 0, 536, 526, "two-half desktop: lower half"},
    {0, FCU_MODE_REMAP, FCU_MOUNT_WALL, 0.0f, false, 300, 532, 536, 536, "lookup view: centre"},
    {0, FCU_MODE_REMAP, FCU_MOUNT_WALL, 0.0f, false, 300, 0, 4, 536, "lookup view: left end of the diameter"},
    // 1920 x 1080 elliptic, crop (0, 3), stretch 1920/1080: the outer radius
    // below the centre lies past the last row and is clamped to row 1079.
    {2, FCU_MODE_PANO360, FCU_MOUNT_CEILING, 0.0f, false, 0, 0, 960, 1079, "elliptic: clamped to the last row"},
    // 2048 x 2048: crop (1, 1), centre (1020, 1020), usable radius 1018. The
    // turn counts sampled columns: a quarter turn of 3192 is 798.
    {4, FCU_MODE_PANO360, FCU_MOUNT_CEILING, 0.0f, false, 0, 0, 1021, 2039, "half-sampled ceiling row 0"},
    {4, FCU_MODE_PANO360, FCU_MOUNT_CEILING, 90.0f, false, 0, 798, 1021, 2039, "half-sampled quarter turn"},
};

TEST(ViewsE2EKnownPixels, MatchLiteralSourcePositions)
{
    for (const KnownPixel &k : kKnownPixels) {
        SCOPED_TRACE(k.what);
        Configured &su = Configured::For(k.config);
        ASSERT_NE(su.Handle(), nullptr);
        const Config &c = su.Cfg();
        const bool lookup = k.mode == FCU_MODE_REMAP;
        const int32_t vw = lookup ? c.lutW : c.panoW, vh = lookup ? c.lutH : c.panoH;
        Result res(static_cast<size_t>(vw) * static_cast<size_t>(vh) +
                   2 * static_cast<size_t>(Half(vw)) * static_cast<size_t>(Half(vh)));
        FCU_PROC_OUT_S out = res.Out();
        FCU_IMAGE_S s = su.Src().Image();
        const FCU_PROC_PARAM_S req = Request(k.mode, k.mount, k.angle);
        ASSERT_EQ(0, QmAlgo_FCU_Process(su.Handle(), &s, &req, &out));
        const size_t outW = static_cast<size_t>(k.chroma ? Half(res.img.iWidth) : res.img.iWidth);
        const uint8_t *plane = k.chroma ? res.img.pu8U : res.img.pu8Y;
        const uint8_t *srcPlane = k.chroma ? su.Src().U() : su.Src().Y();
        const size_t srcStride = static_cast<size_t>(k.chroma ? Half(c.w) : c.w);
        EXPECT_EQ(int{plane[static_cast<size_t>(k.row) * outW + static_cast<size_t>(k.col)]},
                  int{srcPlane[static_cast<size_t>(k.srcX) + static_cast<size_t>(k.srcY) * srcStride]});
    }
}

// ---------------------------------------------------------------------------
// Failure paths

// The failure cases run on the 1080 x 1080 configuration. Their result
// buffers hold the largest of its views, so that a wrong write stays inside.
constexpr int kFailConfig = 0;

size_t LargestView(const Config &c)
{
    auto bytes = [](int32_t w, int32_t h) {
        return static_cast<size_t>(w) * static_cast<size_t>(h) +
               2 * static_cast<size_t>(Half(w)) * static_cast<size_t>(Half(h));
    };
    return std::max({bytes(c.w, c.h), bytes(c.panoW, c.panoH), bytes(c.lutW, c.lutH)});
}

TEST(ViewsE2EFailures, WithoutTablesOnlyTheSourceCopyWorks)
{
    const Config &c = kConfigs[kFailConfig];
    HandleGuard h(NewHandle(c.w, c.h, c.rect, 0));
    ASSERT_NE(h.h, nullptr);
    const Frame src(c.w, c.h, 7u);
    for (const ViewReq &v : kAllViews) {
        SCOPED_TRACE(v.name);
        const FCU_PROC_PARAM_S req = Request(v.mode, v.mount);
        if (v.mode == FCU_MODE_SOURCE) {
            ExpectView(h.h, src, req, SourceView(src, c.w, c.h));
            continue;
        }
        Result res(LargestView(c));
        FCU_PROC_OUT_S out = res.Out();
        FCU_IMAGE_S s = src.Image();
        EXPECT_EQ(FCU_ERR_NULLPTR, QmAlgo_FCU_Process(h.h, &s, &req, &out));
        EXPECT_TRUE(res.Untouched());
        // The source's chroma pointers are placed before the missing table is found.
        EXPECT_EQ(s.pu8U, s.pu8Y + src.LumaBytes());
        EXPECT_EQ(s.pu8V, s.pu8U + src.LumaBytes() / 4);
    }
}

TEST(ViewsE2EFailures, SourceOfAnotherSizeIsRefused)
{
    Configured &su = Configured::For(kFailConfig);
    ASSERT_NE(su.Handle(), nullptr);
    const Config &c = su.Cfg();
    for (const int32_t dims : {0, 1}) {
        const Frame src(dims == 0 ? c.w + 1 : c.w, dims == 0 ? c.h : c.h - 2, 3u);
        for (const ViewReq &v : kAllViews) {
            SCOPED_TRACE(v.name);
            Result res(LargestView(c));
            FCU_PROC_OUT_S out = res.Out();
            FCU_IMAGE_S s = src.Image();
            const FCU_PROC_PARAM_S req = Request(v.mode, v.mount);
            EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_Process(su.Handle(), &s, &req, &out));
            EXPECT_TRUE(res.Untouched());
            EXPECT_EQ(s.pu8U, nullptr);
            EXPECT_EQ(s.pu8V, nullptr);
        }
    }
}

TEST(ViewsE2EFailures, NullSourceProducesNothing)
{
    Configured &su = Configured::For(kFailConfig);
    ASSERT_NE(su.Handle(), nullptr);
    for (const ViewReq &v : kAllViews) {
        SCOPED_TRACE(v.name);
        Result res(LargestView(su.Cfg()));
        FCU_PROC_OUT_S out = res.Out();
        const FCU_PROC_PARAM_S req = Request(v.mode, v.mount);
        EXPECT_EQ(0, QmAlgo_FCU_Process(su.Handle(), nullptr, &req, &out));
        EXPECT_TRUE(res.Untouched());
    }
}

TEST(ViewsE2EFailures, WallMountHasNoPanoramas)
{
    Configured &su = Configured::For(kFailConfig);
    ASSERT_NE(su.Handle(), nullptr);
    for (const int32_t mode : {FCU_MODE_PANO360, FCU_MODE_PANO180}) {
        Result res(LargestView(su.Cfg()));
        FCU_PROC_OUT_S out = res.Out();
        FCU_IMAGE_S s = su.Src().Image();
        const FCU_PROC_PARAM_S req = Request(mode, FCU_MOUNT_WALL);
        EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_Process(su.Handle(), &s, &req, &out)) << "mode 0x" << std::hex << mode;
        EXPECT_TRUE(res.Untouched());
        EXPECT_EQ(s.pu8U, nullptr);
        EXPECT_EQ(s.pu8V, nullptr);
    }
}

TEST(ViewsE2EFailures, MissingResultImageWritesNothing)
{
    Configured &su = Configured::For(kFailConfig);
    ASSERT_NE(su.Handle(), nullptr);
    enum { kNullRecord, kNullImage, kNullLuma };
    for (const int missing : {kNullRecord, kNullImage, kNullLuma}) {
        for (const ViewReq &v : kAllViews) {
            SCOPED_TRACE(::testing::Message() << v.name << ", case " << missing);
            FCU_IMAGE_S img = {-1, -1, nullptr, nullptr, nullptr};
            FCU_PROC_OUT_S out = {0, missing == kNullImage ? nullptr : &img, nullptr};
            FCU_IMAGE_S s = su.Src().Image();
            const FCU_PROC_PARAM_S req = Request(v.mode, v.mount);
            EXPECT_EQ(FCU_ERR_NULLPTR,
                      QmAlgo_FCU_Process(su.Handle(), &s, &req, missing == kNullRecord ? nullptr : &out));
            EXPECT_EQ(img.iWidth, -1);
            EXPECT_EQ(img.iHeight, -1);
            EXPECT_EQ(img.pu8U, nullptr);
            EXPECT_EQ(img.pu8V, nullptr);
            EXPECT_EQ(s.pu8U, nullptr);
            EXPECT_EQ(s.pu8V, nullptr);
        }
    }
}

} // namespace
