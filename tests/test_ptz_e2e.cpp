// End-to-end virtual PTZ views through the exported interface only.
//
// The shared library places a PTZ window on its plane, publishes its corners,
// fits it into the circle, pulls it in when it does not fit, builds the mapping
// tables of the request's channel, samples the source bilinearly and, for a
// wall window of another size than the output, scales the view. The reference
// here derives every one of these steps again from the configuration, with the
// same float and double steps in the same order:
//
//   working frame, circle, crop offset and stretch -> PTZ plane, wall plane,
//   home points -> window size -> placement -> corners and fit test ->
//   pull-in -> table entries in 1/8 pixel (truncated, clamped to 16 bits) ->
//   bilinear sample (neighbourhood clamped into the source plane) -> scaler.
//
// Views are compared byte for byte. Source frames are heap blocks of exactly
// the contiguous I420 extent, so that AddressSanitizer reports any read past
// them; result buffers have the exact size of the view plus a checked guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "reference/ptz_reference.h"
#include "qm_algo_fcu.h"

namespace {

using namespace fcu_ref_ptz;

// ---------------------------------------------------------------------------
// Handles, requests and results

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

void *NewHandle(int32_t w, int32_t h, int32_t tableMode = 1)
{
    void *p = QmAlgo_FCU_Creat(1);
    if (p == nullptr)
        return nullptr;
    FCU_INIT_PARAM_S prm{};
    prm.iSrcWidth = w;
    prm.iSrcHeight = h;
    prm.iTableMode = tableMode;
    prm.f32Left = 0.0f;
    prm.f32Right = 1.0f;
    prm.f32Top = 0.0f;
    prm.f32Bottom = 1.0f;
    if (QmAlgo_FCU_Init(p, &prm) != 0) {
        QmAlgo_FCU_Release(p);
        return nullptr;
    }
    return p;
}

FCU_PROC_PARAM_S PtzRequest(int32_t mount, float x, float y, float zoom = 1.0f, int32_t channel = 0)
{
    FCU_PROC_PARAM_S r{};
    r.iMountType = mount;
    r.iViewMode = FCU_MODE_PTZ;
    r.iPtzChannel = channel;
    r.f32PosX = x;
    r.f32PosY = y;
    r.f32Zoom = zoom;
    r.iOutWidth = 640;
    r.iOutHeight = 480;
    return r;
}

using fcu_e2e::Result;

std::string FirstMismatch(const std::vector<uint8_t> &want, const uint8_t *got, int32_t w, int32_t h)
{
    const size_t lumaBytes = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t chromaBytes = static_cast<size_t>(Half(w)) * static_cast<size_t>(Half(h));
    size_t count = 0, first = want.size();
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] != got[i]) {
            first = std::min(first, i);
            ++count;
        }
    }
    if (count == 0)
        return "no difference";
    const bool luma = first < lumaBytes;
    const char *plane = luma ? "Y" : (first < lumaBytes + chromaBytes ? "U" : "V");
    const size_t off = luma ? first : (first - lumaBytes) % chromaBytes;
    const size_t pw = luma ? static_cast<size_t>(w) : static_cast<size_t>(Half(w));
    std::ostringstream os;
    os << count << " bytes differ; first in plane " << plane << " at row " << off / pw << ", column " << off % pw
       << ": expected " << int{want[first]} << ", got " << int{got[first]};
    return os.str();
}

// Sentinels for the exported globals, to see which ones a request writes.
constexpr int32_t kSentinel = 7777;

void SetSentinels()
{
    g_iPTZ_x = kSentinel;
    g_iPTZ_y = -kSentinel;
    for (int k = 0; k < 4; ++k) {
        g_astPointOnPTZ[k] = {kSentinel + k, -kSentinel};
        g_astPointOnFish[k] = {-kSentinel, kSentinel + k};
    }
}

bool SentinelsIntact()
{
    bool ok = g_iPTZ_x == kSentinel && g_iPTZ_y == -kSentinel;
    for (int k = 0; k < 4; ++k) {
        ok = ok && g_astPointOnPTZ[k].iX == kSentinel + k && g_astPointOnPTZ[k].iY == -kSentinel;
        ok = ok && g_astPointOnFish[k].iX == -kSentinel && g_astPointOnFish[k].iY == kSentinel + k;
    }
    return ok;
}

