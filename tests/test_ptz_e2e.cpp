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
#include "qm_algo_fcu.h"

namespace {

// ---------------------------------------------------------------------------
// Numeric helpers

using fcu_e2e::Half;
using fcu_e2e::TruncD;
using fcu_e2e::TruncF;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return std::min(std::max(v, lo), hi);
}

// A table position as the tables store it: truncated, clamped to 16 bits.
int32_t Stored(float v)
{
    return Clamp(TruncF(v), 0, 65535);
}

size_t Bytes420(int32_t w, int32_t h)
{
    return static_cast<size_t>(w) * static_cast<size_t>(h) +
           2 * static_cast<size_t>(Half(w)) * static_cast<size_t>(Half(h));
}

// ---------------------------------------------------------------------------
// Geometry of a configuration with the whole frame as the circle's rectangle

struct Geo {
    int32_t srcW = 0, srcH = 0;
    int32_t workW = 0, workH = 0, halfW = 0, halfH = 0;
    int32_t cx = 0, cy = 0, R = 0, Rp = 0, A = 0; // circle centre, radius, usable and reference radius
    int32_t sqX = 0, sqY = 0, sqW = 0;            // square around the circle
    bool elliptic = false;
    int32_t ox = 0, oy = 0;                       // working frame's top-left in the source
    float sx = 1.0f, sy = 1.0f;                   // stretch of an elliptic source
    int32_t PW = 0, PH = 0, homeX = 0, homeY = 0; // PTZ plane and its home point
    int32_t WP = 0, wallHomeX = 0, wallHomeY = 0; // wall plane (square) and its home point
    int32_t LW = 0, LH = 0;                       // lookup-table view
};

// Fisheye offset (a, b) to PTZ-plane offset, the inverse of the arc model.
void FishToPlane(int32_t a, int32_t b, int32_t R, int32_t &u, int32_t &v)
{
    const float f = static_cast<float>(R * R) / std::sqrt(static_cast<float>(a * a + b * b) + 1.0f);
    const float t = std::asin(static_cast<float>(a) / f);
    u = TruncF(t * f);
    v = TruncF((f - std::cos(t) * f) + static_cast<float>(b));
}

Geo Derive(int32_t W, int32_t H)
{
    Geo g;
    g.srcW = W;
    g.srcH = H;
    const float fW = static_cast<float>(W), fH = static_cast<float>(H);
    float left = 0.0f, top = 0.0f;
    const float right = 1.0f, bottom = 1.0f;
    if (std::abs(W - H) < 30) {
        left += 0.0005f;
        top += 0.0005f;
        g.workW = TruncF((right - left) * fW) / 8 * 8;
        g.workH = TruncF((bottom - top) * fH) / 8 * 8;
    } else {
        top += 0.003f;
        const int32_t cropW = (right - left > 0.9999f) ? W : (TruncF(fW * (right - left)) + 8) / 8 * 8;
        const int32_t cropH = (bottom - top > 0.9999f) ? H : (TruncF(fH * (bottom - top)) + 4) / 4 * 4;
        g.workW = g.workH = cropH;
        g.elliptic = true;
        g.sx = static_cast<float>(cropW) / static_cast<float>(g.workW);
        g.sy = static_cast<float>(cropH) / static_cast<float>(g.workH);
    }
    g.ox = TruncF(std::max(0.0f, fW * left));
    g.oy = TruncF(std::max(0.0f, fH * top));
    g.halfW = g.workW >> 1;
    g.halfH = g.workH >> 1;
    g.A = std::min(g.halfW - 1, g.halfH - 1);

    const float fWork = static_cast<float>(g.workW), fWorkH = static_cast<float>(g.workH);
    g.R = std::min(TruncF(fWork * 0.5f), TruncF(fWorkH * 0.5f));
    g.cx = TruncF(fWork * 0.5f + 0.5f);
    g.cy = TruncF(fWorkH * 0.5f + 0.5f);
    int32_t sqx = 2 * (g.R & ~3), sqy = sqx;
    if (sqx + (g.cx - g.R) > g.workW)
        sqx = (g.workW - (g.cx - g.R)) & ~7;
    if (sqy + (g.cy - g.R) > g.workH)
        sqy = (g.workH - (g.cy - g.R)) & ~7;
    g.sqX = g.cx - (sqx >> 1);
    g.sqY = g.cy - (sqy >> 1);
    g.sqW = std::min(sqx, sqy);
    g.Rp = g.R - 2;

    int32_t u = 0, v = 0;
    FishToPlane(g.A, 0, g.R, u, v);
    g.PW = (u & ~1) * 2;
    FishToPlane(0, g.A, g.R, u, v);
    g.PH = (v & ~1) * 2;
    const int32_t dx = g.cx - g.halfW, dy = g.cy - g.halfH;
    FishToPlane(dx, dy, g.R, u, v);
    g.homeX = g.PW / 2 + u;
    g.homeY = g.PH / 2 + v;

    g.WP = (g.Rp & ~1) * 2;
    g.wallHomeX =
        g.WP / 2 + TruncF(static_cast<float>(dx * g.Rp) / std::sqrt(static_cast<float>(g.Rp * g.Rp - dy * dy)) + 0.5f);
    g.wallHomeY = g.WP / 2 + TruncF(static_cast<float>(dy) + 0.5f);
    g.LW = (2 * g.Rp / 8) * 8;
    g.LH = ((18 * g.Rp / 16) / 4) * 4;
    return g;
}

