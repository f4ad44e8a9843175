// Colour conversion between interleaved 8-bit RGB (R, G, B in memory, rows
// of 3 x width bytes) and I420 frames, through libyuv: BT.601 limited range
// (Y 16..235, U and V 16..240) by default, full range (the JPEG J420 form)
// when asked. Also the scaling of I420 frames, with libyuv too.
#ifndef FCU_TOOL_COLOUR_H
#define FCU_TOOL_COLOUR_H

#include <cstdint>
#include <vector>

#include "frame.h"

namespace fcu {

struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb; // R, G, B per pixel, rows back to back
};

void RgbToI420(const RgbImage &image, bool fullRange, Frame &frame);
void I420ToRgb(const Frame &frame, bool fullRange, RgbImage &image);

struct Rgb {
    uint8_t r, g, b;
};
struct Yuv {
    uint8_t y, u, v;
};
// The Y, U and V that RgbToI420 gives a pixel of this colour.
Yuv RgbToYuv(Rgb colour, bool fullRange);

// The height of a picture of width x height scaled to newWidth with its
// aspect ratio kept: height * newWidth / width, rounded to the nearest
// pixel (halves up), at least 1.
int32_t ScaledHeight(int32_t width, int32_t height, int32_t newWidth);

// Scales a frame wider than maxWidth down to maxWidth x ScaledHeight, in
// I420 with libyuv's box filter; a frame no wider is left as it is.
void ScaleDownToWidth(Frame &frame, int32_t maxWidth);

} // namespace fcu

#endif
