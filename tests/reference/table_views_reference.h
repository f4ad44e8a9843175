// The reference of the table views (both panoramas, the wall view) and of
// the source copy: the geometry of a configuration and every output pixel
// derived again with the same float and double steps in the same order as
// the library's table builders (see test_views_e2e.cpp).
#ifndef FCU_TABLE_VIEWS_REFERENCE_H
#define FCU_TABLE_VIEWS_REFERENCE_H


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
#include "qm_algo_fcu.h"

namespace fcu_ref_tables {

// ---------------------------------------------------------------------------
// Numeric helpers

using fcu_e2e::Half;
using fcu_e2e::TruncD;
using fcu_e2e::TruncF;

// ---------------------------------------------------------------------------
// Geometry of a configuration

struct Rect {
    float l, r, t, b;
};

struct Geometry {
    int32_t srcW = 0, srcH = 0;
    int32_t workW = 0, workH = 0;
    bool elliptic = false;
    int32_t cropWidth = 0, cropHeight = 0; // elliptic crop size
    int32_t cropX = 0, cropY = 0;          // working frame's top-left in the source
    int32_t cx = 0, cy = 0;                // circle centre in the working frame
    int32_t radius = 0, C = 0;             // circle radius and usable radius (radius - 2)
    float sx = 1.0f, sy = 1.0f;            // stretch back to the crop size
    int32_t panoW = 0, panoH = 0;          // sampled panorama size (table size)
    int32_t lutW = 0, lutH = 0;            // lookup-table view size
};

constexpr int32_t kInnerRadius = 10;

inline Geometry Derive(int32_t W, int32_t H, Rect rc)
{
    Geometry g;
    g.srcW = W;
    g.srcH = H;
    const float fW = static_cast<float>(W), fH = static_cast<float>(H);

    // The branch is chosen on the rectangle as given; a degenerate one is then
    // replaced by the whole frame.
    const int64_t wpx = TruncF((rc.r - rc.l) * fW);
    const int64_t hpx = TruncF((rc.b - rc.t) * fH);
    if (rc.t == rc.b || rc.l == rc.r)
        rc = {0.0f, 1.0f, 0.0f, 1.0f};
    if (std::llabs(wpx - hpx) < 30) {
        rc.l += 0.0005f;
        rc.t += 0.0005f;
        g.workW = TruncF((rc.r - rc.l) * fW) / 8 * 8;
        g.workH = TruncF((rc.b - rc.t) * fH) / 8 * 8;
    } else {
        rc.t += 0.003f;
        g.cropWidth = (rc.r - rc.l > 0.9999f) ? W : (TruncF(fW * (rc.r - rc.l)) + 8) / 8 * 8;
        g.cropHeight = (rc.b - rc.t > 0.9999f) ? H : (TruncF(fH * (rc.b - rc.t)) + 4) / 4 * 4;
        g.workW = g.workH = g.cropHeight;
        g.elliptic = true;
    }
    g.cropX = TruncF(std::max(0.0f, fW * rc.l));
    g.cropY = TruncF(std::max(0.0f, fH * rc.t));

    const float fWork = static_cast<float>(g.workW), fWorkH = static_cast<float>(g.workH);
    g.radius = std::min(TruncF(fWork * 0.5f), TruncF(fWorkH * 0.5f));
    g.cx = TruncF(fWork * 0.5f + 0.5f);
    g.cy = TruncF(fWorkH * 0.5f + 0.5f);
    g.C = g.radius - 2;
    if (g.elliptic) {
        g.sx = static_cast<float>(g.cropWidth) / fWork;
        g.sy = static_cast<float>(g.cropHeight) / fWorkH;
    }

    // Panorama: nominal size from the usable radius, sampled at half size for
    // circles above 800 pixels.
    const int32_t nominalH = (g.C - kInnerRadius) & ~1;
    const int32_t nominalW = TruncD(static_cast<double>(g.C) * 6.2831852) & ~7;
    g.panoW = g.C > 800 ? ((nominalW >> 1) & ~7) : nominalW;
    g.panoH = g.C > 800 ? ((nominalH >> 1) & ~3) : nominalH;

    g.lutW = (2 * g.C / 8) * 8;
    g.lutH = ((18 * g.C / 16) / 4) * 4;
    return g;
}

// What one plane's tables are built from: the circle and offsets in that
// plane's pixels, and the extent of the source plane they index.
struct PlaneGeom {
    int32_t cx, cy, inner, outer, ox, oy;
    int32_t planeW, planeRows, stride;
};

inline PlaneGeom PlaneOf(const Geometry &g, bool chroma)
{
    if (!chroma)
        return {g.cx, g.cy, kInnerRadius, g.C, g.cropX, g.cropY, g.srcW, g.srcH, g.srcW};
    return {g.cx >> 1,    g.cy >> 1,    kInnerRadius >> 1, g.C >> 1,    g.cropX >> 1,
            g.cropY >> 1, Half(g.srcW), Half(g.srcH),      Half(g.srcW)};
}

inline int32_t Offset(const PlaneGeom &p, int32_t x, int32_t y)
{
    x = std::min(std::max(x, 0), p.planeW - 1);
    y = std::min(std::max(y, 0), p.planeRows - 1);
    return x + y * p.stride;
}

// A table: one source offset per output pixel, row-major.
struct Table {
    int32_t w = 0, h = 0;
    std::vector<int32_t> at;
    int32_t operator()(int32_t row, int32_t col) const
    {
        return at[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)];
    }
};

