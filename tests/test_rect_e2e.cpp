// The rectilinear view through the exported interface: refusals that write
// nothing, the point transform's round trip, outlines inside their buffer,
// the same bytes for every frame layout, exact-size buffers for every mount
// and lens, and straight scene lines staying straight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "qm_algo_fcu.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSrcW = 1280;
// The default rectangle in Handle runs from 0.125 to 0.875 of this width, pixels 160 to 1120,
// which is 960 pixels and equals the height, so the lens circle is round there.
constexpr int kSrcH = 960;

// Owns one configured library handle for the length of a test. Setup failures are recorded with
// EXPECT, as a constructor cannot use the ASSERT forms, so a test goes on after one. Keep it as a
// single local: a copy would release the same pointer twice.
struct Handle {
    void *h = nullptr;
    explicit Handle(float left = 0.125f, float right = 0.875f)
    {
        h = QmAlgo_FCU_Creat(0);
        FCU_INIT_PARAM_S p = {};
        p.iSrcWidth = kSrcW;
        p.iSrcHeight = kSrcH;
        p.iTableMode = 1;
        p.f32Left = left;
        p.f32Right = right;
        p.f32Top = 0.0f;
        p.f32Bottom = 1.0f;
        EXPECT_EQ(QmAlgo_FCU_Init(h, &p), 0);
        EXPECT_EQ(QmAlgo_FCU_Ctrl(h, &p), 0);
    }
    ~Handle() { QmAlgo_FCU_Release(h); }
};

// Builds a request that is valid for moderate tilts, which tests then edit. The orthographic lens
// gets 180 degrees because its radius, the sine of the angle, stops growing 90 degrees off the
// axis; the others get 200. Roll, channel and the reserved words stay zero from the initialiser,
// and a reserved word set to 1 is refused.
FCU_RECTILINEAR_S Req(int32_t mount, int32_t lens, float pan, float tilt, float hfov, int32_t w = 320, int32_t h = 240)
{
    FCU_RECTILINEAR_S r = {};
    r.iMountType = mount;
    r.iLens = lens;
    r.f32LensFov = lens == FCU_LENS_ORTHOGRAPHIC ? 180.0f : 200.0f;
    r.f32Pan = pan;
    r.f32Tilt = tilt;
    r.f32HFov = hfov;
    r.iOutWidth = w;
    r.iOutHeight = h;
    return r;
}