void ExpectPoints(const QM_ALG_POINT_S *got, const QM_ALG_POINT_S *want, int n, const char *what)
{
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(got[k].iX, want[k].iX) << what << "[" << k << "].iX";
        EXPECT_EQ(got[k].iY, want[k].iY) << what << "[" << k << "].iY";
    }
}

// ---------------------------------------------------------------------------
// Configurations: a square source and an elliptic one, both with the whole
// frame as the circle's rectangle, each built once.

struct Config {
    const char *name;
    int32_t w, h;
};

const Config kConfigs[] = {{"Square1080", 1080, 1080}, {"Elliptic1920", 1920, 1080}};

class Rig {
  public:
    static Rig &For(int idx)
    {
        std::unique_ptr<Rig> &r = rigs_[idx];
        if (!r)
            r.reset(new Rig(idx));
        return *r;
    }
    static void Drop()
    {
        for (std::unique_ptr<Rig> &r : rigs_)
            r.reset();
    }

    const Geo &G() const { return geo_; }
    const Frame &Src() const { return frame_; }
    void *Handle() const { return handle_.h; }

  private:
    explicit Rig(int idx)
        : geo_(Derive(kConfigs[idx].w, kConfigs[idx].h)),
          frame_(kConfigs[idx].w, kConfigs[idx].h, 1234u + static_cast<uint32_t>(idx)),
          handle_(NewHandle(kConfigs[idx].w, kConfigs[idx].h))
    {
    }
    Geo geo_;
    Frame frame_;
    HandleGuard handle_;
    static std::unique_ptr<Rig> rigs_[std::size(kConfigs)];
};
std::unique_ptr<Rig> Rig::rigs_[std::size(kConfigs)];

class DropRig : public ::testing::Environment {
  public:
    void TearDown() override { Rig::Drop(); }
};
::testing::Environment *const kDropRig = ::testing::AddGlobalTestEnvironment(new DropRig);

// What one request on a handle gave.
struct Served {
    int32_t ret;
    FCU_IMAGE_S img;
    std::vector<uint8_t> bytes;
    bool guardIntact, untouched;
};

Served Serve(void *handle, const Frame *src, const FCU_PROC_PARAM_S &req, size_t bytes)
{
    Result res(bytes);
    FCU_PROC_OUT_S out = res.Out();
    FCU_IMAGE_S s{};
    if (src != nullptr)
        s = src->Image();
    const int32_t ret = QmAlgo_FCU_Process(handle, src != nullptr ? &s : nullptr, &req, &out);
    return {ret, res.img, res.Bytes(), res.GuardIntact(), res.BytesUntouched()};
}

// ---------------------------------------------------------------------------
// The reference's own geometry against known literals

