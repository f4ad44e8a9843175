// Still images: PNG through libpng, JPEG through libjpeg(-turbo). Decoders read from memory and name the input in their
// errors; encoders write to an open stream.
#ifndef FCU_TOOL_IMAGE_IO_H
#define FCU_TOOL_IMAGE_IO_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "colour.h"
#include "frame.h"
#include "options.h"

namespace fcu {

bool IsPng(const std::vector<uint8_t> &data);
bool IsJpeg(const std::vector<uint8_t> &data);

// Any PNG (grey, palette, 16-bit, with alpha composited onto black) as 8-bit RGB.
RgbImage DecodePng(const std::vector<uint8_t> &data, const std::string &name);
// A greyscale or colour JPEG as 8-bit RGB.
RgbImage DecodeJpeg(const std::vector<uint8_t> &data, const std::string &name);

void EncodePng(const RgbImage &image, std::FILE *out, const std::string &name);
void EncodeJpeg(const RgbImage &image, std::FILE *out, int quality, const std::string &name);

} // namespace fcu

#endif