// A textured source of exact plane sizes: every read outside is a fault under ASan.
struct Frame {
    std::vector<uint8_t> y, u, v;
    // Points into the three vectors above, so it is valid as long as they are not resized and this
    // object is alive. A copied Frame would still point at the first one's buffers.
    FCU_FRAME_S f;
    Frame(int w, int h, int fmt, int pad, uint8_t fill)
    {
        const int wc = (w + 1) / 2, hc = (h + 1) / 2;
        // Strides in bytes. NV12 keeps U and V interleaved in u, so its chroma row is twice as
        // long: width 320 with pad 5 gives 325 for NV12 and 165 for I420.
        const int sy = w + pad, sc = (fmt == FCU_FORMAT_NV12 ? 2 * wc : wc) + pad;
        // The last row carries no padding, so a read or write of a full stride there leaves the
        // buffer. For 320 by 240 with pad 5 that is 325 * 239 + 320 = 77995 bytes, not 78000.
        y.assign(static_cast<size_t>(sy) * (h - 1) + w, fill);
        u.assign(static_cast<size_t>(sc) * (hc - 1) + (fmt == FCU_FORMAT_NV12 ? 2 * wc : wc), fill);
        // NV12 has no third plane: v shrinks to one unused byte and the descriptor below carries a
        // null pointer in its place.
        v.assign(fmt == FCU_FORMAT_NV12 ? 1 : static_cast<size_t>(sc) * (hc - 1) + wc, fill);
        // Must follow the three assigns, since they allocate the storage that these pointers refer
        // to.
        f = {fmt, w, h, {sy, sc, sc}, {y.data(), u.data(), fmt == FCU_FORMAT_NV12 ? nullptr : v.data()}};
    }
    // Luma depends on the pixel position, for example column 10, row 20 gives 70 + 260 + 6 = 336,
    // stored as 80. Chroma depends on the offset in the buffer, padding included, so two layouts
    // filled by this method hold different chroma pictures. The different moduli for u and v make
    // swapped planes show up.
    void Texture()
    {
        for (int r = 0; r < f.iHeight; r++)
            for (int c = 0; c < f.iWidth; c++)
                y[static_cast<size_t>(r) * f.aiStride[0] + c] =
                    static_cast<uint8_t>((c * 7 + r * 13 + (c * r) / 29) & 255);
        for (size_t i = 0; i < u.size(); i++)
            u[i] = static_cast<uint8_t>(i * 31 % 251);
        for (size_t i = 0; i < v.size(); i++)
            v[i] = static_cast<uint8_t>(i * 17 % 241);
    }
    // The view's planes as packed I420 rows, for comparing layouts.
    std::vector<uint8_t> Packed(int w, int h) const
    {
        std::vector<uint8_t> out;
        for (int r = 0; r < h; r++)
            out.insert(out.end(), y.begin() + r * f.aiStride[0], y.begin() + r * f.aiStride[0] + w);
        // Plane 0 is U and plane 1 is V. In NV12 the plane number doubles as the byte offset
        // inside a pair; in I420 stride 1 serves both planes because the constructor gives them
        // equal strides. Halving without rounding up means the view size must be even.
        for (int p = 0; p < 2; p++)
            for (int r = 0; r < h / 2; r++)
                for (int c = 0; c < w / 2; c++)
                    out.push_back(f.iFormat == FCU_FORMAT_NV12
                                      ? u[static_cast<size_t>(r) * f.aiStride[1] + 2 * c + p]
                                      : (p == 0 ? u : v)[static_cast<size_t>(r) * f.aiStride[1] + c]);
        return out;
    }
};

