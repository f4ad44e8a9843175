// Video helpers of the fcu command-line tests: writing and reading videos
// through FFmpeg's libraries directly, independently of the program's own
// readers and writers.
#include "fcu_cli_util.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <cstring>

namespace cli {
namespace {

// Encodes I420 pictures into a video file and decodes a file back into timestamps and pictures.
// WriteVideo chooses the codec from the pixel format and sends one frame at a time, while Drain
// moves finished packets into the container; a null frame at the end brings out what the encoder
// still holds. ReadVideo works the other way round, asking the decoder for frames and feeding it a
// packet only when it needs more. Once the container is open, failures in both run through the
// common cleanup at the end.
const AVCodec *Encoder()
{
    const AVCodec *c = avcodec_find_encoder_by_name("libx264");
    return c != nullptr ? c : avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

// Writes all packets the encoder has ready. EAGAIN means it wants another frame and EOF that it is
// fully flushed, so both are success, and the same loop serves after each frame and at the end.
bool Drain(AVCodecContext *enc, AVFormatContext *oc, AVStream *st, AVPacket *pkt)
{
    for (;;) {
        const int ret = avcodec_receive_packet(enc, pkt);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0)
            return false;
        // One frame long: a last packet without a duration is cut by the
        // MP4 edit list.
        if (pkt->duration == 0)
            pkt->duration = 1;
        // Encoder ticks are one frame long, while the container may use others: at 25 frames a
        // second and a stream base of 1/90000, timestamp 1 becomes 3600. The duration must be set
        // before this so that it is converted too.
        av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
        pkt->stream_index = st->index;
        // The call takes over the packet's data and leaves the packet blank, so the loop can use
        // it again.
        if (av_interleaved_write_frame(oc, pkt) < 0)
            return false;
    }
}

} // namespace

// Gives an empty string if neither encoder is available.
std::string TestEncoder()
{
    const AVCodec *c = Encoder();
    return c == nullptr ? "" : c->name;
}

bool WriteVideo(const std::string &path, const std::string &muxer, const std::vector<I420> &frames, int fpsNum,
                int fpsDen, const std::string &pixFmt)
{
    av_log_set_level(AV_LOG_QUIET);
    const AVPixelFormat format = av_get_pix_fmt(pixFmt.c_str());
    const bool i420 = format == AV_PIX_FMT_YUV420P;
    // Other formats go to FFV1, which every libavcodec has and which keeps
    // the planes exactly; NV12, which FFV1 does not take, as raw video.
    const AVCodec *codec = i420                        ? Encoder()
                           : format == AV_PIX_FMT_NV12 ? avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO)
                                                       : avcodec_find_encoder(AV_CODEC_ID_FFV1);
    // Also catches a name FFmpeg does not know, for which the format is AV_PIX_FMT_NONE.
    if (format != AV_PIX_FMT_YUV420P && format != AV_PIX_FMT_YUV444P && format != AV_PIX_FMT_GRAY8 &&
        format != AV_PIX_FMT_NV12)
        return false;
    if (codec == nullptr || frames.empty())
        return false;
    AVFormatContext *oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, muxer.c_str(), path.c_str()) < 0)
        return false;
    AVCodecContext *enc = avcodec_alloc_context3(codec);
    AVStream *st = avformat_new_stream(oc, nullptr);
    AVFrame *f = av_frame_alloc();
    AVPacket *pkt = av_packet_alloc();
    // One check is enough for the four allocations, because the free functions below accept null.
    bool ok = enc != nullptr && st != nullptr && f != nullptr && pkt != nullptr;
    if (ok) {
        enc->width = frames[0].w;
        enc->height = frames[0].h;
        enc->pix_fmt = format;
        // The inverse of the frame rate, so that a frame's index is its timestamp: 30000/1001
        // frames a second gives ticks of 1001/30000 s.
        enc->time_base = AVRational{fpsDen, fpsNum};
        enc->framerate = AVRational{fpsNum, fpsDen};
        // Puts key frames at most 6 frames apart, so longer clips contain several.
        enc->gop_size = 6;
        // Tagged, so that a test can see the tags carried through.
        enc->color_primaries = AVCOL_PRI_BT709;
        enc->color_trc = AVCOL_TRC_BT709;
        enc->colorspace = AVCOL_SPC_BT709;
        enc->bit_rate = 2000000;
        // Containers with this flag keep the codec's headers in the file header, not in the
        // packets; the encoder has to know before it is opened.
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, enc) >= 0;
    }
    if (ok) {
        // Only a proposal: writing the header may replace it, which is why Drain reads the
        // stream's base for each packet.
        st->time_base = enc->time_base;
        ok = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
    }
    for (size_t i = 0; ok && i < frames.size(); ++i) {
        const I420 &in = frames[i];
        // Set anew for each frame, because av_frame_unref clears these fields and
        // av_frame_get_buffer needs them to size the planes.
        f->format = format;
        f->width = in.w;
        f->height = in.h;
        ok = av_frame_get_buffer(f, 0) >= 0;
        if (!ok)
            break;
        av_image_copy_plane(f->data[0], f->linesize[0], in.y(), in.w, in.w, in.h);
        // GRAY8 matches none of these branches, so it gets the luma plane alone.
        if (format == AV_PIX_FMT_YUV420P) {
            av_image_copy_plane(f->data[1], f->linesize[1], in.u(), in.cw(), in.cw(), in.ch());
            av_image_copy_plane(f->data[2], f->linesize[2], in.v(), in.cw(), in.cw(), in.ch());
        } else if (format == AV_PIX_FMT_NV12) {
            for (int yy = 0; yy < in.ch(); ++yy)
                for (int xx = 0; xx < in.cw(); ++xx) {
                    const size_t at = static_cast<size_t>(yy) * in.cw() + xx;
                    // NV12 holds U and V in turn in one plane: chroma column 3 goes to bytes 6 and
                    // 7 of its row.
                    f->data[1][yy * f->linesize[1] + 2 * xx] = in.u()[at];
                    f->data[1][yy * f->linesize[1] + 2 * xx + 1] = in.v()[at];
                }
        } else if (format == AV_PIX_FMT_YUV444P) {
            // Each chroma sample over its 2 x 2 block.
            for (int yy = 0; yy < in.h; ++yy)
                for (int xx = 0; xx < in.w; ++xx) {
                    // Halving both coordinates finds the shared sample: luma column 5, row 2 takes
                    // chroma column 2, row 1.
                    const size_t at = static_cast<size_t>(yy / 2) * in.cw() + xx / 2;
                    f->data[1][yy * f->linesize[1] + xx] = in.u()[at];
                    f->data[2][yy * f->linesize[2] + xx] = in.v()[at];
                }
        }
        f->pts = static_cast<int64_t>(i);
        ok = avcodec_send_frame(enc, f) >= 0 && Drain(enc, oc, st, pkt);
        av_frame_unref(f);
    }
    // The null frame starts the flush of delayed packets; the trailer may follow only after the
    // last of them.
    if (ok)
        ok = avcodec_send_frame(enc, nullptr) >= 0 && Drain(enc, oc, st, pkt) && av_write_trailer(oc) >= 0;
    // Null if the file was never opened. Freeing the context does not close it, so this comes
    // first.
    if (oc->pb != nullptr)
        avio_closep(&oc->pb);
    av_packet_free(&pkt);
    av_frame_free(&f);
    avcodec_free_context(&enc);
    avformat_free_context(oc);
    return ok;
}