TEST(PtzE2EGeometry, ReferenceMatchesKnownSizes)
{
    const Geo s = Derive(1080, 1080);
    EXPECT_EQ(1072, s.workW);
    EXPECT_EQ(536, s.R);
    EXPECT_EQ(534, s.Rp);
    EXPECT_EQ(536, s.cx);
    EXPECT_EQ(0, s.sqX);
    EXPECT_EQ(1072, s.sqW);
    EXPECT_EQ(1592, s.PW);
    EXPECT_EQ(1068, s.PH);
    EXPECT_EQ(796, s.homeX);
    EXPECT_EQ(534, s.homeY);
    EXPECT_EQ(1068, s.WP);
    EXPECT_EQ(534, s.wallHomeX);
    EXPECT_EQ(534, s.wallHomeY);
    EXPECT_EQ(1064, s.LW);
    EXPECT_EQ(600, s.LH);
    EXPECT_EQ(0, s.ox);
    EXPECT_EQ(0, s.oy);
    const Sizes z1 = SizesOf(s, PtzRequest(FCU_MOUNT_WALL, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(640, z1.w);
    EXPECT_EQ(360, z1.h);
    const Sizes z2 = SizesOf(s, PtzRequest(FCU_MOUNT_WALL, 0.5f, 0.5f, 2.0f));
    EXPECT_EQ(744, z2.w);
    EXPECT_EQ(428, z2.h);
    EXPECT_EQ(640, z2.baseW);
    EXPECT_EQ(360, z2.baseH);

    // Elliptic: a square working frame of the source height, 3 rows down,
    // stretched back to the full width.
    const Geo e = Derive(1920, 1080);
    EXPECT_TRUE(e.elliptic);
    EXPECT_EQ(1080, e.workW);
    EXPECT_EQ(540, e.R);
    EXPECT_EQ(0, e.ox);
    EXPECT_EQ(3, e.oy);
    EXPECT_EQ(1920.0f / 1080.0f, e.sx);
    EXPECT_EQ(1.0f, e.sy);
    EXPECT_EQ(1604, e.PW);
    EXPECT_EQ(1076, e.PH);
    EXPECT_EQ(802, e.homeX);
    EXPECT_EQ(538, e.homeY);
    EXPECT_EQ(1076, e.WP);
    EXPECT_EQ(538, e.wallHomeX);
}

// ---------------------------------------------------------------------------
// Views of every mount, byte for byte

struct ViewCase {
    const char *name;
    int config;
    int32_t mount;
    float x, y, zoom;
    int32_t channel;
    int32_t ptzX, ptzY; // placed window centre
    int32_t outW, outH; // result size
};

// Each case has its own channel, so that no case sees another's tables.
const ViewCase kViews[] = {
    // 1080 x 1080: window 640 x 360 at zoom 1 (the wall output), 744 x 428 at zoom 2.
    {"Square_WallCentre", 0, FCU_MOUNT_WALL, 0.5f, 0.5f, 1.0f, 0, 534, 534, 640, 360},
    {"Square_WallRightClamped", 0, FCU_MOUNT_WALL, 0.9f, 0.5f, 1.0f, 1, 746, 534, 640, 360},
    {"Square_WallZoom2Scaled", 0, FCU_MOUNT_WALL, 0.5f, 0.5f, 2.0f, 2, 534, 534, 640, 360},
    {"Square_CeilingUp", 0, FCU_MOUNT_CEILING, 0.5f, 0.25f, 1.0f, 3, 796, 267, 640, 360},
    {"Square_CeilingLowerRight", 0, FCU_MOUNT_CEILING, 0.75f, 0.6f, 1.0f, 4, 796, 246, 640, 360},
    {"Square_DesktopUp", 0, FCU_MOUNT_DESKTOP, 0.5f, 0.25f, 1.0f, 5, 796, 267, 640, 360},
    {"Square_DesktopLowerRight", 0, FCU_MOUNT_DESKTOP, 0.75f, 0.6f, 1.0f, 6, 796, 246, 640, 360},
    // 1920 x 1080 elliptic: crop offset (0, 3), stretch 1920/1080; PTZ plane
    // 1604 x 1076 with home (802, 538), wall plane 1076 with home (538, 538).
    {"Elliptic_WallCentre", 1, FCU_MOUNT_WALL, 0.5f, 0.5f, 1.0f, 0, 538, 538, 640, 360},
    {"Elliptic_WallLowerLeftZoom2", 1, FCU_MOUNT_WALL, 0.2f, 0.7f, 2.0f, 1, 378, 561, 640, 360},
    {"Elliptic_CeilingUp", 1, FCU_MOUNT_CEILING, 0.5f, 0.25f, 1.0f, 2, 802, 269, 640, 360},
    {"Elliptic_CeilingLowerRight", 1, FCU_MOUNT_CEILING, 0.75f, 0.6f, 1.0f, 3, 802, 248, 640, 360},
    {"Elliptic_DesktopLowerLeft", 1, FCU_MOUNT_DESKTOP, 0.3f, 0.7f, 1.0f, 4, 802, 234, 640, 360},
};

void PrintTo(const ViewCase &c, std::ostream *os)
{
    *os << c.name;
}

class PtzE2EViews : public ::testing::TestWithParam<ViewCase> {};

TEST_P(PtzE2EViews, MatchReference)
{
    const ViewCase &c = GetParam();
    Rig &rig = Rig::For(c.config);
    ASSERT_NE(rig.Handle(), nullptr);
    const FCU_PROC_PARAM_S req = PtzRequest(c.mount, c.x, c.y, c.zoom, c.channel);
    const Expected e = Expect(rig.G(), &rig.Src(), req);
    ASSERT_TRUE(e.rendered);
    ASSERT_EQ(0, e.ret);
    EXPECT_EQ(0, e.pullSteps);
    EXPECT_EQ(c.ptzX, e.placed.x);
    EXPECT_EQ(c.ptzY, e.placed.y);
    ASSERT_EQ(c.outW, e.w);
    ASSERT_EQ(c.outH, e.h);
    if (c.mount != FCU_MOUNT_WALL) {
        // The view's centre samples the target (within rounding).
        EXPECT_NEAR(8 * (rig.G().halfW + e.placed.dirX), e.centre.x, 16);
        EXPECT_NEAR(8 * (rig.G().halfH + e.placed.dirY), e.centre.y, 16);
    }

    const size_t n = Bytes420(c.outW, c.outH);
    Result res(n);
    FCU_PROC_OUT_S out = res.Out();
    FCU_IMAGE_S s = rig.Src().Image();
    SetSentinels();
    ASSERT_EQ(0, QmAlgo_FCU_Process(rig.Handle(), &s, &req, &out));

    EXPECT_EQ(c.ptzX, g_iPTZ_x);
    EXPECT_EQ(c.ptzY, g_iPTZ_y);
    EXPECT_EQ(c.outW, res.img.iWidth);
    EXPECT_EQ(c.outH, res.img.iHeight);
    EXPECT_EQ(res.buf.data(), res.img.pu8Y);
    EXPECT_EQ(res.img.pu8Y + c.outW * c.outH, res.img.pu8U);
    EXPECT_EQ(res.img.pu8U + Half(c.outW) * Half(c.outH), res.img.pu8V);
    EXPECT_EQ(s.pu8U, s.pu8Y + rig.Src().LumaBytes());
    EXPECT_EQ(s.pu8V, s.pu8U + rig.Src().LumaBytes() / 4);
    EXPECT_TRUE(res.GuardIntact()) << "bytes written past the end of the view";
    EXPECT_TRUE(std::memcmp(res.buf.data(), e.bytes.data(), n) == 0)
        << FirstMismatch(e.bytes, res.buf.data(), c.outW, c.outH);
    ExpectPoints(g_astPointOnPTZ, e.pub.plane, 4, "g_astPointOnPTZ");
    ExpectPoints(g_astPointOnFish, e.pub.fish, e.pub.fishWritten, "g_astPointOnFish");

    // The comparison means something only for a view with detail in it.
    std::vector<bool> seen(256, false);
    for (size_t i = 0; i < static_cast<size_t>(c.outW) * static_cast<size_t>(c.outH); ++i)
        seen[e.bytes[i]] = true;
    EXPECT_GT(std::count(seen.begin(), seen.end(), true), 64);
}

std::string ViewName(const ::testing::TestParamInfo<ViewCase> &p)
{
    return p.param.name;
}

INSTANTIATE_TEST_SUITE_P(PtzE2E, PtzE2EViews, ::testing::ValuesIn(kViews), ViewName);

// ---------------------------------------------------------------------------
// A request without a source only publishes the corners

TEST(PtzE2EWithoutSource, PublishesCornersAndRendersNothing)
{
    const struct {
        const char *what;
        int32_t mount;
        float x, y, zoom;
        int32_t ret;
        QM_ALG_POINT_S plane[4]; // expected g_astPointOnPTZ
        int fishWritten;         // entries of g_astPointOnFish written
    } kCases[] = {
        // Relative to the wall home point.
        {"wall centre", FCU_MOUNT_WALL, 0.5f, 0.5f, 1.0f, 0, {{-320, -180}, {320, -180}, {-320, 180}, {320, 180}}, 4},
        // Turned about the PTZ home point (796, 534); the window lies 267 above it.
        {"ceiling up", FCU_MOUNT_CEILING, 0.5f, 0.25f, 1.0f, 0, {{1116, 448}, {477, 448}, {1116, 88}, {477, 88}}, 4},
        {"desktop up", FCU_MOUNT_DESKTOP, 0.5f, 0.25f, 1.0f, 0, {{477, 88}, {1116, 88}, {477, 448}, {1116, 448}}, 4},
        // The far corners of a 744 x 428 window 481 above the home point lie
        // outside the circle: the first far corner (P2) fails, P3 is not written.
        {"ceiling far out",
         FCU_MOUNT_CEILING,
         0.5f,
         0.05f,
         2.0f,
         FCU_ERR_PARAM,
         {{1168, 268}, {425, 268}, {1168, -160}, {425, -160}},
         3},
        // On the home point: axis-aligned corners, no fisheye corners.
        {"ceiling centre",
         FCU_MOUNT_CEILING,
         0.5f,
         0.5f,
         1.0f,
         FCU_ERR_PARAM,
         {{476, 354}, {1116, 354}, {476, 714}, {1116, 714}},
         0},
    };
    Rig &rig = Rig::For(0);
    ASSERT_NE(rig.Handle(), nullptr);
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        const FCU_PROC_PARAM_S req = PtzRequest(c.mount, c.x, c.y, c.zoom);
        const Expected e = Expect(rig.G(), nullptr, req);
        ASSERT_TRUE(e.placedOk);
        EXPECT_EQ(c.ret, e.ret);
        EXPECT_EQ(c.fishWritten, e.pub.fishWritten);
        ExpectPoints(e.pub.plane, c.plane, 4, "reference corners");

        Result res(Bytes420(e.placed.outW, e.placed.outH));
        FCU_PROC_OUT_S out = res.Out();
        SetSentinels();
        EXPECT_EQ(c.ret, QmAlgo_FCU_Process(rig.Handle(), nullptr, &req, &out));
        EXPECT_TRUE(res.BytesUntouched());
        EXPECT_EQ(-1, res.img.iWidth);
        EXPECT_EQ(-1, res.img.iHeight);
        EXPECT_EQ(e.placed.x, g_iPTZ_x);
        EXPECT_EQ(e.placed.y, g_iPTZ_y);
        ExpectPoints(g_astPointOnPTZ, c.plane, 4, "g_astPointOnPTZ");
        ExpectPoints(g_astPointOnFish, e.pub.fish, c.fishWritten, "g_astPointOnFish");
        for (int k = c.fishWritten; k < 4; ++k) {
            EXPECT_EQ(-kSentinel, g_astPointOnFish[k].iX) << "entry " << k << " should not be written";
            EXPECT_EQ(kSentinel + k, g_astPointOnFish[k].iY) << "entry " << k << " should not be written";
        }
    }
    // The wall's fisheye corners: each row keeps its height and is squeezed
    // onto its chord, trunc(sqrt(534^2 - 180^2) * 320 / 534) = 301.
    const FCU_PROC_PARAM_S wall = PtzRequest(FCU_MOUNT_WALL, 0.5f, 0.5f);
    FCU_PROC_OUT_S none = {0, nullptr, nullptr};
    ASSERT_EQ(0, QmAlgo_FCU_Process(rig.Handle(), nullptr, &wall, &none));
    const QM_ALG_POINT_S fish[4] = {{-301, -180}, {301, -180}, {-301, 180}, {301, 180}};
    ExpectPoints(g_astPointOnFish, fish, 4, "wall g_astPointOnFish");
}

// ---------------------------------------------------------------------------
// Windows that do not fit are pulled in, rendered, and reported

TEST(PtzE2EPullIn, WindowThatDoesNotFitIsRenderedFromThePulledInPosition)
{
    const struct {
        const char *what;
        int config;
        int32_t mount;
        float x, y, zoom;
        int32_t channel;
        bool fitsInTheEnd;
    } kCases[] = {
        // A target 481 pixels up and a 744 x 428 window (zoom 2): the window's
        // far corners (about 630 from the centre) lie outside the circle
        // accepted for corners (534 * 1000 / 970 = 550); each step moves it 10
        // plane pixels towards the home point until the corners fit.
        {"ceiling far out", 0, FCU_MOUNT_CEILING, 0.5f, 0.05f, 2.0f, 0, true},
        // The same on the elliptic source, up and to the left: parts of the
        // view lie left of and above the working frame (positions clamped to 0).
        {"elliptic ceiling far out", 1, FCU_MOUNT_CEILING, 0.1f, 0.2f, 2.0f, 0, true},
        // A desktop target far down on the elliptic source: even pulled in, the
        // bottom of the view samples rows past the source's last row (the
        // working frame starts 3 rows down), whose neighbourhoods are clamped.
        {"elliptic desktop far down", 1, FCU_MOUNT_DESKTOP, 0.5f, 0.97f, 2.0f, 1, true},
        // A target 4 pixels from the centre: too close to the home point for
        // the window to have an axis, so it jumps across the home point and
        // back for 20 steps and is rendered from where it ends.
        {"ceiling next to the centre", 0, FCU_MOUNT_CEILING, 0.5f, 0.495f, 1.0f, 2, false},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        Rig &rig = Rig::For(c.config);
        ASSERT_NE(rig.Handle(), nullptr);
        const FCU_PROC_PARAM_S req = PtzRequest(c.mount, c.x, c.y, c.zoom, c.channel);
        const Expected e = Expect(rig.G(), &rig.Src(), req);
        ASSERT_TRUE(e.rendered);
        EXPECT_EQ(FCU_ERR_PARAM, e.ret);
        EXPECT_GT(e.pullSteps, 0);
        EXPECT_EQ(c.fitsInTheEnd, e.pub.ret == 0);
        EXPECT_EQ(c.fitsInTheEnd, e.pullSteps < 20);

        const size_t n = Bytes420(e.w, e.h);
        Result res(n);
        FCU_PROC_OUT_S out = res.Out();
        FCU_IMAGE_S s = rig.Src().Image();
        EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_Process(rig.Handle(), &s, &req, &out));
        // The globals hold the placed centre, not the pulled-in one.
        EXPECT_EQ(e.placed.x, g_iPTZ_x);
        EXPECT_EQ(e.placed.y, g_iPTZ_y);
        if (c.fitsInTheEnd) {
            EXPECT_NE(e.placed.y, e.win.y);
        }
        ExpectPoints(g_astPointOnPTZ, e.pub.plane, 4, "g_astPointOnPTZ");
        EXPECT_EQ(e.w, res.img.iWidth);
        EXPECT_EQ(e.h, res.img.iHeight);
        EXPECT_TRUE(res.GuardIntact());
        EXPECT_TRUE(std::memcmp(res.buf.data(), e.bytes.data(), n) == 0)
            << FirstMismatch(e.bytes, res.buf.data(), e.w, e.h);
    }
}