// Each case starts from a request that is otherwise valid and breaks it with one edit, so a
// refusal can be traced to that edit. Sentinel values in every output show whether a refused call
// wrote something: the source is 90 throughout and the target 0xAB, so rendered pixels would stand
// out.
TEST(RectE2E, BadRequestsAreRefusedAndWriteNothing)
{
    Handle hd;
    Frame src(kSrcW, kSrcH, FCU_FORMAT_I420, 0, 90);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas cannot capture; NaN and infinity are therefore
        // handed in as the second and third arguments.
        void (*edit)(FCU_RECTILINEAR_S *, float, float);
    };
    const Case cases[] = {
        {"view fov 0", [](FCU_RECTILINEAR_S *r, float, float) { r->f32HFov = 0.0f; }},
        {"view fov 180", [](FCU_RECTILINEAR_S *r, float, float) { r->f32HFov = 180.0f; }},
        {"view fov NaN", [](FCU_RECTILINEAR_S *r, float n, float) { r->f32HFov = n; }},
        {"lens fov 0", [](FCU_RECTILINEAR_S *r, float, float) { r->f32LensFov = 0.0f; }},
        {"lens fov 360.5", [](FCU_RECTILINEAR_S *r, float, float) { r->f32LensFov = 360.5f; }},
        {"orthographic 200",
         [](FCU_RECTILINEAR_S *r, float, float) {
             // Past 90 degrees off the axis the sine falls again, so two angles would share one
             // radius; 200 degrees would need 100.
             r->iLens = FCU_LENS_ORTHOGRAPHIC;
             r->f32LensFov = 200.0f;
         }},
        {"stereographic 360",
         [](FCU_RECTILINEAR_S *r, float, float) {
             // The radius grows as the tangent of half the angle. A field of 360 degrees puts the
             // rim at 180 off the axis, where that is tan 90 and has no finite value.
             r->iLens = FCU_LENS_STEREOGRAPHIC;
             r->f32LensFov = 360.0f;
         }},
        {"unknown lens", [](FCU_RECTILINEAR_S *r, float, float) { r->iLens = 4; }},
        {"tilt outside the lens",
         [](FCU_RECTILINEAR_S *r, float, float) {
             // The lens ends 90 degrees off the axis. A 320 by 240 view 20 degrees wide reaches
             // about 12.4 degrees from its centre to a corner, so at tilt 160 its nearest point is
             // still beyond 147 and nothing of it can be seen.
             r->f32LensFov = 180.0f;
             r->f32Tilt = 160.0f;
             r->f32HFov = 20.0f;
         }},
        {"pan NaN", [](FCU_RECTILINEAR_S *r, float n, float) { r->f32Pan = n; }},
        {"tilt inf", [](FCU_RECTILINEAR_S *r, float, float i) { r->f32Tilt = i; }},
        {"roll -inf", [](FCU_RECTILINEAR_S *r, float, float i) { r->f32Roll = -i; }},
        {"odd width", [](FCU_RECTILINEAR_S *r, float, float) { r->iOutWidth = 321; }},
        {"height 0", [](FCU_RECTILINEAR_S *r, float, float) { r->iOutHeight = 0; }},
        {"mount 0", [](FCU_RECTILINEAR_S *r, float, float) { r->iMountType = 0; }},
        {"negative channel", [](FCU_RECTILINEAR_S *r, float, float) { r->iChannel = -1; }},
        {"reserved word", [](FCU_RECTILINEAR_S *r, float, float) { r->aiReserved[3] = 1; }},
        {"larger than the result", [](FCU_RECTILINEAR_S *r, float, float) { r->iOutWidth = 330; }},
    };
    for (const Case &c : cases) {
        FCU_RECTILINEAR_S req = Req(FCU_MOUNT_CEILING, FCU_LENS_EQUIDISTANT, 30.0f, 40.0f, 60.0f);
        c.edit(&req, nan, inf);
        Frame dst(320, 240, FCU_FORMAT_I420, 0, 0xAB);
        // The call gets a copy of the descriptor, so a changed width would show in d while dst
        // keeps its own record.
        FCU_FRAME_S d = dst.f;
        EXPECT_EQ(QmAlgo_FCU_ProcessRectilinear(hd.h, &src.f, &req, &d), FCU_ERR_PARAM) << c.what;
        EXPECT_EQ(d.iWidth, 320) << c.what;
        EXPECT_TRUE(std::all_of(dst.y.begin(), dst.y.end(), [](uint8_t b) { return b == 0xAB; })) << c.what;
        FCU_POINTF_S in = {0.5f, 0.5f}, out = {-7.0f, -7.0f};
        // This case is wrong just in relation to the destination frame, 330 pixels asked of a 320
        // wide one. The point and outline calls take no destination, so the request is not an
        // error for them.
        if (std::strcmp(c.what, "larger than the result") != 0) {
            EXPECT_EQ(QmAlgo_FCU_RectilinearPoint(hd.h, &req, FCU_RECT_VIEW_TO_FISH, &in, &out), FCU_ERR_PARAM)
                << c.what;
            EXPECT_EQ(out.f32X, -7.0f) << c.what;
            std::vector<FCU_POINTF_S> pts(FCU_OUTLINE_MAX_POINTS, FCU_POINTF_S{-7.0f, -7.0f});
            FCU_OUTLINE_S ol = {};
            // An impossible line count, so that even a count of zero written on refusal would be
            // noticed.
            ol.iLineNum = -3;
            ol.astLine[0].pstPoints = pts.data();
            EXPECT_EQ(QmAlgo_FCU_RectilinearOutline(hd.h, &req, FCU_RECT_OUTLINE_SOURCE, &ol), FCU_ERR_PARAM) << c.what;
            EXPECT_EQ(ol.iLineNum, -3) << c.what;
            EXPECT_EQ(pts[0].f32X, -7.0f) << c.what;
        }
    }
    // Null arguments, a handle never configured, unknown point directions and outline targets.
    FCU_RECTILINEAR_S req = Req(FCU_MOUNT_CEILING, FCU_LENS_EQUIDISTANT, 30.0f, 40.0f, 60.0f);
    Frame dst(320, 240, FCU_FORMAT_I420, 0, 0xAB);
    EXPECT_EQ(QmAlgo_FCU_ProcessRectilinear(nullptr, &src.f, &req, &dst.f), FCU_ERR_NULLPTR);
    EXPECT_EQ(QmAlgo_FCU_ProcessRectilinear(hd.h, &src.f, nullptr, &dst.f), FCU_ERR_NULLPTR);
    // Created but not initialised: a missing configuration is reported as a parameter error, while
    // a null handle gives the null pointer code.
    void *raw = QmAlgo_FCU_Creat(0);
    EXPECT_EQ(QmAlgo_FCU_ProcessRectilinear(raw, &src.f, &req, &dst.f), FCU_ERR_PARAM);
    QmAlgo_FCU_Release(raw);
    FCU_POINTF_S in = {0.5f, 0.5f}, out;
    EXPECT_EQ(QmAlgo_FCU_RectilinearPoint(hd.h, &req, 2, &in, &out), FCU_ERR_PARAM);
    std::vector<FCU_POINTF_S> pts(FCU_OUTLINE_MAX_POINTS);
    FCU_OUTLINE_S ol = {};
    ol.astLine[0].pstPoints = pts.data();
    EXPECT_EQ(QmAlgo_FCU_RectilinearOutline(hd.h, &req, 2, &ol), FCU_ERR_PARAM);
    // Changed last so that the refusal above comes from the unknown target alone. A wall mount has
    // no outline in the 360 degree panorama, though the same target is accepted for the other two
    // mounts.
    req.iMountType = FCU_MOUNT_WALL;
    EXPECT_EQ(QmAlgo_FCU_RectilinearOutline(hd.h, &req, FCU_RECT_OUTLINE_PANO360, &ol), FCU_ERR_PARAM);
    EXPECT_TRUE(std::all_of(dst.y.begin(), dst.y.end(), [](uint8_t b) { return b == 0xAB; }));
}

