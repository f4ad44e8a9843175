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

// Turns a caller's frame into the source record of QmAlgo_FCU_Process. A
// contiguous I420 frame (one block, or three planes whose rows follow each
// other) is passed as it lies; row-strided planes, NV12 and BGR are first
// rearranged into a contiguous I420 frame in `scratch` (BGR through libyuv,
// BT.601 limited range, or full range when asked). This is the one place
// that knows how the library takes a frame: an entry point for strided and
// NV12 frames replaces the rearranging here.
FCU_IMAGE_S LibrarySource(const FrameDesc &frame, bool fullRange, SourceScratch &scratch);

// A result of the library in its contiguous I420 layout: `buffer` holds the
// planes at the offsets given.
struct I420Result {
    Buffer buffer;
    int32_t width = 0;
    int32_t height = 0;
    size_t offsetU = 0;
    size_t offsetV = 0;
};

// Three packed I420 planes (rows of W and Wc bytes) to read from.
struct I420Planes {
    const uint8_t *y;
    const uint8_t *u;
    const uint8_t *v;
    int32_t width;
    int32_t height;
};
I420Planes PlanesOf(const I420Result &result);

// Converts packed I420 planes into NV12 (luma rows, then interleaved chroma
// rows of 2 * Wc bytes) or BGR (rows of 3 * W bytes) in a new buffer.
Buffer ToNV12(const I420Planes &planes);
Buffer ToBGR(const I420Planes &planes, bool fullRange);

// Converts between BGR and contiguous I420 with libyuv, as the views do.
void BGRToI420(const uint8_t *bgr, ptrdiff_t stride, int32_t width, int32_t height, bool fullRange, uint8_t *i420);

} // namespace qm_fcu_py

#endif