// ---------------------------------------------------------------------------
// A target at the circle centre

// Its window lies on the home point: no axis and no direction. The request is
// refused with FCU_ERR_PARAM but a view is delivered; it must not depend on
// what the channel's slot held before, nor on the handle.
TEST(PtzE2ECentre, TargetAtTheCentreIsRefusedButRenderedDeterministically)
{
    const Config &cfg = kConfigs[0];
    const Frame &src = Rig::For(0).Src();
    for (const int32_t mount : {FCU_MOUNT_CEILING, FCU_MOUNT_DESKTOP}) {
        SCOPED_TRACE(mount);
        const FCU_PROC_PARAM_S centre = PtzRequest(mount, 0.5f, 0.5f, 1.0f, 4);
        const size_t n = Bytes420(640, 360);
        HandleGuard fresh(NewHandle(cfg.w, cfg.h, 0));
        ASSERT_NE(fresh.h, nullptr);
        const Served first = Serve(fresh.h, &src, centre, n);
        EXPECT_EQ(FCU_ERR_PARAM, first.ret);
        EXPECT_EQ(796, g_iPTZ_x);
        EXPECT_EQ(534, g_iPTZ_y);
        EXPECT_EQ(640, first.img.iWidth);
        EXPECT_EQ(360, first.img.iHeight);
        EXPECT_TRUE(first.guardIntact);
        EXPECT_FALSE(first.untouched) << "no view delivered";

        // The same slot after another target, and another handle.
        EXPECT_EQ(0, Serve(fresh.h, &src, PtzRequest(mount, 0.75f, 0.6f, 1.0f, 4), n).ret);
        const Served again = Serve(fresh.h, &src, centre, n);
        HandleGuard other(NewHandle(cfg.w, cfg.h, 0));
        ASSERT_NE(other.h, nullptr);
        const Served elsewhere = Serve(other.h, &src, centre, n);
        for (const Served *v : {&again, &elsewhere}) {
            EXPECT_EQ(FCU_ERR_PARAM, v->ret);
            EXPECT_EQ(640, v->img.iWidth);
            EXPECT_EQ(360, v->img.iHeight);
            EXPECT_TRUE(v->guardIntact);
            EXPECT_TRUE(v->bytes == first.bytes) << "the centre view changed";
        }
    }
}