const int32_t kMounts[] = {FCU_MOUNT_CEILING, FCU_MOUNT_DESKTOP, FCU_MOUNT_WALL};
const int32_t kLenses[] = {FCU_LENS_EQUIDISTANT, FCU_LENS_EQUISOLID, FCU_LENS_STEREOGRAPHIC, FCU_LENS_ORTHOGRAPHIC};

// Maps an 11 by 11 grid over the view, edges and corners included, to the fisheye picture and
// back, and keeps the largest distance between start and return.
TEST(RectE2E, PointsGoThereAndBackWithinATwentiethOfAPixel)
{
    Handle hd;
    for (int32_t m : kMounts) {
        for (int32_t l : kLenses) {
            for (float tilt : {0.0f, 35.0f, 70.0f}) {
                // At tilt 70 the view reaches 70 + atan(tan 35 * 480 / 640), about 97.7 degrees
                // off the axis. That is inside the 100 of the wider lenses but past the 90 of the
                // orthographic one; such points are not skipped, so both calls must succeed for
                // them and their error counts.
                const FCU_RECTILINEAR_S req = Req(m, l, 57.0f, tilt, 70.0f, 640, 480);
                double worst = 0.0;
                for (int i = 0; i <= 10; i++) {
                    for (int j = 0; j <= 10; j++) {
                        const FCU_POINTF_S p = {j / 10.0f, i / 10.0f};
                        FCU_POINTF_S f, back;
                        ASSERT_EQ(QmAlgo_FCU_RectilinearPoint(hd.h, &req, FCU_RECT_VIEW_TO_FISH, &p, &f), 0);
                        // Points beyond the lens's field have no fisheye pixel to come back from.
                        ASSERT_EQ(QmAlgo_FCU_RectilinearPoint(hd.h, &req, FCU_RECT_FISH_TO_VIEW, &f, &back), 0);
                        // Normalised differences are scaled by the size less one to give pixels,
                        // so the limit of 0.05 is about 0.00008 in normalised width.
                        worst = std::max(worst, std::hypot(static_cast<double>(back.f32X - p.f32X) * 639.0,
                                                           static_cast<double>(back.f32Y - p.f32Y) * 479.0));
                    }
                }
                EXPECT_LT(worst, 0.05) << "mount " << m << " lens " << l << " tilt " << tilt;
            }
        }
    }
}

