// Synthetic fisheye luma planes with a known circle (see fcu_fisheye_gen.h).
#include "fcu_fisheye_gen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <jpeglib.h>

namespace fcu_gen {
namespace {

// Computes 8-bit grey test frames from a fixed model of a room, with or without a fisheye circle.
// The fisheye renderer turns a pixel position into a ray, gets its brightness from Scene, alters
// it per sample, averages, adds noise, and only then runs the steps that need the finished plane:
// JPEG, blur or digits. RenderNoCircle sends pinhole rays into the same room. Grid pairs a list of
// circle geometries with the troubles and numbers the seeds, and TrueRect and EdgeError measure a
// detected rectangle against the geometry that was drawn. Random numbers come from a generator
// local to one render, so equal input repeats the same noise.
const double kPi = 3.14159265358979323846;

// Deterministic noise: a small generator and Box-Muller.
struct Rng {
    uint64_t s;
    // The shifts and xors in Uniform would keep a zero state at zero for ever. The 32-bit seed
    // cannot clear the upper half of the constant, so the state starts non-zero for any seed, 0
    // included.
    explicit Rng(uint32_t seed) : s(0x9E3779B97F4A7C15ull ^ seed) {}
    double Uniform()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // Keeps the top 53 bits and scales by 2^-53, so the result lies in [0, 1) and fits a
        // double exactly.
        return (double)(s >> 11) * (1.0 / 9007199254740992.0);
    }
    // Takes two draws per call and uses only the cosine value of the pair. An added or dropped
    // call shifts the noise of the pixels after it.
    double Gauss()
    {
        // The lower bound keeps log away from 0, which would give infinity. It also limits the
        // result to about 7.4 in size, from sqrt(-2 ln 1e-12).
        const double u = std::max(Uniform(), 1e-12), v = Uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * kPi * v);
    }
};

// The room a ceiling camera 2.9 m above the floor sees: floor tiles with
// joints, then four walls with bands. (dx, dy, dz) is the ray, dz > 0 down.
double Scene(double dx, double dy, double dz)
{
    // The ray need not have unit length, because only ratios of its parts decide where it lands.
    // RenderNoCircle relies on this and passes rays measured in pixels.
    const double kHeight = 2.9, kHalfX = 4.0, kHalfY = 3.2;
    // Only a ray that points down can reach the floor, and the margin also keeps the division
    // below away from 0. A horizontal ray, as at the fisheye rim, goes on to the walls.
    if (dz > 1e-6) {
        const double px = dx / dz * kHeight, py = dy / dz * kHeight;
        if (std::fabs(px) < kHalfX && std::fabs(py) < kHalfY) {
            // Tiles are 0.5 m wide. The offset of 100 keeps the indices positive over the whole
            // floor, about 92 to 108 in x, and being even it leaves the checker pattern unchanged.
            const double tx = px / 0.5 + 100.0, ty = py / 0.5 + 100.0;
            const double fx = tx - std::floor(tx), fy = ty - std::floor(ty);
            // The first 6 percent of a tile is joint, 3 cm. This test comes before the ring's, so
            // joints cut through the ring.
            if (fx < 0.06 || fy < 0.06) {
                return 55.0; // joints
            }
            const bool odd = ((long)std::floor(tx) + (long)std::floor(ty)) % 2 != 0;
            const double r = std::hypot(px, py);
            if (r > 0.9 && r < 1.0) {
                return 35.0; // a ring on the floor
            }
            return odd ? 165.0 : 110.0;
        }
    }
    // A wall: which one the ray meets first, and at what height.
    const double sx = std::fabs(dx) > 1e-9 ? kHalfX / std::fabs(dx) : 1e9;
    // The distances are multiples of the ray's length. 1e9 stands for a wall the ray runs parallel
    // to, so the other wall wins the minimum.
    const double sy = std::fabs(dy) > 1e-9 ? kHalfY / std::fabs(dy) : 1e9;
    const double s = std::min(sx, sy);
    const double h = kHeight - dz * s; // height above the floor
    const bool east = sx < sy;
    // The four walls have different levels, so the corners between them show as edges.
    double base = east ? (dx > 0 ? 150.0 : 95.0) : (dy > 0 ? 125.0 : 185.0);
    // Height within a 0.4 m period, whose lowest 5 cm are darker. At h = 0.83 the remainder is
    // 0.03, so the wall at 150 becomes 90.
    const double band = h - std::floor(h / 0.4) * 0.4;
    if (band < 0.05) {
        base *= 0.6;
    }
    return base;
}