int MountIndex(int32_t mountType)
{
    return mountType == FCU_MOUNT_CEILING ? 0 : (mountType == FCU_MOUNT_DESKTOP ? 1 : 2);
}

// ---------------------------------------------------------------------------
// Window size and placement

struct Sizes {
    int32_t w = 0, h = 0, baseW = 0, baseH = 0;
    float z = 1.0f;
};

Sizes SizesOf(const Geo &g, const FCU_PROC_PARAM_S &q)
{
    const int32_t maxW = ((14 * g.R) / 10) / 8 * 8, maxH = ((8 * g.R) / 10) / 4 * 4;
    Sizes s;
    s.baseW = q.iOutWidth / 8 * 8;
    s.baseH = ((75 * q.iOutHeight) / 100) / 4 * 4;
    s.z = q.f32Zoom < 0.5f ? 0.5f : q.f32Zoom;
    if (g.R < 320)
        s.z = 1.0f;
    s.w = std::min(TruncF(static_cast<float>(s.baseW) * s.z), maxW) / 8 * 8;
    s.h = std::min(TruncF(static_cast<float>(s.baseH) * s.z), maxH) / 4 * 4;
    return s;
}

struct Placed {
    bool ok = false;
    int32_t x = 0, y = 0;       // window centre on its plane
    int32_t dirX = 0, dirY = 0; // target direction from the working frame's centre
    int32_t outW = 0, outH = 0; // result size
};

Placed PlaceOf(const Geo &g, const FCU_PROC_PARAM_S &q, const Sizes &s)
{
    Placed p;
    if (!(q.f32PosX >= 0.0f && q.f32PosX < 1.0f && q.f32PosY >= 0.0f && q.f32PosY < 1.0f))
        return p;
    if (q.iMountType == FCU_MOUNT_WALL) {
        const int32_t R = g.Rp;
        const int32_t dx = TruncD(static_cast<double>(static_cast<float>(g.sqW) * q.f32PosX +
                                                      static_cast<float>(g.sqX) - static_cast<float>(g.halfW)) +
                                  0.5);
        const int32_t dy = TruncD(static_cast<double>(static_cast<float>(g.sqW) * q.f32PosY +
                                                      static_cast<float>(g.sqY) - static_cast<float>(g.halfH)) +
                                  0.5);
        const int32_t root = R * R - dy * dy;
        const int32_t xo =
            root <= 0 ? INT32_MIN : TruncF(static_cast<float>(dx * R) / std::sqrt(static_cast<float>(root)) + 0.5f);
        const int32_t yo = TruncF(static_cast<float>(dy) + 0.5f);
        int32_t x = xo + (g.WP >> 1), y = yo + (g.WP >> 1);
        x = std::min(x, g.LW / 2 - s.w / 2 + R);
        x = std::max(x, s.w / 2 - g.LW / 2 + R);
        const int32_t m = TruncD((static_cast<double>(s.z - 0.5f) * 0.03 + 0.04) * static_cast<double>(s.w));
        y = std::min(y, g.LH / 2 - s.h / 2 - m + R);
        y = std::max(y, R + s.h / 2 - g.LH / 2 + m);
        if (x < 0 || x > g.WP - 1 || y < 0 || y > g.WP - 1)
            return p;
        p = {true, x, y, 0, 0, s.baseW, s.baseH};
    } else {
        const int32_t px =
            TruncD(static_cast<double>(static_cast<float>(g.workW) * q.f32PosX - static_cast<float>(g.halfW)) + 0.5);
        const int32_t py =
            TruncD(static_cast<double>(static_cast<float>(g.workH) * q.f32PosY - static_cast<float>(g.halfH)) + 0.5);
        const int32_t rho = TruncD(std::sqrt(static_cast<double>(px * px + py * py)));
        int32_t u = 0, v = 0;
        FishToPlane(0, -rho, g.R, u, v);
        const int32_t x = u + (g.PW >> 1), y = v + (g.PH >> 1);
        if (x < 0 || x > g.PW - 1 || y < 0 || y > g.PH - 1)
            return p;
        p = {true, x, y, px, py, s.w, s.h};
    }
    return p;
}

