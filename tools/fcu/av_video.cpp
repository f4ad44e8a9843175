// Video files through FFmpeg's libraries: a decoding source of any
// container and codec libavformat and libavcodec read, and an encoding
// sink for MP4, Matroska, QuickTime and WebM. Both go through AVIO
// contexts of fcu's own, so that standard input and the outputs of
// OutputFile (temporaries, FIFOs, devices) are served alike.
#include "av_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "error.h"

namespace fcu {
namespace {

// Decodes a container's video stream into source frames and encodes finished frames back into a
// container, both through AVIO callbacks that sit on a FILE or an OutputFile. On the way in,
// AvSource::Open probes the bytes and sets up the decoder; Next then pulls pictures, feeding
// packets when the decoder runs dry, and ToSourceFrame lends or copies the planes. On the way out,
// AvSink picks its encoder at construction, starts the container at the first Write, when the size
// is known, and finishes it in Commit. The callbacks receive the InputStream or the AvSink as
// their opaque pointer, so these must stay at one address while the AVIO context lives.
constexpr int kIoBufferBytes = 1 << 16;

// FFmpeg's text for a negative error code. The result of av_strerror is not needed: for a code it
// does not know it still fills the buffer with a generic message.
std::string AvError(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// Width and height as error messages show them: 1920 and 1080 give "1920x1080".
std::string SizeText(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

// ---------------------------------------------------------------------------
// Decoding

// Reads a FILE: the bytes already consumed first, then the rest.
struct InputStream {
    std::FILE *file = nullptr;
    // Bytes taken from the file before FFmpeg saw it, such as those read to tell its type; a pipe
    // cannot give them twice, so they are replayed from here.
    std::string consumed;
    // How much of `consumed` has been handed out; once it equals the string's size, reads come
    // from `file` alone.
    size_t at = 0;
};

// AVIO read callback. It may return fewer bytes than asked, but never 0: an empty read has to be
// reported as AVERROR_EOF or as an error.
extern "C" int FcuReadPacket(void *opaque, uint8_t *buf, int size)
{
    InputStream *in = static_cast<InputStream *>(opaque);
    size_t got = 0;
    const size_t want = static_cast<size_t>(size);
    // With 10 bytes consumed and 4096 wanted, 10 are copied here and up to 4086 more come from the
    // file in the same call.
    if (in->at < in->consumed.size()) {
        got = std::min(want, in->consumed.size() - in->at);
        std::memcpy(buf, in->consumed.data() + in->at, got);
        in->at += got;
    }
    if (got < want)
        got += std::fread(buf + got, 1, want - got, in->file);
    // A read error counts only when nothing was delivered. Bytes that arrived before the error are
    // returned first, and the next call, which gets none, reports it.
    if (got == 0)
        return std::ferror(in->file) ? AVERROR(EIO) : AVERROR_EOF;
    return static_cast<int>(got);
}

// AVIO seek callback over the plain FILE. It knows nothing of `consumed`, which is why Open
// installs it only when that string is empty.
extern "C" int64_t FcuSeekInput(void *opaque, int64_t offset, int whence)
{
    InputStream *in = static_cast<InputStream *>(opaque);
    // AVSEEK_SIZE is a question, not a move: the answer is the file's size, and the position stays
    // where it is.
    if (whence == AVSEEK_SIZE) {
        struct stat st;
        return fstat(fileno(in->file), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    }
    // AVSEEK_FORCE is a hint that FFmpeg may add to whence; fseeko understands only the SEEK_
    // values, so the bit is masked off.
    if (fseeko(in->file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0)
        return AVERROR(errno);
    return static_cast<int64_t>(ftello(in->file));
}

// The one place where a decoded picture becomes a source frame. When the
// reader takes lent planes, 4:2:0 frames (I420 and NV12) keep the decoder's
// planes and padded lines: `f` moves its reference into the lent frame,
// which holds it until the next frame replaces it. Otherwise 4:2:0 frames have
// their rows copied out of the padded lines into the contiguous layout; every
// other pixel format is converted by libswscale straight into I420, keeping
// the colour range.
void ToSourceFrame(AVFrame *f, bool fullRange, bool lend, SwsContext *&sws, Frame &out)
{
    const AVPixelFormat format = static_cast<AVPixelFormat>(f->format);
    // The YUVJ variant has the same memory layout as YUV420P and differs only in its colour range,
    // which travels separately as fullRange, so both take the same path.
    const bool i420 = format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
    // The library's table views take an I420 source only with one stride
    // for U and V (one table serves both), and no view takes a negative
    // stride (a picture stored bottom up); decoders give neither, but a frame
    // that does is copied rather than refused.
    const bool lendable = (i420 ? f->linesize[1] == f->linesize[2] : format == AV_PIX_FMT_NV12) &&
                          f->linesize[0] > 0 && f->linesize[1] > 0;
    if (lend && lendable) {
        AVFrame *held = av_frame_alloc();
        if (held == nullptr)
            throw Error("out of memory");
        // Moves the buffer references without copying pixels and leaves `f` blank. From here on
        // width, height, planes and strides must be read from `held`.
        av_frame_move_ref(held, f);
        LentPlanes lent;
        lent.nv12 = !i420;
        // I420 has three planes; NV12 has two, the second with U and V interleaved.
        for (int p = 0; p < (i420 ? 3 : 2); ++p) {
            lent.plane[p] = held->data[p];
            lent.stride[p] = held->linesize[p];
        }
        // The shared pointer owns the AVFrame through its deleter, so the decoder's buffers live
        // as long as any copy of `keep` does. The planes in `lent` point into those buffers and
        // must not be used after it is gone.
        lent.keep = std::shared_ptr<const void>(held, [](const void *p) {
            AVFrame *frame = static_cast<AVFrame *>(const_cast<void *>(p));
            av_frame_free(&frame);
        });
        out.width = held->width;
        out.height = held->height;
        // The pixels now live in the lent planes, so the frame's own storage is emptied rather
        // than left holding an earlier picture.
        out.data.clear();
        out.lent = std::move(lent);
        return;
    }
    out.EnsureSize(f->width, f->height);
    // Both tables have four entries because libswscale reads up to four planes; the unused one is
    // null with stride 0.
    uint8_t *planes[4] = {out.Y(), out.U(), out.V(), nullptr};
    const int strides[4] = {out.width, out.ChromaWidth(), out.ChromaWidth(), 0};
    if (i420) {
        // Copies row by row, since source lines may be padded: a 1918 pixel wide picture with a
        // line size of 1984 gives up 1918 bytes per row and skips 66.
        av_image_copy_plane(planes[0], strides[0], f->data[0], f->linesize[0], out.width, out.height);
        av_image_copy_plane(planes[1], strides[1], f->data[1], f->linesize[1], out.ChromaWidth(), out.ChromaHeight());
        av_image_copy_plane(planes[2], strides[2], f->data[2], f->linesize[2], out.ChromaWidth(), out.ChromaHeight());
        return;
    }
    // Hands back the same context while sizes and formats stay the same, and frees and rebuilds it
    // when they change. The caller's pointer is updated by reference, so it keeps the context for
    // the next frame and frees it at the end.
    sws = sws_getCachedContext(sws, f->width, f->height, format, out.width, out.height,
                               fullRange ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                               nullptr);
    if (sws == nullptr)
        throw Error(std::string("cannot convert ") + av_get_pix_fmt_name(format) + " frames to 4:2:0");
    // The stream's range on both sides: libswscale takes grey frames for
    // full range and would stretch them otherwise.
    int *inverse = nullptr, *table = nullptr, srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    // Reads the current settings first so that only the two ranges change; the coefficient tables,
    // brightness, contrast and saturation go back as they were. Where libswscale has no such
    // details for the conversion, its defaults stay.
    if (sws_getColorspaceDetails(sws, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast, &saturation) >= 0)
        sws_setColorspaceDetails(sws, inverse, fullRange ? 1 : 0, table, fullRange ? 1 : 0, brightness, contrast,
                                 saturation);
    sws_scale(sws, f->data, f->linesize, 0, f->height, planes, strides);
}

// Source of decoded frames. Open must have returned true before Next is called. Every FFmpeg
// object is a raw pointer that starts null and is released in the destructor, so Open can throw or
// return at any step without cleaning up after itself.
class AvSource : public FrameSource {
  public:
    ~AvSource() override
    {
        // The demuxer goes before the AVIO context it reads through, and the file goes last
        // because the callbacks read from it. The FFmpeg calls here accept null, so a source that
        // was only partly opened is torn down the same way.
        sws_freeContext(sws_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&decoder_);
        avformat_close_input(&format_);
        if (io_ != nullptr) {
            // Frees the buffer through the context, not through the pointer Open allocated: FFmpeg
            // may have replaced it meanwhile, for instance while probing. avio_context_free does
            // not free the buffer itself.
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        if (owned_ != nullptr)
            std::fclose(owned_);
    }

    // False when the data is not a container FFmpeg recognises.
    bool Open(std::FILE *file, bool owned, const std::string &consumed)
    {
        // Ownership is taken before anything can fail, so an owned file is closed by the
        // destructor even when Open throws or returns false.
        if (owned)
            owned_ = file;
        in_.file = file;
        in_.consumed = consumed;
        struct stat st;
        // Seeking is offered only for a regular file from which nothing was consumed. A pipe
        // cannot seek, and after consumed bytes a seek would move the FILE but not `at`. Without
        // the callback FFmpeg treats the input as a forward-only stream.
        const bool seekable = consumed.empty() && fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
        uint8_t *buffer = static_cast<uint8_t *>(av_malloc(kIoBufferBytes));
        io_ = buffer == nullptr ? nullptr
                                : avio_alloc_context(buffer, kIoBufferBytes, 0, &in_, FcuReadPacket, nullptr,
                                                     seekable ? FcuSeekInput : nullptr);
        format_ = avformat_alloc_context();
        // Until avio_alloc_context succeeds the buffer belongs to nobody, so it is freed here;
        // afterwards the destructor reaches it through io_. av_free accepts null, the case where
        // the buffer itself was not allocated.
        if (io_ == nullptr || format_ == nullptr) {
            if (io_ == nullptr)
                av_free(buffer);
            throw Error(name + ": out of memory");
        }
        format_->pb = io_;
        // Tells FFmpeg that the AVIO context is the caller's, so closing the demuxer leaves io_
        // for the destructor to free.
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Recognised by content alone: no file name is given, so that a
        // text file is not taken for the text demuxer's ".txt" stream. A
        // container that is recognised but broken is an error of its own.
        const AVInputFormat *probed = nullptr;
        int ret = av_probe_input_buffer2(io_, &probed, "", nullptr, 0, 0);
        if (ret < 0 || probed == nullptr)
            return false;
        // The bytes read for probing are rewound inside io_, so the demuxer still starts at the
        // first byte, even on a pipe. On failure this call frees format_ and sets it to null,
        // which the destructor allows for.
        ret = avformat_open_input(&format_, "", probed, nullptr);
        if (ret < 0)
            throw Error(name + ": FFmpeg cannot open it as " + probed->name + " (" + AvError(ret) + ")");
        // Reads ahead, and decodes if need be, to fill in what the header lacks; the size, rate
        // and colour fields used below rely on it.
        ret = avformat_find_stream_info(format_, nullptr);
        if (ret < 0)
            throw Error(name + ": FFmpeg cannot read its streams (" + AvError(ret) + ")");
        const AVCodec *codec = nullptr;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream_ == AVERROR_STREAM_NOT_FOUND)
            throw Error(name + ": holds no video stream");
        if (stream_ < 0 || codec == nullptr)
            throw Error(name + ": FFmpeg has no decoder for its video (" + AvError(stream_) + ")");
        AVStream *st0 = format_->streams[stream_];
        decoder_ = avcodec_alloc_context3(codec);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (decoder_ == nullptr || packet_ == nullptr || frame_ == nullptr)
            throw Error(name + ": out of memory");
        ret = avcodec_parameters_to_context(decoder_, st0->codecpar);
        if (ret >= 0) {
            // 0 lets FFmpeg choose the number of decoding threads; it has to be set before
            // avcodec_open2.
            decoder_->thread_count = 0;
            ret = avcodec_open2(decoder_, codec, nullptr);
        }
        if (ret < 0)
            throw Error(name + ": FFmpeg cannot decode its " + codec->name + " video (" + AvError(ret) + ")");

        // The size is checked before the first frame is decoded, so that an unusable video fails
        // on opening; Next then holds every frame to it.
        const int w = st0->codecpar->width;
        const int h = st0->codecpar->height;
        if (w < 1 || h < 1)
            throw Error(name + ": FFmpeg cannot decode its " + codec->name + " video (no frame gives a size)");
        if (w > kMaxSide || h > kMaxSide)
            throw Error(name + ": a " + SizeText(w, h) + " video is outside the sizes the library takes (1 to " +
                        std::to_string(kMaxSide) + " pixels a side)");
        size = Size{w, h};
        video = true;
        // Without a usable rate, 25 frames a second is assumed. The rate is passed on as
        // "num:den", so 30000/1001 becomes "30000:1001", the form Ratio parses again in the sink.
        AVRational rate = av_guess_frame_rate(format_, st0, nullptr);
        if (rate.num <= 0 || rate.den <= 0)
            rate = AVRational{25, 1};
        info.rate = std::to_string(rate.num) + ":" + std::to_string(rate.den);
        const AVRational sar = st0->codecpar->sample_aspect_ratio;
        info.aspect = sar.num > 0 && sar.den > 0 ? std::to_string(sar.num) + ":" + std::to_string(sar.den) : "1:1";
        // Chroma siting under Y4M's names. A location other than left or top left, the unspecified
        // one included, becomes "420jpeg", centred; AvSink::Start maps the three names back.
        switch (st0->codecpar->chroma_location) {
        case AVCHROMA_LOC_LEFT:
            info.chroma = "420mpeg2";
            break;
        case AVCHROMA_LOC_TOPLEFT:
            info.chroma = "420paldv";
            break;
        default:
            info.chroma = "420jpeg";
        }
        // Full range is either declared by the stream or implied by one of the older YUVJ pixel
        // formats, which carry it in the format itself.
        info.fullRange = st0->codecpar->color_range == AVCOL_RANGE_JPEG ||
                         st0->codecpar->format == AV_PIX_FMT_YUVJ420P || st0->codecpar->format == AV_PIX_FMT_YUVJ422P ||
                         st0->codecpar->format == AV_PIX_FMT_YUVJ444P;
        info.colourPrimaries = st0->codecpar->color_primaries;
        info.transfer = st0->codecpar->color_trc;
        info.matrix = st0->codecpar->color_space;
        // Frame timestamps are counted in this time base, so the sink needs it to use them
        // unchanged.
        info.timeNum = st0->time_base.num;
        info.timeDen = st0->time_base.den;
        // -1 stands for an unknown length. The container's own frame count is preferred; otherwise
        // the stream's duration, then the file's, is divided by the frame time. A duration of
        // 128000 in units of 1/12800 s is 10 s, which at 25 frames a second gives 250. Such a
        // count is an estimate when the frame rate varies.
        totalFrames = -1;
        if (st0->nb_frames > 0) {
            totalFrames = st0->nb_frames;
        } else if (st0->duration > 0 && st0->duration != AV_NOPTS_VALUE) {
            totalFrames = av_rescale_q(st0->duration, st0->time_base, av_inv_q(rate));
        } else if (format_->duration > 0 && format_->duration != AV_NOPTS_VALUE) {
            totalFrames = av_rescale_q(format_->duration, AV_TIME_BASE_Q, av_inv_q(rate));
        }
        return true;
    }

    // Asks the decoder for a picture first and feeds it only when it answers EAGAIN, since one
    // packet may yield no picture or several. Returns false at the end of the video and throws on
    // damaged data or a change of size.
    bool Next(Frame &out) override
    {
        for (;;) {
            const int ret = avcodec_receive_frame(decoder_, frame_);
            if (ret == 0) {
                ++frames_;
                if (frame_->width != size.width || frame_->height != size.height) {
                    const std::string got = SizeText(frame_->width, frame_->height);
                    av_frame_unref(frame_);
                    throw Error(name + ": frame " + std::to_string(frames_) + " is " + got + ", the video began at " +
                                SizeText(size.width, size.height) + " (fcu needs one size throughout)");
                }
                // Read first: lending moves the frame's reference away.
                const int64_t pts =
                    frame_->best_effort_timestamp == AV_NOPTS_VALUE ? Frame::kNoPts : frame_->best_effort_timestamp;
                // ToSourceFrame does not know the input's name, so its errors are caught here, the
                // picture is released, and the message is thrown again with the name in front.
                try {
                    ToSourceFrame(frame_, info.fullRange, lend_, sws_, out);
                } catch (const Error &e) {
                    av_frame_unref(frame_);
                    throw Error(name + ": " + e.what());
                }
                out.pts = pts;
                av_frame_unref(frame_); // a no-op when its planes were lent
                return true;
            }
            if (ret == AVERROR_EOF)
                return false;
            if (ret != AVERROR(EAGAIN))
                throw DecodeError(ret);
            // After the flush no more input can come, so a decoder that still asks for some has
            // nothing left to give.
            if (flushed_)
                return false;
            Feed();
        }
    }

    // Takes effect from the next frame; pictures whose layout cannot be lent are still copied or
    // converted.
    void LendPlanes() override { lend_ = true; }

  private:
    // frames_ counts the pictures already received, so the one that failed is number frames_ + 1.
    Error DecodeError(int code) const
    {
        return Error(name + ": FFmpeg cannot decode frame " + std::to_string(frames_ + 1) + " (" + AvError(code) + ")");
    }

    // One packet of the video stream into the decoder, or the flush at the end.
    void Feed()
    {
        for (;;) {
            const int ret = av_read_frame(format_, packet_);
            // The null packet puts the decoder into draining mode: the pictures it held back for
            // reordering or threading come out of the following avcodec_receive_frame calls, and
            // then AVERROR_EOF.
            if (ret == AVERROR_EOF) {
                flushed_ = true;
                avcodec_send_packet(decoder_, nullptr);
                return;
            }
            if (ret < 0)
                throw Error(name + ": FFmpeg cannot read past frame " + std::to_string(frames_) + " (" + AvError(ret) +
                            ")");
            // Packets of audio, subtitles and other streams are dropped here. Each must be
            // unreferenced before packet_ is filled again, or its data would leak.
            if (packet_->stream_index != stream_) {
                av_packet_unref(packet_);
                continue;
            }
            const int sent = avcodec_send_packet(decoder_, packet_);
            // The packet is released whatever the decoder answered; avcodec_send_packet takes its
            // own reference to data it keeps.
            av_packet_unref(packet_);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                throw DecodeError(sent);
            return;
        }
    }

    std::FILE *owned_ = nullptr;
    InputStream in_;
    AVIOContext *io_ = nullptr;
    AVFormatContext *format_ = nullptr;
    AVCodecContext *decoder_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVFrame *frame_ = nullptr;
    SwsContext *sws_ = nullptr;
    // Index of the chosen video stream in format_; Feed compares each packet with it.
    int stream_ = -1;
    // Pictures received so far, used to number frames in messages.
    int64_t frames_ = 0;
    bool flushed_ = false;
    bool lend_ = false;
};

// ---------------------------------------------------------------------------
// Encoding

const char *MuxerName(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Mp4:
        return "mp4";
    case OutputFormat::Mkv:
        return "matroska";
    case OutputFormat::Mov:
        return "mov";
    case OutputFormat::Webm:
        return "webm";
    default:
        return "";
    }
}

// Whether the encoder takes planar 8-bit 4:2:0, the one layout AvSink hands over. An encoder that
// takes only NV12 is turned down; one that publishes no list of formats is accepted, and
// avcodec_open2 has the last word.
bool Takes420(const AVCodec *codec)
{
    if (codec->pix_fmts == nullptr)
        return true;
    for (const AVPixelFormat *p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == AV_PIX_FMT_YUV420P)
            return true;
    return false;
}

// Whether the encoder has a private option of this name, found out from its class without opening
// it. An encoder without private options has no class, hence the null test.
bool HasOption(const AVCodec *codec, const char *option)
{
    // av_opt_find reads the class through a pointer to it when asked to
    // search a class instead of an object; it writes nothing.
    const AVClass *cls = codec->priv_class;
    return cls != nullptr &&
           av_opt_find(static_cast<void *>(&cls), option, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

// The encoder of an output: the one named by --codec (an encoder such as
// libx264, or a codec such as h264), else H.264 through libx264 for the
// MP4, Matroska and QuickTime containers and VP9 for WebM, each falling
// back on an encoder this FFmpeg has.
const AVCodec *FindEncoder(OutputFormat format, const EncoderSettings &enc, const std::string &name)
{
    const AVOutputFormat *muxer = av_guess_format(MuxerName(format), nullptr, nullptr);
    if (muxer == nullptr)
        throw Error(name + ": this FFmpeg has no " + MuxerName(format) + " muxer");
    const AVCodec *codec = nullptr;
    // The text is tried as an encoder's name first, then as a codec's. "libx264" is found
    // directly; "h264" names no encoder, so its descriptor leads to the default H.264 encoder. An
    // audio encoder such as "aac" is found too, and refused by the type check.
    if (!enc.codec.empty()) {
        codec = avcodec_find_encoder_by_name(enc.codec.c_str());
        if (codec == nullptr) {
            const AVCodecDescriptor *d = avcodec_descriptor_get_by_name(enc.codec.c_str());
            if (d != nullptr)
                codec = avcodec_find_encoder(d->id);
        }
        if (codec == nullptr || codec->type != AVMEDIA_TYPE_VIDEO)
            throw Error(name + ": the video encoder '" + enc.codec + "' is not available in this FFmpeg");
    } else {
        const char *const webm[] = {"libvpx-vp9", "libvpx", "libaom-av1"};
        const char *const other[] = {"libx264", "mpeg4"};
        // The lists are in order of preference and the first encoder found wins; the null test
        // skips the names after it.
        if (format == OutputFormat::Webm) {
            for (const char *n : webm)
                if (codec == nullptr)
                    codec = avcodec_find_encoder_by_name(n);
        } else {
            for (const char *n : other)
                if (codec == nullptr)
                    codec = avcodec_find_encoder_by_name(n);
        }
        if (codec == nullptr)
            throw Error(name + ": this FFmpeg has no video encoder for " + MuxerName(format) + " (tried " +
                        (format == OutputFormat::Webm ? "libvpx-vp9, libvpx, libaom-av1" : "libx264, mpeg4") + ")");
    }
    // Only a definite yes passes: 0 means the container cannot hold the codec, and a negative
    // answer means FFmpeg does not know.
    if (avformat_query_codec(muxer, codec->id, FF_COMPLIANCE_NORMAL) != 1)
        throw UsageError(name + ": a " + MuxerName(format) + " file cannot hold " + avcodec_get_name(codec->id) +
                         " video (--codec " + codec->name + ")");
    if (!Takes420(codec))
        throw UsageError(name + ": the encoder " + codec->name + " does not take 8-bit 4:2:0 frames");
    // Checked here so that a quality setting is never silently ignored by an encoder that has no
    // such option.
    if (enc.crf && !HasOption(codec, "crf"))
        throw UsageError("--crf " + std::to_string(*enc.crf) + ": the encoder " + codec->name +
                         " has no constant rate factor; give --bitrate");
    return codec;
}

// Parses "num:den". "30000:1001" gives 30000/1001, as strtol stops at the colon. Text without a
// colon, a part that is zero, negative or not a number, and a part too large for an int all give
// the fallback, so the result can be inverted without dividing by zero.
AVRational Ratio(const std::string &text, AVRational fallback)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return fallback;
    const long num = std::strtol(text.c_str(), nullptr, 10);
    const long den = std::strtol(text.c_str() + colon + 1, nullptr, 10);
    if (num <= 0 || den <= 0 || num > INT32_MAX || den > INT32_MAX)
        return fallback;
    return AVRational{static_cast<int>(num), static_cast<int>(den)};
}

// Declared ahead because AvSink::Start passes them to FFmpeg, while their bodies need the complete
// AvSink.
extern "C" int FcuWritePacket(void *opaque, uint8_t *buf, int size);
extern "C" int64_t FcuSeekOutput(void *opaque, int64_t offset, int whence);

// Sink that encodes frames into a container. Calls run Write for each frame, then Commit once;
// without Commit the container gets no trailer and the OutputFile is not committed. Once
// readerGone_ is set, Write and Commit return false instead of throwing.
class AvSink : public FrameSink {
  public:
    AvSink(std::unique_ptr<OutputFile> file, OutputFormat format, const StreamInfo &info, const EncoderSettings &enc)
        : file_(std::move(file)), format_(format), info_(info), enc_(enc)
    {
        // The encoder is chosen at construction, so unusable settings throw before a byte is
        // written.
        codec_ = FindEncoder(format, enc, file_->path());
    }
    ~AvSink() override
    {
        // avformat_free_context also frees stream_, which is why that pointer is not released
        // separately. The AVIO context is the sink's own and goes after the muxer that writes
        // through it.
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&encoder_);
        if (mux_ != nullptr)
            avformat_free_context(mux_);
        if (io_ != nullptr) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }

    bool Write(const Frame &in) override
    {
        // The frame size is not known until the first frame arrives, so the encoder and the
        // container header wait until then. A non-null encoder_ marks the sink as started.
        if (encoder_ == nullptr)
            Start(in.width, in.height);
        if (in.width != encoder_->width || in.height != encoder_->height)
            throw Error(file_->path() + ": a " + SizeText(in.width, in.height) + " frame in a " +
                        SizeText(encoder_->width, encoder_->height) + " video");
        // The planes are borrowed, not copied: frame_ merely points into `in` for the length of
        // this call. The casts are needed because AVFrame has no const planes; the encoder only
        // reads them. Rows are contiguous, so the strides equal the plane widths.
        frame_->data[0] = const_cast<uint8_t *>(in.Y());
        frame_->data[1] = const_cast<uint8_t *>(in.U());
        frame_->data[2] = const_cast<uint8_t *>(in.V());
        frame_->linesize[0] = in.width;
        frame_->linesize[1] = in.ChromaWidth();
        frame_->linesize[2] = in.ChromaWidth();
        // The input's own timestamps where it has them; kept increasing, as
        // encoders require.
        int64_t pts = timed_ && in.pts != Frame::kNoPts ? in.pts : frames_ * step_;
        // A repeated or backward timestamp becomes the previous one plus one: after 1024, another
        // 1024 is written as 1025. The first frame is exempt, so it may start at zero or below.
        if (frames_ > 0 && pts <= lastPts_)
            pts = lastPts_ + 1;
        lastPts_ = pts;
        frame_->pts = pts;
        ++frames_;
        // The encoder copies frames it keeps: they are not reference counted.
        return Encode(frame_);
    }

    bool Commit() override
    {
        // No frame ever came, so there is no encoder to drain and no header to complete; the file
        // is committed as it stands.
        if (encoder_ == nullptr)
            return file_->Commit();
        // The order matters: the encoder gives up its delayed packets, the trailer is written
        // after the last of them, avio_flush pushes out what io_ still buffers, and only then is
        // the file committed.
        if (!Encode(nullptr))
            return false;
        const int ret = av_write_trailer(mux_);
        avio_flush(io_);
        // Tested before `ret`, because a reader that went away also makes the trailer fail, and
        // that is to be a quiet false and not an error.
        if (readerGone_)
            return false;
        if (ret < 0)
            throw Error(file_->path() + ": cannot finish the " + MuxerName(format_) + " file (" + AvError(ret) + ")");
        return file_->Commit();
    }

    OutputFile &file() { return *file_; }
    // Set by FcuWritePacket when the output takes no more data; public because the callbacks are
    // free functions. It is never cleared.
    bool readerGone_ = false;

  private:
    // Builds the encoder, the muxer and the header from the first frame's size. The steps depend
    // on each other: options go in before avcodec_open2, the stream's parameters are copied after
    // it, and the header comes last.
    void Start(int w, int h)
    {
        const std::string &name = file_->path();
        const AVRational rate = Ratio(info_.rate, AVRational{25, 1});
        // With the input's time base its timestamps can be used unchanged. Without one, a unit is
        // one frame and step_ is 1, so frames are stamped 0, 1, 2 and so on.
        timed_ = info_.timeNum > 0 && info_.timeDen > 0;
        const AVRational tb = timed_ ? AVRational{info_.timeNum, info_.timeDen} : av_inv_q(rate);
        // Length of one frame in time base units: at 25 frames a second and a base of 1/12800 it
        // is 512. It is at least 1, so that a coarse time base cannot give frames no duration.
        step_ = timed_ ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), tb)) : 1;

        uint8_t *buffer = static_cast<uint8_t *>(av_malloc(kIoBufferBytes));
        // The 1 makes the context writable. Without a seek callback the muxer knows it cannot go
        // back to patch what it has written.
        io_ = buffer == nullptr ? nullptr
                                : avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, FcuWritePacket,
                                                     file_->seekable() ? FcuSeekOutput : nullptr);
        if (io_ == nullptr) {
            av_free(buffer);
            throw Error(name + ": out of memory");
        }
        int ret = avformat_alloc_output_context2(&mux_, nullptr, MuxerName(format_), nullptr);
        if (ret < 0)
            throw Error(name + ": cannot start a " + MuxerName(format_) + " file (" + AvError(ret) + ")");
        mux_->pb = io_;
        mux_->flags |= AVFMT_FLAG_CUSTOM_IO;

        encoder_ = avcodec_alloc_context3(codec_);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        stream_ = avformat_new_stream(mux_, nullptr);
        if (encoder_ == nullptr || frame_ == nullptr || packet_ == nullptr || stream_ == nullptr)
            throw Error(name + ": out of memory");
        encoder_->width = w;
        encoder_->height = h;
        encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder_->time_base = tb;
        encoder_->framerate = rate;
        encoder_->sample_aspect_ratio = Ratio(info_.aspect, AVRational{1, 1});
        encoder_->color_range = info_.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        // The views keep the source's colours and chroma siting.
        encoder_->color_primaries = static_cast<AVColorPrimaries>(info_.colourPrimaries);
        encoder_->color_trc = static_cast<AVColorTransferCharacteristic>(info_.transfer);
        encoder_->colorspace = static_cast<AVColorSpace>(info_.matrix);
        // The reverse of the mapping in AvSource::Open; any other name counts as centred.
        encoder_->chroma_sample_location = info_.chroma == "420mpeg2"   ? AVCHROMA_LOC_LEFT
                                           : info_.chroma == "420paldv" ? AVCHROMA_LOC_TOPLEFT
                                                                        : AVCHROMA_LOC_CENTER;
        encoder_->thread_count = 0;
        // Some containers, MP4 among them, keep the codec's parameter sets in the file header
        // instead of the packets. The flag must be set before the encoder opens, which is when it
        // produces them.
        if (mux_->oformat->flags & AVFMT_GLOBALHEADER)
            encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The prefix covers both libvpx and libvpx-vp9. Those encoders treat a quality value as
        // constant quality only when the bit rate is 0, so it is cleared wherever no bit rate was
        // asked for.
        const bool vpx = std::strncmp(codec_->name, "libvpx", 6) == 0;
        if (enc_.bitrate)
            encoder_->bit_rate = *enc_.bitrate;
        if (enc_.crf) {
            av_opt_set_int(encoder_->priv_data, "crf", *enc_.crf, 0);
            if (vpx && !enc_.bitrate)
                encoder_->bit_rate = 0; // constant quality
        } else if (!enc_.bitrate) {
            // Without a setting: each encoder's own constant-quality default
            // where it has one; VP8/VP9 would otherwise aim at 256 kbit/s,
            // the others at 200 kbit/s.
            if (vpx) {
                av_opt_set_int(encoder_->priv_data, "crf", 32, 0);
                encoder_->bit_rate = 0;
            } else if (!HasOption(codec_, "crf")) {
                // An encoder without a rate factor, such as mpeg4, gets a fixed quantiser of 3.
                // global_quality is counted in lambda units, hence the multiplication by
                // FF_QP2LAMBDA.
                encoder_->flags |= AV_CODEC_FLAG_QSCALE;
                encoder_->global_quality = FF_QP2LAMBDA * 3;
            }
        }
        ret = avcodec_open2(encoder_, codec_, nullptr);
        if (ret < 0)
            throw Error(name + ": the encoder " + codec_->name + " cannot start (" + AvError(ret) + ")");
        ret = avcodec_parameters_from_context(stream_->codecpar, encoder_);
        if (ret < 0)
            throw Error(name + ": cannot set up the video stream (" + AvError(ret) + ")");
        // Only a request: avformat_write_header may replace the stream's time base with one that
        // suits the container, so Encode converts every packet to whatever it then is.
        stream_->time_base = tb;
        stream_->avg_frame_rate = rate;
        stream_->r_frame_rate = rate;
        AVDictionary *options = nullptr;
        // A stream that cannot seek back gets a fragmented MP4 or QuickTime
        // file, whose index comes with each fragment.
        if (!file_->seekable() && (format_ == OutputFormat::Mp4 || format_ == OutputFormat::Mov))
            av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        ret = avformat_write_header(mux_, &options);
        // The muxer removes the options it used and leaves the others in the dictionary, which is
        // freed in either case.
        av_dict_free(&options);
        // Not an error: Write goes on to Encode, which sees the flag and returns false.
        if (readerGone_)
            return;
        if (ret < 0)
            throw Error(name + ": cannot start the " + MuxerName(format_) + " file (" + AvError(ret) + ")");
        // These properties are the same for every frame, so they are set once; Write changes only
        // the planes, line sizes and timestamp.
        frame_->format = AV_PIX_FMT_YUV420P;
        frame_->width = w;
        frame_->height = h;
        frame_->color_range = encoder_->color_range;
        frame_->color_primaries = encoder_->color_primaries;
        frame_->color_trc = encoder_->color_trc;
        frame_->colorspace = encoder_->colorspace;
        frame_->chroma_location = encoder_->chroma_sample_location;
        frame_->sample_aspect_ratio = encoder_->sample_aspect_ratio;
    }