// Applied before values are rounded to a byte, where a value outside 0 to 255 would wrap.
double Clamp255(double v)
{
    return std::min(255.0, std::max(0.0, v));
}

// The 5 x 7 digits of a timestamp, drawn as ink at 235.
const char *kDigits[10][7] = {
    {"###", "#.#", "#.#", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"},
    {"###", "..#", "..#", "###", "#..", "#..", "###"}, {"###", "..#", "..#", "###", "..#", "..#", "###"},
    {"#.#", "#.#", "#.#", "###", "..#", "..#", "..#"}, {"###", "#..", "#..", "###", "..#", "..#", "###"},
    {"###", "#..", "#..", "###", "#.#", "#.#", "###"}, {"###", "..#", "..#", "..#", "..#", "..#", "..#"},
    {"###", "#.#", "#.#", "###", "#.#", "#.#", "###"}, {"###", "#.#", "#.#", "###", "..#", "..#", "###"},
};

// A digit is 3 cells wide and 7 high, and the step to the next is 4 cells, which leaves a gap of
// one. Pixels outside the frame are dropped one by one, so text may overlap an edge.
void DrawText(uint8_t *plane, int stride, int width, int height, int x0, int y0, int cell, const char *text)
{
    for (int i = 0; text[i] != 0; i++) {
        const int d = text[i] - '0';
        if (d < 0 || d > 9) {
            // The position comes from i, so a space still takes up its 4 cells.
            continue;
        }
        for (int gy = 0; gy < 7; gy++) {
            for (int gx = 0; gx < 3; gx++) {
                if (kDigits[d][gy][gx] != '#') {
                    continue;
                }
                for (int yy = 0; yy < cell; yy++) {
                    for (int xx = 0; xx < cell; xx++) {
                        const int x = x0 + (i * 4 + gx) * cell + xx, y = y0 + gy * cell + yy;
                        if (x >= 0 && y >= 0 && x < width && y < height) {
                            plane[(size_t)y * (size_t)stride + (size_t)x] = 235;
                        }
                    }
                }
            }
        }
    }
}

// Two passes of a 5 x 5 box blur (about a Gaussian of sigma 2), edges clamped.
void Blur(uint8_t *plane, int stride, int width, int height)
{
    // Works in doubles and rounds once at the end, so the four runs do not add up rounding errors.
    std::vector<double> a((size_t)width * (size_t)height), b(a.size());
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            a[(size_t)y * width + x] = plane[(size_t)y * (size_t)stride + (size_t)x];
        }
    }
    // Horizontal and vertical runs alternate, and two of them make one 5 x 5 box. A 5-wide box has
    // variance (25 - 1) / 12 = 2, so two boxes give 4, a sigma of 2.
    for (int pass = 0; pass < 4; pass++) {
        const bool horizontal = pass % 2 == 0;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                double sum = 0.0;
                for (int k = -2; k <= 2; k++) {
                    // Repeats the edge pixel outside the frame, so the divisor stays 5. At x = 0
                    // the columns read are 0, 0, 0, 1 and 2.
                    const int xx = horizontal ? std::min(std::max(x + k, 0), width - 1) : x;
                    const int yy = horizontal ? y : std::min(std::max(y + k, 0), height - 1);
                    sum += a[(size_t)yy * width + xx];
                }
                b[(size_t)y * width + x] = sum / 5.0;
            }
        }
        // The run's result becomes the next run's source, and after the loop a holds the final
        // one. Writing in place would feed blurred pixels into their neighbours' sums.
        a.swap(b);
    }
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            plane[(size_t)y * (size_t)stride + (size_t)x] = (uint8_t)std::lround(Clamp255(a[(size_t)y * width + x]));
        }
    }
}

// Encodes the plane to memory and decodes it over itself, which leaves real coding losses at the
// given quality. Only width bytes of a row are touched, so the bytes up to stride stay as they
// were.
void JpegRoundTrip(uint8_t *plane, int stride, int width, int height, int quality)
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself and hands it to the
    // caller, who must free it. Both variables are final only after jpeg_finish_compress.
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = (JDIMENSION)width;
    c.image_height = (JDIMENSION)height;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    // Reads in_color_space, so that must be set first, and resets the other settings, so quality
    // and dct_method must come after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = plane + (size_t)c.next_scanline * (size_t)stride;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // Frees the encoder's own memory but not buf, which the decoder reads next.
    jpeg_destroy_compress(&c);

    jpeg_decompress_struct d;
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, buf, size);
    jpeg_read_header(&d, TRUE);
    // Must follow jpeg_read_header, which puts the decoding defaults in place.
    d.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = plane + (size_t)d.output_scanline * (size_t)stride;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    free(buf);
}

} // namespace

