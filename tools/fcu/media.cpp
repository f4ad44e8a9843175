// Frame inputs and outputs.
#include "media.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "colour.h"
#include "error.h"
#include "image_io.h"

namespace fcu {
namespace {

std::string SizeText(Size s)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// A still image: one frame.
class StillSource : public FrameSource {
  public:
    explicit StillSource(Frame frame) : frame_(std::move(frame)) {}
    bool Next(Frame &frame) override
    {
        if (taken_)
            return false;
        taken_ = true;
        frame = frame_;
        return true;
    }

  private:
    Frame frame_;
    bool taken_ = false;
};

class Y4mSource : public FrameSource {
  public:
    Y4mSource(std::FILE *file, bool owned, const std::string &consumed, const std::string &label)
        : file_(file), owned_(owned), reader_(file, consumed, label)
    {
    }
    ~Y4mSource() override
    {
        if (owned_)
            std::fclose(file_);
    }
    const Y4mReader &reader() const { return reader_; }
    bool Next(Frame &frame) override { return reader_.Next(frame); }

  private:
    std::FILE *file_;
    bool owned_;
    Y4mReader reader_;
};

std::vector<uint8_t> ReadRest(std::FILE *file, std::vector<uint8_t> data, const std::string &name)
{
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, file)) > 0)
        data.insert(data.end(), buf, buf + got);
    if (std::ferror(file))
        throw Error(name + ": read error (" + std::strerror(errno) + ")");
    return data;
}

void CheckSizeOption(const std::optional<Size> &rawSize, Size actual, const char *kind, const std::string &name)
{
    if (rawSize && (rawSize->width != actual.width || rawSize->height != actual.height))
        throw UsageError("--size " + SizeText(*rawSize) + " does not match the " + SizeText(actual) + " " + kind + " " +
                         name);
}

bool EndsWith(const std::string &s, const char *tail)
{
    const size_t n = std::strlen(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i])
            return false;
    return true;
}

class StillSink : public FrameSink {
  public:
    StillSink(const std::string &path, bool jpeg, bool fullRange, int32_t quality)
        : file_(path), jpeg_(jpeg), fullRange_(fullRange), quality_(quality)
    {
    }
    bool Write(const Frame &frame) override
    {
        RgbImage image;
        I420ToRgb(frame, fullRange_, image);
        if (jpeg_)
            EncodeJpeg(image, file_.stream(), quality_, file_.path());
        else
            EncodePng(image, file_.stream(), file_.path());
        return true;
    }
    void Commit() override { file_.Commit(); }
    bool SingleFrame() const override { return true; }

  private:
    OutputFile file_;
    bool jpeg_;
    bool fullRange_;
    int32_t quality_;
};

class RawSink : public FrameSink {
  public:
    explicit RawSink(const std::string &path) : file_(path) {}
    bool Write(const Frame &frame) override
    {
        if (std::fwrite(frame.data.data(), 1, frame.data.size(), file_.stream()) != frame.data.size())
            throw Error(file_.path() + ": write error (" + std::strerror(errno) + ")");
        return true;
    }
    void Commit() override { file_.Commit(); }

  private:
    OutputFile file_;
};

class Y4mFileSink : public FrameSink {
  public:
    Y4mFileSink(const std::string &path, const StreamInfo &info) : file_(path), writer_(file_.stream(), info, path) {}
    bool Write(const Frame &frame) override
    {
        if (!writer_.Write(frame))
            throw Error(file_.path() + ": write error (" + std::strerror(EPIPE) + ")");
        return true;
    }
    void Commit() override { file_.Commit(); }

  private:
    OutputFile file_;
    Y4mWriter writer_;
};

// Y4M on standard output. A reader that closes the pipe ends the run: the
// write reports it and the program stops reading its input.
class Y4mStdoutSink : public FrameSink {
  public:
    explicit Y4mStdoutSink(const StreamInfo &info) : writer_(stdout, info, "standard output") {}
    bool Write(const Frame &frame) override { return writer_.Write(frame); }
    void Commit() override { writer_.Flush(); }

  private:
    Y4mWriter writer_;
};

} // namespace

