// The reference of the PTZ views: every step of a PTZ request derived again
// from the configuration, with the same float and double steps in the same
// order as the library, but written independently of it (see
// test_ptz_e2e.cpp for what is compared).
#ifndef FCU_PTZ_REFERENCE_H
#define FCU_PTZ_REFERENCE_H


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

namespace fcu_ref_ptz {

// ---------------------------------------------------------------------------
// Numeric helpers

using fcu_e2e::Half;
using fcu_e2e::TruncD;
using fcu_e2e::TruncF;

// Works out what a PTZ request should return, down to the output bytes. Derive turns a source size
// into a Geo, which the later steps read but never change. Expect takes a request through SizesOf,
// PlaceOf, Publish and PullIn, builds PlaneTables or WallTables for the final window and samples a
// Frame through them; ResizePlane follows when the window and the result differ in size. Floats
// are cut to integers at many steps, so the grouping and order of the float expressions is part of
// the result: regrouping one can move a position or a byte by one.
inline int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return std::min(std::max(v, lo), hi);
}

// A table position as the tables store it: truncated, clamped to 16 bits.
inline int32_t Stored(float v)
{
    return Clamp(TruncF(v), 0, 65535);
}

inline size_t Bytes420(int32_t w, int32_t h)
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
inline void FishToPlane(int32_t a, int32_t b, int32_t R, int32_t &u, int32_t &v)
{
    // The + 1.0f keeps the root above zero at the centre. With a = 0 the angle is 0 and b comes
    // back unchanged; with R = 496, the offset (495, 0) gives f = 497.0 and t = 1.481, so u = 736.
    const float f = static_cast<float>(R * R) / std::sqrt(static_cast<float>(a * a + b * b) + 1.0f);
    const float t = std::asin(static_cast<float>(a) / f);
    u = TruncF(t * f);
    v = TruncF((f - std::cos(t) * f) + static_cast<float>(b));
}