// ---------------------------------------------------------------------------
// Reference tables

// 360-degree table of a ceiling (mount index 0) or desktop (1) camera. Column
// 0 looks from the centre straight down the source image; the ceiling table's
// row 0 samples the outer radius, the desktop table's row 0 the inner one.
inline Table PanoTable(const Geometry &g, int mountIdx, bool chroma)
{
    const PlaneGeom p = PlaneOf(g, chroma);
    Table t;
    t.w = chroma ? Half(g.panoW) : g.panoW;
    t.h = chroma ? Half(g.panoH) : g.panoH;
    t.at.resize(static_cast<size_t>(t.w) * static_cast<size_t>(t.h));
    const float step = static_cast<float>(p.inner - p.outer) / static_cast<float>(t.h);
    const float fcx = static_cast<float>(p.cx), fcy = static_cast<float>(p.cy);
    const float fox = static_cast<float>(p.ox), foy = static_cast<float>(p.oy);
    for (int32_t j = 0; j < t.w; ++j) {
        const float theta = static_cast<float>(static_cast<double>(j) * 6.2831852 / static_cast<double>(t.w));
        const float sn = std::sin(theta), cs = std::cos(theta);
        for (int32_t k = 0; k < t.h; ++k) {
            const float dk = static_cast<float>(k) * step;
            float rho, fx;
            if (mountIdx == 0) {
                rho = static_cast<float>(p.outer) + dk;
                fx = (((fcx - rho * sn) * g.sx) + fox) + 0.5f;
            } else {
                rho = static_cast<float>(p.inner) - dk;
                fx = (((rho * sn) + fcx) * g.sx + fox) + 0.5f;
            }
            const float fy = ((((rho * cs) + fcy) * g.sy) + foy) + 0.5f;
            t.at[static_cast<size_t>(k) * static_cast<size_t>(t.w) + static_cast<size_t>(j)] =
                Offset(p, TruncF(fx), TruncF(fy));
        }
    }
    return t;
}

