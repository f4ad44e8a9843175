// Frames of the Python package as plain C++: the description of a caller's
// frame (planes, strides, format), its turn into the library's call, and the
// conversion of a result into the form the caller asked for. Nothing here
// knows Python: the module checks the arrays and fills a FrameDesc, then
// releases the interpreter and calls these.
#ifndef QM_FCU_PY_FRAME_H
#define QM_FCU_PY_FRAME_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fcu_result_size.h"
#include "qm_algo_fcu.h"

namespace qm_fcu_py {

using fcu_tools::I420Bytes;

// A refusal: a library code (FCU_ERR_*) and a message for the caller.
struct LibraryError {
    int32_t code;
    std::string message;
};

// Something the library this package was built against cannot do yet.
struct NotAvailable {
    std::string message;
};

// Forms of a frame in memory.
enum class Format {
    I420, // Y plane, then U and V planes of ((W + 1) / 2) x ((H + 1) / 2)
    NV12, // Y plane, then one plane of interleaved U, V pairs
    BGR,  // one plane of B, G, R bytes per pixel
};

// A caller's frame, in the shape of the library's frame record: a format,
// the size in pixels, and per plane its first byte and the bytes from one
// row to the next. Unused planes are null.
struct FrameDesc {
    Format format = Format::I420;
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t *plane[3] = {nullptr, nullptr, nullptr};
    ptrdiff_t stride[3] = {0, 0, 0};
};

inline int32_t ChromaSide(int32_t side)
{
    return (side + 1) >> 1;
}

// A block of bytes from malloc, handed to Python as the owner of the arrays
// that look into it.
struct Buffer {
    struct Free {
        void operator()(uint8_t *p) const;
    };
    std::unique_ptr<uint8_t, Free> data;
    size_t size = 0;
};
Buffer AllocateBuffer(size_t bytes); // throws LibraryError(FCU_ERR_NOMEM)

// Per handle scratch memory for sources that must be rearranged before the
// library can read them; kept between calls so a stream allocates it once.
struct SourceScratch {
    std::vector<uint8_t> bytes;
};

// True for the views that read a source through tables of byte offsets (the
// panoramas and the lookup-table view): they take one stride for U and V.
bool ReadsThroughTables(int32_t viewMode);

// Turns a caller's frame into the source record of QmAlgo_FCU_ProcessFrame.
// I420 and NV12 frames are read where they lie, with their strides; only
// two sources are rearranged into `scratch`: a BGR frame (converted to a
// packed I420 frame through libyuv, BT.601 limited range, or full range when
// asked), and, for a view read through tables, the chroma planes of an I420
// frame whose U and V strides differ (packed to rows of Wc bytes).
// `rearranged` says whether anything was copied.
FCU_FRAME_S LibrarySource(const FrameDesc &frame, bool fullRange, int32_t viewMode, SourceScratch &scratch,
                          bool &rearranged);

// A view rendered by the library into a new buffer, planes back to back in
// the layout of `format`: I420 Y, U, V (rows of w, wc, wc bytes) or NV12 Y,
// UV (rows of w and 2 * wc bytes).
struct ViewResult {
    Buffer buffer;
    Format format = Format::I420;
    int32_t width = 0;
    int32_t height = 0;
    size_t offsetU = 0; // NV12: the UV plane
    size_t offsetV = 0; // NV12: unused
};

// The result record of QmAlgo_FCU_ProcessFrame for a packed frame of
// `format` (I420 or NV12) and `width` x `height` whose planes lie back to
// back from `base`; `bytes` is set to the frame's size.
FCU_FRAME_S PackedFrame(Format format, int32_t width, int32_t height, uint8_t *base, size_t &bytes);

// Three packed I420 planes (rows of W and Wc bytes) to read from.
struct I420Planes {
    const uint8_t *y;
    const uint8_t *u;
    const uint8_t *v;
    int32_t width;
    int32_t height;
};

// Converts packed I420 planes into BGR (rows of 3 * W bytes) in a new buffer.
Buffer ToBGR(const I420Planes &planes, bool fullRange);

// Converts between BGR and contiguous I420 with libyuv, as the views do.
void BGRToI420(const uint8_t *bgr, ptrdiff_t stride, int32_t width, int32_t height, bool fullRange, uint8_t *i420);

} // namespace qm_fcu_py

#endif
