// A planar YUV 4:2:0 frame in one contiguous buffer: the luma plane of
// width x height bytes, then U and V of ((width + 1) / 2) x ((height + 1) / 2)
// bytes each, every row back to back. This is the layout of raw I420 files,
// of Y4M frames and of the source images the library reads.
//
// A decoded video frame may instead be lent by its decoder (`lent`): its
// planes stay where the decoder put them, I420 or NV12, rows `stride` bytes
// apart, and `data` is empty. Only a source that was asked to lend
// (FrameSource::LendPlanes) gives such frames, to a reader that hands them to
// the library as they are.
#ifndef FCU_TOOL_FRAME_H
#define FCU_TOOL_FRAME_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace fcu {

struct LentPlanes {
    bool nv12 = false;                    // Y and interleaved U/V; else Y, U, V
    const uint8_t *plane[3] = {};         // Y, U (NV12: UV), V
    int32_t stride[3] = {};               // bytes from one row to the next
    std::shared_ptr<const void> keep;     // holds the decoder's buffers
};

struct Frame {
    // A frame without a timestamp of its own.
    static constexpr int64_t kNoPts = std::numeric_limits<int64_t>::min();

    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> data;
    // When the frame is shown, in the time base of its stream (StreamInfo).
    int64_t pts = kNoPts;
    // Set instead of `data` for a frame whose planes its decoder lends.
    std::optional<LentPlanes> lent;

    static int32_t ChromaSide(int32_t side) { return (side + 1) / 2; }
    static size_t LumaBytes(int32_t w, int32_t h) { return static_cast<size_t>(w) * static_cast<size_t>(h); }
    static size_t ChromaBytes(int32_t w, int32_t h)
    {
        return static_cast<size_t>(ChromaSide(w)) * static_cast<size_t>(ChromaSide(h));
    }
    static size_t Bytes(int32_t w, int32_t h) { return LumaBytes(w, h) + 2 * ChromaBytes(w, h); }

    void Allocate(int32_t w, int32_t h)
    {
        lent.reset();
        width = w;
        height = h;
        data.assign(Bytes(w, h), 0);
    }
    // Allocate, unless the frame already is a contiguous w x h frame: a frame
    // recycled from one picture of a stream to the next keeps its buffer (and
    // its bytes) for whatever is written over them.
    void EnsureSize(int32_t w, int32_t h)
    {
        if (lent || width != w || height != h || data.size() != Bytes(w, h))
            Allocate(w, h);
    }
    int32_t ChromaWidth() const { return ChromaSide(width); }
    int32_t ChromaHeight() const { return ChromaSide(height); }
    uint8_t *Y() { return data.data(); }
    uint8_t *U() { return data.data() + LumaBytes(width, height); }
    uint8_t *V() { return U() + ChromaBytes(width, height); }
    const uint8_t *Y() const { return data.data(); }
    const uint8_t *U() const { return data.data() + LumaBytes(width, height); }
    const uint8_t *V() const { return U() + ChromaBytes(width, height); }
};

} // namespace fcu

#endif
