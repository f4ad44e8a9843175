// Frame inputs and outputs.
#include "media.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "colour.h"
#include "error.h"
#include "av_video.h"
#include "image_io.h"
#include "notes.h"

namespace fcu {
namespace {

// A pipe of the default 64 KiB moves a 4K frame in hundreds of wake-ups of
// the two processes; a wider one (up to what the system allows an
// unprivileged process, 1 MiB by default) moves it in a few. Anything but a
// pipe, and a refusal, leave the descriptor as it was.
void WidenPipe(int fd)
{
#if defined(F_SETPIPE_SZ)
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode))
        (void)fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
    (void)fd;
#endif
}


std::string SizeText(Size s)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// A still image: one frame.
class StillSource : public FrameSource {
  public:
    // The frame is taken by value and moved in, so the caller decides whether to copy: OpenInput
    // passes an lvalue because it still reads the frame's dimensions afterwards.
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

// Adapts a Y4mReader to FrameSource and, when owned, closes the file the reader draws from. The
// destructor body runs before reader_ is destroyed, so the reader must not touch the file in its
// own destructor.
class Y4mSource : public FrameSource {
  public:
    // consumed holds the bytes already taken from the file to recognise the format. The reader
    // needs them handed over because a pipe cannot be read twice.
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

// Appends everything left in the file to the bytes already taken. The vector comes in by value so
// that OpenInput can move its head into it, and the result starts at the first byte of the input.
std::vector<uint8_t> ReadRest(std::FILE *file, std::vector<uint8_t> data, const std::string &name)
{
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, file)) > 0)
        data.insert(data.end(), buf, buf + got);
    // fread returns 0 both at the end and on failure; only ferror tells a complete image from a
    // truncated one.
    if (std::ferror(file))
        throw Error(name + ": read error (" + std::strerror(errno) + ")");
    return data;
}

// For inputs that carry their own dimensions, --size can only confirm them. With a 1920x1080 PNG,
// --size 640x480 throws, --size 1920x1080 gives a note, and no option passes silently.
void CheckSizeOption(const std::optional<Size> &rawSize, Size actual, const char *kind, const std::string &name)
{
    if (!rawSize)
        return;
    if (rawSize->width != actual.width || rawSize->height != actual.height)
        throw UsageError("--size " + SizeText(*rawSize) + " does not match the " + SizeText(actual) + " " + kind + " " +
                         name);
    Note("--size " + SizeText(*rawSize) + ": no effect, the " + kind + " " + name + " gives its own size");
}

// Compares without regard to case, but only s is lowered, so tail must be lower case already. For
// "A.PNG" and ".png", n is 4 and the loop compares s[1] to s[4].
bool EndsWith(const std::string &s, const char *tail)
{
    const size_t n = std::strlen(tail);
    if (s.size() < n)
        return false;
    // The cast matters for names with bytes above 127: tolower is undefined for negative values
    // other than EOF.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i])
            return false;
    return true;
}

// Raw I420 frames of the --size, back to back, from a file or a pipe.
class RawSource : public FrameSource {
  public:
    // head is what OpenInput read while looking for a signature. It is the start of the first
    // frame, so dropping it would shift every later byte.
    RawSource(std::FILE *file, bool owned, std::vector<uint8_t> head)
        : file_(file), owned_(owned), head_(std::move(head))
    {
    }
    ~RawSource() override
    {
        if (owned_)
            std::fclose(file_);
    }
    bool Next(Frame &frame) override
    {
        // size is the base class field that OpenInput fills in after construction, so it must be
        // set before the first call.
        const size_t want = Frame::Bytes(size.width, size.height);
        frame.EnsureSize(size.width, size.height);
        // The head is used up before the file is read. It may span several tiny frames: with 9
        // bytes in head and 6-byte frames (2x2), the first call takes 6, and the second takes the
        // remaining 3 and reads 3 more from the file.
        size_t got = std::min(head_.size(), want);
        std::memcpy(frame.data.data(), head_.data(), got);
        head_.erase(head_.begin(), head_.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < want)
            got += std::fread(frame.data.data() + got, 1, want - got, file_);
        // Tested before the byte counts, so that a failed read is reported as such and not as a
        // normal end or a wrong --size.
        if (std::ferror(file_))
            throw Error(name + ": frame " + std::to_string(frames_ + 1) + ": read error (" + std::strerror(errno) +
                        ")");
        // The input may end only on a frame boundary and after at least one frame. Zero bytes on
        // the first call fall through to the error below.
        if (got == 0 && frames_ > 0)
            return false;
        if (got != want)
            throw Error(name + ": frame " + std::to_string(frames_ + 1) + ": a raw I420 frame of " + SizeText(size) +
                        " (--size) is " + std::to_string(want) + " bytes, the " +
                        (frames_ == 0 ? "input has " : "input ends after ") + std::to_string(got));
        frame.pts = Frame::kNoPts;
        ++frames_;
        return true;
    }

