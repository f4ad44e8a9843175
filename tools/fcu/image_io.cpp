// PNG, JPEG and raw I420 images.
#include "image_io.h"

#include <csetjmp>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "error.h"

namespace fcu {
namespace {

// Converts between packed RGB pictures in memory and PNG or JPEG data, using libpng's simplified
// interface and libjpeg. The decoders compare the size in the header with the library's limits
// before allocating pixels, and CheckSide words the error. libpng reports failure by return value,
// but libjpeg does so by a jump, so its calls sit in DecodeJpegInto and EncodeJpegTo, which return
// status codes. DecodeJpeg and EncodeJpeg turn those codes into Error exceptions, outside the
// reach of the jump.
void CheckSide(int64_t w, int64_t h, const char *kind, const std::string &name)
{
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        throw Error(name + ": a " + std::to_string(w) + "x" + std::to_string(h) + " " + kind +
                    " is outside the sizes the library takes (1 to " + std::to_string(kMaxSide) + " pixels a side)");
}

// libjpeg reports errors through a callback that must not return: it jumps
// back to the call that set the jump buffer, with the message kept.
struct JpegError {
    // Must stay the first member: libjpeg only knows this part, and the callbacks cast its address
    // back to the whole JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // Set by the warning callback and read once the decode has run to its end.
    int truncated;
};

extern "C" void FcuJpegErrorExit(j_common_ptr cinfo)
{
    JpegError *err = reinterpret_cast<JpegError *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // Lands in the setjmp of the running call, which then cleans up and returns 1. The message is
    // formatted first, while cinfo is still intact.
    std::longjmp(err->jump, 1);
}

// Warnings are silent, except that a premature end of the data makes the
// decode fail: the picture would be padded with grey.
extern "C" void FcuJpegEmitMessage(j_common_ptr cinfo, int level)
{
    JpegError *err = reinterpret_cast<JpegError *>(cinfo->err);
    // libjpeg passes a negative level for warnings about damaged data; trace messages have zero or
    // more. The text is kept because no error exit follows to supply one.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        err->truncated = 1;
        (*cinfo->err->format_message)(cinfo, err->message);
    }
}

JpegError *InitJpegError(JpegError *err)
{
    std::memset(err, 0, sizeof *err);
    // Fills in the default handlers, so the two replacements have to come after it.
    jpeg_std_error(&err->mgr);
    err->mgr.error_exit = FcuJpegErrorExit;
    err->mgr.emit_message = FcuJpegEmitMessage;
    return err;
}

// Returns 0 and fills *out, or 1 with err->message set, or 2 when the image
// is too large (its size in *out). No object with a destructor lives in
// this frame between the jump buffer and the jump.
int DecodeJpegInto(const uint8_t *data, size_t size, RgbImage *out, JpegError *err)
{
    jpeg_decompress_struct cinfo;
    // Zeroed so that, if creating the object fails, the destroy call after the jump finds no
    // memory manager to release. The error manager is set before creation for the same reason:
    // creation itself can report an error.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = &err->mgr;
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Only the header has been read here, so an oversized image is turned down before any pixel
    // memory is reserved.
    if (cinfo.image_width < 1 || cinfo.image_height < 1 || cinfo.image_width > kMaxSide ||
        cinfo.image_height > kMaxSide) {
        out->width = static_cast<int32_t>(cinfo.image_width);
        out->height = static_cast<int32_t>(cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return 2;
    }
    // Has to follow jpeg_read_header, which chooses a default output space. RGB makes each pixel
    // three bytes, also for a grey file, as the buffer size below assumes.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out->width = static_cast<int32_t>(cinfo.output_width);
    out->height = static_cast<int32_t>(cinfo.output_height);
    out->rgb.resize(static_cast<size_t>(3) * cinfo.output_width * cinfo.output_height);
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and places the next
    // row.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->rgb.data() + static_cast<size_t>(3) * cinfo.output_width * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Data that ended early still decodes to a full picture, so the flag turns that into a
    // failure.
    return err->truncated ? 1 : 0;
}

int EncodeJpegTo(const RgbImage *image, std::FILE *file, int quality, JpegError *err)
{
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = &err->mgr;
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        return 1;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(image->width);
    cinfo.image_height = static_cast<JDIMENSION>(image->height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; they include a quality, so the
    // caller's is set after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(image->rgb.data()) + static_cast<size_t>(3) * cinfo.image_width * cinfo.next_scanline;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

} // namespace

bool IsPng(const std::vector<uint8_t> &data)
{
    static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return data.size() >= 8 && std::memcmp(data.data(), kSig, 8) == 0;
}

bool IsJpeg(const std::vector<uint8_t> &data)
{
    // A JPEG opens with the start-of-image marker FF D8, and the next marker again begins with FF.
    return data.size() >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

RgbImage DecodePng(const std::vector<uint8_t> &data, const std::string &name)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size()))
        throw Error(name + ": not a PNG image fcu can read (" + png.message + ")");
    // The same limits as in CheckSide, which therefore throws here; the read state is freed before
    // that, since nothing after the throw would do it.
    if (png.width < 1 || png.height < 1 || png.width > kMaxSide || png.height > kMaxSide) {
        png_image_free(&png);
        CheckSide(png.width, png.height, "PNG", name);
    }
    png.format = PNG_FORMAT_RGB;
    RgbImage image;
    image.width = static_cast<int32_t>(png.width);
    image.height = static_cast<int32_t>(png.height);
    // The size follows from the format set above: 100x50 in RGB takes 15000 bytes. resize fills
    // them with zeros, and as no background is passed, libpng blends transparent pixels onto that
    // black.
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        const std::string message = png.message;
        png_image_free(&png);
        throw Error(name + ": a damaged PNG image (" + message + ")");
    }
    return image;
}

RgbImage DecodeJpeg(const std::vector<uint8_t> &data, const std::string &name)
{
    JpegError err;
    RgbImage image;
    const int ret = DecodeJpegInto(data.data(), data.size(), &image, InitJpegError(&err));
    // For 2 the size is outside the limits, so CheckSide throws and the general message below is
    // left for 1.
    if (ret == 2)
        CheckSide(image.width, image.height, "JPEG", name);
    if (ret != 0)
        throw Error(name + ": not a JPEG image fcu can read (" + err.message + ")");
    return image;
}

void EncodePng(const RgbImage &image, std::FILE *out, const std::string &name)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // A row stride of 0 means rows packed without padding, as in RgbImage.
    if (!png_image_write_to_stdio(&png, out, 0, image.rgb.data(), 0, nullptr)) {
        const std::string message = png.message;
        png_image_free(&png);
        throw Error(name + ": cannot write the PNG image (" + message + ")");
    }
}

void EncodeJpeg(const RgbImage &image, std::FILE *out, int quality, const std::string &name)
{
    JpegError err;
    if (EncodeJpegTo(&image, out, quality, InitJpegError(&err)) != 0)
        throw Error(name + ": cannot write the JPEG image (" + err.message + ")");
}

} // namespace fcu