const char *TroubleName(Trouble t)
{
    switch (t) {
    case Trouble::Clean:
        return "clean";
    case Trouble::Noise:
        return "noise";
    case Trouble::Jpeg:
        return "jpeg";
    case Trouble::Vignette:
        return "vignette";
    case Trouble::Dark:
        return "dark";
    case Trouble::BrightRim:
        return "bright-rim";
    case Trouble::GreyBorder:
        return "grey-border";
    case Trouble::Text:
        return "text";
    case Trouble::Video:
        return "video";
    case Trouble::Soft:
        return "soft";
    }
    return "?";
}

const std::vector<Trouble> &AllTroubles()
{
    // The order matters: Grid hands out seeds while walking this list, so a new entry in the
    // middle changes the noise of the frames after it.
    static const std::vector<Trouble> all = {Trouble::Clean, Trouble::Noise,     Trouble::Jpeg,       Trouble::Vignette,
                                             Trouble::Dark,  Trouble::BrightRim, Trouble::GreyBorder, Trouble::Text,
                                             Trouble::Video, Trouble::Soft};
    return all;
}

// Not clipped to the frame, so a cut circle gives values outside 0 to 1. With height 720, cy =
// 361.2 and ry = 432, top is about -0.098 and bottom about 1.102.
Rect TrueRect(const Fisheye &f)
{
    return {(f.cx - f.rx) / f.width, (f.cx + f.rx) / f.width, (f.cy - f.ry) / f.height, (f.cy + f.ry) / f.height};
}

double EdgeError(const Fisheye &f, double left, double right, double top, double bottom)
{
    const Rect t = TrueRect(f);
    return std::max(std::max(std::fabs(left - t.left) * f.width, std::fabs(right - t.right) * f.width),
                    std::max(std::fabs(top - t.top) * f.height, std::fabs(bottom - t.bottom) * f.height));
}