TEST(RectE2E, OutlinesStayInsideTheirBuffer)
{
    Handle hd;
    for (int32_t m : kMounts) {
        for (int32_t target : {FCU_RECT_OUTLINE_SOURCE, FCU_RECT_OUTLINE_PANO360}) {
            for (float tilt : {0.0f, 50.0f, 95.0f}) {
                for (float hfov : {20.0f, 120.0f, 179.0f}) {
                    const FCU_RECTILINEAR_S req = Req(m, FCU_LENS_EQUIDISTANT, 200.0f, tilt, hfov, 640, 360);
                    // One element more than the library may use. It keeps its -9 as a guard and is
                    // checked after the call.
                    std::vector<FCU_POINTF_S> pts(FCU_OUTLINE_MAX_POINTS + 1, FCU_POINTF_S{-9.0f, -9.0f});
                    FCU_OUTLINE_S ol = {};
                    // The caller supplies one buffer through the first line. Further lines must
                    // point into that same buffer, which the pointer checks below confirm for each
                    // of them.
                    ol.astLine[0].pstPoints = pts.data();
                    const int32_t rc = QmAlgo_FCU_RectilinearOutline(hd.h, &req, target, &ol);
                    if (m == FCU_MOUNT_WALL && target == FCU_RECT_OUTLINE_PANO360) {
                        EXPECT_EQ(rc, FCU_ERR_PARAM);
                        continue;
                    }
                    ASSERT_EQ(rc, 0);
                    ASSERT_GE(ol.iLineNum, 1);
                    // Fatal on purpose: the loop below indexes astLine with this count and would
                    // run off the array if it were too large.
                    ASSERT_LE(ol.iLineNum, FCU_OUTLINE_MAX_LINES);
                    int total = 0;
                    for (int k = 0; k < ol.iLineNum; k++) {
                        const FCU_POLYLINE_S &ln = ol.astLine[k];
                        ASSERT_GE(ln.pstPoints, pts.data());
                        ASSERT_LE(ln.pstPoints + ln.iPointNum, pts.data() + FCU_OUTLINE_MAX_POINTS);
                        total += ln.iPointNum;
                        for (int q = 0; q < ln.iPointNum; q++) {
                            EXPECT_TRUE(std::isfinite(ln.pstPoints[q].f32X) && std::isfinite(ln.pstPoints[q].f32Y));
                            // Panorama outlines must stay within 0 to 1 across the picture. For
                            // the source target the test asks just for finite values.
                            if (target == FCU_RECT_OUTLINE_PANO360) {
                                EXPECT_GE(ln.pstPoints[q].f32X, 0.0f);
                                EXPECT_LE(ln.pstPoints[q].f32X, 1.0f);
                            }
                        }
                    }
                    EXPECT_LE(total, FCU_OUTLINE_MAX_POINTS);
                    EXPECT_EQ(pts[FCU_OUTLINE_MAX_POINTS].f32X, -9.0f);
                }
            }
        }
    }
}

