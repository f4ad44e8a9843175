// Frame rearranging and colour conversion for the Python package.
//
// In libyuv's naming "RGB24" is B, G, R in memory (OpenCV's BGR) and "RAW"
// is R, G, B; the plain I420 functions are BT.601 limited range and the J420
// ones full range, the same choices the fcu program makes for its pictures.
#include "frame.h"

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>

#include <cstdlib>
#include <cstring>

namespace qm_fcu_py {
namespace {

// Copies a plane of `rowBytes` x `rows` into rows back to back.
void PackPlane(const uint8_t *src, ptrdiff_t stride, size_t rowBytes, int32_t rows, uint8_t *dst)
{
    // Without padding between rows the plane is one run of bytes, so a single copy does.
    if (stride == static_cast<ptrdiff_t>(rowBytes)) {
        std::memcpy(dst, src, rowBytes * static_cast<size_t>(rows));
        return;
    }
    // Copies `rowBytes` per row and steps by `stride`, so padding is never read, not even after
    // the last row. The offset is signed, so a negative stride walks upwards through memory.
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(dst + rowBytes * static_cast<size_t>(r), src + stride * r, rowBytes);
}

} // namespace

// Pairs with the `malloc` in AllocateBuffer; memory from `new` must not be put in a Buffer.
void Buffer::Free::operator()(uint8_t *p) const
{
    std::free(p);
}

Buffer AllocateBuffer(size_t bytes)
{
    Buffer b;
    // `malloc(0)` may return null, which the check below would take for a failure. An empty
    // request therefore takes one byte, while `size` still reports 0.
    b.data.reset(static_cast<uint8_t *>(std::malloc(bytes == 0 ? 1 : bytes)));
    if (!b.data)
        throw LibraryError{FCU_ERR_NOMEM, "cannot allocate " + std::to_string(bytes) + " bytes for a frame"};
    b.size = bytes;
    return b;
}

// Writes Y, U and V back to back without row padding, so `i420` must have room for the luma plane
// plus two chroma planes. A 4x2 frame puts U at offset 8 and V at 10, 12 bytes in all.
void BGRToI420(const uint8_t *bgr, ptrdiff_t stride, int32_t width, int32_t height, bool fullRange, uint8_t *i420)
{
    const int32_t wc = ChromaSide(width);
    uint8_t *y = i420;
    uint8_t *u = y + static_cast<size_t>(width) * static_cast<size_t>(height);
    uint8_t *v = u + static_cast<size_t>(wc) * static_cast<size_t>(ChromaSide(height));
    const int s = static_cast<int>(stride);
    // Both calls take the same arguments; only the range of the resulting samples differs. A
    // nonzero result becomes a LibraryError.
    const int ret = fullRange ? libyuv::RGB24ToJ420(bgr, s, y, width, u, wc, v, wc, width, height)
                              : libyuv::RGB24ToI420(bgr, s, y, width, u, wc, v, wc, width, height);
    if (ret != 0)
        throw LibraryError{FCU_ERR_PARAM, "libyuv refuses to convert a " + std::to_string(width) + "x" +
                                              std::to_string(height) + " BGR frame"};
}

// Tells LibrarySource whether an I420 source needs equal chroma strides. A mode not listed counts
// as reading through tables, which costs at most a copy of the chroma.
bool ReadsThroughTables(int32_t viewMode)
{
    switch (viewMode) {
    case FCU_MODE_SOURCE:
    case 0x1000:
    case 0x40000:
    case FCU_MODE_PTZ:
    case 0x50000:
        return false;
    default:
        return true;
    }
}

// Describes `f` for the library, pointing at the caller's planes where the layout allows it and
// into `scratch` otherwise. The result owns nothing: the planes of `f` and `scratch` must outlive
// it, and reusing `scratch` for another frame can invalidate it. `rearranged` tells whether
// `scratch` was used; `fullRange` matters for BGR only.
FCU_FRAME_S LibrarySource(const FrameDesc &f, bool fullRange, int32_t viewMode, SourceScratch &scratch,
                          bool &rearranged)
{
    const size_t w = static_cast<size_t>(f.width);
    const size_t wc = static_cast<size_t>(ChromaSide(f.width));
    const int32_t hc = ChromaSide(f.height);
    const size_t luma = w * static_cast<size_t>(f.height);
    const size_t chroma = wc * static_cast<size_t>(hc);

    FCU_FRAME_S src{};
    src.iWidth = f.width;
    src.iHeight = f.height;
    rearranged = false;
    // The library reads a source through non-const pointers; it never writes
    // the planes of a source.
    for (int p = 0; p < 3; ++p) {
        src.apu8Plane[p] = const_cast<uint8_t *>(f.plane[p]);
        src.aiStride[p] = static_cast<int32_t>(f.stride[p]);
    }
    switch (f.format) {
    case Format::NV12:
        src.iFormat = FCU_FORMAT_NV12;
        // NV12 keeps U and V interleaved in plane 1, so whatever the loop copied for a third plane
        // is cleared.
        src.apu8Plane[2] = nullptr;
        src.aiStride[2] = 0;
        return src;
    case Format::I420:
        src.iFormat = FCU_FORMAT_I420;
        // Different chroma strides are a problem only for modes that read through tables;
        // otherwise the planes are passed on uncopied.
        if (f.stride[1] == f.stride[2] || !ReadsThroughTables(viewMode))
            return src;
        // One table serves both chroma planes: give them one stride.
        scratch.bytes.resize(2 * chroma);
        PackPlane(f.plane[1], f.stride[1], wc, hc, scratch.bytes.data());
        PackPlane(f.plane[2], f.stride[2], wc, hc, scratch.bytes.data() + chroma);
        src.apu8Plane[1] = scratch.bytes.data();
        src.apu8Plane[2] = scratch.bytes.data() + chroma;
        src.aiStride[1] = src.aiStride[2] = static_cast<int32_t>(wc);
        rearranged = true;
        return src;
    case Format::BGR:
        break;
    }
    // Only BGR gets here. The resize has to come before `data()` is taken, as it may move the
    // storage.
    scratch.bytes.resize(luma + 2 * chroma);
    uint8_t *y = scratch.bytes.data();
    BGRToI420(f.plane[0], f.stride[0], f.width, f.height, fullRange, y);
    src.iFormat = FCU_FORMAT_I420;
    // Replaces all the plane pointers and strides the loop took from the BGR frame.
    src.apu8Plane[0] = y;
    src.apu8Plane[1] = y + luma;
    src.apu8Plane[2] = y + luma + chroma;
    src.aiStride[0] = static_cast<int32_t>(w);
    src.aiStride[1] = src.aiStride[2] = static_cast<int32_t>(wc);
    rearranged = true;
    return src;
}

// Lays out a frame without row padding at `base` and sets `bytes` to its size. With a null `base`
// the planes stay null but strides and size are still filled in, so a caller can ask for the size
// before allocating.
FCU_FRAME_S PackedFrame(Format format, int32_t width, int32_t height, uint8_t *base, size_t &bytes)
{
    const size_t w = static_cast<size_t>(width);
    const size_t wc = static_cast<size_t>(ChromaSide(width));
    const size_t luma = w * static_cast<size_t>(height);
    const size_t chroma = wc * static_cast<size_t>(ChromaSide(height));
    FCU_FRAME_S d{};
    d.iWidth = width;
    d.iHeight = height;
    d.apu8Plane[0] = base;
    d.aiStride[0] = width;
    if (format == Format::NV12) {
        d.iFormat = FCU_FORMAT_NV12;
        d.apu8Plane[1] = base == nullptr ? nullptr : base + luma;
        // A row of NV12 chroma holds `wc` U,V pairs, hence twice the I420 stride.
        d.aiStride[1] = static_cast<int32_t>(2 * wc);
    } else {
        d.iFormat = FCU_FORMAT_I420;
        d.apu8Plane[1] = base == nullptr ? nullptr : base + luma;
        d.apu8Plane[2] = base == nullptr ? nullptr : base + luma + chroma;
        d.aiStride[1] = d.aiStride[2] = static_cast<int32_t>(wc);
    }
    // Holds for both formats: interleaving the chroma changes its order, not its amount.
    bytes = luma + 2 * chroma;
    return d;
}

// Expects planes without row padding, since the strides are derived from the width alone. The
// result is packed too, at 3 bytes a pixel: 4x2 gives rows of 12 bytes and a buffer of 24.
Buffer ToBGR(const I420Planes &p, bool fullRange)
{
    const size_t rowBytes = 3 * static_cast<size_t>(p.width);
    Buffer out = AllocateBuffer(rowBytes * static_cast<size_t>(p.height));
    const int wc = ChromaSide(p.width);
    const int s = static_cast<int>(rowBytes);
    // `fullRange` must match how the planes were made, as in BGRToI420, or contrast and brightness
    // shift.
    const int ret = fullRange
                        ? libyuv::J420ToRGB24(p.y, p.width, p.u, wc, p.v, wc, out.data.get(), s, p.width, p.height)
                        : libyuv::I420ToRGB24(p.y, p.width, p.u, wc, p.v, wc, out.data.get(), s, p.width, p.height);
    if (ret != 0)
        throw LibraryError{FCU_ERR_PARAM, "libyuv refuses to convert a " + std::to_string(p.width) + "x" +
                                              std::to_string(p.height) + " frame to BGR"};
    return out;
}

} // namespace qm_fcu_py