Video ReadVideo(const std::string &path, bool keepFrames)
{
    av_log_set_level(AV_LOG_QUIET);
    Video v;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0)
        return v;
    const AVCodec *codec = nullptr;
    int idx = -1;
    AVCodecContext *dec = nullptr;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *f = av_frame_alloc();
    // Each step needs the one before, and the first failure skips the rest. The stream search also
    // fills in the decoder used by the later steps.
    bool ok = avformat_find_stream_info(ic, nullptr) >= 0 &&
              (idx = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)) >= 0 &&
              (dec = avcodec_alloc_context3(codec)) != nullptr &&
              avcodec_parameters_to_context(dec, ic->streams[idx]->codecpar) >= 0 &&
              avcodec_open2(dec, codec, nullptr) >= 0;
    if (ok) {
        const AVStream *st = ic->streams[idx];
        v.codec = codec->name;
        v.w = st->codecpar->width;
        v.h = st->codecpar->height;
        v.fpsNum = st->avg_frame_rate.num;
        v.fpsDen = st->avg_frame_rate.den;
        v.colour = std::string(av_color_primaries_name(st->codecpar->color_primaries)) + "/" +
                   av_color_transfer_name(st->codecpar->color_trc) + "/" +
                   av_color_space_name(st->codecpar->color_space);
        bool flushed = false;
        while (ok) {
            const int ret = avcodec_receive_frame(dec, f);
            if (ret == 0) {
                // Timestamps count in the stream's time base: 7200 at 1/90000 is 0.08 s.
                v.seconds.push_back(static_cast<double>(f->best_effort_timestamp) * av_q2d(st->time_base));
                if (keepFrames) {
                    I420 out;
                    out.w = f->width;
                    out.h = f->height;
                    out.data.resize(static_cast<size_t>(out.w) * out.h + 2 * static_cast<size_t>(out.cw()) * out.ch());
                    // Copies row by row to drop the decoder's line padding. The planes are read as
                    // 8-bit planar 4:2:0, so keepFrames needs a video of that format.
                    av_image_copy_plane(out.y(), out.w, f->data[0], f->linesize[0], out.w, out.h);
                    av_image_copy_plane(out.u(), out.cw(), f->data[1], f->linesize[1], out.cw(), out.ch());
                    av_image_copy_plane(out.v(), out.cw(), f->data[2], f->linesize[2], out.cw(), out.ch());
                    v.frames.push_back(std::move(out));
                }
                av_frame_unref(f);
                continue;
            }
            if (ret == AVERROR_EOF)
                break;
            // EAGAIN asks for more input, but after the flush there is none to give, so it counts
            // as an error then instead of looping on.
            if (ret != AVERROR(EAGAIN) || flushed) {
                ok = false;
                break;
            }
            const int got = av_read_frame(ic, pkt);
            if (got == AVERROR_EOF) {
                flushed = true;
                // A null packet tells the decoder that the input has ended; it then returns its
                // delayed frames and finally EOF.
                avcodec_send_packet(dec, nullptr);
            } else if (got < 0) {
                ok = false;
            } else {
                // Packets of other streams are skipped, yet each packet read must be released,
                // whether it was decoded or not.
                if (pkt->stream_index == idx)
                    ok = avcodec_send_packet(dec, pkt) >= 0;
                av_packet_unref(pkt);
            }
        }
    }
    // After a failure midway, the frames and times gathered so far stay in the result with ok
    // false.
    v.ok = ok;
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&ic);
    return v;
}

} // namespace cli