void Render(const Fisheye &f, uint8_t *plane, int stride)
{
    const int kSub = 4;
    Rng rng(f.seed);
    const bool grey = f.trouble == Trouble::GreyBorder || f.trouble == Trouble::Video;
    const double border = grey ? 16.0 : 0.0;
    const double rmin = std::min(f.rx, f.ry);
    for (int y = 0; y < f.height; y++) {
        for (int x = 0; x < f.width; x++) {
            const double u0 = (x + 0.5 - f.cx) / f.rx, v0 = (y + 0.5 - f.cy) / f.ry;
            const double s0 = std::sqrt(u0 * u0 + v0 * v0);
            // Distance from the rim in pixels, roughly. The smaller radius is used, so on an
            // ellipse the band grows wider along the long axis rather than narrower than 2 pixels.
            // Pixels in it get 4 x 4 samples, others one at the centre.
            const bool rim = std::fabs(s0 - 1.0) * rmin < 2.0;
            const int n = rim ? kSub : 1;
            double sum = 0.0;
            for (int sy = 0; sy < n; sy++) {
                for (int sx = 0; sx < n; sx++) {
                    const double px = rim ? x + (sx + 0.5) / n : x + 0.5;
                    const double py = rim ? y + (sy + 0.5) / n : y + 0.5;
                    const double u = (px - f.cx) / f.rx, v = (py - f.cy) / f.ry;
                    const double r = std::sqrt(u * u + v * v);
                    // Samples outside the circle take the border level untouched by the trouble. A
                    // rim pixel with 8 of 16 samples inside at 150 and a border of 0 averages 75.
                    if (r > 1.0) {
                        sum += border;
                        continue;
                    }
                    // The angle from straight down grows linearly with the radius: 0 at the
                    // centre, 45 degrees at r = 0.5, horizontal at the rim.
                    const double theta = r * (kPi / 2), phi = std::atan2(v, u);
                    double val =
                        Scene(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
                    switch (f.trouble) {
                    case Trouble::Vignette:
                        val *= 1.0 - 0.75 * r * r;
                        break;
                    case Trouble::Dark:
                        // Scene returns 35 to 185, which this squeezes to 15.6 to 39.6 before
                        // noise.
                        val = 10.0 + val * 0.16;
                        break;
                    case Trouble::BrightRim:
                        // The sixth power keeps the glow near the rim: it adds 3.6 at r = 0.5 but
                        // 230 at r = 1, where even the darkest wall band, 57, reaches 264 and
                        // clips.
                        val = val * 0.6 + 230.0 * std::pow(r, 6.0);
                        break;
                    default:
                        break;
                    }
                    // Clamped per sample, so a clipped highlight counts as 255 in the average and
                    // does not brighten the mixed rim pixels further.
                    sum += Clamp255(val);
                }
            }
            double val = sum / (n * n);
            // Noise is added after averaging, so the rim's 16 samples do not smooth it away. It
            // covers the border too, where the clamp cuts off values below 0.
            if (f.trouble == Trouble::Noise) {
                val += 6.0 * rng.Gauss();
            } else if (f.trouble == Trouble::Dark) {
                val += 2.0 * rng.Gauss();
            } else if (grey) {
                val += 3.0 * rng.Gauss();
            }
            plane[(size_t)y * (size_t)stride + (size_t)x] = (uint8_t)std::lround(Clamp255(val));
        }
    }
    // These steps need the complete plane. For Video the noise is already in it, so the JPEG coder
    // works on a noisy picture.
    if (f.trouble == Trouble::Jpeg) {
        JpegRoundTrip(plane, stride, f.width, f.height, 35);
    } else if (f.trouble == Trouble::Soft) {
        Blur(plane, stride, f.width, f.height);
    } else if (f.trouble == Trouble::Video) {
        JpegRoundTrip(plane, stride, f.width, f.height, 50);
    } else if (f.trouble == Trouble::Text) {
        // Text scales with the frame: cells of 2 pixels at height 240, 6 at 720, and at least 1
        // below height 120.
        const int cell = std::max(1, f.height / 120);
        DrawText(plane, stride, f.width, f.height, 2 * cell, 2 * cell, cell, "2026 12 30");
        DrawText(plane, stride, f.width, f.height, f.width - 30 * cell, f.height - 9 * cell, cell, "10 59 07");
        DrawText(plane, stride, f.width, f.height, f.width - 22 * cell, 2 * cell, cell, "0042");
    }
}

std::vector<uint8_t> Render(const Fisheye &f)
{
    std::vector<uint8_t> plane((size_t)f.width * (size_t)f.height);
    Render(f, plane.data(), f.width);
    return plane;
}

const char *NoCircleName(NoCircle k)
{
    switch (k) {
    case NoCircle::Rectilinear:
        return "rectilinear";
    case NoCircle::Letterboxed:
        return "letterboxed";
    case NoCircle::Flat:
        return "flat";
    case NoCircle::Black:
        return "black";
    case NoCircle::BlackNoisy:
        return "black-noisy";
    case NoCircle::Gradient:
        return "gradient";
    }
    return "?";
}

const std::vector<NoCircle> &AllNoCircles()
{
    static const std::vector<NoCircle> all = {NoCircle::Rectilinear, NoCircle::Letterboxed, NoCircle::Flat,
                                              NoCircle::Black,       NoCircle::BlackNoisy,  NoCircle::Gradient};
    return all;
}

std::vector<uint8_t> RenderNoCircle(NoCircle k, int width, int height, uint32_t seed)
{
    std::vector<uint8_t> plane((size_t)width * (size_t)height);
    Rng rng(seed);
    // A pinhole lens with a 100-degree horizontal field, tilted off the floor.
    const double f = (width / 2.0) / std::tan(50.0 * kPi / 180.0);
    // Zero for Rectilinear, so the bar test below never holds there and both kinds can share one
    // case.
    const int bar = k == NoCircle::Letterboxed ? height / 8 : 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            double val = 0.0;
            switch (k) {
            case NoCircle::Rectilinear:
            case NoCircle::Letterboxed: {
                if (y < bar || y >= height - bar) {
                    val = 0.0;
                    break;
                }
                const double dx = x + 0.5 - width / 2.0, dy = y + 0.5 - height / 2.0;
                // Turns the ray about the x axis. The middle of the picture then meets the floor
                // 2.9 * tan(0.5), about 1.58 m, from the point below the camera.
                const double c = std::cos(0.5), s = std::sin(0.5);
                // Camera looks down at 0.5 rad off the vertical, towards +y.
                val = Scene(dx, c * dy + s * f, -s * dy + c * f);
                break;
            }
            case NoCircle::Flat:
                val = 128.0;
                break;
            case NoCircle::Black:
                val = 0.0;
                break;
            case NoCircle::BlackNoisy:
                // The only kind that draws random numbers; the seed has no effect on the others.
                val = 16.0 + 3.0 * rng.Gauss();
                break;
            case NoCircle::Gradient:
                // Runs from 20 at the top left to just under 220 at the bottom right, so it does
                // not reach the clamp.
                val = 20.0 + 200.0 * (x + y) / (double)(width + height);
                break;
            }
            plane[(size_t)y * (size_t)width + (size_t)x] = (uint8_t)std::lround(Clamp255(val));
        }
    }
    return plane;
}