    // Sends one frame (null: the end) and writes every packet that is ready.
    bool Encode(AVFrame *frame)
    {
        if (readerGone_)
            return false;
        // A full input queue cannot occur here, since the previous call took out every packet that
        // was ready. Write has already counted the frame, so the number in the message starts at
        // 1.
        int ret = avcodec_send_frame(encoder_, frame);
        if (ret < 0)
            throw Error(file_->path() + ": the encoder " + codec_->name + " refuses frame " + std::to_string(frames_) +
                        " (" + AvError(ret) + ")");
        for (;;) {
            ret = avcodec_receive_packet(encoder_, packet_);
            // EAGAIN means the encoder wants another frame, EOF that it is fully drained; either
            // way this call is done. Getting no packet at all is normal while an encoder looks
            // ahead.
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
                return !readerGone_;
            if (ret < 0)
                throw Error(file_->path() + ": the encoder " + codec_->name + " failed (" + AvError(ret) + ")");
            // Filled in before the conversion below, because step_ is counted in the encoder's
            // time base.
            if (packet_->duration == 0)
                packet_->duration = step_;
            // If the encoder counts in 1/25 s and the container in 1/1000 s, timestamp 3 becomes
            // 120. Presentation time, decoding time and duration are all converted.
            av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            // Takes over the packet's reference and leaves packet_ blank, so it can be filled
            // again without an unref.
            ret = av_interleaved_write_frame(mux_, packet_);
            if (readerGone_)
                return false;
            if (ret < 0)
                throw Error(file_->path() + ": write error (" + AvError(ret) + ")");
        }
    }

