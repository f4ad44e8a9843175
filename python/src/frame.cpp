// Frame rearranging and colour conversion for the Python package.
//
// In libyuv's naming "RGB24" is B, G, R in memory (OpenCV's BGR) and "RAW"
// is R, G, B; the plain I420 functions are BT.601 limited range and the J420
// ones full range, the same choices the fcu program makes for its pictures.
#include "frame.h"

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>

#include <cstdlib>
#include <cstring>

namespace qm_fcu_py {
namespace {

// Copies a plane of `rowBytes` x `rows` into rows back to back.
void PackPlane(const uint8_t *src, ptrdiff_t stride, size_t rowBytes, int32_t rows, uint8_t *dst)
{
    if (stride == static_cast<ptrdiff_t>(rowBytes)) {
        std::memcpy(dst, src, rowBytes * static_cast<size_t>(rows));
        return;
    }
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(dst + rowBytes * static_cast<size_t>(r), src + stride * r, rowBytes);
}

bool Packed(const FrameDesc &f, int plane, size_t rowBytes)
{
    return f.stride[plane] == static_cast<ptrdiff_t>(rowBytes);
}

} // namespace

void Buffer::Free::operator()(uint8_t *p) const
{
    std::free(p);
}

Buffer AllocateBuffer(size_t bytes)
{
    Buffer b;
    b.data.reset(static_cast<uint8_t *>(std::malloc(bytes == 0 ? 1 : bytes)));
    if (!b.data)
        throw LibraryError{FCU_ERR_NOMEM, "cannot allocate " + std::to_string(bytes) + " bytes for a frame"};
    b.size = bytes;
    return b;
}

void BGRToI420(const uint8_t *bgr, ptrdiff_t stride, int32_t width, int32_t height, bool fullRange, uint8_t *i420)
{
    const int32_t wc = ChromaSide(width);
    uint8_t *y = i420;
    uint8_t *u = y + static_cast<size_t>(width) * static_cast<size_t>(height);
    uint8_t *v = u + static_cast<size_t>(wc) * static_cast<size_t>(ChromaSide(height));
    const int s = static_cast<int>(stride);
    const int ret = fullRange ? libyuv::RGB24ToJ420(bgr, s, y, width, u, wc, v, wc, width, height)
                              : libyuv::RGB24ToI420(bgr, s, y, width, u, wc, v, wc, width, height);
    if (ret != 0)
        throw LibraryError{FCU_ERR_PARAM, "libyuv refuses to convert a " + std::to_string(width) + "x" +
                                              std::to_string(height) + " BGR frame"};
}

FCU_IMAGE_S LibrarySource(const FrameDesc &f, bool fullRange, SourceScratch &scratch)
{
    const size_t w = static_cast<size_t>(f.width);
    const size_t wc = static_cast<size_t>(ChromaSide(f.width));
    const int32_t hc = ChromaSide(f.height);
    const size_t luma = w * static_cast<size_t>(f.height);
    const size_t chroma = wc * static_cast<size_t>(hc);

    FCU_IMAGE_S img{};
    img.iWidth = f.width;
    img.iHeight = f.height;
    // The library reads a source through non-const pointers; it never writes
    // the planes of a source.
    if (f.format == Format::I420 && Packed(f, 0, w) && Packed(f, 1, wc) && Packed(f, 2, wc)) {
        img.pu8Y = const_cast<uint8_t *>(f.plane[0]);
        img.pu8U = const_cast<uint8_t *>(f.plane[1]);
        img.pu8V = const_cast<uint8_t *>(f.plane[2]);
        return img;
    }

    scratch.bytes.resize(luma + 2 * chroma);
    uint8_t *y = scratch.bytes.data();
    uint8_t *u = y + luma;
    uint8_t *v = u + chroma;
    switch (f.format) {
    case Format::I420:
        PackPlane(f.plane[0], f.stride[0], w, f.height, y);
        PackPlane(f.plane[1], f.stride[1], wc, hc, u);
        PackPlane(f.plane[2], f.stride[2], wc, hc, v);
        break;
    case Format::NV12:
        // A packed luma plane is read where it lies; only the chroma pairs
        // are split.
        if (Packed(f, 0, w)) {
            y = const_cast<uint8_t *>(f.plane[0]);
        } else {
            PackPlane(f.plane[0], f.stride[0], w, f.height, y);
        }
        libyuv::SplitUVPlane(f.plane[1], static_cast<int>(f.stride[1]), u, static_cast<int>(wc), v,
                             static_cast<int>(wc), static_cast<int>(wc), hc);
        break;
    case Format::BGR:
        BGRToI420(f.plane[0], f.stride[0], f.width, f.height, fullRange, y);
        break;
    }
    img.pu8Y = y;
    img.pu8U = u;
    img.pu8V = v;
    return img;
}

I420Planes PlanesOf(const I420Result &r)
{
    const uint8_t *base = r.buffer.data.get();
    return I420Planes{base, base + r.offsetU, base + r.offsetV, r.width, r.height};
}

Buffer ToNV12(const I420Planes &p)
{
    const size_t luma = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    const int wc = ChromaSide(p.width);
    const int hc = ChromaSide(p.height);
    Buffer out = AllocateBuffer(luma + 2 * static_cast<size_t>(wc) * static_cast<size_t>(hc));
    std::memcpy(out.data.get(), p.y, luma);
    libyuv::MergeUVPlane(p.u, wc, p.v, wc, out.data.get() + luma, 2 * wc, wc, hc);
    return out;
}

Buffer ToBGR(const I420Planes &p, bool fullRange)
{
    const size_t rowBytes = 3 * static_cast<size_t>(p.width);
    Buffer out = AllocateBuffer(rowBytes * static_cast<size_t>(p.height));
    const int wc = ChromaSide(p.width);
    const int s = static_cast<int>(rowBytes);
    const int ret = fullRange
                        ? libyuv::J420ToRGB24(p.y, p.width, p.u, wc, p.v, wc, out.data.get(), s, p.width, p.height)
                        : libyuv::I420ToRGB24(p.y, p.width, p.u, wc, p.v, wc, out.data.get(), s, p.width, p.height);
    if (ret != 0)
        throw LibraryError{FCU_ERR_PARAM, "libyuv refuses to convert a " + std::to_string(p.width) + "x" +
                                              std::to_string(p.height) + " frame to BGR"};
    return out;
}

} // namespace qm_fcu_py