// Renders one scene through two source formats and two source paddings into two target formats and
// two target paddings, twice each. All 32 results, reduced to packed I420, must equal the first
// one byte for byte.
TEST(RectE2E, EveryLayoutGivesTheSameBytes)
{
    Handle hd;
    const FCU_RECTILINEAR_S req = Req(FCU_MOUNT_CEILING, FCU_LENS_EQUISOLID, 300.0f, 45.0f, 75.0f, 320, 240);
    std::vector<uint8_t> first;
    for (int sfmt : {FCU_FORMAT_I420, FCU_FORMAT_NV12}) {
        for (int spad : {0, 37}) {
            Frame src(kSrcW, kSrcH, sfmt, spad, 0);
            // The same picture in every layout.
            Frame base(kSrcW, kSrcH, FCU_FORMAT_I420, 0, 0);
            // The picture is made once in packed I420 and then copied over. Calling Texture on src
            // itself would give each layout its own chroma, since that pattern follows buffer
            // offsets, and the comparison would fail for that reason alone.
            base.Texture();
            for (int r = 0; r < kSrcH; r++)
                std::memcpy(&src.y[static_cast<size_t>(r) * src.f.aiStride[0]], &base.y[static_cast<size_t>(r) * kSrcW],
                            kSrcW);
            for (int r = 0; r < kSrcH / 2; r++)
                for (int c = 0; c < kSrcW / 2; c++) {
                    const uint8_t bu = base.u[static_cast<size_t>(r) * (kSrcW / 2) + c],
                                  bv = base.v[static_cast<size_t>(r) * (kSrcW / 2) + c];
                    if (sfmt == FCU_FORMAT_NV12) {
                        src.u[static_cast<size_t>(r) * src.f.aiStride[1] + 2 * c] = bu;
                        src.u[static_cast<size_t>(r) * src.f.aiStride[1] + 2 * c + 1] = bv;
                    } else {
                        src.u[static_cast<size_t>(r) * src.f.aiStride[1] + c] = bu;
                        src.v[static_cast<size_t>(r) * src.f.aiStride[2] + c] = bv;
                    }
                }
            for (int dfmt : {FCU_FORMAT_I420, FCU_FORMAT_NV12}) {
                for (int dpad : {0, 5}) {
                    Frame dst(320, 240, dfmt, dpad, 0);
                    for (int rep = 0; rep < 2; rep++) { // a fresh table, then the cached one
                        ASSERT_EQ(QmAlgo_FCU_ProcessRectilinear(hd.h, &src.f, &req, &dst.f), 0);
                        const std::vector<uint8_t> got = dst.Packed(320, 240);
                        if (first.empty()) {
                            first = got;
                        }
                        // Fatal, because the memcmp below reads got.size() bytes from both
                        // vectors.
                        ASSERT_EQ(got.size(), first.size());
                        EXPECT_EQ(std::memcmp(got.data(), first.data(), got.size()), 0)
                            << sfmt << " " << spad << " " << dfmt << " " << dpad << " " << rep;
                    }
                }
            }
        }
    }
}

TEST(RectE2E, ExactSizeBuffersForEveryMountAndLens)
{
    // An elliptic source (a circle rectangle wider than high) and a circular one.
    for (float right : {0.875f, 1.0f}) {
        // With the left side at 0 the rectangle is 1120 by 960 pixels for 0.875 and 1280 by 960
        // for 1.0.
        Handle hd(0.0f, right);
        Frame src(kSrcW, kSrcH, FCU_FORMAT_NV12, 0, 0);
        src.Texture();
        for (int32_t m : kMounts) {
            for (int32_t l : kLenses) {
                for (float tilt : {0.0f, 60.0f, 89.0f, 130.0f}) {
                    FCU_RECTILINEAR_S req = Req(m, l, 123.0f, tilt, 150.0f, 96, 64);
                    req.iChannel = 12;
                    Frame dst(96, 64, FCU_FORMAT_I420, 0, 0);
                    const int32_t rc = QmAlgo_FCU_ProcessRectilinear(hd.h, &src.f, &req, &dst.f);
                    // Refusal is tolerated, not demanded, for the orthographic lens at tilt 130,
                    // where the view's centre lies 40 degrees past the rim. The other lenses end
                    // at 100 degrees and must still render with their centre 30 degrees outside.
                    EXPECT_TRUE(rc == 0 || (rc == FCU_ERR_PARAM && l == FCU_LENS_ORTHOGRAPHIC && tilt > 120.0f))
                        << m << " " << l << " " << tilt << " " << rc;
                }
            }
        }
    }
}