// ---------------------------------------------------------------------------
// Requests that are refused write nothing

TEST(PtzE2ERefusals, RefusedRequestsWriteNothing)
{
    enum Change { kPosX1, kPosY1, kNanX, kNanY, kMount0, kMount4, kOutW0, kOutWNeg, kOutH0, kWrongSource };
    const struct {
        const char *what;
        Change change;
    } kCases[] = {
        {"x = 1.0", kPosX1},
        {"y = 1.0", kPosY1},
        {"x NaN", kNanX},
        {"y NaN", kNanY},
        {"mount type 0", kMount0},
        {"mount type 4", kMount4},
        {"output width 0", kOutW0},
        {"negative output width", kOutWNeg},
        {"output height 0", kOutH0},
        {"source of another size", kWrongSource},
    };
    Rig &rig = Rig::For(0);
    ASSERT_NE(rig.Handle(), nullptr);
    const Frame wrong(1080, 1082, 5u);
    for (const int32_t mount : {FCU_MOUNT_WALL, FCU_MOUNT_DESKTOP, FCU_MOUNT_CEILING}) {
        for (const auto &c : kCases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", mount " << mount);
            FCU_PROC_PARAM_S req = PtzRequest(mount, 0.5f, 0.25f);
            const Frame *src = &rig.Src();
            switch (c.change) {
            case kPosX1:
                req.f32PosX = 1.0f;
                break;
            case kPosY1:
                req.f32PosY = 1.0f;
                break;
            case kNanX:
                req.f32PosX = std::nanf("");
                break;
            case kNanY:
                req.f32PosY = std::nanf("");
                break;
            case kMount0:
                req.iMountType = 0;
                break;
            case kMount4:
                req.iMountType = 4;
                break;
            case kOutW0:
                req.iOutWidth = 0;
                break;
            case kOutWNeg:
                req.iOutWidth = -640;
                break;
            case kOutH0:
                req.iOutHeight = 0;
                break;
            case kWrongSource:
                src = &wrong;
                break;
            }
            const Expected e = Expect(rig.G(), src, req);
            EXPECT_EQ(FCU_ERR_PARAM, e.ret);
            EXPECT_FALSE(e.placedOk);

            Result res(Bytes420(640, 360));
            FCU_PROC_OUT_S out = res.Out();
            FCU_IMAGE_S s = src->Image();
            SetSentinels();
            EXPECT_EQ(FCU_ERR_PARAM, QmAlgo_FCU_Process(rig.Handle(), &s, &req, &out));
            EXPECT_TRUE(res.BytesUntouched());
            EXPECT_EQ(-1, res.img.iWidth);
            EXPECT_EQ(-1, res.img.iHeight);
            EXPECT_TRUE(SentinelsIntact()) << "a refused request published a window";
        }
    }
}

