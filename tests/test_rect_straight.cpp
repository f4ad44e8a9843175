// Straight lines stay straight in the rectilinear view. A camera inside a
// box-shaped room (floor, four walls and ceiling, each a checkerboard of
// known square size) is rendered into a fisheye frame of each lens model and
// mount by a double-precision renderer written here: per fisheye pixel the
// lens's ray, where it meets the room, and the checker colour, its edges
// antialiased with a linear ramp a few pixels wide so that an edge's 50 %
// crossing sits on the true edge. In the library's views of a grid of
// directions and fields, every checker edge the geometry predicts is
// measured along scanlines across it (the 50 % crossing of the luma
// profile); the points of one room edge must lie within half a pixel of
// their fitted line, and the fitted line within a pixel of the exact
// perspective projection of the room edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "qm_algo_fcu.h"
#include "rect_view_geometry.h"

namespace {

using fcu_rect_test::Dot;
using fcu_rect_test::Lens;
using fcu_rect_test::Rad;
using fcu_rect_test::Unit;
using fcu_rect_test::V3;
using fcu_rect_test::View;

constexpr int kFish = 400; // the circle's diameter
constexpr int kPad = 8;    // border around the circle in the source frame
constexpr int kSrc = kFish + 2 * kPad;
constexpr int kViewW = 160;
constexpr int kViewH = 120;
constexpr double kSquare = 0.8; // checker side, in the room's units
constexpr double kRamp = 2.5;   // half the width of an edge's ramp, fisheye pixels
constexpr double kDark = 50.0;  // the checker's two lumas; their mean marks an edge
constexpr double kLight = 200.0;
constexpr double kMid = (kDark + kLight) / 2;

double Coord(V3 p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}
V3 WithCoord(V3 p, int axis, double v)
{
    (axis == 0 ? p.x : (axis == 1 ? p.y : p.z)) = v;
    return p;
}

// The room in the camera's frame (the camera at the origin): a box, and the
// checker's lines on every face at off + k * kSquare along each axis.
struct Room {
    double lo[3], hi[3];
    double off[3];