// A ceiling camera over a floor one unit below; the floor is bright left of
// x = 0.3 and behind y = -0.2, dark elsewhere: two straight edges.
TEST(RectE2E, StraightFloorEdgesStayStraight)
{
    constexpr int kS = 1024;
    Handle hd(0.0f, 1.0f);
    std::vector<uint8_t> y(static_cast<size_t>(kSrcW) * kSrcH, 0), c(static_cast<size_t>(kSrcW / 2) * (kSrcH / 2), 128);
    FCU_GEOMETRY_S g;
    ASSERT_EQ(QmAlgo_FCU_GetGeometry(hd.h, &g), 0);
    // Pixel centres sit at whole numbers, hence the final half: a work area starting at 0 and 960
    // wide has its centre at 479.5. Taking centre and radius from the reported geometry keeps the
    // drawn scene aligned with the circle the library uses.
    const double cx = g.iCropX + g.iWorkWidth * 0.5 - 0.5, cy = g.iCropY + g.iWorkHeight * 0.5 - 0.5;
    const double R = std::min(g.iWorkWidth, g.iWorkHeight) * 0.5;
    (void)kS;
    for (int r = 0; r < kSrcH; r++) {
        for (int q = 0; q < kSrcW; q++) {
            double acc = 0.0;
            for (int s = 0; s < 16; s++) { // 4 x 4 samples a pixel
                // The four offsets on each axis are -0.375, -0.125, 0.125 and 0.375 pixel.
                // Averaging them gives the edges grey values in between, from which the scan below
                // finds positions finer than a pixel.
                const double u = (q + (s % 4 + 0.5) / 4 - 0.5 - cx) / R, v = (r + (s / 4 + 0.5) / 4 - 0.5 - cy) / R;
                const double rho = std::hypot(u, v), th = rho * kPi / 2; // equidistant, 180 degrees
                // Near the rim the angle nears 90 degrees and the tangent grows without bound.
                // Skipped samples add nothing, so everything outside the circle is black.
                if (rho >= 0.999)
                    continue;
                // Distance on the floor from the point under the camera, which hangs one unit
                // above it. A radius of 0.5 is 45 degrees and lands one unit away.
                const double t = std::tan(th);
                // The exact centre has no direction, and the test on rho avoids dividing zero by
                // zero.
                const double X = rho > 0 ? t * u / rho : 0, Y = rho > 0 ? t * v / rho : 0;
                acc += (X < 0.3 && Y > -0.2) ? 220.0 : 30.0;
            }
            y[static_cast<size_t>(r) * kSrcW + q] = static_cast<uint8_t>(acc / 16.0 + 0.5);
        }
    }
    FCU_FRAME_S src = {FCU_FORMAT_I420, kSrcW, kSrcH, {kSrcW, kSrcW / 2, kSrcW / 2}, {y.data(), c.data(), c.data()}};
    for (float pan : {250.0f, 265.0f, 280.0f}) {
        FCU_RECTILINEAR_S req = Req(FCU_MOUNT_CEILING, FCU_LENS_EQUIDISTANT, pan, 45.0f, 90.0f, 640, 480);
        // Req asks for 200 degrees, but the scene above was drawn for 180. With the wrong field
        // the angles would be scaled and straight edges would come out bent.
        req.f32LensFov = 180.0f;
        Frame dst(640, 480, FCU_FORMAT_I420, 0, 0);
        ASSERT_EQ(QmAlgo_FCU_ProcessRectilinear(hd.h, &src, &req, &dst.f), 0);
        // Along every row and every column, each crossing of mid-grey is an
        // edge point; points of one edge lie on one straight line.
        int runs = 0;
        // Axis 0 scans along rows and finds the steep edges, axis 1 scans along columns and finds
        // the flat ones.
        for (int axis = 0; axis < 2; axis++) {
            std::vector<std::pair<double, double>> pts; // (along, across)
            const int n = axis == 0 ? 480 : 640, len = axis == 0 ? 640 : 480;
            for (int a = 8; a < n - 8; a++) {
                std::vector<double> cross;
                for (int b = 8; b + 1 < len - 8; b++) {
                    const double p0 = axis == 0 ? dst.y[a * 640 + b] : dst.y[b * 640 + a];
                    const double p1 = axis == 0 ? dst.y[a * 640 + b + 1] : dst.y[(b + 1) * 640 + a];
                    // 125 is midway between the floor's 30 and 220. The position is interpolated
                    // between the two pixels: 30 at column 100 and 220 at 101 give 100.5.
                    if ((p0 - 125.0) * (p1 - 125.0) < 0.0)
                        cross.push_back(b + (125.0 - p0) / (p1 - p0));
                }
                // A scan line that meets both edges is dropped, as its crossings could not be told
                // apart by edge.
                if (cross.size() == 1)
                    pts.push_back({static_cast<double>(a), cross[0]});
            }
            // Runs of neighbouring points belong to one edge; fit each long run
            // (across = k * along + d), then its largest residual.
            double worst = 0.0;
            size_t begin = 0;
            // Runs one step past the last point so that the final run is closed too; the bound is
            // tested before pts[e] is read.
            for (size_t e = 1; e <= pts.size(); e++) {
                if (e < pts.size() && pts[e].first - pts[e - 1].first == 1.0 &&
                    std::fabs(pts[e].second - pts[e - 1].second) < 2.0) {
                    continue;
                }
                // Away from the ends of a run, where the other edge meets it.
                begin += 12;
                // Guards the unsigned subtraction, which would wrap to a huge value for e below
                // 12. With 12 points cut at both ends, a run from 100 to 200 is fitted over 112 to
                // 188, and a run needs at least 64 points to count.
                const size_t end = e >= 12 ? e - 12 : 0;
                if (end > begin && end - begin >= 40) {
                    double sa = 0, sb = 0, saa = 0, sab = 0;
                    for (size_t q = begin; q < end; q++) {
                        sa += pts[q].first;
                        sb += pts[q].second;
                        saa += pts[q].first * pts[q].first;
                        sab += pts[q].first * pts[q].second;
                    }
                    const double N = static_cast<double>(end - begin);
                    // Least squares for a line. The denominator cannot be zero, since a run holds
                    // at least 40 different scan positions.
                    const double k = (N * sab - sa * sb) / (N * saa - sa * sa), d = (sb - k * sa) / N;
                    // An edge that runs along the scan is measured across the other axis.
                    if (std::fabs(k) > 1.0) {
                        // The start must be moved here as well, because continue skips the reset
                        // at the end of the loop.
                        begin = e;
                        continue;
                    }
                    // Dividing by the root of 1 + k * k turns the offset along the scan into the
                    // distance at right angles to the line: at slope 1, an offset of 0.5 is 0.35
                    // pixel.
                    for (size_t q = begin; q < end; q++)
                        worst =
                            std::max(worst, std::fabs(pts[q].second - (k * pts[q].first + d)) / std::sqrt(1 + k * k));
                    runs++;
                }
                begin = e;
            }
            EXPECT_LT(worst, 0.5) << "pan " << pan << " axis " << axis << " points " << pts.size();
        }
        // Without a fitted run worst stays 0 and the limit above passes by itself, so at least one
        // run over both axes is required for each pan.
        EXPECT_GE(runs, 1) << "pan " << pan;
    }
}

} // namespace
