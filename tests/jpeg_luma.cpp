// libjpeg's grey decoding of a file (see jpeg_luma.h).
#include "jpeg_luma.h"

#include <cstdio>

#include <jpeglib.h>

// Has libjpeg decode the file straight to one grey byte per pixel and packs the rows without
// padding. When the file cannot be opened, *w and *h stay unset.
std::vector<uint8_t> ReadJpegLuma(const std::string &path, int *w, int *h)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return {};
    }
    jpeg_decompress_struct d;
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, file);
    jpeg_read_header(&d, TRUE);
    // Must come after jpeg_read_header, which sets the default output format, and before
    // jpeg_start_decompress, which fixes it.
    d.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&d);
    *w = (int)d.output_width;
    *h = (int)d.output_height;
    std::vector<uint8_t> plane((size_t)*w * (size_t)*h);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = plane.data() + (size_t)d.output_scanline * (size_t)*w;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(file);
    return plane;
}