  private:
    std::FILE *file_;
    bool owned_;
    std::vector<uint8_t> head_;
    // Frames delivered so far. Messages add 1 to name the frame being read, counting from 1.
    int64_t frames_ = 0;
};

// Converts a frame to RGB and encodes it as one complete picture into the output stream. A second
// Write would append another picture to the same stream, which is why SingleFrame returns true.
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
    bool Commit() override { return file_.Commit(); }
    bool SingleFrame() const override { return true; }

  private:
    OutputFile file_;
    bool jpeg_;
    bool fullRange_;
    int32_t quality_;
};

// Writes the frame's data as it is stored, with no header. Nothing in the output records the
// dimensions, so reading it back through RawSource needs the same --size.
class RawSink : public FrameSink {
  public:
    explicit RawSink(const std::string &path) : file_(path) {}
    bool Write(const Frame &frame) override { return file_.Write(frame.data.data(), frame.data.size()); }
    bool Commit() override { return file_.Commit(); }

  private:
    OutputFile file_;
};

// Y4M into a file, or in place into a stream (standard output, a FIFO): a
// reader that closes it ends the run, and the program stops reading its
// input.
class Y4mSink : public FrameSink {
  public:
    Y4mSink(const std::string &path, const StreamInfo &info) : file_(path), writer_(file_.stream(), info, file_.path())
    {
        WidenPipe(fileno(file_.stream()));
    }
    bool Write(const Frame &frame) override { return writer_.Write(frame); }
    // The writer is flushed first, and a false result from Flush skips the commit.
    bool Commit() override { return writer_.Flush() && file_.Commit(); }

  private:
    // Must stay declared before writer_: members are initialised in this order, and writer_ is
    // built from file_'s stream and path.
    OutputFile file_;
    Y4mWriter writer_;
};

// Serves both directions: name to format for paths, format to name for messages. Names must be
// lower case for EndsWith, and the first entry of a format is the one OutputFormatName returns, so
// Jpeg is shown as "jpg".
const std::vector<std::pair<std::string, OutputFormat>> kFormatNames = {
    {"png", OutputFormat::Png}, {"jpg", OutputFormat::Jpeg}, {"jpeg", OutputFormat::Jpeg},
    {"yuv", OutputFormat::Raw}, {"y4m", OutputFormat::Y4m},  {"mp4", OutputFormat::Mp4},
    {"mkv", OutputFormat::Mkv}, {"mov", OutputFormat::Mov},  {"webm", OutputFormat::Webm},
};

} // namespace

