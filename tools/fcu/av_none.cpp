// fcu without FFmpeg's libraries: no video files in or out. Every entry
// says so; Y4M, raw I420, PNG and JPEG work as ever.
#include "av_video.h"

#include "error.h"

namespace fcu {

bool VideoFilesSupported()
{
    return false;
}

std::unique_ptr<FrameSource> OpenVideo(std::FILE *file, bool owned, const std::string &, const std::string &)
{
    if (owned)
        std::fclose(file);
    return nullptr;
}

void CheckVideoOutput(OutputFormat, const EncoderSettings &, const std::string &name)
{
    throw Error(name + ": video outputs need FFmpeg's libraries, and this fcu was built without them");
}

std::unique_ptr<FrameSink> CreateVideoOutput(std::unique_ptr<OutputFile> file, OutputFormat, const StreamInfo &,
                                             const EncoderSettings &encoder)
{
    CheckVideoOutput(OutputFormat::Mp4, encoder, file->path());
    return nullptr;
}

} // namespace fcu