// ---------------------------------------------------------------------------
// Window corners, their publication and the fit test

struct Win {
    int32_t x, y, w, h;
};

// One corner publication: what it writes to g_astPointOnPTZ (always all four)
// and to g_astPointOnFish (the first fishWritten entries).
struct Pub {
    int32_t ret = 0;
    QM_ALG_POINT_S plane[4] = {};
    QM_ALG_POINT_S fish[4] = {};
    int fishWritten = 0;
};

int32_t WindowCorners(const Win &win, int32_t hx, int32_t hy, int mountIdx, QM_ALG_POINT_S out[4])
{
    const int32_t hw = win.w >> 1, hh = win.h >> 1;
    const int32_t la[4] = {-hw, win.w - hw, -hw, win.w - hw};
    const int32_t lb[4] = {-hh, -hh, win.h - hh, win.h - hh};
    if (mountIdx == 2) {
        const int32_t x0 = win.x - hw - hx, y0 = win.y - hh - hy;
        for (int k = 0; k < 4; ++k)
            out[k] = {x0 + (k & 1) * win.w, y0 + (k >> 1) * win.h};
        return 0;
    }
    const int32_t dx = win.x - hx, dy = win.y - hy;
    const float L = std::sqrt(static_cast<float>(dx * dx + dy * dy)) * (mountIdx == 1 ? 1.0f : -1.0f);
    if (std::fabs(static_cast<double>(L)) < 0.2) {
        for (int k = 0; k < 4; ++k)
            out[k] = {win.x - hw + (k & 1) * win.w, win.y - hh + (k >> 1) * win.h};
        return FCU_ERR_PARAM;
    }
    for (int k = 0; k < 4; ++k) {
        const float fx = (static_cast<float>(dx) - static_cast<float>(la[k] * dy + lb[k] * dx) / L) + 0.5f;
        const float fy = (static_cast<float>(la[k] * dx - lb[k] * dy) / L + static_cast<float>(dy)) + 0.5f;
        out[k] = {hx + TruncF(fx), hy + TruncF(fy)};
    }
    return std::fabs(L) < 10.0f ? FCU_ERR_PARAM : 0;
}

Pub Publish(const Geo &g, const Win &win, int mountIdx)
{
    Pub p;
    const bool wall = mountIdx == 2;
    p.ret = WindowCorners(win, wall ? g.wallHomeX : g.homeX, wall ? g.wallHomeY : g.homeY, mountIdx, p.plane);
    if (p.ret != 0)
        return p;
    for (int k = 0; k < 4; ++k) {
        const int32_t x = p.plane[k].iX, y = p.plane[k].iY;
        int64_t X = 0, Y = 0, lim2 = 0;
        if (wall) {
            Y = y;
            X = TruncF(std::sqrt(static_cast<float>(g.Rp * g.Rp - y * y)) * static_cast<float>(x) /
                       static_cast<float>(g.Rp));
            lim2 = int64_t{g.Rp} * g.Rp;
        } else {
            const int32_t du = x - (g.PW >> 1), dv = y - (g.PH >> 1);
            if (dv == 0) {
                // A corner on the plane's centre row has no arc: it does not fit.
                p.ret = FCU_ERR_PARAM;
                return p;
            }
            const float f = static_cast<float>(g.R * g.R) / static_cast<float>(dv);
            const float t = static_cast<float>(du) / f;
            X = int64_t{TruncF(std::sin(t) * f)} - g.cx + g.halfW;
            Y = int64_t{TruncF(std::cos(t) * f - (f - static_cast<float>(dv)))} - g.cy + g.halfH;
            const int64_t lim = (g.Rp * 1000) / 970;
            lim2 = lim * lim;
        }
        p.fish[k] = {static_cast<int32_t>(X), static_cast<int32_t>(Y)};
        p.fishWritten = k + 1;
        if (X * X + Y * Y > lim2) {
            p.ret = FCU_ERR_PARAM;
            return p;
        }
    }
    return p;
}

