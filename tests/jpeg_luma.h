// The luma plane of a JPEG file, for tests that look at the bundled samples
// as a camera's Y plane (libjpeg's grey output is the Y channel).
#ifndef FCU_TEST_JPEG_LUMA_H
#define FCU_TEST_JPEG_LUMA_H

#include <cstdint>
#include <string>
#include <vector>

// The plane, rows of *w bytes, and its size; empty when the file cannot be opened.
std::vector<uint8_t> ReadJpegLuma(const std::string &path, int *w, int *h);

#endif
