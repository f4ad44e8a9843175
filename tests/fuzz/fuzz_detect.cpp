// The circle detector on fuzzed luma planes: a drawn disc with noise, raw
// bytes, or a flat plane, of any size and stride, in an exact-size block
// (rows are read only inside the width). A result is finite, its rectangle
// agrees with its centre and radii and names a part of the frame; a failure
// writes nothing; several frames of which one is given agree with one frame.
#include "fuzz_common.h"

using namespace fcu_fuzz;

namespace {

uint32_t Next(uint32_t &s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

void Draw(Input &in, std::vector<uint8_t> &plane, int32_t w, int32_t h, int32_t iStride)
{
    const uint8_t u8Mode = in.U8() % 4;
    if (u8Mode == 0) {
        const uint8_t u8Flat = in.U8();
        for (int32_t y = 0; y < h; y++) {
            std::memset(plane.data() + static_cast<size_t>(y) * iStride, u8Flat, static_cast<size_t>(w));
        }
        return;
    }
    if (u8Mode == 1) {
        // The rest of the input, tiled.
        std::vector<uint8_t> raw;
        while (in.Left() > 0 && raw.size() < 4096) {
            raw.push_back(in.U8());
        }
        if (raw.empty()) {
            raw.push_back(0);
        }
        size_t k = 0;
        for (int32_t y = 0; y < h; y++) {
            for (int32_t x = 0; x < w; x++) {
                plane[static_cast<size_t>(y) * iStride + x] = raw[k++ % raw.size()];
            }
        }
        return;
    }
    // A bright disc (an ellipse) on a dark ground, with noise.
    const float cx = (static_cast<float>(in.U8()) / 255.0f * 1.4f - 0.2f) * static_cast<float>(w);
    const float cy = (static_cast<float>(in.U8()) / 255.0f * 1.4f - 0.2f) * static_cast<float>(h);
    const float rx = (0.05f + static_cast<float>(in.U8()) / 255.0f) * static_cast<float>(std::max(w, h)) * 0.6f;
    const float ry = u8Mode == 3 ? rx : (0.05f + static_cast<float>(in.U8()) / 255.0f) * static_cast<float>(h) * 0.6f;
    const int iIn = in.U8();
    const int iOut = in.U8() / 4;
    const int iNoise = in.U8() % 64;
    uint32_t s = in.U32() | 1u;
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            const float dx = (static_cast<float>(x) + 0.5f - cx) / rx;
            const float dy = (static_cast<float>(y) + 0.5f - cy) / ry;
            int v = dx * dx + dy * dy <= 1.0f ? iIn : iOut;
            if (iNoise > 0) {
                v += static_cast<int>(Next(s) % static_cast<uint32_t>(2 * iNoise + 1)) - iNoise;
            }
            plane[static_cast<size_t>(y) * iStride + x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
}

void CheckResult(const FCU_CIRCLE_S &c, int32_t w, int32_t h)
{
    const float af[] = {c.f32Left,    c.f32Right,   c.f32Top,     c.f32Bottom, c.f32Confidence,
                        c.f32CenterX, c.f32CenterY, c.f32RadiusX, c.f32RadiusY};
    for (float f : af) {
        FCU_PROMISE(std::isfinite(f));
    }
    FCU_PROMISE(c.iElliptic == 0 || c.iElliptic == 1);
    FCU_PROMISE(c.f32Confidence >= 0.0f && c.f32Confidence <= 1.0f);
    FCU_PROMISE(c.f32RadiusX > 0.0f && c.f32RadiusY > 0.0f);
    FCU_PROMISE(c.f32Left < c.f32Right && c.f32Top < c.f32Bottom);
    // The rectangle is the ellipse's bounding box in fractions of the plane.
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b)); };
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    FCU_PROMISE(near(c.f32Left, (c.f32CenterX - c.f32RadiusX) / fw));
    FCU_PROMISE(near(c.f32Right, (c.f32CenterX + c.f32RadiusX) / fw));
    FCU_PROMISE(near(c.f32Top, (c.f32CenterY - c.f32RadiusY) / fh));
    FCU_PROMISE(near(c.f32Bottom, (c.f32CenterY + c.f32RadiusY) / fh));
    // A rectangle Init takes: some part of it inside the frame.
    FCU_PROMISE(c.f32Left < 1.0f && c.f32Right > 0.0f && c.f32Top < 1.0f && c.f32Bottom > 0.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t uSize)
{
    Input in(pData, uSize);
    const int32_t w = in.Small(16, 256);
    const int32_t h = (in.U8() & 1) ? w : in.Small(16, 256);
    const uint8_t u8Pad = in.U8();
    const int64_t i64Stride = (u8Pad & 0x80) ? int64_t{w} - 1 - (u8Pad & 7) : int64_t{w} + (u8Pad & 0x3F);
    const int32_t iStride = static_cast<int32_t>(std::clamp<int64_t>(i64Stride, INT32_MIN, INT32_MAX));
    const int iFrames = (in.U8() & 3) == 3 ? 1 + in.U8() % 4 : 0; // 0: the one-frame entry point
    const bool bValid = w >= 16 && w <= 10240 && h >= 16 && h <= 10240 && iStride >= w;
    // Larger planes cost more than they teach; sizes out of range are tried
    // for the refusal alone, with a plane the call must not read.
    const bool bSmall = bValid && static_cast<int64_t>(iStride) * h <= (4 << 20);

    if (bValid && !bSmall) {
        return 0;
    }
    const int iPlanes = std::max(iFrames, 1);
    std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(iPlanes));
    std::vector<const uint8_t *> ptrs(static_cast<size_t>(iPlanes));
    static const uint8_t u8Dummy[16] = {};
    for (int i = 0; i < iPlanes; i++) {
        if (bSmall) {
            planes[i].assign(static_cast<size_t>(h - 1) * iStride + static_cast<size_t>(w), 0x33);
            Draw(in, planes[i], w, h, iStride);
            ptrs[i] = planes[i].data();
        } else {
            ptrs[i] = u8Dummy; // never read: the call must refuse first
        }
    }
    const std::vector<std::vector<uint8_t>> copies = planes;

    FCU_CIRCLE_S stOut;
    std::memset(&stOut, 0x5A, sizeof stOut);
    const FCU_CIRCLE_S stMark = stOut;
    const int32_t iRet = iFrames == 0 ? QmAlgo_FCU_DetectCircle(ptrs[0], w, h, iStride, &stOut)
                                      : QmAlgo_FCU_DetectCircleFrames(ptrs.data(), iFrames, w, h, iStride, &stOut);

    FCU_PROMISE(IsOneOf(iRet, {0, FCU_ERR_PARAM, FCU_ERR_NULLPTR, FCU_ERR_NOMEM, FCU_ERR_NOCIRCLE}));
    FCU_PROMISE(planes == copies);
    if (!bValid) {
        FCU_PROMISE(iRet == FCU_ERR_PARAM);
    }
    if (iRet != 0) {
        FCU_PROMISE(SameBits(&stOut, &stMark, sizeof stOut));
        return 0;
    }
    CheckResult(stOut, w, h);
    if (iFrames == 1) {
        FCU_CIRCLE_S stOne;
        FCU_PROMISE(QmAlgo_FCU_DetectCircle(ptrs[0], w, h, iStride, &stOne) == 0);
        FCU_PROMISE(SameBits(&stOne, &stOut, sizeof stOut));
    }
    FCU_PROMISE(QmAlgo_FCU_DetectCircle(ptrs[0], w, h, iStride, nullptr) == FCU_ERR_NULLPTR);
    return 0;
}
