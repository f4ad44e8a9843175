// Inputs and outputs of frames, by format. An input is recognised by its
// content: PNG, JPEG, Y4M, or else raw I420 when --size is given; "-" is
// standard input. An output's format follows its name: .png, .jpg/.jpeg,
// .yuv (raw I420 frames back to back), .y4m, and "-" for Y4M on standard
// output.
#ifndef FCU_TOOL_MEDIA_H
#define FCU_TOOL_MEDIA_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "frame.h"
#include "options.h"
#include "output_file.h"
#include "y4m.h"

namespace fcu {

class FrameSource {
  public:
    virtual ~FrameSource() = default;
    // The next frame; false at the end.
    virtual bool Next(Frame &frame) = 0;

    std::string name;        // for messages: the path, or "standard input"
    Size size;               // every frame's size
    bool video = false;      // a Y4M stream
    int64_t totalFrames = 1; // -1 when unknown
    StreamInfo info;         // what a Y4M output copies
};

// fullRange: how PNG and JPEG pixels are converted to YUV.
std::unique_ptr<FrameSource> OpenInput(const std::string &path, const std::optional<Size> &rawSize, bool fullRange);

enum class OutputFormat { Png, Jpeg, Raw, Y4m };
// Throws a UsageError for a name of no known format.
OutputFormat OutputFormatOf(const std::string &path);

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // False when the reader of standard output has gone.
    virtual bool Write(const Frame &frame) = 0;
    // Makes the output final (renames a file into place).
    virtual void Commit() = 0;
    // PNG and JPEG outputs take one frame.
    virtual bool SingleFrame() const { return false; }
};

// info: the input's stream parameters; fullRange: the frames' colour range
// (for the conversion to RGB and the Y4M range tag); jpegQuality: of a
// JPEG output, 1 to 100.
std::unique_ptr<FrameSink> CreateOutput(const std::string &path, const StreamInfo &info, bool fullRange,
                                        int32_t jpegQuality = kDefaultJpegQuality);

// Throws a UsageError when the picture settings do not fit the output:
// --quality is for JPEG outputs only. `what` names the output.
void CheckPictureSettings(const PictureSettings &picture, OutputFormat format, const std::string &what);

// A frame as it is written: scaled down to --max-width when it is wider.
void FitPicture(const PictureSettings &picture, Frame &frame);

} // namespace fcu

#endif
