// Polylines on I420 frames.
#include "draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fcu {
namespace {

// Strokes polylines by stamping a small square at each pixel of an integer line walk.
// DrawPolylines converts the colour once, turns the finite points into pixels inside the frame and
// passes neighbouring ones to Line, which calls Dot at each step. Pixels are written through the
// frame's Y, U and V pointers, so the frame must own its buffer rather than hold lent planes.
struct Pen {
    Frame &frame;
    Yuv colour;
    int half; // pixels on each side of the centre line

    void Dot(int x, int y)
    {
        const int x0 = std::max(x - half, 0), x1 = std::min(x + half, frame.width - 1);
        const int y0 = std::max(y - half, 0), y1 = std::min(y + half, frame.height - 1);
        for (int yy = y0; yy <= y1; ++yy)
            for (int xx = x0; xx <= x1; ++xx)
                frame.Y()[static_cast<size_t>(yy) * static_cast<size_t>(frame.width) + static_cast<size_t>(xx)] =
                    colour.y;
        // Chroma covers each 2x2 block the square touches: luma columns 4 to 6 colour chroma
        // columns 2 and 3, which span pixels 4 to 7.
        const int cw = frame.ChromaWidth();
        for (int yy = y0 / 2; yy <= y1 / 2; ++yy)
            for (int xx = x0 / 2; xx <= x1 / 2; ++xx) {
                const size_t at = static_cast<size_t>(yy) * static_cast<size_t>(cw) + static_cast<size_t>(xx);
                frame.U()[at] = colour.u;
                frame.V()[at] = colour.v;
            }
    }

    // Bresenham's walk: err decides after each dot whether x, y or both move. From (0,0) to (3,1)
    // it visits (0,0), (1,0), (2,1) and (3,1).
    void Line(int x0, int y0, int x1, int y1)
    {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Dot(x0, y0);
            if (x0 == x1 && y0 == y1)
                return;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
};

int ToPixel(float fraction, int side)
{
    // The library's points are pixel / side: rounding gives the pixel back.
    const double p = std::round(static_cast<double>(fraction) * side);
    // Fraction 1.0 rounds to side, one past the last pixel, hence the clamp; it comes before the
    // cast so that a huge value still fits an int.
    return static_cast<int>(std::min(std::max(p, 0.0), static_cast<double>(side - 1)));
}

bool Finite(const FCU_POINTF_S &p)
{
    return std::isfinite(p.f32X) && std::isfinite(p.f32Y);
}

} // namespace

int LineWidthFor(const Frame &frame)
{
    return std::max(3, std::min(frame.width, frame.height) / 200);
}

void DrawPolylines(Frame &frame, const std::vector<Polyline> &lines, Rgb colour, bool fullRange, int lineWidth)
{
    Pen pen{frame, RgbToYuv(colour, fullRange), std::max(0, (lineWidth - 1) / 2)};
    for (const Polyline &line : lines) {
        for (size_t i = 0; i < line.size(); ++i) {
            // A non-finite point breaks the polyline in two; the finite point before it ends as a
            // dot.
            if (!Finite(line[i]))
                continue;
            const int x = ToPixel(line[i].f32X, frame.width), y = ToPixel(line[i].f32Y, frame.height);
            if (i + 1 < line.size() && Finite(line[i + 1]))
                pen.Line(x, y, ToPixel(line[i + 1].f32X, frame.width), ToPixel(line[i + 1].f32Y, frame.height));
            else
                pen.Dot(x, y);
        }
    }
}

} // namespace fcu