    // The face a ray from the camera meets (2 * axis + 0 for the low side,
    // + 1 for the high one) and the point where it meets it.
    int Hit(V3 d, V3 *p) const
    {
        double best = 1e300;
        int face = -1;
        for (int k = 0; k < 3; k++) {
            const double c = Coord(d, k);
            if (c == 0.0) {
                continue;
            }
            const double t = (c > 0 ? hi[k] : lo[k]) / c;
            if (t < best) {
                best = t;
                face = 2 * k + (c > 0 ? 1 : 0);
            }
        }
        *p = best * d;
        return face;
    }
    // +1 or -1 for the checker cell a coordinate lies in.
    double Cell(int axis, double v) const
    {
        const double i = std::floor((v - off[axis]) / kSquare);
        return std::fmod(std::fabs(i), 2.0) == 0.0 ? 1.0 : -1.0;
    }
    // The square wave along one axis, ramped across each line over kRamp
    // pixels either side; grad is the coordinate's change per fisheye pixel.
    double Ramped(int axis, double v, double grad) const
    {
        const double k = std::round((v - off[axis]) / kSquare);
        const double line = off[axis] + k * kSquare;
        const double right = std::fmod(std::fabs(k), 2.0) == 0.0 ? 1.0 : -1.0;
        const double d = (v - line) / grad / kRamp;
        return right * std::max(-1.0, std::min(1.0, d));
    }
};

struct Mount {
    const char *name;
    int32_t type;
    Room room;
};

// A ceiling camera 12 cm under the ceiling, a desktop camera 75 cm over the
// floor, a wall camera 8 cm in front of its wall, none in the room's middle.
const Mount kMounts[] = {
    {"ceiling", FCU_MOUNT_CEILING, {{-1.9, -2.3, -0.12}, {2.7, 1.8, 2.45}, {0.13, 0.07, 0.11}}},
    {"desktop", FCU_MOUNT_DESKTOP, {{-2.2, -1.7, -0.75}, {2.4, 2.6, 1.9}, {0.09, 0.17, 0.05}}},
    {"wall", FCU_MOUNT_WALL, {{-2.1, -0.7, -0.08}, {2.5, 1.8, 4.3}, {0.15, 0.03, 0.12}}},
};

// The four models over 180 degrees, and one field wider than the half space in front.
const Lens kLenses[] = {{FCU_LENS_EQUIDISTANT, 180.0},
                        {FCU_LENS_EQUISOLID, 180.0},
                        {FCU_LENS_STEREOGRAPHIC, 180.0},
                        {FCU_LENS_ORTHOGRAPHIC, 180.0},
                        {FCU_LENS_EQUIDISTANT, 200.0}};
const char *const kLensNames[] = {"equidistant", "equisolid", "stereographic", "orthographic", "equidistant"};

struct Direction {
    double pan, tilt, roll;
};
const Direction kDirections[] = {{20, 0, 0}, {145, 35, 0}, {260, 60, 0}, {300, 45, 20}};
const double kFovs[] = {40, 70, 100};

// The fisheye frame's circle: centre and radius in source pixels.
constexpr double kC = kPad + kFish / 2.0 - 0.5;
constexpr double kR = kFish / 2.0;

// The source pixel a scene point images to.
void ToFish(const Lens &lens, V3 p, double *px, double *py)
{
    const double s = std::hypot(p.x, p.y);
    const double rho = lens.Rho(std::atan2(s, p.z));
    *px = s > 0 ? kC + kR * rho * p.x / s : kC;
    *py = s > 0 ? kC + kR * rho * p.y / s : kC;
}

// The ray of a source position, false outside the circle.
bool FishRay(const Lens &lens, double px, double py, V3 *d)
{
    const double u = (px - kC) / kR, v = (py - kC) / kR, rho = std::hypot(u, v);
    if (rho > 1.0) {
        return false;
    }
    const double th = lens.Theta(rho), s = std::sin(th);
    *d = rho > 0 ? V3{s * u / rho, s * v / rho, std::cos(th)} : V3{0, 0, 1};
    return true;
}

// The fisheye frame of a room through a lens, luma only.
std::vector<uint8_t> Render(const Room &room, const Lens &lens)
{
    const size_t n = static_cast<size_t>(kSrc) * kSrc;
    std::vector<int8_t> face(n, -1);
    std::vector<V3> hit(n);
    for (int r = 0; r < kSrc; r++) {
        for (int q = 0; q < kSrc; q++) {
            V3 d;
            const size_t i = static_cast<size_t>(r) * kSrc + q;
            if (FishRay(lens, q, r, &d)) {
                face[i] = static_cast<int8_t>(room.Hit(d, &hit[i]));
            }
        }
    }
    std::vector<uint8_t> y(n, 0);
    for (int r = 1; r + 1 < kSrc; r++) {
        for (int q = 1; q + 1 < kSrc; q++) {
            const size_t i = static_cast<size_t>(r) * kSrc + q;
            const int f = face[i];
            double val;
            if (f >= 0 && face[i - 1] == f && face[i + 1] == f && face[i - kSrc] == f && face[i + kSrc] == f) {
                // Inside a face: the two square waves of its plane, each
                // ramped by its coordinate's gradient across the pixels.
                const int sa = (f / 2 + 1) % 3, ta = (f / 2 + 2) % 3;
                const V3 gx = 0.5 * (hit[i + 1] - hit[i - 1]), gy = 0.5 * (hit[i + kSrc] - hit[i - kSrc]);
                const double gs = std::hypot(Coord(gx, sa), Coord(gy, sa));
                const double gt = std::hypot(Coord(gx, ta), Coord(gy, ta));
                val = kMid +
                      (kLight - kMid) * room.Ramped(sa, Coord(hit[i], sa), gs) * room.Ramped(ta, Coord(hit[i], ta), gt);
            } else {
                // Where faces meet or at the rim: 4 x 4 point samples.
                val = 0.0;
                for (int s = 0; s < 16; s++) {
                    V3 d, p;
                    if (!FishRay(lens, q + (s % 4 + 0.5) / 4 - 0.5, r + (s / 4 + 0.5) / 4 - 0.5, &d)) {
                        continue;
                    }
                    const int g = room.Hit(d, &p);
                    const int sa = (g / 2 + 1) % 3, ta = (g / 2 + 2) % 3;
                    val += (room.Cell(sa, Coord(p, sa)) * room.Cell(ta, Coord(p, ta)) > 0 ? kLight : kDark) / 16;
                }
            }
            y[i] = static_cast<uint8_t>(val + 0.5);
        }
    }
    return y;
}

// The worst figures of a case.
struct Stats {
    double residual = 0.0; // largest distance of an edge point from its edge's fitted line
    double offset = 0.0;   // largest distance of a fitted line from the room edge's projection
    double found = 1.0;    // smallest share of an edge's scanlines that found it
    int lines = 0;
    int points = 0;
};

// Measures every checker edge of the room in one view.
void MeasureView(const Room &room, const Lens &lens, const View &view, const std::vector<uint8_t> &y, Stats *st)
{
    const double step = 1e-3;
    // How far apart, across each other, the lines through a room point
    // along two axes lie in the fisheye frame or the view: the step across
    // the line along `along` per unit of `other`, in pixels.
    auto spacing = [&](bool fish, V3 p, int along, int other) {
        double x0 = 0, y0 = 0, xa = 0, ya = 0, xo = 0, yo = 0;
        const V3 pa = WithCoord(p, along, Coord(p, along) + step), po = WithCoord(p, other, Coord(p, other) + step);
        if (fish) {
            ToFish(lens, p, &x0, &y0);
            ToFish(lens, pa, &xa, &ya);
            ToFish(lens, po, &xo, &yo);
        } else {
            view.Project(p, &x0, &y0);
            view.Project(pa, &xa, &ya);
            view.Project(po, &xo, &yo);
        }
        const double ax = xa - x0, ay = ya - y0, ox = xo - x0, oy = yo - y0;
        return std::fabs(ax * oy - ay * ox) / std::hypot(ax, ay) / step;
    };
    auto luma = [&](int c, int r) { return static_cast<double>(y[static_cast<size_t>(r) * kViewW + c]); };

    for (int f = 0; f < 6; f++) {
        const int na = f / 2;
        const double plane = f % 2 ? room.hi[na] : room.lo[na];
        for (int la : {(na + 1) % 3, (na + 2) % 3}) { // the edge's constant coordinate
            const int ra = 3 - na - la;               // and the one it runs along
            for (int k = static_cast<int>(std::ceil((room.lo[la] - room.off[la]) / kSquare));
                 room.off[la] + k * kSquare < room.hi[la]; k++) {
                const double line = room.off[la] + k * kSquare;
                if (line - room.lo[la] < 0.02 || room.hi[la] - line < 0.02) {
                    continue;
                }
                // The room edge, cut to the part in front of the view.
                V3 e0 = WithCoord(WithCoord(V3{0, 0, 0}, na, plane), la, line), e1 = e0;
                e0 = WithCoord(e0, ra, room.lo[ra]);
                e1 = WithCoord(e1, ra, room.hi[ra]);
                const double z0 = Dot(e0, view.fwd) - 0.05, z1 = Dot(e1, view.fwd) - 0.05;
                if (z0 <= 0 && z1 <= 0) {
                    continue;
                }
                if (z0 < 0) {
                    e0 = e0 + (z0 / (z0 - z1)) * (e1 - e0);
                } else if (z1 < 0) {
                    e1 = e1 + (z1 / (z1 - z0)) * (e0 - e1);
                }
                double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                if (!view.Project(e0, &x0, &y0) || !view.Project(e1, &x1, &y1)) {
                    continue;
                }
                // Scan across the edge: columns for a flat edge, rows for a steep one.
                const bool cols = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
                const double a0 = cols ? x0 : y0, a1 = cols ? x1 : y1, b0 = cols ? y0 : x0, b1 = cols ? y1 : x1;
                const int alongN = cols ? kViewW : kViewH, acrossN = cols ? kViewH : kViewW;
                struct Point {
                    double x, y;
                };
                std::vector<Point> pts;
                int eligible = 0;
                const int aBegin = std::max(2, static_cast<int>(std::ceil(std::min(a0, a1))));
                const int aEnd = std::min(alongN - 3, static_cast<int>(std::floor(std::max(a0, a1))));
                for (int a = aBegin; a <= aEnd; a++) {
                    const double b = b0 + (a - a0) * (b1 - b0) / (a1 - a0);
                    if (b < 6 || b > acrossN - 7) {
                        continue;
                    }
                    // The room point the scanline should find, and whether the
                    // fisheye frame resolves it: well inside the lens's field,
                    // squares of many pixels, away from the edges crossing it.
                    const V3 ray = cols ? view.Ray(a, b) : view.Ray(b, a);
                    const V3 p = (plane / Coord(ray, na)) * ray;
                    if (std::acos(Unit(p).z) > Rad(lens.fovDeg / 2 - 8)) {
                        continue;
                    }
                    const double v = Coord(p, ra);
                    double gap = std::min(v - room.lo[ra], room.hi[ra] - v);
                    const double g = std::fmod(std::fabs(v - room.off[ra]), kSquare);
                    gap = std::min(gap, std::min(g, kSquare - g));
                    const double side = std::min(line - room.lo[la], room.hi[la] - line);
                    // Pixels across the edge per unit of la, across the crossing edges per unit of ra.
                    const double fl = spacing(true, p, ra, la), fr = spacing(true, p, la, ra);
                    const double vl = spacing(false, p, ra, la), vr = spacing(false, p, la, ra);
                    if (kSquare * fl < 12 || kSquare * fr < 12 || kSquare * vl < 12 || gap * fr < 6 || gap * vr < 6 ||
                        side * fl < 6 || side * vl < 6) {
                        continue;
                    }
                    eligible++;
                    // The 50 % crossings within four pixels of the prediction.
                    const int bc = static_cast<int>(std::floor(b));
                    int n = 0;
                    double at = 0.0;
                    for (int t = bc - 4; t < bc + 4; t++) {
                        const double p0 = cols ? luma(a, t) : luma(t, a), p1 = cols ? luma(a, t + 1) : luma(t + 1, a);
                        if ((p0 < kMid) != (p1 < kMid)) {
                            n++;
                            at = t + (kMid - p0) / (p1 - p0);
                        }
                    }
                    if (n == 1) {
                        pts.push_back(cols ? Point{static_cast<double>(a), at} : Point{at, static_cast<double>(a)});
                    }
                }
                if (eligible < 20) {
                    continue;
                }
                st->found = std::min(st->found, static_cast<double>(pts.size()) / eligible);
                if (pts.size() < 10) {
                    continue;
                }
                // The line through the points that is nearest to all of them.
                double mx = 0, my = 0;
                for (const Point &q : pts) {
                    mx += q.x;
                    my += q.y;
                }
                mx /= static_cast<double>(pts.size());
                my /= static_cast<double>(pts.size());
                double sxx = 0, sxy = 0, syy = 0;
                for (const Point &q : pts) {
                    sxx += (q.x - mx) * (q.x - mx);
                    sxy += (q.x - mx) * (q.y - my);
                    syy += (q.y - my) * (q.y - my);
                }
                const double ang = 0.5 * std::atan2(2 * sxy, sxx - syy);
                const double dx = std::cos(ang), dy = std::sin(ang);
                // The projected room edge as a unit normal and distance.
                const double px = -(y1 - y0), py = x1 - x0, pl = std::hypot(px, py);
                for (const Point &q : pts) {
                    const double along = (q.x - mx) * dx + (q.y - my) * dy;
                    st->residual = std::max(st->residual, std::fabs(-(q.x - mx) * dy + (q.y - my) * dx));
                    // The fitted line's point beside this one, against the projection.
                    const double fx = mx + along * dx, fy = my + along * dy;
                    st->offset = std::max(st->offset, std::fabs((fx - x0) * px + (fy - y0) * py) / pl);
                }
                st->lines++;
                st->points += static_cast<int>(pts.size());
            }
        }
    }
}

TEST(RectStraight, CheckerRoomEdgesStayStraightInEveryView)
{
    void *h = QmAlgo_FCU_Creat(0);
    ASSERT_NE(h, nullptr);
    const FCU_INIT_PARAM_S init = fcu_rect_test::CircleInit(kFish, kPad);
    ASSERT_EQ(QmAlgo_FCU_Init(h, &init), 0);
    FCU_GEOMETRY_S geo;
    ASSERT_EQ(QmAlgo_FCU_GetGeometry(h, &geo), 0);
    ASSERT_EQ(geo.iWorkWidth, kFish);
    ASSERT_EQ(geo.iWorkHeight, kFish);
    ASSERT_EQ(geo.iCropX, kPad);
    ASSERT_EQ(geo.iCropY, kPad);

    std::vector<uint8_t> chroma(static_cast<size_t>(kSrc / 2) * (kSrc / 2), 128);
    std::vector<uint8_t> y(kViewW * kViewH), u(kViewW * kViewH / 4), v(kViewW * kViewH / 4);
    std::printf("mount    lens          field  hfov  lines  points  found  straight  offset  (worst, view pixels)\n");
    size_t cases = 0;
    for (const Mount &m : kMounts) {
        for (size_t l = 0; l < sizeof kLenses / sizeof kLenses[0]; l++, cases++) {
            const Lens &lens = kLenses[l];
            std::vector<uint8_t> fish = Render(m.room, lens);
            const FCU_FRAME_S src = fcu_rect_test::PackedI420(kSrc, kSrc, fish.data(), chroma.data(), chroma.data());
            for (size_t fi = 0; fi < sizeof kFovs / sizeof kFovs[0]; fi++) {
                const double hfov = kFovs[fi];
                Stats st;
                // Two directions a field, so that each case sees all four.
                for (size_t di : {(cases + fi) % 4, (cases + fi + 2) % 4}) {
                    const Direction &d = kDirections[di];
                    const FCU_RECTILINEAR_S req = fcu_rect_test::RectRequest(m.type, lens.code, lens.fovDeg, d.pan,
                                                                             d.tilt, d.roll, hfov, kViewW, kViewH);
                    FCU_FRAME_S dst = fcu_rect_test::PackedI420(kViewW, kViewH, y.data(), u.data(), v.data());
                    ASSERT_EQ(QmAlgo_FCU_ProcessRectilinear(h, &src, &req, &dst), 0);
                    MeasureView(m.room, lens,
                                fcu_rect_test::ViewOf(m.type, d.pan, d.tilt, d.roll, hfov, kViewW, kViewH), y, &st);
                }
                std::printf("%-8s %-13s %5.0f  %4.0f  %5d  %6d  %5.3f  %8.3f  %6.3f\n", m.name, kLensNames[l],
                            lens.fovDeg, hfov, st.lines, st.points, st.found, st.residual, st.offset);
                const std::string what = std::string(m.name) + " " + kLensNames[l] + " " +
                                         std::to_string(static_cast<int>(lens.fovDeg)) + " hfov " +
                                         std::to_string(static_cast<int>(hfov));
                // Every edge the geometry predicts is found where it is predicted...
                EXPECT_GE(st.lines, 4) << what;
                EXPECT_GE(st.found, 0.95) << what;
                // ... straight within half a pixel, and where the projection puts it.
                EXPECT_LT(st.residual, 0.5) << what;
                EXPECT_LT(st.offset, 1.0) << what;
            }
        }
    }
    QmAlgo_FCU_Release(h);
}

} // namespace