inline Geo Derive(int32_t W, int32_t H)
{
    Geo g;
    g.srcW = W;
    g.srcH = H;
    const float fW = static_cast<float>(W), fH = static_cast<float>(H);
    float left = 0.0f, top = 0.0f;
    const float right = 1.0f, bottom = 1.0f;
    // Sizes less than 30 apart count as a round picture and are cropped to multiples of 8. For
    // 1000 x 1000, 0.9995 * 1000 truncates to 999 and the working frame is 992 x 992 at offset 0.
    if (std::abs(W - H) < 30) {
        left += 0.0005f;
        top += 0.0005f;
        g.workW = TruncF((right - left) * fW) / 8 * 8;
        g.workH = TruncF((bottom - top) * fH) / 8 * 8;
    } else {
        // Other sizes get a square working frame as high as the crop, with the stretch kept in sx
        // and sy. For 1920 x 1080, 0.997 * 1080 truncates to 1076, plus 4 gives 1080, so sx = 1920
        // / 1080 = 1.78, sy = 1 and oy = 3. The crop plus this offset passes the last row, which
        // Sample handles by clamping.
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
    // The working sizes made above are multiples of 4, so the centre equals halfW and halfH, and
    // the dx and dy further down are 0.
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
    // Clearing the low bit before doubling makes the plane sizes multiples of 4. With A = 495 and
    // R = 496 the half width is 736 and the half height 495 becomes 494, so the plane is 1472 x
    // 988 with its home point at (736, 494).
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
    // This size bounds where PlaceOf may put a wall window. Rp = 494 gives 984 x 552.
    g.LW = (2 * g.Rp / 8) * 8;
    g.LH = ((18 * g.Rp / 16) / 4) * 4;
    return g;
}

inline int MountIndex(int32_t mountType)
{
    // Any code other than ceiling and desktop yields 2, the index the later functions test for
    // wall, so the mount type must be checked first, as Expect does.
    return mountType == FCU_MOUNT_CEILING ? 0 : (mountType == FCU_MOUNT_DESKTOP ? 1 : 2);
}

// ---------------------------------------------------------------------------
// Window size and placement

struct Sizes {
    // The base size is the request rounded down, with the height cut to three quarters; w and h
    // are that size after zoom and limits. A wall result has the base size, the other mounts
    // return w x h.
    int32_t w = 0, h = 0, baseW = 0, baseH = 0;
    float z = 1.0f;
};

inline Sizes SizesOf(const Geo &g, const FCU_PROC_PARAM_S &q)
{
    // With R = 496 the limits are 688 x 396. A 640 x 480 request has the base size 640 x 360; zoom
    // 2 asks for 1280 x 720 and is held at 688 x 396.
    const int32_t maxW = ((14 * g.R) / 10) / 8 * 8, maxH = ((8 * g.R) / 10) / 4 * 4;
    Sizes s;
    s.baseW = q.iOutWidth / 8 * 8;
    s.baseH = ((75 * q.iOutHeight) / 100) / 4 * 4;
    s.z = q.f32Zoom < 0.5f ? 0.5f : q.f32Zoom;
    // A small circle ignores the requested zoom, including one just raised to 0.5.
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

inline Placed PlaceOf(const Geo &g, const FCU_PROC_PARAM_S &q, const Sizes &s)
{
    Placed p;
    // The test is written as a negated range so that NaN, which fails every comparison, is refused
    // too. 0 is accepted and 1 is not.
    if (!(q.f32PosX >= 0.0f && q.f32PosX < 1.0f && q.f32PosY >= 0.0f && q.f32PosY < 1.0f))
        return p;
    if (q.iMountType == FCU_MOUNT_WALL) {
        const int32_t R = g.Rp;
        // Turns the fraction into an offset from the working frame's centre. Adding 0.5 and
        // truncating rounds to nearest for positive values but not for negative ones: with a
        // square of 992 at offset 0, 0.75 gives 248 while 0.25 gives -247.
        const int32_t dx = TruncD(static_cast<double>(static_cast<float>(g.sqW) * q.f32PosX +
                                                      static_cast<float>(g.sqX) - static_cast<float>(g.halfW)) +
                                  0.5);
        const int32_t dy = TruncD(static_cast<double>(static_cast<float>(g.sqW) * q.f32PosY +
                                                      static_cast<float>(g.sqY) - static_cast<float>(g.halfH)) +
                                  0.5);
        // A row outside the usable circle has no chord. INT32_MIN then stands for the column, and
        // the limits below bring it to the leftmost allowed centre.
        const int32_t root = R * R - dy * dy;
        const int32_t xo =
            root <= 0 ? INT32_MIN : TruncF(static_cast<float>(dx * R) / std::sqrt(static_cast<float>(root)) + 0.5f);
        const int32_t yo = TruncF(static_cast<float>(dy) + 0.5f);
        int32_t x = xo + (g.WP >> 1), y = yo + (g.WP >> 1);
        // Keeps the window inside the LW x LH area around the plane's centre. With R = 494 and a
        // width of 640, x stays within 322 to 666.
        x = std::min(x, g.LW / 2 - s.w / 2 + R);
        x = std::max(x, s.w / 2 - g.LW / 2 + R);
        // The vertical margin grows with zoom: at zoom 1 and width 640 it is 0.055 * 640,
        // truncated to 35. A large margin can make the two limits for y cross; the lower one is
        // applied last and wins.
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
        // Just the distance from the centre decides where the window goes: straight above the
        // plane's centre. The direction is kept in dirX and dirY, and PlaneTables turns the
        // picture there. For a 992 frame, position (0.75, 0.5) gives px = 248 and py = 0, so the
        // window centre is (736, 246) on the 1472 x 988 plane.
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
    // x and y are the window's centre on its plane, not its top-left corner.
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

inline int32_t WindowCorners(const Win &win, int32_t hx, int32_t hy, int mountIdx, QM_ALG_POINT_S out[4])
{
    const int32_t hw = win.w >> 1, hh = win.h >> 1;
    // Corner order is top-left, top-right, bottom-left, bottom-right of the unturned window, so k
    // & 1 selects the column and k >> 1 the row.
    const int32_t la[4] = {-hw, win.w - hw, -hw, win.w - hw};
    const int32_t lb[4] = {-hh, -hh, win.h - hh, win.h - hh};
    if (mountIdx == 2) {
        // Wall corners are offsets from the home point, while the other mounts get plane
        // coordinates. Publish relies on this difference when it maps them back.
        const int32_t x0 = win.x - hw - hx, y0 = win.y - hh - hy;
        for (int k = 0; k < 4; ++k)
            out[k] = {x0 + (k & 1) * win.w, y0 + (k >> 1) * win.h};
        return 0;
    }
    const int32_t dx = win.x - hx, dy = win.y - hy;
    // The sign of L decides which way the window faces. With the centre 248 above the home point
    // and a 640 x 360 window, the first corner lands at (320, -67) from home for a ceiling mount
    // and at (-319, -427) for a desktop one.
    const float L = std::sqrt(static_cast<float>(dx * dx + dy * dy)) * (mountIdx == 1 ? 1.0f : -1.0f);
    // The offsets are whole numbers, so this is the case of a centre exactly on the home point.
    // There is no direction to turn to, so unturned corners are written along with the refusal.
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
    // A centre less than 10 from home still has its turned corners written, but counts as not
    // fitting.
    return std::fabs(L) < 10.0f ? FCU_ERR_PARAM : 0;
}

inline Pub Publish(const Geo &g, const Win &win, int mountIdx)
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
            // The plane's x is shrunk to the chord at this row. With Rp = 494, corner (320, 300)
            // has a half chord of 392.5 and maps to X = 254. A row beyond Rp fails the test below
            // through Y alone, whatever X holds.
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
            // Inverse of FishToPlane: the row gives the arc's radius and the column the angle
            // along it. Both f and t take the sign of dv and du, so the four quadrants need no
            // separate cases.
            const float f = static_cast<float>(g.R * g.R) / static_cast<float>(dv);
            const float t = static_cast<float>(du) / f;
            X = int64_t{TruncF(std::sin(t) * f)} - g.cx + g.halfW;
            Y = int64_t{TruncF(std::cos(t) * f - (f - static_cast<float>(dv)))} - g.cy + g.halfH;
            // Allows about 3 percent beyond the usable radius: Rp = 494 gives a limit of 509.
            const int64_t lim = (g.Rp * 1000) / 970;
            lim2 = lim * lim;
        }
        p.fish[k] = {static_cast<int32_t>(X), static_cast<int32_t>(Y)};
        // The entry is stored and counted before the limit test, so the corner that fails is
        // included. If the third corner is outside, the count is 3 and the fourth entry keeps its
        // zeros.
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
inline int PullIn(const Geo &g, Win &win, int mountIdx, Pub &pub)
{
    const bool wall = mountIdx == 2;
    const int32_t hx = wall ? g.wallHomeX : g.homeX, hy = wall ? g.wallHomeY : g.homeY;
    int steps = 0;
    for (int n = 0; n < 20 && pub.ret != 0; ++n) {
        const int32_t dx = win.x - hx, dy = win.y - hy;
        // Leaving here also keeps d, the divisor below, above zero.
        if (dx == 0 && dy == 0)
            break;
        const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        // Shortens the offset by 10 along its own direction: (300, 400) has length 500 and becomes
        // (294, 392). An offset shorter than 10 crosses to the other side, as (4, 0) becomes (-6,
        // 0).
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

// The sizes are expected to be even, so that whole 2 x 2 blocks cover the view; SizesOf rounds
// widths to 8 and heights to 4.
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
        // Storage in 1/8 pixel drops finer fractions: X = 101.3 becomes 810, that is 101.25.
        // Chroma uses a factor of 4 since its plane has half the resolution, so the same X becomes
        // 405 there. Negative positions become 0.
        luma[static_cast<size_t>(i) * static_cast<size_t>(w) + static_cast<size_t>(j)] = {Stored(X * 8.0f),
                                                                                          Stored(Y * 8.0f)};
        if ((i & 1) != 0 && (j & 1) != 0)
            chroma[static_cast<size_t>(i >> 1) * static_cast<size_t>(Half(w)) + static_cast<size_t>(j >> 1)] = {
                Stored(X * 4.0f), Stored(Y * 4.0f)};
    }
};

// Ceiling and desktop: the window turned about the home point on the PTZ
// plane, each pixel through the stretched arc model, turned to the target.
inline Tables PlaneTables(const Geo &g, const Win &win, int mountIdx, int32_t dirX, int32_t dirY)
{
    Tables t(win.w, win.h);
    const int32_t hx = g.homeX, hy = g.homeY, cx0 = g.PW >> 1, cy0 = g.PH >> 1;
    const int32_t dx = win.x - hx, dy = win.y - hy;
    const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    // The sign is the reverse of the one in WindowCorners. For a ceiling window 248 above home,
    // pixel offset (u, v) maps to (u, v - 248), so the view lies upright on the plane.
    const float s = mountIdx == 0 ? 1.0f : -1.0f;
    const float invL = 1.0f / (d * s);
    const float G = std::sqrt(static_cast<float>(dirX * dirX + dirY * dirY));
    // acos covers half a turn, so a target below the centre takes the other half. Direction (248,
    // 0) gives phi = 0 and (0, 248) gives 4.71 instead of 1.57.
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
            // The small shift keeps a pixel exactly on the plane's centre row from dividing by
            // zero.
            const float wv = pv + 0.0001f;
            const float f = Q / wv;
            // The angle is widened by 1.2 and the sideways offset scaled by k, which runs from 0.7
            // on the centre row to 1.0 where wv reaches R. For small angles hz is therefore about
            // 0.84 pu near the centre and 1.2 pu at the rim.
            const float a = (pu * 1.2f) / f;
            const float k = ((wv * wv) * 0.3f) / Q + 0.7f;
            const float hz = std::sin(a) * (k * f);
            const float m = std::cos(a) * f - (f - wv);
            const float r = std::sqrt(m * m + hz * hz);
            float theta = r == 0.0f ? 0.0f : std::acos(hz / r);
            if (m > 0.0f)
                theta = static_cast<float>(6.2831852 - static_cast<double>(theta));
            // Adding the two angles turns the picture towards the target. With direction (248, 0),
            // the window centre has hz = 0 and m = -248, so theta is 1.57, phi is 0 and the sine
            // is 1: the pixel lands 248 to the right of the frame's centre, where the request
            // pointed.
            const float ang = phi + theta;
            t.Set(i, j, std::sin(ang) * r + static_cast<float>(g.halfW),
                  std::cos(ang) * r + static_cast<float>(g.halfH));
        }
    }
    return t;
}

// Wall: each row of the window bent into an arc through its two ends, then
// stretched from the wall plane back onto the chord of the usable circle.
inline Tables WallTables(const Geo &g, const Win &win)
{
    Tables t(win.w, win.h);
    const int32_t Rp = g.Rp, w = win.w;
    // Top-left of the window relative to the plane's centre, rounded down to even numbers, also
    // when negative.
    const int32_t x0 = (win.x - Rp - (w >> 1)) & ~1, y0 = (win.y - Rp - (win.h >> 1)) & ~1;
    const float P2 = static_cast<float>(Rp) * static_cast<float>(Rp);
    const float P2i = static_cast<float>(Rp * Rp);
    // Equals the square of half the width, 320 * 320 = 102400 for 640, so N and O agree at u = -w
    // / 2 and the row keeps its height at that end.
    const float E = static_cast<float>(((w / 2) * w) / 2);
    auto root = [](float v) { return v < 0.0f ? 0.0f : std::sqrt(v); };
    for (int32_t i = 0; i < win.h; ++i) {
        for (int32_t j = 0; j < w; ++j) {
            const float yr = static_cast<float>(i + y0);
            const int32_t u = j - w / 2;
            const float xc = static_cast<float>(j + x0);
            // The offset of one, with the sign of the row, keeps the divisor below from reaching
            // zero on row 0.
            const float gs = yr < 0.0f ? -1.0f : 1.0f;
            const float q = P2 / (gs + yr);
            const float K = q * q;
            const float N = root(K - static_cast<float>(u) * static_cast<float>(u));
            const float O = root(K - E);
            // Bends the middle of the row away from the centre. With Rp = 494, width 640 and yr =
            // -100, the arc's radius is about 2416, N - O at u = 0 is about 21.3, and yc is about
            // -121.3.
            const float yc = yr + (N - O) * gs;
            // Half the chord at the bent row, not at the original one. Beyond the circle root
            // gives 0 and the whole row falls on the centre column.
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
        // One generator runs through the three planes in turn, so a seed fixes all the bytes, and
        // a change in the order or size of the Paint calls changes the noise after it.
        std::mt19937 rng(seed);
        Paint(buf_.get(), w, h, 0.0, rng);
        Paint(buf_.get() + LumaBytes(), Half(w), Half(h), 1.3, rng);
        Paint(buf_.get() + LumaBytes() + LumaBytes() / 4, Half(w), Half(h), 2.1, rng);
    }
    // The record borrows the buffer, so the Frame must outlive it. Null chroma pointers leave the
    // chroma position to the contiguous layout.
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
                    // The disc's values lie within 58 to 198 and the ground is 24, before noise of
                    // -6 to 6. Since d is below 1, the index stays inside the table.
                    v = 128.0 + 70.0 * ring[static_cast<size_t>(d * kSteps)] * (0.65 + 0.35 * spoke);
                }
                v += static_cast<double>(rng() % 13) - 6.0;
                p[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                    static_cast<uint8_t>(std::min(255.0, std::max(0.0, v)));
            }
        }
    }

    // The declaration order matters: size_ is computed through LumaBytes(), which reads w_ and h_,
    // and buf_ is allocated with size_.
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

