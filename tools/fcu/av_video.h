// Video files through FFmpeg's libraries: any container and codec they
// read as an input, and encoded outputs (MP4, Matroska, QuickTime, WebM).
// Built without those libraries (av_none.cpp) every entry here says so.
#ifndef FCU_TOOL_AV_VIDEO_H
#define FCU_TOOL_AV_VIDEO_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "media.h"

namespace fcu {

// False when fcu was built without FFmpeg's libraries.
bool VideoFilesSupported();

// A video file or stream FFmpeg reads. `file` is open at its start, or
// `consumed` bytes into it (a pipe, whose first bytes were read to
// recognise it); the source closes it when `owned`, also when it returns
// nothing. Returns nothing when FFmpeg does not recognise the data as a
// video; throws an Error naming `name` when it does but cannot decode it.
std::unique_ptr<FrameSource> OpenVideo(std::FILE *file, bool owned, const std::string &consumed,
                                       const std::string &name);

// Checks before any work that an encoded output can be written: the
// encoder exists and takes the settings. Throws an Error (an encoder that
// is not available) or a UsageError.
void CheckVideoOutput(OutputFormat format, const EncoderSettings &encoder, const std::string &name);

// An encoded video into `file`, the input's frame rate and timestamps kept.
std::unique_ptr<FrameSink> CreateVideoOutput(std::unique_ptr<OutputFile> file, OutputFormat format,
                                             const StreamInfo &info, const EncoderSettings &encoder);

} // namespace fcu

#endif
