// Inputs and outputs of frames, by format. An input is recognised by its
// content: PNG, JPEG, Y4M, raw I420 frames back to back when --size is
// given, or else any video FFmpeg reads; "-" is standard input. An output's
// format is named by --format or follows its name: .png, .jpg/.jpeg, .yuv
// (raw I420 frames back to back), .y4m, .mp4, .mkv, .mov, .webm (encoded
// video), and "-" for Y4M on standard output.
#ifndef FCU_TOOL_MEDIA_H
#define FCU_TOOL_MEDIA_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    // From now on the source may give frames whose planes its decoder lends
    // (Frame::lent) instead of copying them out; for a reader that only
    // hands frames to RenderView or RenderRectilinear. Sources that have
    // nothing to lend ignore it.
    virtual void LendPlanes() {}

    std::string name;        // for messages: the path, or "standard input"
    Size size;               // every frame's size
    bool video = false;      // a stream of frames (Y4M, raw, a video file)
    int64_t totalFrames = 1; // -1 when unknown
    StreamInfo info;         // what a Y4M output copies
};

// fullRange: how PNG and JPEG pixels are converted to YUV.
std::unique_ptr<FrameSource> OpenInput(const std::string &path, const std::optional<Size> &rawSize, bool fullRange);

// The names --format takes, each with its format.
const std::vector<std::pair<std::string, OutputFormat>> &OutputFormatNames();
const char *OutputFormatName(OutputFormat format);
// The format --format names, else the one the path's name says. Throws a
// UsageError for a name of no known format.
OutputFormat OutputFormatOf(const std::string &path, const std::optional<OutputFormat> &named = std::nullopt);
// An encoded video (FFmpeg's libraries).
bool IsVideoFormat(OutputFormat format);
// PNG and JPEG: one picture, the first frame.
bool IsPictureFormat(OutputFormat format);

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // False when the reader of a stream (a pipe, a FIFO) has gone.
    virtual bool Write(const Frame &frame) = 0;
    // Makes the output final (puts a file in place); false when the reader
    // of a stream has gone.
    virtual bool Commit() = 0;
    // PNG and JPEG outputs take one frame.
    virtual bool SingleFrame() const { return false; }
};

// How an output is written besides its frames.
struct OutputSettings {
    std::optional<OutputFormat> format; // --format; else by the name
    int32_t jpegQuality = kDefaultJpegQuality;
    EncoderSettings encoder;
};

// info: the input's stream parameters; fullRange: the frames' colour range
// (for the conversion to RGB, the Y4M range tag, the encoded video's range).
std::unique_ptr<FrameSink> CreateOutput(const std::string &path, const StreamInfo &info, bool fullRange,
                                        const OutputSettings &settings = {});

// Checks before any work that the output can be written as asked: a known
// format, an encoder that exists for an encoded video.
void CheckOutput(const std::string &path, const OutputSettings &settings);

// Throws a UsageError when the picture settings do not fit the output:
// --quality is for JPEG outputs only. `what` names the output.
void CheckPictureSettings(const PictureSettings &picture, OutputFormat format, const std::string &what);

// A frame as it is written: scaled down to --max-width when it is wider.
void FitPicture(const PictureSettings &picture, Frame &frame);

} // namespace fcu

#endif
