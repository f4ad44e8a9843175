// Shared pieces of the fuzz targets: reading typed values from the fuzzer's
// bytes, the promise check that ends a run, the handles the targets keep
// alive across inputs. Result sizes come from tools/common/fcu_result_size.h.
// Targets use the public header only.
#ifndef FCU_FUZZ_COMMON_H
#define FCU_FUZZ_COMMON_H

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "fcu_result_size.h"
#include "qm_algo_fcu.h"

// A broken promise of the header is a finding like a sanitizer report.
#define FCU_PROMISE(cond)                                                                                              \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "broken promise at %s:%d: %s\n", __FILE__, __LINE__, #cond);                          \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace fcu_fuzz {

// Consumes the fuzzer's bytes front to back; past the end every value is 0.
class Input {
  public:
    Input(const uint8_t *p, size_t n) : p_(p), n_(n) {}

    size_t Left() const { return n_; }

    uint8_t U8()
    {
        if (n_ == 0) {
            return 0;
        }
        n_--;
        return *p_++;
    }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) {
            v |= static_cast<uint32_t>(U8()) << (8 * i);
        }
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float RawF32()
    {
        const uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    }

    // A fraction: mostly from a table of meaningful and hostile values, else
    // any bit pattern.
    float Fraction()
    {
        static const float kTable[] = {0.0f,   0.5f,   1.0f,  0.25f,   0.75f,   0.1f,     0.9f,     0.999f,
                                       0.001f, -0.5f,  1.5f,  -0.0f,   0.3f,    0.6f,     2.0f,     -1.0f,
                                       1e10f,  -1e10f, 1e30f, -1e30f,  3e38f,   -3e38f,   1e-30f,   0.125f,
                                       0.13f,  0.31f,  1.7f,  0.0001f, 0.9999f, 1.00001f, 0.49999f, 0.0005f};
        const uint8_t b = U8();
        if (b < 0xC0) {
            return kTable[b % (sizeof kTable / sizeof kTable[0])];
        }
        if (b < 0xC8) {
            return b & 1 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        }
        if (b < 0xD0) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        if (b < 0xE0) {
            return static_cast<float>(U8()) / 255.0f;
        }
        return RawF32();
    }

    // An integer near the small range given, or any value.
    int32_t Small(int32_t iLo, int32_t iHi)
    {
        const uint8_t b = U8();
        if (b < 0xE0) {
            const uint32_t span = static_cast<uint32_t>(iHi - iLo) + 1u;
            const uint32_t v = (static_cast<uint32_t>(U8()) << 8 | U8()) % span;
            return iLo + static_cast<int32_t>(v);
        }
        static const int32_t kEdges[] = {0, -1, 1, INT32_MIN, INT32_MAX, 10240, 10241, 8192, 65536, -65536};
        if (b < 0xF0) {
            return kEdges[b % (sizeof kEdges / sizeof kEdges[0])];
        }
        return I32();
    }

    template <size_t N> int32_t OneOf(const int32_t (&a)[N])
    {
        const uint8_t b = U8();
        if (b < 0xF0) {
            return a[b % N];
        }
        return I32();
    }

  private:
    const uint8_t *p_;
    size_t n_;
};

// Every view mode code the header lists, and one code it does not.
inline const int32_t kViewModes[] = {0x500,   0x1000, 0x40000, 0x100,   0x50000, 0x200,  0x2000,
                                     0x10000, 0x300,  0x3000,  0x20000, 0x700,   0x12345};
inline const int32_t kMounts[] = {FCU_MOUNT_WALL, FCU_MOUNT_DESKTOP, FCU_MOUNT_CEILING, 0, 4};

inline bool IsOneOf(int32_t v, std::initializer_list<int32_t> l)
{
    for (int32_t x : l) {
        if (v == x) {
            return true;
        }
    }
    return false;
}

inline bool SameBits(const void *a, const void *b, size_t n)
{
    return std::memcmp(a, b, n) == 0;
}

// View flag of a view mode code, as the header's table of codes gives it:
// written out here, not taken from the library, so that the targets check
// the library against the header rather than against itself.
inline int32_t ViewFlagOf(int32_t iMode)
{
    switch (iMode) {
    case 0x500:
    case 0x1000:
    case 0x40000:
        return FCU_VIEW_SOURCE;
    case 0x100:
    case 0x50000:
        return FCU_VIEW_PTZ;
    case 0x200:
    case 0x2000:
    case 0x10000:
        return FCU_VIEW_PANO180;
    case 0x300:
    case 0x3000:
    case 0x20000:
        return FCU_VIEW_PANO360;
    default:
        return FCU_VIEW_REMAP;
    }
}

// A configuration the targets keep alive across inputs.
struct Config {
    int32_t iW, iH;
    float af32Rect[4];
    int32_t iTableMode;
    bool bCtrl; // controlled once after Init, so that outlines are served
};

