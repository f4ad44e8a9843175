// The gallery: every view of one image written into a directory, with an
// index.html that shows them captioned by the command that reproduces each.
#ifndef FCU_TOOL_GALLERY_H
#define FCU_TOOL_GALLERY_H

#include <string>

#include "options.h"

namespace fcu {

struct GallerySettings {
    ViewSettings base; // mount, rectangle, zoom, output size, window, range, raw size
    bool png = false;  // pictures as PNG instead of JPEG
};

// Writes the pictures and index.html into `dir` (created if missing).
// A video input gives the gallery of its first frame.
void RunGallery(const GallerySettings &settings, const std::string &input, const std::string &dir);

} // namespace fcu

#endif