std::unique_ptr<FrameSource> OpenInput(const std::string &path, const std::optional<Size> &rawSize, bool fullRange)
{
    const bool isStdin = path == "-";
    const std::string name = isStdin ? "standard input" : path;
    std::FILE *file = stdin;
    if (isStdin) {
        if (isatty(STDIN_FILENO) == 1)
            throw UsageError("standard input is a terminal: pipe a Y4M stream or an image into it");
    } else {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            throw Error(name + ": is a directory, not an image or a video");
        file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            throw Error(name + ": cannot open (" + std::strerror(errno) + ")");
    }
    // Closes the file on every path that does not hand it to a reader.
    struct Closer {
        std::FILE *f;
        ~Closer()
        {
            if (f != nullptr && f != stdin)
                std::fclose(f);
        }
    } closer{file};

    std::vector<uint8_t> head(kY4mMagicBytes);
    head.resize(std::fread(head.data(), 1, head.size(), file));
    if (head.size() == kY4mMagicBytes && std::memcmp(head.data(), kY4mMagic, kY4mMagicBytes) == 0) {
        auto source = std::make_unique<Y4mSource>(file, !isStdin, kY4mMagic, name);
        closer.f = nullptr;
        source->name = name;
        source->size = Size{source->reader().width(), source->reader().height()};
        CheckSizeOption(rawSize, source->size, "Y4M stream", name);
        source->video = true;
        source->info = source->reader().info();
        source->totalFrames = -1;
        struct stat st;
        if (!isStdin && fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode)) {
            // Frames with a bare "FRAME" header: an estimate for the progress bar.
            const int64_t record = 6 + static_cast<int64_t>(Frame::Bytes(source->size.width, source->size.height));
            const int64_t body =
                static_cast<int64_t>(st.st_size) - static_cast<int64_t>(source->reader().headerBytes());
            source->totalFrames = body > 0 ? body / record : 0;
        }
        return source;
    }

    const std::vector<uint8_t> data = ReadRest(file, std::move(head), name);
    Frame frame;
    if (IsPng(data) || IsJpeg(data)) {
        const bool png = IsPng(data);
        const RgbImage image = png ? DecodePng(data, name) : DecodeJpeg(data, name);
        CheckSizeOption(rawSize, Size{image.width, image.height}, png ? "PNG image" : "JPEG image", name);
        RgbToI420(image, fullRange, frame);
    } else if (data.empty()) {
        throw Error(name + ": empty file, not an image or a video");
    } else if (rawSize) {
        ReadRawI420(data, *rawSize, name, frame);
    } else {
        throw Error(name + ": not a PNG, JPEG or Y4M file (a raw I420 file needs --size WxH)");
    }
    auto source = std::make_unique<StillSource>(frame);
    source->name = name;
    source->size = Size{frame.width, frame.height};
    return source;
}

OutputFormat OutputFormatOf(const std::string &path)
{
    if (path == "-")
        return OutputFormat::Y4m;
    if (EndsWith(path, ".png"))
        return OutputFormat::Png;
    if (EndsWith(path, ".jpg") || EndsWith(path, ".jpeg"))
        return OutputFormat::Jpeg;
    if (EndsWith(path, ".yuv"))
        return OutputFormat::Raw;
    if (EndsWith(path, ".y4m"))
        return OutputFormat::Y4m;
    throw UsageError(path + ": unknown output format (name it .png, .jpg, .jpeg, .yuv or .y4m, or - for Y4M on "
                            "standard output)");
}

void CheckPictureSettings(const PictureSettings &picture, OutputFormat format, const std::string &what)
{
    if (picture.quality && format != OutputFormat::Jpeg)
        throw UsageError("--quality " + std::to_string(*picture.quality) + ": " + what +
                         " is not JPEG, and only JPEG pictures have a quality");
}

void FitPicture(const PictureSettings &picture, Frame &frame)
{
    if (picture.maxWidth)
        ScaleDownToWidth(frame, *picture.maxWidth);
}

std::unique_ptr<FrameSink> CreateOutput(const std::string &path, const StreamInfo &info, bool fullRange,
                                        int32_t jpegQuality)
{
    StreamInfo out = info;
    out.fullRange = fullRange;
    if (path == "-") {
        if (isatty(STDOUT_FILENO) == 1)
            throw UsageError("-o -: standard output is a terminal; redirect it or pipe it into a program that "
                             "reads Y4M");
        return std::make_unique<Y4mStdoutSink>(out);
    }
    switch (OutputFormatOf(path)) {
    case OutputFormat::Png:
        return std::make_unique<StillSink>(path, false, fullRange, jpegQuality);
    case OutputFormat::Jpeg:
        return std::make_unique<StillSink>(path, true, fullRange, jpegQuality);
    case OutputFormat::Raw:
        return std::make_unique<RawSink>(path);
    case OutputFormat::Y4m:
        break;
    }
    return std::make_unique<Y4mFileSink>(path, out);
}

} // namespace fcu