inline uint8_t Sample(const SrcPlane &pl, float sx, float sy, Entry e)
{
    // The column offset is added before the split into whole pixel and fraction, the row offset
    // afterwards as a whole number. An entry of 810 without stretch or offset is 101.25: column
    // 101, weight 0.25 for its right neighbour.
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
    // The blend is truncated, not rounded.
    return static_cast<uint8_t>(TruncF((bottom - top) * fy + top));
}

// The 11-bit fixed-point plane scaler.
inline void ResizePlane(const uint8_t *s, int32_t sw, int32_t sh, uint8_t *d, int32_t dw, int32_t dh)
{
    // Steps are source pixels in units of 1/2048: 688 to 640 gives 2201. The shift needs source
    // sizes below 2^20 to stay within 32 bits.
    const int32_t xs = (sw << 11) / dw, ys = (sh << 11) / dh;
    int32_t a = 0;
    for (int32_t i = 0; i < dh - 1; ++i, a += ys) {
        const int32_t yi = a >> 11, f = a & 2047;
        // The last column, and below it the last row, are interpolated along one direction alone.
        // They start at source position 0 and truncate, unlike the interior, so the interior loops
        // stop one short of both.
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
    // Lines up pixel centres instead of edges. A step of 2201 starts at 1100 - 1024 = 76; when
    // enlarging, the start is negative and is held at 0.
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
            // Both weights have 11 bits, so the sum reaches at most 255 * 2^22, which fits in 32
            // bits. The first shift drops 11 bits and the added 1024 rounds the second.
            d[i * dw + j] = static_cast<uint8_t>(((((bottom - top) * fy + (top << 11)) >> 11) + 1024) >> 11);
        }
    }
    d[dh * dw - 1] = s[sh * sw - 1];
}