    std::unique_ptr<OutputFile> file_;
    OutputFormat format_;
    StreamInfo info_;
    EncoderSettings enc_;
    const AVCodec *codec_ = nullptr;
    AVIOContext *io_ = nullptr;
    AVFormatContext *mux_ = nullptr;
    AVCodecContext *encoder_ = nullptr;
    AVStream *stream_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
    bool timed_ = false;
    // Duration of one frame in the encoder's time base, also used to stamp frames that have no
    // timestamp.
    int64_t step_ = 1;
    int64_t frames_ = 0;
    int64_t lastPts_ = 0;
};

// AVIO write callback. A false from OutputFile::Write means the reader has gone; it is recorded in
// the sink, because FFmpeg would pass on only an error code. Later calls fail at once without
// touching the file.
extern "C" int FcuWritePacket(void *opaque, uint8_t *buf, int size)
{
    AvSink *sink = static_cast<AvSink *>(opaque);
    if (sink->readerGone_)
        return AVERROR(EPIPE);
    if (!sink->file().Write(buf, static_cast<size_t>(size))) {
        sink->readerGone_ = true;
        return AVERROR(EPIPE);
    }
    return size;
}

// AVIO seek callback for the output, installed only when the OutputFile is seekable. Muxers use it
// to go back and fill in sizes or an index once they are known.
extern "C" int64_t FcuSeekOutput(void *opaque, int64_t offset, int whence)
{
    std::FILE *file = static_cast<AvSink *>(opaque)->file().stream();
    if (whence == AVSEEK_SIZE) {
        struct stat st;
        // Bytes still in stdio's buffer are not part of the size fstat reports, so they are
        // flushed first.
        if (std::fflush(file) != 0 || fstat(fileno(file), &st) != 0)
            return -1;
        return static_cast<int64_t>(st.st_size);
    }
    if (fseeko(file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0)
        return AVERROR(errno);
    return static_cast<int64_t>(ftello(file));
}

} // namespace

bool VideoFilesSupported()
{
    return true;
}

// Null means the data is no container FFmpeg recognises; a recognised one that cannot be used
// throws. In both cases an owned file has been closed by then. The name is set before Open, whose
// messages begin with it.
std::unique_ptr<FrameSource> OpenVideo(std::FILE *file, bool owned, const std::string &consumed,
                                       const std::string &name)
{
    // FFmpeg's log level holds for the whole process. Its own messages are silenced, since
    // failures are reported through the exceptions here.
    av_log_set_level(AV_LOG_QUIET);
    auto source = std::make_unique<AvSource>();
    source->name = name;
    if (!source->Open(file, owned, consumed))
        return nullptr;
    return source;
}

// Makes the same choice as AvSink's constructor and drops the result, so that a bad combination of
// codec, container and quality throws before an output is created.
void CheckVideoOutput(OutputFormat format, const EncoderSettings &encoder, const std::string &name)
{
    av_log_set_level(AV_LOG_QUIET);
    FindEncoder(format, encoder, name);
}

// Takes over the file. The constructor looks the encoder up again and can throw, in which case the
// OutputFile is destroyed uncommitted.
std::unique_ptr<FrameSink> CreateVideoOutput(std::unique_ptr<OutputFile> file, OutputFormat format,
                                             const StreamInfo &info, const EncoderSettings &encoder)
{
    return std::make_unique<AvSink>(std::move(file), format, info, encoder);
}

} // namespace fcu
