// Synthetic fisheye luma planes with a known circle, for the detector's tests
// and benchmark. The same lens as the sample maker (equidistant, 180-degree
// field of view, the rim anti-aliased by sub-samples), an elliptic circle for
// anamorphic frames, and the troubles real cameras add, one at a time.
#ifndef FCU_FISHEYE_GEN_H
#define FCU_FISHEYE_GEN_H

#include <cstdint>
#include <string>
#include <vector>

namespace fcu_gen {

enum class Trouble {
    Clean,
    Noise,      // sensor noise, sigma 6
    Jpeg,       // JPEG at quality 35 (blocking)
    Vignette,   // the rim darkened to a quarter
    Dark,       // a night scene: levels 10..40, noise sigma 2
    BrightRim,  // a lit ceiling near the rim, clipped
    GreyBorder, // border at 16 with noise sigma 3, as limited-range video
    Text,       // a timestamp and a label burned into the corners
    Video,      // what a video stream gives: border at 16, noise sigma 3, JPEG at quality 50
    Soft,       // a soft lens: the frame blurred over about 5 pixels
};

const char *TroubleName(Trouble t);
const std::vector<Trouble> &AllTroubles();

struct Fisheye {
    int width = 0;
    int height = 0;
    double cx = 0, cy = 0; // centre, continuous plane coordinates (pixel i covers [i, i + 1))
    double rx = 0, ry = 0; // radii in pixels
    Trouble trouble = Trouble::Clean;
    uint32_t seed = 1;
};

// The rectangle the detector should give: the ellipse's bounding box as
// fractions of the frame.
struct Rect {
    double left, right, top, bottom;
};
Rect TrueRect(const Fisheye &f);

// Renders the frame into rows of `stride` bytes (stride >= width); the bytes
// between width and stride are left as they are.
void Render(const Fisheye &f, uint8_t *plane, int stride);
std::vector<uint8_t> Render(const Fisheye &f);

// Frames without a fisheye circle.
enum class NoCircle {
    Rectilinear, // the same room through a pinhole lens, filling the frame
    Letterboxed, // a rectilinear picture between black bars
    Flat,        // mid grey
    Black,       // all 0
    BlackNoisy,  // 16 with noise
    Gradient,    // a smooth ramp
};
const char *NoCircleName(NoCircle k);
const std::vector<NoCircle> &AllNoCircles();
std::vector<uint8_t> RenderNoCircle(NoCircle k, int width, int height, uint32_t seed);

// The grid of test frames: positions, sizes, frame shapes and anamorphic and
// cut circles, each with every trouble.
std::vector<Fisheye> Grid();

// Largest error of the four edges in pixels of the frame.
double EdgeError(const Fisheye &f, double left, double right, double top, double bottom);

} // namespace fcu_gen

#endif