// Lists 47 geometries (36 whole circles, 4 cut, 4 ellipses, 3 large frames) and repeats them for
// the 10 troubles, which gives 470 frames.
std::vector<Fisheye> Grid()
{
    struct Shape {
        int w, h;
    };
    const Shape shapes[] = {{320, 240}, {384, 216}, {256, 256}};
    const double sizes[] = {0.3, 0.55, 0.8, 0.98};                          // diameter / shorter side
    const double offsets[][2] = {{0.0, 0.0}, {0.09, -0.05}, {-0.12, 0.06}}; // fractions of the frame
    std::vector<Fisheye> base;
    for (const Shape &s : shapes) {
        for (const double size : sizes) {
            for (const auto &o : offsets) {
                Fisheye f;
                f.width = s.w;
                f.height = s.h;
                f.rx = f.ry = size * std::min(s.w, s.h) / 2.0 + 0.37; // not on a pixel edge
                // Pulls the centre back until the whole circle fits. At 256 x 256 and size 0.98
                // the radius is 125.81, so an offset of 0.09 ends at 130.19 instead of 151.04. The
                // radius must not exceed half the side, or the two bounds cross.
                f.cx = std::min(std::max(s.w / 2.0 + o[0] * s.w, f.rx), s.w - f.rx);
                f.cy = std::min(std::max(s.h / 2.0 + o[1] * s.h, f.ry), s.h - f.ry);
                base.push_back(f);
            }
        }
    }
    // Circles cut at the top and bottom by a 16:9 frame.
    for (const double size : {1.15, 1.3}) {
        for (const double ox : {0.0, 0.07}) {
            Fisheye f;
            f.width = 384;
            f.height = 216;
            // No clamping here, since the cut is wanted: size 1.15 gives a radius of 124.2, so the
            // circle spans -15.9 to 232.5 in a height of 216.
            f.rx = f.ry = size * 216 / 2.0;
            f.cx = 192.0 + ox * 384;
            f.cy = 108.3;
            base.push_back(f);
        }
    }
    // Anamorphic ellipses, wider than high.
    for (const Shape &s : {Shape{384, 216}, Shape{320, 240}}) {
        for (const double ox : {0.0, -0.06}) {
            Fisheye f;
            f.width = s.w;
            f.height = s.h;
            f.ry = 0.47 * s.h;
            // Width follows from height and is not clamped either. In the 320 x 240 frame shifted
            // left, the ellipse starts at 140.8 - 146.64 = -5.84, a little outside.
            f.rx = 1.3 * f.ry;
            f.cx = s.w / 2.0 + ox * s.w;
            f.cy = s.h / 2.0 - 0.4;
            base.push_back(f);
        }
    }
    // A few larger frames, where the small copy is a 4 x 4 or 3 x 3 box.
    {
        // One object is reused for three frames and push_back stores a copy, so a field not set
        // again keeps the previous frame's value.
        Fisheye f;
        f.width = 1280;
        f.height = 720;
        f.rx = f.ry = 0.6 * 720;
        f.cx = 655.5;
        f.cy = 361.2;
        base.push_back(f); // cut at the top and bottom
        f.width = 1024;
        f.height = 768;
        f.rx = f.ry = 0.45 * 768 + 0.21;
        f.cx = 470.3;
        f.cy = 398.7;
        base.push_back(f);
        f.width = 720;
        f.height = 720;
        f.rx = f.ry = 359.6;
        f.cx = 360.1;
        f.cy = 359.8;
        base.push_back(f); // fills the frame
    }
    std::vector<Fisheye> grid;
    uint32_t seed = 1;
    for (const Trouble t : AllTroubles()) {
        // Copies the geometry, so base stays unchanged for the next trouble.
        for (Fisheye f : base) {
            f.trouble = t;
            // Seeds run from 1 without repeats, so the same circle gets different noise under
            // different troubles. Adding a geometry shifts the seeds that follow.
            f.seed = seed++;
            grid.push_back(f);
        }
    }
    return grid;
}

} // namespace fcu_gen
