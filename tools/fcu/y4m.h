// YUV4MPEG2 (Y4M) streams of 4:2:0 frames: a reader of a file or standard
// input and a writer to a file or standard output.
#ifndef FCU_TOOL_Y4M_H
#define FCU_TOOL_Y4M_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "frame.h"

namespace fcu {

// The stream parameters an output copies from its input.
struct StreamInfo {
    std::string rate = "25:1";      // F
    std::string aspect = "1:1";     // A
    std::string chroma = "420jpeg"; // C, without the letter
    bool fullRange = false;         // XCOLORRANGE=FULL
    // The time base of the frames' timestamps, NUM/DEN seconds; 0/0 when
    // the frames are simply numbered at `rate` (Y4M and raw inputs).
    int32_t timeNum = 0;
    int32_t timeDen = 0;
    // Colour description of a video input, as H.273 code points (2:
    // unspecified), for an encoded output to carry on.
    int32_t colourPrimaries = 2;
    int32_t transfer = 2;
    int32_t matrix = 2;
};

// The magic that opens a Y4M stream.
constexpr char kY4mMagic[] = "YUV4MPEG2 ";
constexpr size_t kY4mMagicBytes = sizeof kY4mMagic - 1;

class Y4mReader {
  public:
    // Reads the header from `file`, whose first `consumed` bytes (the magic)
    // have been read already. Accepts C420, C420jpeg, C420paldv, C420mpeg2
    // or no C tag; `name` names the input in errors.
    Y4mReader(std::FILE *file, const std::string &consumed, const std::string &name);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const StreamInfo &info() const { return info_; }
    // Bytes of the header line, for an estimate of the frame count.
    size_t headerBytes() const { return headerBytes_; }

    // The next frame; false at the end of a stream that ends between two
    // frames. A stream that ends inside a frame throws an Error.
    bool Next(Frame &frame);

  private:
    std::FILE *file_;
    std::string name_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    StreamInfo info_;
    size_t headerBytes_ = 0;
    int64_t frames_ = 0;
};

class Y4mWriter {
  public:
    Y4mWriter(std::FILE *file, const StreamInfo &info, const std::string &name);
    // Writes the header (with the size of the first frame) before the first
    // frame. Returns false when the reader of a pipe has gone (EPIPE);
    // throws on any other write error and on a frame of another size.
    bool Write(const Frame &frame);
    // Flushes the stream; false when the reader has gone.
    bool Flush();

  private:
    bool Put(const void *data, size_t bytes);

    std::FILE *file_;
    StreamInfo info_;
    std::string name_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

} // namespace fcu

#endif