// Chord-stretch table of the lookup-table view: output row j samples source
// row cy + j, its columns spread over the circle's chord at that height.
inline Table ChordTable(const Geometry &g, bool chroma)
{
    const PlaneGeom p = PlaneOf(g, chroma);
    Table t;
    t.w = chroma ? Half(g.lutW) : g.lutW;
    t.h = chroma ? Half(g.lutH) : g.lutH;
    t.at.resize(static_cast<size_t>(t.w) * static_cast<size_t>(t.h));
    const int32_t hw = t.w >> 1, hh = t.h >> 1, C = p.outer;
    size_t i = 0;
    for (int32_t j = -hh; j < hh; ++j) {
        const double F = std::sqrt(static_cast<double>(static_cast<float>(C * C - j * j)));
        const int32_t y =
            TruncD(static_cast<double>((static_cast<float>(p.cy + j) * g.sy) + static_cast<float>(p.oy)) + 0.5);
        for (int32_t k = -hw; k < hw; ++k) {
            const double dx = ((((static_cast<double>(k) * F) / static_cast<double>(C) + static_cast<double>(p.cx)) *
                                static_cast<double>(g.sx)) +
                               static_cast<double>(p.ox)) +
                              0.5;
            t.at[i++] = Offset(p, TruncD(dx), y);
        }
    }
    return t;
}

// ---------------------------------------------------------------------------
// Source frames

// A contiguous I420 frame as a heap block of exactly the extent the library
// assumes for a source without chroma pointers: U after the luma plane, V
// (W * H) / 4 bytes after U, V of ((W + 1) >> 1) x ((H + 1) >> 1) bytes.
class Frame {
  public:
    Frame(int32_t w, int32_t h, uint32_t seed)
        : w_(w), h_(h), size_(LumaBytes() + static_cast<size_t>(w) * static_cast<size_t>(h) / 4 +
                              static_cast<size_t>(Half(w)) * static_cast<size_t>(Half(h))),
          buf_(new uint8_t[size_])
    {
        std::mt19937 rng(seed);
        for (size_t i = 0; i + 4 <= size_; i += 4) {
            const uint32_t r = static_cast<uint32_t>(rng());
            std::memcpy(&buf_[i], &r, 4);
        }
        for (size_t i = size_ & ~size_t{3}; i < size_; ++i)
            buf_[i] = static_cast<uint8_t>(rng());
        Paint(Y(), w, h);
        Paint(U(), Half(w), static_cast<int32_t>((LumaBytes() / 4) / static_cast<size_t>(Half(w))));
        Paint(V(), Half(w), Half(h));
    }
    FCU_IMAGE_S Image() const { return {w_, h_, buf_.get(), nullptr, nullptr}; }
    size_t LumaBytes() const { return static_cast<size_t>(w_) * static_cast<size_t>(h_); }
    const uint8_t *Y() const { return buf_.get(); }
    const uint8_t *U() const { return Y() + LumaBytes(); }
    const uint8_t *V() const { return U() + LumaBytes() / 4; }
    size_t Size() const { return size_; }

  private:
    uint8_t *Y() { return buf_.get(); }
    uint8_t *U() { return Y() + LumaBytes(); }
    uint8_t *V() { return U() + LumaBytes() / 4; }
    // Rings and spokes around the plane's centre over noise, so that
    // neighbouring pixels differ. The whole block is noise first, so that the
    // tail of an odd-sized U plane is set as well.
    static void Paint(uint8_t *p, int32_t w, int32_t rows)
    {
        for (int32_t y = 0; y < rows; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const int64_t dx = 2 * x - w, dy = 2 * y - rows;
                const int ring = static_cast<int>((dx * dx + dy * dy) >> 12) & 1;
                const int spoke = ((dx < 0) != (dy < 0)) != (std::llabs(dx) < std::llabs(dy)) ? 1 : 0;
                uint8_t &b = p[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
                b = static_cast<uint8_t>(30 + 120 * ring + 60 * spoke + (b & 31));
            }
        }
    }

    int32_t w_, h_;
    size_t size_;
    std::unique_ptr<uint8_t[]> buf_;
};

// ---------------------------------------------------------------------------
// Expected views