// Small configurations: circular, elliptic, cut by the frame, odd sides,
// without tables, never controlled.
inline const Config kConfigs[] = {
    {256, 256, {0, 1, 0, 1}, 1, true},
    {320, 240, {0.1f, 0.9f, 0, 1}, 1, true},
    {200, 150, {-0.1f, 1.1f, -0.05f, 1.0f}, 1, true},
    {97, 61, {0, 1, 0, 1}, 1, true},
    {240, 240, {0, 1, 0, 1}, 0, true},
    {256, 256, {0, 1, 0, 1}, 1, false},
    {720, 720, {0, 1, 0, 1}, 1, true}, // radius above the small-circle limits
};
constexpr int kConfigNum = sizeof kConfigs / sizeof kConfigs[0];

inline FCU_INIT_PARAM_S Record(const Config &c, int32_t iTableMode)
{
    FCU_INIT_PARAM_S st{};
    st.iSrcWidth = c.iW;
    st.iSrcHeight = c.iH;
    st.iTableMode = iTableMode;
    st.f32Left = c.af32Rect[0];
    st.f32Right = c.af32Rect[1];
    st.f32Top = c.af32Rect[2];
    st.f32Bottom = c.af32Rect[3];
    return st;
}

// A configuration index: mostly one of the small ones, now and then the
// large circle, which costs more per request.
inline int PickConfig(Input &in)
{
    const uint8_t b = in.U8();
    return b >= 0xF8 ? kConfigNum - 1 : b % (kConfigNum - 1);
}

// The handle of configuration i, made on first use and kept to the end.
inline void *ConfiguredHandle(int i, FCU_GEOMETRY_S *pstGeo)
{
    static void *apv[kConfigNum];
    static FCU_GEOMETRY_S astGeo[kConfigNum];
    if (apv[i] == nullptr) {
        const Config &c = kConfigs[i];
        void *pv = QmAlgo_FCU_Creat(1);
        FCU_PROMISE(pv != nullptr);
        FCU_INIT_PARAM_S st = Record(c, c.iTableMode);
        FCU_PROMISE(QmAlgo_FCU_Init(pv, &st) == 0);
        if (c.bCtrl) {
            st.iTableMode = 0;
            FCU_PROMISE(QmAlgo_FCU_Ctrl(pv, &st) == 0);
        }
        FCU_PROMISE(QmAlgo_FCU_GetGeometry(pv, &astGeo[i]) == 0);
        apv[i] = pv;
    }
    if (pstGeo != nullptr) {
        *pstGeo = astGeo[i];
    }
    return apv[i];
}

// A frame request: every member from the fuzzer, the result size up to
// iOutMax, and for an outline request a non-zero iOutline (read after the
// size, so that both kinds of request share their bytes' meaning).
inline FCU_PROC_PARAM_S ReadRequest(Input &in, int32_t iOutMax, bool bOutline)
{
    FCU_PROC_PARAM_S q{};
    q.iReserved0 = in.U8();
    q.iMountType = in.OneOf(kMounts);
    q.iViewMode = in.OneOf(kViewModes);
    q.iPtzChannel = in.Small(-20, 20);
    q.f32PosX = in.Fraction();
    q.f32PosY = in.Fraction();
    q.f32Zoom = in.Fraction() * 4.0f;
    q.iOutWidth = in.Small(-16, iOutMax);
    q.iOutHeight = in.Small(-16, iOutMax);
    q.iOutline = bOutline ? in.U8() | 1 : 0;
    q.f32Angle = in.Fraction() * 360.0f;
    q.iSizeMode = in.U8() & 1 ? FCU_SIZE_MODE_MAX : in.Small(-2, 6);
    return q;
}

// A frame request on one of the kept handles, and a byte that shapes the
// call around it (source, result, layout).
struct FrameCase {
    int iCfg;
    FCU_GEOMETRY_S g;
    void *pv;
    FCU_PROC_PARAM_S q;
    uint8_t u8Shape;
};

inline FrameCase ReadFrameCase(Input &in)
{
    FrameCase c{};
    c.iCfg = PickConfig(in);
    c.pv = ConfiguredHandle(c.iCfg, &c.g);
    c.q = ReadRequest(in, 480, false);
    c.u8Shape = in.U8();
    return c;
}

// A contiguous source frame of the configured size in an exact-size block,
// with the plane pointers the header's placement gives.
struct Source {
    Source(int32_t w, int32_t h, uint8_t u8Seed)
        : luma(static_cast<size_t>(w) * h), chroma(static_cast<size_t>((w + 1) >> 1) * ((h + 1) >> 1)),
          buf(luma + luma / 4 + chroma)
    {
        for (size_t i = 0; i < buf.size(); i++) {
            buf[i] = static_cast<uint8_t>(i * 31u + u8Seed);
        }
        img = {w, h, buf.data(), nullptr, nullptr};
    }
    size_t luma, chroma;
    std::vector<uint8_t> buf;
    FCU_IMAGE_S img;
};

} // namespace fcu_fuzz

#endif // FCU_FUZZ_COMMON_H