// ---------------------------------------------------------------------------
// Channels share nine slots; a slot never serves a stale view

TEST(PtzE2EChannels, SharedSlotServesEveryTargetAfresh)
{
    const Config &cfg = kConfigs[0];
    const struct {
        const char *what;
        int32_t mount;
        float x, y, zoom;
    } kTargets[] = {
        {"ceiling up, distance 267", FCU_MOUNT_CEILING, 0.5f, 0.25f, 1.0f},
        {"ceiling lower right, distance 288", FCU_MOUNT_CEILING, 0.75f, 0.6f, 1.0f},
        // The same window as the first, turned: only the direction differs.
        {"ceiling left, distance 267", FCU_MOUNT_CEILING, 0.25f, 0.5f, 1.0f},
        {"desktop up", FCU_MOUNT_DESKTOP, 0.5f, 0.25f, 1.0f},
        {"wall centre", FCU_MOUNT_WALL, 0.5f, 0.5f, 1.0f},
        {"wall right", FCU_MOUNT_WALL, 0.9f, 0.5f, 1.0f},
        {"ceiling lower right, zoom 2", FCU_MOUNT_CEILING, 0.75f, 0.6f, 2.0f},
    };
    // Channels 3, 12, 21 and 30 share slot 3; every step changes the target
    // of the slot.
    const struct {
        int32_t channel;
        int target;
    } kSteps[] = {{3, 0}, {12, 1}, {3, 2}, {12, 0}, {3, 3}, {12, 4}, {3, 5}, {12, 6}, {30, 0}, {21, 2}};
    const Frame &src = Rig::For(0).Src();
    const size_t n = Bytes420(744, 428);

    // Each target on a handle of its own.
    std::vector<Served> fresh;
    for (const auto &t : kTargets) {
        HandleGuard h(NewHandle(cfg.w, cfg.h, 0));
        EXPECT_NE(h.h, nullptr);
        if (h.h == nullptr)
            return;
        fresh.push_back(Serve(h.h, &src, PtzRequest(t.mount, t.x, t.y, t.zoom, 7), n));
        EXPECT_EQ(0, fresh.back().ret) << t.what;
    }
    HandleGuard shared(NewHandle(cfg.w, cfg.h, 1));
    ASSERT_NE(shared.h, nullptr);
    for (const auto &st : kSteps) {
        const auto &t = kTargets[st.target];
        SCOPED_TRACE(::testing::Message() << t.what << " on channel " << st.channel);
        const Served got = Serve(shared.h, &src, PtzRequest(t.mount, t.x, t.y, t.zoom, st.channel), n);
        const Served &want = fresh[static_cast<size_t>(st.target)];
        EXPECT_EQ(want.ret, got.ret);
        EXPECT_EQ(want.img.iWidth, got.img.iWidth);
        EXPECT_EQ(want.img.iHeight, got.img.iHeight);
        EXPECT_TRUE(got.guardIntact);
        EXPECT_TRUE(got.bytes == want.bytes) << "stale or wrong view";
    }

    // A channel whose remainder modulo 9 is negative renders nothing.
    for (const int32_t channel : {-1, -10}) {
        const Served bad = Serve(shared.h, &src, PtzRequest(FCU_MOUNT_CEILING, 0.5f, 0.25f, 1.0f, channel), n);
        EXPECT_EQ(FCU_ERR_PARAM, bad.ret) << channel;
        EXPECT_TRUE(bad.untouched) << channel;
    }
}