// Moves the window 10 plane pixels towards the home point until it fits, at
// most 20 times; a centre on the home point has no direction and stays.
int PullIn(const Geo &g, Win &win, int mountIdx, Pub &pub)
{
    const bool wall = mountIdx == 2;
    const int32_t hx = wall ? g.wallHomeX : g.homeX, hy = wall ? g.wallHomeY : g.homeY;
    int steps = 0;
    for (int n = 0; n < 20 && pub.ret != 0; ++n) {
        const int32_t dx = win.x - hx, dy = win.y - hy;
        if (dx == 0 && dy == 0)
            break;
        const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        win.x = TruncF(static_cast<float>(dx) * (d - 10.0f) / d) + hx;
        win.y = TruncF(static_cast<float>(dy) * (d - 10.0f) / d) + hy;
        pub = Publish(g, win, mountIdx);
        ++steps;
    }
    return steps;
}

// ---------------------------------------------------------------------------
// Mapping tables

struct Entry {
    int32_t x, y; // source position in 1/8 pixel of its plane
};

struct Tables {
    int32_t w = 0, h = 0;
    std::vector<Entry> luma, chroma;
    Tables(int32_t tw, int32_t th)
        : w(tw), h(th), luma(static_cast<size_t>(tw) * static_cast<size_t>(th)),
          chroma(static_cast<size_t>(tw / 2) * static_cast<size_t>(th / 2))
    {
    }
    // The working-frame position (X, Y) of view pixel (j, i); the chroma entry
    // of a 2 x 2 block comes from its bottom-right pixel.
    void Set(int32_t i, int32_t j, float X, float Y)
    {
        luma[static_cast<size_t>(i) * static_cast<size_t>(w) + static_cast<size_t>(j)] = {Stored(X * 8.0f),
                                                                                          Stored(Y * 8.0f)};
        if ((i & 1) != 0 && (j & 1) != 0)
            chroma[static_cast<size_t>(i >> 1) * static_cast<size_t>(Half(w)) + static_cast<size_t>(j >> 1)] = {
                Stored(X * 4.0f), Stored(Y * 4.0f)};
    }
};

// Ceiling and desktop: the window turned about the home point on the PTZ
// plane, each pixel through the stretched arc model, turned to the target.
Tables PlaneTables(const Geo &g, const Win &win, int mountIdx, int32_t dirX, int32_t dirY)
{
    Tables t(win.w, win.h);
    const int32_t hx = g.homeX, hy = g.homeY, cx0 = g.PW >> 1, cy0 = g.PH >> 1;
    const int32_t dx = win.x - hx, dy = win.y - hy;
    const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    const float s = mountIdx == 0 ? 1.0f : -1.0f;
    const float invL = 1.0f / (d * s);
    const float G = std::sqrt(static_cast<float>(dirX * dirX + dirY * dirY));
    float phi = std::acos(static_cast<float>(dirX) / G);
    if (dirY > 0)
        phi = static_cast<float>(6.2831852 - static_cast<double>(phi));
    const float Q = static_cast<float>(g.R * g.R);
    for (int32_t i = 0; i < win.h; ++i) {
        for (int32_t j = 0; j < win.w; ++j) {
            const int32_t u = j - (win.w >> 1), v = i - (win.h >> 1);
            const int32_t S = dx * u - dy * v, T = dx * v + dy * u;
            const float pu = ((static_cast<float>(dx) - static_cast<float>(T) * invL) + static_cast<float>(hx)) -
                             static_cast<float>(cx0);
            const float pv = ((static_cast<float>(S) * invL + static_cast<float>(dy)) + static_cast<float>(hy)) -
                             static_cast<float>(cy0);
            const float wv = pv + 0.0001f;
            const float f = Q / wv;
            const float a = (pu * 1.2f) / f;
            const float k = ((wv * wv) * 0.3f) / Q + 0.7f;
            const float hz = std::sin(a) * (k * f);
            const float m = std::cos(a) * f - (f - wv);
            const float r = std::sqrt(m * m + hz * hz);
            float theta = r == 0.0f ? 0.0f : std::acos(hz / r);
            if (m > 0.0f)
                theta = static_cast<float>(6.2831852 - static_cast<double>(theta));
            const float ang = phi + theta;
            t.Set(i, j, std::sin(ang) * r + static_cast<float>(g.halfW),
                  std::cos(ang) * r + static_cast<float>(g.halfH));
        }
    }
    return t;
}