// Chooses the source by content, not by file name. The order is Y4M signature, PNG or JPEG
// signature, empty input, raw I420 if --size was given, then FFmpeg. Exactly one owner closes the
// file at any time: closer at first, then the source that takes it over. Standard input is never
// closed here.
std::unique_ptr<FrameSource> OpenInput(const std::string &path, const std::optional<Size> &rawSize, bool fullRange)
{
    const bool isStdin = path == "-";
    const std::string name = isStdin ? "standard input" : path;
    std::FILE *file = stdin;
    if (isStdin) {
        if (isatty(STDIN_FILENO) == 1)
            throw UsageError("standard input is a terminal: pipe a video or an image into it");
        WidenPipe(STDIN_FILENO);
    } else {
        struct stat st;
        // Tested separately because fopen can open a directory for reading on Linux and fail only
        // at the first read. When stat itself fails, fopen below reports the reason.
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            throw Error(name + ": is a directory, not an image or a video");
        file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            throw Error(name + ": cannot open (" + std::strerror(errno) + ")");
    }
    // Closes the file on every path that does not hand it to a source.
    struct Closer {
        std::FILE *f;
        ~Closer()
        {
            if (f != nullptr && f != stdin)
                std::fclose(f);
        }
    } closer{file};
    struct stat st;
    // st may be used only when regular is true. Standard input counts as a stream even when
    // redirected from a file, so its length is not used and it is not rewound.
    const bool regular = !isStdin && fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);

    std::vector<uint8_t> head(kY4mMagicBytes);
    // Shrinks head to the bytes really read, since an input shorter than the signature is
    // possible.
    head.resize(std::fread(head.data(), 1, head.size(), file));
    if (head.size() == kY4mMagicBytes && std::memcmp(head.data(), kY4mMagic, kY4mMagicBytes) == 0) {
        auto source = std::make_unique<Y4mSource>(file, !isStdin, kY4mMagic, name);
        // Released only once the source exists. If its constructor throws, its destructor does not
        // run and closer still closes the file; from here on the source does, also when
        // CheckSizeOption throws.
        closer.f = nullptr;
        source->name = name;
        source->size = Size{source->reader().width(), source->reader().height()};
        CheckSizeOption(rawSize, source->size, "Y4M stream", name);
        source->video = true;
        source->info = source->reader().info();
        // -1 stands for an unknown length, as with pipes.
        source->totalFrames = -1;
        if (regular) {
            // Frames with a bare "FRAME" header: an estimate for the progress bar.
            const int64_t record = 6 + static_cast<int64_t>(Frame::Bytes(source->size.width, source->size.height));
            const int64_t body =
                static_cast<int64_t>(st.st_size) - static_cast<int64_t>(source->reader().headerBytes());
            // At 640x480 a record is 6 + 460800 = 460806 bytes, so a body of 4608060 bytes gives
            // 10 frames. Frame headers with parameters are longer and make the estimate too high.
            source->totalFrames = body > 0 ? body / record : 0;
        }
        return source;
    }

    if (IsPng(head) || IsJpeg(head)) {
        // The image is decoded from memory, so closer keeps the file and closes it on return. head
        // is moved from here, which is why the type is tested again on data.
        const std::vector<uint8_t> data = ReadRest(file, std::move(head), name);
        const bool png = IsPng(data);
        const RgbImage image = png ? DecodePng(data, name) : DecodeJpeg(data, name);
        CheckSizeOption(rawSize, Size{image.width, image.height}, png ? "PNG image" : "JPEG image", name);
        Frame frame;
        RgbToI420(image, fullRange, frame);
        auto source = std::make_unique<StillSource>(frame);
        source->name = name;
        // The size comes from the converted frame, the one Next delivers, whereas --size was
        // checked against the image's own dimensions.
        source->size = Size{frame.width, frame.height};
        return source;
    }
    if (head.empty())
        throw Error(name + ": empty file, not an image or a video");
    // Raw I420 has no signature, so --size is what selects it: any content not recognised above is
    // then taken as raw frames, and FFmpeg is not tried.
    if (rawSize) {
        const size_t bytes = Frame::Bytes(rawSize->width, rawSize->height);
        // At 640x480 a frame is 460800 bytes: a file of 921600 holds 2 frames, one of 921601 is
        // refused before any frame is read. A pipe's length is unknown, so there RawSource finds
        // an incomplete frame only when it reaches it.
        if (regular && (st.st_size == 0 || static_cast<uint64_t>(st.st_size) % bytes != 0))
            throw Error(name + ": a raw I420 frame of " + SizeText(*rawSize) + " (--size) is " + std::to_string(bytes) +
                        " bytes, the file has " + std::to_string(st.st_size) + ", not a whole number of frames");
        auto source = std::make_unique<RawSource>(file, !isStdin, std::move(head));
        closer.f = nullptr;
        source->name = name;
        source->size = *rawSize;
        source->video = true;
        source->totalFrames = regular ? static_cast<int64_t>(static_cast<uint64_t>(st.st_size) / bytes) : -1;
        return source;
    }
    if (!VideoFilesSupported())
        throw Error(name + ": not a PNG, JPEG or Y4M file, and this fcu was built without video-file support "
                           "(FFmpeg's libraries); a raw I420 file needs --size WxH");
    // A regular file is read from its start again; a pipe goes on after
    // the bytes already taken.
    std::string consumed;
    if (regular)
        std::rewind(file);
    else
        consumed.assign(head.begin(), head.end());
    // Given up before the call, so closing the file is left to OpenVideo and the source it
    // returns, also when it throws or returns null.
    closer.f = nullptr;
    std::unique_ptr<FrameSource> video = OpenVideo(file, !isStdin, consumed, name);
    if (video == nullptr)
        throw Error(name +
                    ": not a PNG, JPEG or Y4M file, nor a video FFmpeg reads (a raw I420 file needs --size WxH)");
    return video;
}

const std::vector<std::pair<std::string, OutputFormat>> &OutputFormatNames()
{
    return kFormatNames;
}

