// RGB <-> I420 through libyuv. In libyuv's naming "RAW" is R, G, B in memory
// (its "RGB24" is B, G, R and its "ARGB" B, G, R, A); the plain I420
// functions are BT.601 limited range and the J420 ones full range.
#include "colour.h"

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <string>
#include <utility>

#include "error.h"

namespace fcu {

// Converts pictures between packed RGB and planar I420 and shrinks I420 frames, with libyuv doing
// the pixel work. Each conversion sizes its destination from the source, picks the limited or full
// range function and throws an Error when libyuv returns non-zero. RgbToYuv sends a small block
// through RgbToI420, so a single colour gets the same values as a converted picture.
// ScaleDownToWidth takes its height from ScaledHeight and replaces the frame only once the scaling
// has succeeded.
void RgbToI420(const RgbImage &image, bool fullRange, Frame &frame)
{
    frame.Allocate(image.width, image.height);
    const int stride = 3 * image.width;
    const int ret =
        fullRange ? libyuv::RAWToJ420(image.rgb.data(), stride, frame.Y(), frame.width, frame.U(), frame.ChromaWidth(),
                                      frame.V(), frame.ChromaWidth(), frame.width, frame.height)
                  : libyuv::RAWToI420(image.rgb.data(), stride, frame.Y(), frame.width, frame.U(), frame.ChromaWidth(),
                                      frame.V(), frame.ChromaWidth(), frame.width, frame.height);
    if (ret != 0)
        throw Error("colour conversion of a " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                    " image failed");
}

void I420ToRgb(const Frame &frame, bool fullRange, RgbImage &image)
{
    image.width = frame.width;
    image.height = frame.height;
    image.rgb.assign(static_cast<size_t>(3) * Frame::LumaBytes(frame.width, frame.height), 0);
    const int stride = 3 * frame.width;
    const int ret = fullRange
                        ? libyuv::J420ToRAW(frame.Y(), frame.width, frame.U(), frame.ChromaWidth(), frame.V(),
                                            frame.ChromaWidth(), image.rgb.data(), stride, frame.width, frame.height)
                        : libyuv::I420ToRAW(frame.Y(), frame.width, frame.U(), frame.ChromaWidth(), frame.V(),
                                            frame.ChromaWidth(), image.rgb.data(), stride, frame.width, frame.height);
    if (ret != 0)
        throw Error("colour conversion of a " + std::to_string(frame.width) + "x" + std::to_string(frame.height) +
                    " frame failed");
}

Yuv RgbToYuv(Rgb colour, bool fullRange)
{
    // I420 holds one U and one V for each 2 x 2 pixels, so four equal pixels fill exactly one
    // chroma sample and averaging cannot shift the colour.
    RgbImage block;
    block.width = 2;
    block.height = 2;
    for (int i = 0; i < 4; ++i) {
        block.rgb.push_back(colour.r);
        block.rgb.push_back(colour.g);
        block.rgb.push_back(colour.b);
    }
    Frame frame;
    RgbToI420(block, fullRange, frame);
    return Yuv{frame.Y()[0], frame.U()[0], frame.V()[0]};
}

int32_t ScaledHeight(int32_t width, int32_t height, int32_t newWidth)
{
    // Adding half the divisor rounds to nearest in integers, and the factor 2 keeps that half
    // exact for odd widths: 4 x 3 scaled to width 2 gives (12 + 4) / 8 = 2, from 1.5.
    const int64_t scaled = (2 * static_cast<int64_t>(height) * newWidth + width) / (2 * static_cast<int64_t>(width));
    // A very flat picture would round to nothing: 1000 x 1 scaled to width 100 gives 0, raised to
    // 1.
    return static_cast<int32_t>(std::max<int64_t>(scaled, 1));
}

void ScaleDownToWidth(Frame &frame, int32_t maxWidth)
{
    // A maxWidth below 1 sets no limit.
    if (maxWidth < 1 || frame.width <= maxWidth)
        return;
    Frame out;
    out.Allocate(maxWidth, ScaledHeight(frame.width, frame.height, maxWidth));
    const int ret =
        libyuv::I420Scale(frame.Y(), frame.width, frame.U(), frame.ChromaWidth(), frame.V(), frame.ChromaWidth(),
                          frame.width, frame.height, out.Y(), out.width, out.U(), out.ChromaWidth(), out.V(),
                          out.ChromaWidth(), out.width, out.height, libyuv::kFilterBox);
    if (ret != 0)
        throw Error("scaling a " + std::to_string(frame.width) + "x" + std::to_string(frame.height) + " frame to " +
                    std::to_string(out.width) + "x" + std::to_string(out.height) + " failed");
    // The whole Frame is replaced, pts included, so a caller sets the timestamp afterwards, as
    // Transcode does.
    frame = std::move(out);
}

} // namespace fcu