// Wall: each row of the window bent into an arc through its two ends, then
// stretched from the wall plane back onto the chord of the usable circle.
Tables WallTables(const Geo &g, const Win &win)
{
    Tables t(win.w, win.h);
    const int32_t Rp = g.Rp, w = win.w;
    const int32_t x0 = (win.x - Rp - (w >> 1)) & ~1, y0 = (win.y - Rp - (win.h >> 1)) & ~1;
    const float P2 = static_cast<float>(Rp) * static_cast<float>(Rp);
    const float P2i = static_cast<float>(Rp * Rp);
    const float E = static_cast<float>(((w / 2) * w) / 2);
    auto root = [](float v) { return v < 0.0f ? 0.0f : std::sqrt(v); };
    for (int32_t i = 0; i < win.h; ++i) {
        for (int32_t j = 0; j < w; ++j) {
            const float yr = static_cast<float>(i + y0);
            const int32_t u = j - w / 2;
            const float xc = static_cast<float>(j + x0);
            const float gs = yr < 0.0f ? -1.0f : 1.0f;
            const float q = P2 / (gs + yr);
            const float K = q * q;
            const float N = root(K - static_cast<float>(u) * static_cast<float>(u));
            const float O = root(K - E);
            const float yc = yr + (N - O) * gs;
            const float M = root(P2i - yc * yc);
            const float X = static_cast<float>(
                static_cast<double>((M * xc) / static_cast<float>(Rp) + static_cast<float>(g.cx)) + 0.5);
            const float Y = static_cast<float>(static_cast<double>(static_cast<float>(g.cy) + yc) + 0.5);
            t.Set(i, j, X, Y);
        }
    }
    return t;
}

// ---------------------------------------------------------------------------
// Source frames

// A contiguous I420 frame as a heap block of exactly the extent the library
// assumes for a source without chroma pointers. Each plane holds a smooth
// fisheye-like picture (an elliptic disc of rings and spokes on a dark
// ground) plus a little noise, so that bilinear samples between pixels differ
// from their neighbours without being random.
class Frame {
  public:
    Frame(int32_t w, int32_t h, uint32_t seed)
        : w_(w), h_(h),
          size_(LumaBytes() + LumaBytes() / 4 + static_cast<size_t>(Half(w)) * static_cast<size_t>(Half(h))),
          buf_(new uint8_t[size_])
    {
        std::mt19937 rng(seed);
        Paint(buf_.get(), w, h, 0.0, rng);
        Paint(buf_.get() + LumaBytes(), Half(w), Half(h), 1.3, rng);
        Paint(buf_.get() + LumaBytes() + LumaBytes() / 4, Half(w), Half(h), 2.1, rng);
    }
    FCU_IMAGE_S Image() const { return {w_, h_, buf_.get(), nullptr, nullptr}; }
    size_t LumaBytes() const { return static_cast<size_t>(w_) * static_cast<size_t>(h_); }
    const uint8_t *Y() const { return buf_.get(); }
    const uint8_t *U() const { return Y() + LumaBytes(); }
    const uint8_t *V() const { return U() + LumaBytes() / 4; }
    int32_t W() const { return w_; }
    int32_t H() const { return h_; }