// The pointer refers into kFormatNames and stays valid as long as that table does.
const char *OutputFormatName(OutputFormat format)
{
    for (const auto &e : kFormatNames)
        if (e.second == format)
            return e.first.c_str();
    return "?";
}

// The containers that need FFmpeg's libraries. Raw and Y4M also hold many frames but are written
// by this program's own sinks, so they are neither video nor picture formats here.
bool IsVideoFormat(OutputFormat format)
{
    return format == OutputFormat::Mp4 || format == OutputFormat::Mkv || format == OutputFormat::Mov ||
           format == OutputFormat::Webm;
}

bool IsPictureFormat(OutputFormat format)
{
    return format == OutputFormat::Png || format == OutputFormat::Jpeg;
}

// An explicit format wins over everything, then "-", then the extension, then the kind of file. A
// FIFO named out.mp4 is therefore Mp4, not Y4M.
OutputFormat OutputFormatOf(const std::string &path, const std::optional<OutputFormat> &named)
{
    if (named)
        return *named;
    if (path == "-")
        return OutputFormat::Y4m;
    for (const auto &e : kFormatNames)
        if (EndsWith(path, ("." + e.first).c_str()))
            return e.second;
    // A stream without a format in its name (/dev/null, /dev/stdout, a
    // FIFO) takes Y4M, as standard output does.
    struct stat st;
    // A path that does not exist yet fails stat and reaches the error below, as regular files and
    // directories do.
    if (path.compare(0, 5, "/dev/") == 0 ||
        (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))
        return OutputFormat::Y4m;
    throw UsageError(path + ": unknown output format (name it .png, .jpg, .jpeg, .yuv, .y4m, .mp4, .mkv, .mov or "
                            ".webm, give --format, or - for Y4M on standard output)");
}

void CheckPictureSettings(const PictureSettings &picture, OutputFormat format, const std::string &what)
{
    if (picture.quality && format != OutputFormat::Jpeg)
        throw UsageError("--quality " + std::to_string(*picture.quality) + ": " + what +
                         " is not JPEG, and only JPEG pictures have a quality");
}

// Changes the frame in place, and leaves it alone when no maximum width was given.
void FitPicture(const PictureSettings &picture, Frame &frame)
{
    if (picture.maxWidth)
        ScaleDownToWidth(frame, *picture.maxWidth);
}

// Finds out whether an output is possible without opening the path itself, so it can run before
// any work is done. An unknown format throws from OutputFormatOf.
void CheckOutput(const std::string &path, const OutputSettings &settings)
{
    const OutputFormat format = OutputFormatOf(path, settings.format);
    if (IsVideoFormat(format)) {
        if (!VideoFilesSupported())
            throw Error((path == "-" ? std::string("standard output") : path) + ": video outputs (" +
                        OutputFormatName(format) + ") need FFmpeg's libraries, and this fcu was built without them");
        CheckVideoOutput(format, settings.encoder, path == "-" ? "standard output" : path);
    }
}

std::unique_ptr<FrameSink> CreateOutput(const std::string &path, const StreamInfo &info, bool fullRange,
                                        const OutputSettings &settings)
{
    // info describes the input; the copy carries the range the output is to be marked with.
    StreamInfo out = info;
    out.fullRange = fullRange;
    const OutputFormat format = OutputFormatOf(path, settings.format);
    // Applies to every format and comes before any sink is built.
    if (path == "-" && isatty(STDOUT_FILENO) == 1)
        throw UsageError("-o -: standard output is a terminal; redirect it or pipe it into a program that reads " +
                         std::string(format == OutputFormat::Y4m ? "Y4M" : OutputFormatName(format)));
    switch (format) {
    case OutputFormat::Png:
        return std::make_unique<StillSink>(path, false, fullRange, settings.jpegQuality);
    case OutputFormat::Jpeg:
        return std::make_unique<StillSink>(path, true, fullRange, settings.jpegQuality);
    case OutputFormat::Raw:
        return std::make_unique<RawSink>(path);
    case OutputFormat::Y4m:
        return std::make_unique<Y4mSink>(path, out);
    // The four containers land here. A new format that is not a container needs its own case,
    // since CheckOutput would let it through to CreateVideoOutput.
    default:
        break;
    }
    // Must precede the OutputFile below, so that unsupported settings are refused before the
    // output is touched.
    CheckOutput(path, settings);
    return CreateVideoOutput(std::make_unique<OutputFile>(path), format, out, settings.encoder);
}

} // namespace fcu