// ---------------------------------------------------------------------------
// Memory

// Handles that served every kind of PTZ request, successful or not, give back
// everything on Release; the sanitizer build's leak check sees what is left.
TEST(PtzE2EMemory, ReleaseGivesBackEverySlotAndPlane)
{
    const struct {
        int32_t mount;
        float x, y, zoom;
        int32_t channel;
        bool withSource;
        int32_t ret;
    } kRequests[] = {
        {FCU_MOUNT_CEILING, 0.5f, 0.25f, 1.0f, 0, true, 0},
        {FCU_MOUNT_DESKTOP, 0.75f, 0.6f, 1.0f, 1, true, 0},
        {FCU_MOUNT_WALL, 0.5f, 0.5f, 2.0f, 2, true, 0},                  // scaled: intermediate planes
        {FCU_MOUNT_WALL, 0.9f, 0.5f, 0.5f, 2, true, 0},                  // smaller window in the same slot
        {FCU_MOUNT_CEILING, 0.5f, 0.05f, 2.0f, 4, true, FCU_ERR_PARAM},  // pulled in
        {FCU_MOUNT_CEILING, 0.5f, 0.5f, 1.0f, 5, true, FCU_ERR_PARAM},   // on the home point
        {FCU_MOUNT_DESKTOP, 0.5f, 0.25f, 1.0f, 6, false, 0},             // corners only
        {FCU_MOUNT_CEILING, 0.5f, 0.25f, 1.0f, -1, true, FCU_ERR_PARAM}, // no slot
        {4, 0.5f, 0.25f, 1.0f, 7, true, FCU_ERR_PARAM},                  // no mount
        {FCU_MOUNT_CEILING, 0.3f, 0.3f, 0.5f, 9, true, 0},               // slot 0 again, another size and mount
        {FCU_MOUNT_DESKTOP, 0.6f, 0.2f, 2.0f, 8, true, 0},
    };
    const Config &cfg = kConfigs[0];
    const Frame &src = Rig::For(0).Src();
    for (int32_t tableMode : {0, 1}) {
        void *h = NewHandle(cfg.w, cfg.h, tableMode);
        ASSERT_NE(h, nullptr);
        for (const auto &r : kRequests) {
            const FCU_PROC_PARAM_S req = PtzRequest(r.mount, r.x, r.y, r.zoom, r.channel);
            const Served got = Serve(h, r.withSource ? &src : nullptr, req, Bytes420(744, 428));
            EXPECT_EQ(r.ret, got.ret) << "table mode " << tableMode << ", channel " << r.channel;
            EXPECT_TRUE(got.guardIntact);
        }
        EXPECT_EQ(0, QmAlgo_FCU_Release(h));
    }
}

} // namespace