  private:
    // Rings: a cosine of the normalised distance d, tabulated; spokes: six
    // of them, cos(6 angle) as the Chebyshev polynomial T6 of dx / d.
    static void Paint(uint8_t *p, int32_t w, int32_t rows, double phase, std::mt19937 &rng)
    {
        constexpr int kSteps = 4096;
        std::vector<double> ring(kSteps + 1);
        for (int k = 0; k <= kSteps; ++k)
            ring[static_cast<size_t>(k)] = std::cos(14.0 * k / kSteps + phase);
        const double cx = 0.5 * w, cy = 0.5 * rows;
        for (int32_t y = 0; y < rows; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
                const double d2 = dx * dx + dy * dy;
                double v = 24.0;
                if (d2 < 1.0) {
                    const double d = std::sqrt(d2);
                    const double c2 = dx * dx / d2;
                    const double spoke = ((32.0 * c2 - 48.0) * c2 + 18.0) * c2 - 1.0;
                    v = 128.0 + 70.0 * ring[static_cast<size_t>(d * kSteps)] * (0.65 + 0.35 * spoke);
                }
                v += static_cast<double>(rng() % 13) - 6.0;
                p[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                    static_cast<uint8_t>(std::min(255.0, std::max(0.0, v)));
            }
        }
    }

    int32_t w_, h_;
    size_t size_;
    std::unique_ptr<uint8_t[]> buf_;
};

// One plane of a source as the sampler sees it: rows of `w` bytes, `rows`
// rows, and the working frame's offset in it.
struct SrcPlane {
    const uint8_t *p;
    int32_t w, rows, ox, oy;
};

uint8_t Sample(const SrcPlane &pl, float sx, float sy, Entry e)
{
    const float x = (static_cast<float>(e.x) * sx) * 0.125f + static_cast<float>(pl.ox);
    const float y = (static_cast<float>(e.y) * sy) * 0.125f;
    const int32_t xi = TruncF(x), yi = TruncF(y);
    const float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
    auto at = [&pl](int32_t col, int32_t row) {
        return static_cast<float>(pl.p[static_cast<size_t>(Clamp(row, 0, pl.rows - 1)) * static_cast<size_t>(pl.w) +
                                       static_cast<size_t>(Clamp(col, 0, pl.w - 1))]);
    };
    const int32_t row = pl.oy + yi;
    const float p00 = at(xi, row), p01 = at(xi + 1, row), p10 = at(xi, row + 1), p11 = at(xi + 1, row + 1);
    const float top = (p01 - p00) * fx + p00;
    const float bottom = (p11 - p10) * fx + p10;
    return static_cast<uint8_t>(TruncF((bottom - top) * fy + top));
}

// The 11-bit fixed-point plane scaler.
void ResizePlane(const uint8_t *s, int32_t sw, int32_t sh, uint8_t *d, int32_t dw, int32_t dh)
{
    const int32_t xs = (sw << 11) / dw, ys = (sh << 11) / dh;
    int32_t a = 0;
    for (int32_t i = 0; i < dh - 1; ++i, a += ys) {
        const int32_t yi = a >> 11, f = a & 2047;
        const int32_t p = s[yi * sw + sw - 1];
        const int32_t q = yi + 1 <= sh - 1 ? s[(yi + 1) * sw + sw - 1] : p;
        d[i * dw + dw - 1] = static_cast<uint8_t>(((q - p) * f + (p << 11)) >> 11);
    }
    a = 0;
    for (int32_t j = 0; j < dw - 1; ++j, a += xs) {
        const int32_t xi = a >> 11, f = a & 2047;
        const int32_t p = s[(sh - 1) * sw + xi];
        const int32_t q = xi + 1 <= sw - 1 ? s[(sh - 1) * sw + xi + 1] : p;
        d[(dh - 1) * dw + j] = static_cast<uint8_t>(((q - p) * f + (p << 11)) >> 11);
    }
    int32_t ya = (ys >> 1) - 1024;
    for (int32_t i = 0; i < dh - 1; ++i, ya += ys) {
        const int32_t yc = std::max(ya, 0), yi = yc >> 11, fy = yc & 2047;
        const int32_t r0 = yi * sw, r1 = yi + 1 <= sh - 1 ? (yi + 1) * sw : r0;
        int32_t xa = (xs >> 1) - 1024;
        for (int32_t j = 0; j < dw - 1; ++j, xa += xs) {
            const int32_t xc = std::max(xa, 0), xi = xc >> 11, fx = xc & 2047;
            int32_t top = s[r0 + xi] << 11, bottom = s[r1 + xi] << 11;
            if (xi + 1 <= sw - 1) {
                top += (s[r0 + xi + 1] - s[r0 + xi]) * fx;
                bottom += (s[r1 + xi + 1] - s[r1 + xi]) * fx;
            }
            d[i * dw + j] = static_cast<uint8_t>(((((bottom - top) * fy + (top << 11)) >> 11) + 1024) >> 11);
        }
    }
    d[dh * dw - 1] = s[sh * sw - 1];
}

