// The rectilinear view's table against the exact transform. The table
// blends between nodes of the exact transform; its entries, read through
// the handle, must stay within a tenth of a view pixel of the position the
// double-precision model of the view gives (tests/rect_view_geometry.h),
// over the points within 82 degrees of the lens axis and inside the circle,
// for lenses, fields and sizes where a grid fixed at eight pixels strays
// furthest: small views at wide fields, the orthographic lens at its rim.
// The entries' rounding to 1/8 working-frame pixel comes on top, taken to
// view pixels through the local slope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/fcu_context.h"
#include "qm_algo_fcu.h"
#include "rect_view_geometry.h"

namespace {

using fcu_rect_test::Lens;
using fcu_rect_test::Rad;
using fcu_rect_test::V3;
using fcu_rect_test::View;

constexpr int kFish = 400; // the circle's diameter, the working frame's side
constexpr int kPad = 8;
constexpr double kBound = 0.1; // view pixels

// The working-frame position of a view position, false outside the checked field.
bool Exact(const Lens &lens, const View &view, double x, double y, double *wx, double *wy)
{
    const V3 d = view.Ray(x, y);
    const double s = std::hypot(d.x, d.y);
    const double th = std::atan2(s, d.z);
    const double rho = lens.Rho(th);
    const double c = kFish / 2.0 - 0.5, r = kFish / 2.0;
    *wx = s > 0 ? c + r * rho * d.x / s : c;
    *wy = s > 0 ? c + r * rho * d.y / s : c;
    return th <= Rad(82.0) && rho <= 1.0;
}

// How far, in view pixels, a working-frame position (ex, ey) lies from view
// position (x, y); and the most the entries' rounding of `round` working
// pixels a coordinate can account for.
void ViewError(const Lens &lens, const View &view, double x, double y, double ex, double ey, double round, double *err,
               double *allow)
{
    const double hd = 1e-3;
    double x0, y0, xa, ya, xb, yb;
    Exact(lens, view, x - hd, y, &x0, &y0);
    Exact(lens, view, x + hd, y, &xa, &ya);
    const double ax = (xa - x0) / (2 * hd), ay = (ya - y0) / (2 * hd);
    Exact(lens, view, x, y - hd, &x0, &y0);
    Exact(lens, view, x, y + hd, &xb, &yb);
    const double bx = (xb - x0) / (2 * hd), by = (yb - y0) / (2 * hd);
    const double det = ax * by - ay * bx;
    const double dx = (by * ex - bx * ey) / det, dy = (ax * ey - ay * ex) / det;
    *err = std::hypot(dx, dy);
    // The inverse slope's Frobenius norm bounds its stretch of the rounding.
    *allow = std::sqrt(ax * ax + ay * ay + bx * bx + by * by) / std::fabs(det) * round * std::sqrt(2.0);
}

struct Case {
    int32_t lens;
    double lensFov, hfov, tilt;
    int w, h;
};

// Fields from narrow to nearly the half space, at view sizes from a few
// pixels to a small video.
const Case kCases[] = {
    {FCU_LENS_ORTHOGRAPHIC, 180, 100, 45, 160, 120},  {FCU_LENS_ORTHOGRAPHIC, 180, 100, 45, 640, 360},
    {FCU_LENS_ORTHOGRAPHIC, 180, 170, 0, 160, 120},   {FCU_LENS_ORTHOGRAPHIC, 180, 60, 70, 96, 54},
    {FCU_LENS_EQUIDISTANT, 180, 100, 45, 160, 120},   {FCU_LENS_EQUIDISTANT, 200, 179, 30, 320, 180},
    {FCU_LENS_EQUIDISTANT, 180, 10, 80, 160, 120},    {FCU_LENS_EQUIDISTANT, 180, 150, 20, 6, 4},
    {FCU_LENS_EQUISOLID, 180, 120, 60, 200, 150},     {FCU_LENS_STEREOGRAPHIC, 180, 140, 50, 240, 136},
    {FCU_LENS_STEREOGRAPHIC, 180, 90, 50, 1280, 720},
};

TEST(RectTable, EntriesStayWithinATenthOfAViewPixelOfTheExactTransform)
{
    void *h = QmAlgo_FCU_Creat(0);
    ASSERT_NE(h, nullptr);
    const FCU_INIT_PARAM_S init = fcu_rect_test::CircleInit(kFish, kPad);
    ASSERT_EQ(QmAlgo_FCU_Init(h, &init), 0);
    const FCU_CONTEXT_S *ctx = static_cast<const FCU_CONTEXT_S *>(h);
    ASSERT_EQ(ctx->iWorkWidth, kFish);
    std::vector<uint8_t> sy(static_cast<size_t>(kFish + 2 * kPad) * (kFish + 2 * kPad), 100);
    std::vector<uint8_t> sc(sy.size() / 4, 128);
    const int src = kFish + 2 * kPad;
    const FCU_FRAME_S in = fcu_rect_test::PackedI420(src, src, sy.data(), sc.data(), sc.data());

    std::printf("lens  field  hfov  tilt  size       luma     chroma  (worst beyond the rounding, view pixels)\n");
    for (const Case &c : kCases) {
        const Lens lens{c.lens, c.lensFov};
        const FCU_RECTILINEAR_S req =
            fcu_rect_test::RectRequest(FCU_MOUNT_CEILING, c.lens, c.lensFov, 30, c.tilt, 0, c.hfov, c.w, c.h);
        std::vector<uint8_t> y(static_cast<size_t>(c.w) * c.h), uv(y.size() / 4);
        FCU_FRAME_S out = fcu_rect_test::PackedI420(c.w, c.h, y.data(), uv.data(), uv.data());
        ASSERT_EQ(QmAlgo_FCU_ProcessRectilinear(h, &in, &req, &out), 0);
        const View view = fcu_rect_test::ViewOf(FCU_MOUNT_CEILING, 30, c.tilt, 0, c.hfov, c.w, c.h);
        const FCU_PTZ_SLOT_S &map = ctx->astRectSlot[0].stMap;
        ASSERT_EQ(map.iWidth, c.w);
        double worst[2] = {0, 0};
        for (int plane = 0; plane < 2; plane++) {
            const int w = plane ? c.w / 2 : c.w, hh = plane ? c.h / 2 : c.h;
            for (int i = 0; i < hh; i++) {
                for (int j = 0; j < w; j++) {
                    // A chroma sample's centre is its 2 x 2 luma block's.
                    const double x = plane ? 2 * j + 0.5 : j, yv = plane ? 2 * i + 0.5 : i;
                    double wx, wy;
                    if (!Exact(lens, view, x, yv, &wx, &wy)) {
                        continue;
                    }
                    const FCU_SUBPIX_S e = (plane ? map.pstMapC : map.pstMapY)[static_cast<size_t>(i) * w + j];
                    const double tx = plane ? e.u16X / 4.0 + 0.5 : e.u16X / 8.0;
                    const double ty = plane ? e.u16Y / 4.0 + 0.5 : e.u16Y / 8.0;
                    double err, allow;
                    ViewError(lens, view, x, yv, tx - wx, ty - wy, plane ? 1.0 / 8 : 1.0 / 16, &err, &allow);
                    worst[plane] = std::max(worst[plane], err - allow);
                }
            }
        }
        std::printf("%4d  %5.0f  %4.0f  %4.0f  %4dx%-4d  %6.3f  %6.3f\n", c.lens, c.lensFov, c.hfov, c.tilt, c.w, c.h,
                    worst[0], worst[1]);
        EXPECT_LE(worst[0], kBound) << c.lens << " " << c.hfov << " " << c.w << "x" << c.h;
        EXPECT_LE(worst[1], kBound) << c.lens << " " << c.hfov << " " << c.w << "x" << c.h;
    }
    QmAlgo_FCU_Release(h);
}

} // namespace