// ---------------------------------------------------------------------------
// A whole request, as the library should serve it

struct Expected {
    // Starts as a refusal, so the early returns in Expect report FCU_ERR_PARAM without setting it.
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

inline Expected Expect(const Geo &g, const Frame *src, const FCU_PROC_PARAM_S &q)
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
    // Without a source the corners are published once, with no pull-in and no picture, and their
    // verdict is the result.
    if (src == nullptr) {
        e.ret = e.pub.ret;
        return e;
    }
    // Noted before PullIn overwrites the publication: a window that had to move is still rendered,
    // but the request reports FCU_ERR_PARAM.
    const bool pulled = e.pub.ret != 0;
    e.pullSteps = PullIn(g, e.win, idx, e.pub);
    // A wall window that still does not fit ends here. The other mounts go on to render from the
    // last position, even after 20 steps without a fit.
    if (idx == 2) {
        e.pub = Publish(g, e.win, idx);
        if (e.pub.ret != 0)
            return e;
    }
    // The remainder keeps the sign of the channel, so -1 is refused while -9 passes. The test
    // comes after placement, so the window and corners are already filled in.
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
        // Chroma entries are already in half-size coordinates, so the stretch is the same as for
        // luma and just the offsets are halved.
        const SrcPlane pl = {c, Half(g.srcW), Half(g.srcH), g.ox >> 1, g.oy / 2};
        for (const Entry &en : t.chroma)
            view[at++] = Sample(pl, g.sx, g.sy, en);
    }
    e.rendered = true;
    e.ret = pulled ? FCU_ERR_PARAM : 0;
    e.w = e.placed.outW;
    e.h = e.placed.outH;
    // Holds for ceiling and desktop, whose result is the window itself. A wall request of 640 x
    // 480 at zoom 2 on R = 496 has a 688 x 396 window and is scaled to 640 x 360 below.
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

} // namespace fcu_ref_ptz

#endif // FCU_PTZ_REFERENCE_H