// ---------------------------------------------------------------------------
// A whole request, as the library should serve it

struct Expected {
    int32_t ret = FCU_ERR_PARAM;
    bool placedOk = false, rendered = false;
    Placed placed;
    Win win{0, 0, 0, 0}; // the window after any pull-in
    int pullSteps = 0;
    Pub pub;            // the last corner publication
    Entry centre{0, 0}; // luma entry of the view's centre pixel
    int32_t w = 0, h = 0;
    std::vector<uint8_t> bytes; // Y, U, V back to back
};

Expected Expect(const Geo &g, const Frame *src, const FCU_PROC_PARAM_S &q)
{
    Expected e;
    if (q.iMountType < 1 || q.iMountType > 3)
        return e;
    const Sizes s = SizesOf(g, q);
    const int idx = MountIndex(q.iMountType);
    if (s.w <= 0 || s.h <= 0 || s.baseW <= 0 || s.baseH <= 0)
        return e;
    if (src != nullptr && (src->W() != g.srcW || src->H() != g.srcH))
        return e;
    e.placed = PlaceOf(g, q, s);
    if (!e.placed.ok)
        return e;
    e.placedOk = true;
    e.win = {e.placed.x, e.placed.y, s.w, s.h};
    e.pub = Publish(g, e.win, idx);
    if (src == nullptr) {
        e.ret = e.pub.ret;
        return e;
    }
    const bool pulled = e.pub.ret != 0;
    e.pullSteps = PullIn(g, e.win, idx, e.pub);
    if (idx == 2) {
        e.pub = Publish(g, e.win, idx);
        if (e.pub.ret != 0)
            return e;
    }
    if (q.iPtzChannel % 9 < 0)
        return e;

    const Tables t = idx == 2 ? WallTables(g, e.win) : PlaneTables(g, e.win, idx, e.placed.dirX, e.placed.dirY);
    e.centre = t.luma[static_cast<size_t>(t.h / 2) * static_cast<size_t>(t.w) + static_cast<size_t>(t.w / 2)];
    std::vector<uint8_t> view(static_cast<size_t>(t.w) * static_cast<size_t>(t.h) + 2 * t.chroma.size());
    const SrcPlane lumaPlane = {src->Y(), g.srcW, g.srcH, g.ox, g.oy};
    for (size_t n = 0; n < t.luma.size(); ++n)
        view[n] = Sample(lumaPlane, g.sx, g.sy, t.luma[n]);
    size_t at = t.luma.size();
    for (const uint8_t *c : {src->U(), src->V()}) {
        const SrcPlane pl = {c, Half(g.srcW), Half(g.srcH), g.ox >> 1, g.oy / 2};
        for (const Entry &en : t.chroma)
            view[at++] = Sample(pl, g.sx, g.sy, en);
    }
    e.rendered = true;
    e.ret = pulled ? FCU_ERR_PARAM : 0;
    e.w = e.placed.outW;
    e.h = e.placed.outH;
    if (e.w == t.w && e.h == t.h) {
        e.bytes = std::move(view);
        return e;
    }
    // A wall window of another size than the output is scaled, plane by plane.
    e.bytes.assign(Bytes420(e.w, e.h), 0);
    const size_t inY = static_cast<size_t>(t.w) * static_cast<size_t>(t.h), inC = t.chroma.size();
    const size_t outY = static_cast<size_t>(e.w) * static_cast<size_t>(e.h);
    const size_t outC = static_cast<size_t>(Half(e.w)) * static_cast<size_t>(Half(e.h));
    ResizePlane(view.data(), t.w, t.h, e.bytes.data(), e.w, e.h);
    for (size_t k = 0; k < 2; ++k)
        ResizePlane(view.data() + inY + k * inC, Half(t.w), Half(t.h), e.bytes.data() + outY + k * outC, Half(e.w),
                    Half(e.h));
    return e;
}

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