struct Expected {
    int32_t w = 0, h = 0;
    size_t lumaBytes = 0, chromaBytes = 0; // bytes of the luma plane and of one chroma plane
    std::vector<uint8_t> bytes;
};

// Every output byte through a pair of tables (luma, and chroma for U and V):
// the lookup-table view, or the unturned strip of a panorama.
inline Expected Sampled(const Table &lutY, const Table &lutC, const Frame &src)
{
    Expected e;
    e.w = lutY.w;
    e.h = lutY.h;
    e.lumaBytes = lutY.at.size();
    e.chromaBytes = lutC.at.size();
    e.bytes.reserve(e.lumaBytes + 2 * e.chromaBytes);
    for (const int32_t v : lutY.at)
        e.bytes.push_back(src.Y()[v]);
    for (const uint8_t *s : {src.U(), src.V()})
        for (const int32_t v : lutC.at)
            e.bytes.push_back(s[v]);
    return e;
}

// A panorama of one mount, 360-degree or two-half, from its unturned strip.
// The turn is taken in columns of the sampled width; an odd turn is lowered by
// one so that the chroma turn is exactly half of it. The two-half view of a
// ceiling camera starts half a turn later; it shows the left half of the
// turned strip above its right half.
inline Expected PanoView(const Expected &strip, bool halves, int mountIdx, float angle)
{
    const int32_t W = strip.w;
    int32_t shift = TruncF(static_cast<float>(W) * (angle / (halves ? 180.0f : 360.0f)));
    if (halves && mountIdx == 0)
        shift += W >> 1;
    shift &= ~1;

    Expected e = strip;
    e.w = halves ? W >> 1 : W;
    e.h = halves ? 2 * strip.h : strip.h;

    auto plane = [halves](const uint8_t *s, int32_t w, int32_t h, int32_t turn, uint8_t *d) {
        // A turn of a moves the picture a columns to the right: each row starts
        // with the last a columns of the unturned row. A negative multiple of
        // the width gives a = w, which turns nothing.
        const size_t a = static_cast<size_t>(turn >= 0 ? turn % w : w + turn % w);
        const size_t n = static_cast<size_t>(w), half = n >> 1;
        std::vector<uint8_t> row(n);
        for (size_t k = 0; k < static_cast<size_t>(h); ++k) {
            const uint8_t *in = s + k * n;
            std::copy(in + (n - a), in + n, row.begin());
            std::copy(in, in + (n - a), row.begin() + static_cast<std::ptrdiff_t>(a));
            if (!halves) {
                std::copy(row.begin(), row.end(), d + k * n);
            } else {
                std::copy(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(half), d + k * half);
                std::copy(row.begin() + static_cast<std::ptrdiff_t>(half), row.end(),
                          d + (static_cast<size_t>(h) + k) * half);
            }
        }
    };
    const int32_t wc = Half(W), hc = Half(strip.h);
    plane(strip.bytes.data(), W, strip.h, shift, e.bytes.data());
    plane(strip.bytes.data() + strip.lumaBytes, wc, hc, shift / 2, e.bytes.data() + e.lumaBytes);
    plane(strip.bytes.data() + strip.lumaBytes + strip.chromaBytes, wc, hc, shift / 2,
          e.bytes.data() + e.lumaBytes + e.chromaBytes);
    return e;
}

// The source copy: the luma plane and (W * H) / 4 bytes of each chroma plane,
// which for a contiguous source is the front of the frame.
inline Expected SourceView(const Frame &src, int32_t w, int32_t h)
{
    Expected e;
    e.w = w;
    e.h = h;
    e.lumaBytes = src.LumaBytes();
    e.chromaBytes = src.LumaBytes() / 4;
    e.bytes.assign(src.Y(), src.Y() + e.lumaBytes + 2 * e.chromaBytes);
    return e;
}

} // namespace fcu_ref_tables

#endif // FCU_TABLE_VIEWS_REFERENCE_H
