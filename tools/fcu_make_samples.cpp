// fcu_make_samples: renders the synthetic fisheye frames kept under samples/
// and writes them as JPEG files.
//
//   fcu_make_samples OUTPUT_DIR
//
// Two scenes, both seen through an equidistant fisheye lens (r = f * theta,
// theta the angle from the optical axis) with a 180-degree field of view:
//
//   ceiling.jpg  1920 x 1080, a room seen by a ceiling camera looking straight
//                down; the circle of diameter 1080 is centred in the frame.
//   wall.jpg     1080 x 1080, a corridor seen by a wall camera whose optical
//                axis is horizontal; the circle fills the frame.
//
// Every scene is a set of flat rectangles (floor, walls, ceiling, signs) with
// patterns and markings painted on them. Each output pixel is traced back:
// its radius gives theta, its direction the azimuth, the ray is intersected
// with the rectangles and the nearest hit is shaded. Pixels take the average
// of 3 x 3 fixed sub-samples. Nothing depends on time or randomness, so the
// same program and libjpeg write the same bytes every run.
//
// The program does not use the library.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

const double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Small vector and colour types.

struct Vec3 {
    double x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(double s, Vec3 a)
{
    return {s * a.x, s * a.y, s * a.z};
}
double Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Rgb {
    double r, g, b; // 0..255
};

Rgb Scale(Rgb c, double s)
{
    return {c.r * s, c.g * s, c.b * s};
}

// ---------------------------------------------------------------------------
// A 5 x 7 bitmap font: one row of five cells per string, '#' is ink.

struct Glyph {
    char ch;
    const char *rows[7];
};

const Glyph kFont[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
};

// Whether cell (row, col) of character ch is ink; unknown characters and
// cells outside the 5 x 7 grid are blank.
bool GlyphInk(char ch, int row, int col)
{
    if (row < 0 || row > 6 || col < 0 || col > 4) {
        return false;
    }
    for (const Glyph &g : kFont) {
        if (g.ch == ch) {
            return g.rows[row][col] == '#';
        }
    }
    return false;
}

// Whether the point (x, y) of character ch is ink, x and y in cells from the
// glyph's top-left corner (y downwards). Ink cells are solid; a blank cell gets
// the corner triangle where its two neighbours at that corner are ink and the
// cell diagonally across is blank, so diagonals and round corners are drawn as
// smooth strokes instead of steps.
bool GlyphCovers(char ch, double x, double y)
{
    const int col = static_cast<int>(std::floor(x)), row = static_cast<int>(std::floor(y));
    if (GlyphInk(ch, row, col)) {
        return true;
    }
    const double fx = x - col, fy = y - row;
    for (int dy = -1; dy <= 1; dy += 2) {
        for (int dx = -1; dx <= 1; dx += 2) {
            if (GlyphInk(ch, row + dy, col) && GlyphInk(ch, row, col + dx) && !GlyphInk(ch, row + dy, col + dx)) {
                const double ex = dx < 0 ? fx : 1 - fx, ey = dy < 0 ? fy : 1 - fy; // distances to that corner's sides
                if (ex + ey < 1) {
                    return true;
                }
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Markings painted on a surface, in the surface's own (u, v) coordinates in
// metres. Later marks are painted over earlier ones.

struct Mark {
    enum Kind { kFill, kOutline, kRing, kSegment, kText } kind;
    Rgb colour;
    double u0, v0, u1, v1; // fill and outline: corners; segment: ends; ring and text: centre (u0, v0)
    double size;           // outline and segment: line width; ring: inner radius; text: character height
    double extra;          // ring: outer radius; text: angle of the text's baseline in degrees
    std::string text;
};

Mark Fill(double u0, double v0, double u1, double v1, Rgb c)
{
    return {Mark::kFill, c, u0, v0, u1, v1, 0, 0, {}};
}
Mark Outline(double u0, double v0, double u1, double v1, double w, Rgb c)
{
    return {Mark::kOutline, c, u0, v0, u1, v1, w, 0, {}};
}
Mark Ring(double cu, double cv, double r0, double r1, Rgb c)
{
    return {Mark::kRing, c, cu, cv, 0, 0, r0, r1, {}};
}
Mark Segment(double u0, double v0, double u1, double v1, double w, Rgb c)
{
    return {Mark::kSegment, c, u0, v0, u1, v1, w, 0, {}};
}
// Text centred on (cu, cv), characters of the given height, the baseline
// turned counter-clockwise by angle degrees from the +u direction.
Mark Text(const std::string &s, double cu, double cv, double height, double angle, Rgb c)
{
    return {Mark::kText, c, cu, cv, 0, 0, height, angle, s};
}

// Whether the point (u, v) lies on the mark.
bool OnMark(const Mark &m, double u, double v)
{
    switch (m.kind) {
    case Mark::kFill:
        return u >= m.u0 && u <= m.u1 && v >= m.v0 && v <= m.v1;
    case Mark::kOutline: {
        const bool outer = u >= m.u0 && u <= m.u1 && v >= m.v0 && v <= m.v1;
        const bool inner = u > m.u0 + m.size && u < m.u1 - m.size && v > m.v0 + m.size && v < m.v1 - m.size;
        return outer && !inner;
    }
    case Mark::kRing: {
        const double r = std::hypot(u - m.u0, v - m.v0);
        return r >= m.size && r <= m.extra;
    }
    case Mark::kSegment: {
        const double du = m.u1 - m.u0, dv = m.v1 - m.v0;
        double t = ((u - m.u0) * du + (v - m.v0) * dv) / (du * du + dv * dv);
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return std::hypot(u - (m.u0 + t * du), v - (m.v0 + t * dv)) <= m.size / 2;
    }
    case Mark::kText: {
        // Into the text's frame: a along the baseline, b upwards.
        const double ang = m.extra * kPi / 180;
        const double du = u - m.u0, dv = v - m.v0;
        const double a = du * std::cos(ang) + dv * std::sin(ang);
        const double b = -du * std::sin(ang) + dv * std::cos(ang);
        const double cell = m.size / 7;
        const int n = static_cast<int>(m.text.size());
        const double width = (6 * n - 1) * cell; // five cells and one of spacing per character
        const double x = a + width / 2, y = m.size / 2 - b;
        if (x < 0 || x >= width || y < 0 || y >= m.size) {
            return false;
        }
        const int index = static_cast<int>(x / (6 * cell)); // the character under the point
        const double gx = x / cell - 6 * index;             // 0..6 cells into its slot
        if (gx >= 5) {
            return false;
        }
        return GlyphCovers(m.text[static_cast<size_t>(index)], gx, y / cell);
    }
    }
    return false;
}

// ---------------------------------------------------------------------------
// A surface: a rectangle in space. Its points are origin + u * uAxis + v * vAxis
// for u0 <= u <= u1 and v0 <= v <= v1; uAxis x vAxis points to the side it is
// seen from, so text with +u to the right and +v up reads correctly there.
// Its ground is a plain colour or tiles (two alternating colours, joints).

struct Surface {
    Vec3 origin, uAxis, vAxis;
    double u0, u1, v0, v1;
    Rgb base;
    Rgb alt;      // second tile colour
    double tile;  // tile side in metres; 0: plain
    double joint; // joint width
    Rgb jointColour;
    std::vector<Mark> marks;
};

Surface MakeSurface(Vec3 origin, Vec3 uAxis, Vec3 vAxis, double u0, double u1, double v0, double v1, Rgb base)
{
    return {origin, uAxis, vAxis, u0, u1, v0, v1, base, base, 0, 0, base, {}};
}

void SetTiles(Surface &s, double tile, double joint, Rgb alt, Rgb jointColour)
{
    s.tile = tile;
    s.joint = joint;
    s.alt = alt;
    s.jointColour = jointColour;
}

// The colour of the surface at (u, v): its ground, then its marks in order.
Rgb ShadeSurface(const Surface &s, double u, double v)
{
    Rgb c = s.base;
    if (s.tile > 0) {
        const double iu = std::floor(u / s.tile), iv = std::floor(v / s.tile);
        const double fu = u - iu * s.tile, fv = v - iv * s.tile;
        const double half = s.joint / 2;
        if (fu < half || fu > s.tile - half || fv < half || fv > s.tile - half) {
            c = s.jointColour;
        } else if (static_cast<long>(iu + iv) % 2 != 0) {
            c = s.alt;
        }
    }
    for (const Mark &m : s.marks) {
        if (OnMark(m, u, v)) {
            c = m.colour;
        }
    }
    return c;
}

// ---------------------------------------------------------------------------
// Cameras and rendering.

// A fisheye camera: its position and axes in the scene; right and down are the
// image's +x and +y directions, forward the optical axis.
struct Camera {
    Vec3 position, right, down, forward;
};

// The colour seen along the ray from p in direction d: the nearest surface
// facing the ray, or black when the ray meets none.
Rgb Trace(const std::vector<Surface> &scene, Vec3 p, Vec3 d)
{
    double best = 1e30;
    Rgb colour{0, 0, 0};
    for (const Surface &s : scene) {
        const Vec3 n = Cross(s.uAxis, s.vAxis);
        const double facing = Dot(d, n);
        if (facing >= -1e-12) {
            continue; // seen from behind or edge-on
        }
        const double t = Dot(s.origin - p, n) / facing;
        if (t <= 1e-9 || t >= best) {
            continue;
        }
        const Vec3 q = p + t * d - s.origin;
        const double u = Dot(q, s.uAxis), v = Dot(q, s.vAxis);
        if (u < s.u0 || u > s.u1 || v < s.v0 || v > s.v1) {
            continue;
        }
        best = t;
        colour = ShadeSurface(s, u, v);
    }
    return colour;
}

// Renders the scene into an RGB image of width x height. The fisheye circle
// has the frame's height as diameter and is centred in the frame; a point at
// radius r from its centre sees the ray at theta = r / R * pi / 2 from the
// optical axis, in the direction of the point's azimuth. Outside the circle
// the image is black.
std::vector<uint8_t> Render(const std::vector<Surface> &scene, const Camera &cam, int width, int height)
{
    const int kSub = 3; // sub-samples per pixel side
    const double cx = width / 2.0, cy = height / 2.0, radius = height / 2.0;
    std::vector<uint8_t> image(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < kSub; sy++) {
                for (int sx = 0; sx < kSub; sx++) {
                    const double dx = x + (sx + 0.5) / kSub - cx, dy = y + (sy + 0.5) / kSub - cy;
                    const double r = std::hypot(dx, dy);
                    if (r > radius) {
                        continue; // black outside the circle
                    }
                    const double theta = r / radius * (kPi / 2);
                    const double phi = std::atan2(dy, dx);
                    const Vec3 d = (std::sin(theta) * std::cos(phi)) * cam.right +
                                   (std::sin(theta) * std::sin(phi)) * cam.down + std::cos(theta) * cam.forward;
                    const Rgb c = Trace(scene, cam.position, d);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            }
            const double channels[3] = {sum.r, sum.g, sum.b};
            uint8_t *out = &image[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
            for (int k = 0; k < 3; k++) {
                const double value = std::floor(channels[k] / (kSub * kSub) + 0.5);
                out[k] = static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
            }
        }
    }
    return image;
}

// Writes an RGB image as a baseline JPEG with fixed settings.
bool WriteJpeg(const std::string &path, const std::vector<uint8_t> &image, int width, int height)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr); // on an encoder error libjpeg prints it and exits
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 88, TRUE);
    cinfo.dct_method = JDCT_ISLOW; // the exact integer transform
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(&image[static_cast<size_t>(cinfo.next_scanline) * static_cast<size_t>(width) * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

// ---------------------------------------------------------------------------
// Shared wall furniture, in the (u, v) coordinates of a wall (v up, metres).

const Rgb kWhite{245, 245, 240};
const Rgb kInk{25, 25, 30};

// A door centred at u: leaf, frame, handle; a double door has a middle joint.
void AddDoor(Surface &s, double u, double width, double height, Rgb leaf, bool isDouble)
{
    const Rgb frame = Scale(leaf, 0.55);
    s.marks.push_back(Fill(u - width / 2, 0, u + width / 2, height, leaf));
    s.marks.push_back(Outline(u - width / 2, 0, u + width / 2, height, 0.07, frame));
    if (isDouble) {
        s.marks.push_back(Segment(u, 0, u, height, 0.04, frame));
        s.marks.push_back(Fill(u - 0.16, 0.95, u - 0.08, 1.15, kInk));
        s.marks.push_back(Fill(u + 0.08, 0.95, u + 0.16, 1.15, kInk));
    } else {
        s.marks.push_back(Fill(u + width / 2 - 0.2, 0.95, u + width / 2 - 0.1, 1.15, kInk));
    }
}

// A window centred at u from sill to top: glass, frame and a cross of bars.
void AddWindow(Surface &s, double u, double width, double sill, double top)
{
    const Rgb glass{175, 215, 240};
    s.marks.push_back(Fill(u - width / 2, sill, u + width / 2, top, glass));
    s.marks.push_back(Outline(u - width / 2, sill, u + width / 2, top, 0.09, kWhite));
    s.marks.push_back(Fill(u - 0.03, sill, u + 0.03, top, kWhite));
    s.marks.push_back(Fill(u - width / 2, (sill + top) / 2 - 0.03, u + width / 2, (sill + top) / 2 + 0.03, kWhite));
}

// A framed white plaque centred at (u, v) with text on it.
void AddPlaque(Surface &s, double u, double v, double width, double height, const std::string &text, double textHeight)
{
    s.marks.push_back(Fill(u - width / 2, v - height / 2, u + width / 2, v + height / 2, kWhite));
    s.marks.push_back(Outline(u - width / 2, v - height / 2, u + width / 2, v + height / 2, 0.05 * height, kInk));
    s.marks.push_back(Text(text, u, v, textHeight, 0, kInk));
}

// ---------------------------------------------------------------------------
// Scene 1: a 10 m x 8 m room, 3 m high, seen from the middle of its ceiling.
// x points east, y north, z up; the floor's centre is the origin.

std::vector<Surface> CeilingScene()
{
    const double halfX = 5.0, halfY = 4.0, height = 3.0;
    std::vector<Surface> scene;

    // Floor: tiles of 0.5 m, a clock face in the middle, the compass letters
    // near the walls. Markings near a wall stand upright for someone in the
    // middle of the room facing that wall.
    Surface floor = MakeSurface({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, -halfX, halfX, -halfY, halfY, {212, 208, 198});
    SetTiles(floor, 0.5, 0.035, {196, 192, 182}, {110, 106, 100});
    const Rgb clock{35, 45, 90};
    floor.marks.push_back(Ring(0, 0, 1.0, 1.9, {238, 236, 228})); // a light disc under the dial ring
    floor.marks.push_back(Ring(0, 0, 1.45, 1.55, clock));
    for (int hour = 1; hour <= 12; hour++) {
        const double bearing = hour * 30 * kPi / 180; // clockwise from north
        const double su = std::sin(bearing), cv = std::cos(bearing);
        const double inner = hour % 3 == 0 ? 1.15 : 1.3;
        floor.marks.push_back(Segment(inner * su, inner * cv, 1.5 * su, 1.5 * cv, hour % 3 == 0 ? 0.1 : 0.06, clock));
        floor.marks.push_back(Text(std::to_string(hour), 2.1 * su, 2.1 * cv, 0.42, -hour * 30.0, clock));
    }
    // Hands at ten past ten: straight lines through the centre of the image.
    floor.marks.push_back(Segment(0, 0, 0.85 * std::sin(-kPi / 3), 0.85 * std::cos(-kPi / 3), 0.1, clock));
    floor.marks.push_back(Segment(0, 0, 1.3 * std::sin(kPi / 3), 1.3 * std::cos(kPi / 3), 0.06, clock));
    floor.marks.push_back(Ring(0, 0, 0, 0.1, clock));
    floor.marks.push_back(Text("N", 0, halfY - 0.9, 1.2, 0, {160, 40, 35}));
    floor.marks.push_back(Text("E", halfX - 1.1, 0, 1.2, -90, {35, 120, 45}));
    floor.marks.push_back(Text("S", 0, -(halfY - 0.9), 1.2, 180, {35, 70, 160}));
    floor.marks.push_back(Text("W", -(halfX - 1.1), 0, 1.2, 90, {150, 110, 20}));
    scene.push_back(floor);

    // Walls, each with its own colour, a skirting, a rail, two numbered
    // plaques and a door or window in the middle. The numbers 1..8 go round
    // the room clockwise seen from above, starting at the west end of the
    // north wall. u runs left to right for someone facing the wall.
    struct WallDef {
        Vec3 origin, along;
        double length;
        Rgb colour;
        int firstNumber;
        bool door; // door in the middle, otherwise a window
    };
    const WallDef walls[4] = {
        {{-halfX, halfY, 0}, {1, 0, 0}, 2 * halfX, {232, 160, 150}, 1, true},   // north, red
        {{halfX, halfY, 0}, {0, -1, 0}, 2 * halfY, {160, 215, 160}, 3, false},  // east, green
        {{halfX, -halfY, 0}, {-1, 0, 0}, 2 * halfX, {155, 180, 235}, 5, true},  // south, blue
        {{-halfX, -halfY, 0}, {0, 1, 0}, 2 * halfY, {238, 215, 125}, 7, false}, // west, yellow
    };
    for (const WallDef &w : walls) {
        Surface wall = MakeSurface(w.origin, w.along, {0, 0, 1}, 0, w.length, 0, height, w.colour);
        const Rgb dark = Scale(w.colour, 0.55);
        const double mid = w.length / 2;
        wall.marks.push_back(Fill(0, 0, w.length, 0.12, dark));    // skirting
        wall.marks.push_back(Fill(0, 0.95, w.length, 1.05, dark)); // rail
        wall.marks.push_back(Fill(0, 2.55, w.length, 2.62, dark)); // picture rail
        if (w.door) {
            AddDoor(wall, mid, w.firstNumber == 1 ? 1.8 : 1.0, 2.2, {150, 100, 60}, w.firstNumber == 1);
        } else {
            AddWindow(wall, mid, 2.4, 0.9, 2.3);
        }
        AddPlaque(wall, w.length / 4, 1.75, 0.9, 1.0, std::to_string(w.firstNumber), 0.7);
        AddPlaque(wall, 3 * w.length / 4, 1.75, 0.9, 1.0, std::to_string(w.firstNumber + 1), 0.7);
        scene.push_back(wall);
    }
    return scene;
}

// ---------------------------------------------------------------------------
// Scene 2: a corridor 3.6 m wide, 3 m high and 7.2 m long, seen from the
// middle of its near end. x points right, y along the corridor, z up.

std::vector<Surface> WallScene()
{
    const double halfX = 1.8, length = 7.2, height = 3.0;
    const double doorY[3] = {1.4, 3.6, 5.8};
    std::vector<Surface> scene;

    // Floor: 0.6 m tiles in two greys, with a yellow guide line down the middle.
    Surface floor = MakeSurface({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, -halfX, halfX, 0, length, {200, 200, 196});
    SetTiles(floor, 0.6, 0.03, {165, 165, 162}, {90, 90, 88});
    floor.marks.push_back(Fill(-0.08, 0, 0.08, length, {235, 190, 40}));
    scene.push_back(floor);

    // Ceiling: 0.6 m panels and a row of light panels along the middle.
    Surface ceiling = MakeSurface({0, 0, height}, {-1, 0, 0}, {0, 1, 0}, -halfX, halfX, 0, length, {228, 228, 222});
    SetTiles(ceiling, 0.6, 0.03, {228, 228, 222}, {150, 150, 145});
    for (double y = 0.6; y < length - 0.5; y += 1.8) {
        ceiling.marks.push_back(Fill(-0.6, y, 0.6, y + 0.6, {255, 255, 250}));
        ceiling.marks.push_back(Outline(-0.6, y, 0.6, y + 0.6, 0.04, {120, 120, 115}));
    }
    scene.push_back(ceiling);

    // Side walls: a colour band at hand height and doors with small number
    // plates. Left wall: 101, 103, 105; right wall: 102, 104, 106.
    for (int side = 0; side < 2; side++) {
        const bool left = side == 0;
        const Rgb colour = left ? Rgb{200, 215, 238} : Rgb{242, 222, 195};
        const Rgb band = left ? Rgb{50, 95, 185} : Rgb{225, 120, 40};
        // u runs to the right for someone facing the wall: u = y on the left wall, u = -y on the right.
        Surface wall = left ? MakeSurface({-halfX, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, length, 0, height, colour)
                            : MakeSurface({halfX, 0, 0}, {0, -1, 0}, {0, 0, 1}, -length, 0, 0, height, colour);
        const double u0 = left ? 0 : -length, u1 = left ? length : 0;
        wall.marks.push_back(Fill(u0, 0, u1, 0.12, {70, 70, 75}));
        wall.marks.push_back(Fill(u0, 0.9, u1, 1.1, band));
        wall.marks.push_back(Fill(u0, 2.35, u1, 2.42, band));
        for (int k = 0; k < 3; k++) {
            const double u = left ? doorY[k] : -doorY[k];
            AddDoor(wall, u, 1.0, 2.1, left ? Rgb{120, 85, 55} : Rgb{95, 110, 125}, false);
            AddPlaque(wall, u, 1.6, 0.44, 0.26, std::to_string(101 + 2 * k + side), 0.16);
        }
        scene.push_back(wall);
    }

    // Far wall: a double door under a green EXIT sign.
    Surface end = MakeSurface({0, length, 0}, {1, 0, 0}, {0, 0, 1}, -halfX, halfX, 0, height, {215, 215, 210});
    end.marks.push_back(Fill(-halfX, 0, halfX, 0.12, {70, 70, 75}));
    AddDoor(end, 0, 1.8, 2.1, {110, 140, 110}, true);
    end.marks.push_back(Fill(-1.3, 2.2, 1.3, 2.9, {20, 140, 70}));
    end.marks.push_back(Outline(-1.3, 2.2, 1.3, 2.9, 0.05, kWhite));
    end.marks.push_back(Text("EXIT", 0, 2.55, 0.5, 0, kWhite));
    scene.push_back(end);

    // Flag signs above the doors, standing out from the walls and facing the
    // camera, so that the room numbers read from the near end.
    for (int side = 0; side < 2; side++) {
        for (int k = 0; k < 3; k++) {
            const double x0 = side == 0 ? -halfX : halfX - 0.85;
            Surface sign =
                MakeSurface({x0 + 0.425, doorY[k], 2.5}, {1, 0, 0}, {0, 0, 1}, -0.425, 0.425, -0.23, 0.23, kWhite);
            sign.marks.push_back(Outline(-0.425, -0.23, 0.425, 0.23, 0.035, {40, 60, 120}));
            sign.marks.push_back(Text(std::to_string(101 + 2 * k + side), 0, 0, 0.3, 0, {40, 60, 120}));
            scene.push_back(sign);
        }
    }
    return scene;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    // Ceiling camera 5 cm under the ceiling, looking down; north is up in the image.
    const Camera ceilingCam{{0, 0, 2.95}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    // Wall camera on the near end wall at 1.5 m, looking along the corridor.
    const Camera wallCam{{0, 0.02, 1.5}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}};

    struct Job {
        const char *name;
        std::vector<Surface> scene;
        Camera cam;
        int width, height;
    };
    const Job jobs[] = {
        {"ceiling.jpg", CeilingScene(), ceilingCam, 1920, 1080},
        {"wall.jpg", WallScene(), wallCam, 1080, 1080},
    };
    for (const Job &job : jobs) {
        const std::string path = dir + "/" + job.name;
        const std::vector<uint8_t> image = Render(job.scene, job.cam, job.width, job.height);
        if (!WriteJpeg(path, image, job.width, job.height)) {
            return 1;
        }
        std::printf("%s: %d x %d, %ju bytes\n", path.c_str(), job.width, job.height,
                    static_cast<uintmax_t>(std::filesystem::file_size(path, ec)));
    }
    return 0;
}
