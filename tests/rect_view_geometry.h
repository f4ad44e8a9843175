// The rectilinear view's geometry as the tests model it on their own, from
// the conventions the documentation states: a camera frame with x to the
// right of the fisheye image, y down it and z along the optical axis; the
// view's direction as pan (clockwise from the top of the image) and tilt
// (away from the axis); the scene's up as the view's up, turned clockwise
// by the roll; a pinhole whose horizontal field spans the view's width.
#ifndef FCU_RECT_VIEW_GEOMETRY_H
#define FCU_RECT_VIEW_GEOMETRY_H

#include <cmath>
#include <cstdint>

#include "qm_algo_fcu.h"

namespace fcu_rect_test {

constexpr double kPi = 3.14159265358979323846;

inline double Rad(double d)
{
    return d * kPi / 180.0;
}

struct V3 {
    double x, y, z;
};
inline V3 operator*(double k, V3 a)
{
    return {k * a.x, k * a.y, k * a.z};
}
inline V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline double Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline V3 Unit(V3 a)
{
    return (1.0 / std::sqrt(Dot(a, a))) * a;
}

// The scene's up in the camera's frame.
inline V3 SceneUp(int32_t mount)
{
    return mount == FCU_MOUNT_WALL ? V3{0, -1, 0} : (mount == FCU_MOUNT_CEILING ? V3{0, 0, -1} : V3{0, 0, 1});
}

// A view's frame: forward, right and up unit vectors, and the focal length
// in view pixels of a view w x h.
struct View {
    V3 fwd, right, up;
    double focal;
    int w, h;

    // The view position of a scene point (0 the first pixel's centre);
    // false behind the view.
    bool Project(V3 p, double *x, double *y) const
    {
        const double z = Dot(p, fwd);
        if (!(z > 0.0)) {
            return false;
        }
        *x = focal * Dot(p, right) / z + w / 2.0 - 0.5;
        *y = -focal * Dot(p, up) / z + h / 2.0 - 0.5;
        return true;
    }
    // The ray through a view position.
    V3 Ray(double x, double y) const { return focal * fwd + (x + 0.5 - w / 2.0) * right - (y + 0.5 - h / 2.0) * up; }
};

inline View ViewOf(int32_t mount, double pan, double tilt, double roll, double hfov, int w, int h)
{
    const V3 a{std::sin(Rad(pan)), -std::cos(Rad(pan)), 0};
    View v;
    v.fwd = std::cos(Rad(tilt)) * V3{0, 0, 1} + std::sin(Rad(tilt)) * a;
    const V3 sceneUp = SceneUp(mount);
    V3 up = sceneUp - Dot(sceneUp, v.fwd) * v.fwd;
    if (Dot(up, up) < 1e-12) {
        // Along the axis of a ceiling or desktop camera: the top of the view
        // points away from the image centre (ceiling) or towards it (desktop).
        up = mount == FCU_MOUNT_CEILING ? a : -1.0 * a;
    }
    up = Unit(up);
    const V3 right = Cross(v.fwd, up);
    v.up = std::cos(Rad(roll)) * up + std::sin(Rad(roll)) * right;
    v.right = std::cos(Rad(roll)) * right - std::sin(Rad(roll)) * up;
    v.focal = w / 2.0 / std::tan(Rad(hfov) / 2);
    v.w = w;
    v.h = h;
    return v;
}

// A lens model (FCU_LENS_*) with its field across the circle: the
// normalised fisheye radius of a ray theta off the axis (1 at the rim) and
// its inverse.
struct Lens {
    int32_t code;
    double fovDeg;

    static double Model(int32_t code, double theta)
    {
        switch (code) {
        case FCU_LENS_EQUISOLID:
            return 2.0 * std::sin(theta / 2);
        case FCU_LENS_STEREOGRAPHIC:
            return 2.0 * std::tan(theta / 2);
        case FCU_LENS_ORTHOGRAPHIC:
            return std::sin(theta);
        default:
            return theta;
        }
    }
    double Rim() const { return Model(code, Rad(fovDeg) / 2); }
    double Rho(double theta) const { return Model(code, theta) / Rim(); }
    double Theta(double rho) const
    {
        const double r = rho * Rim();
        switch (code) {
        case FCU_LENS_EQUISOLID:
            return 2.0 * std::asin(std::fmin(r / 2, 1.0));
        case FCU_LENS_STEREOGRAPHIC:
            return 2.0 * std::atan(r / 2);
        case FCU_LENS_ORTHOGRAPHIC:
            return std::asin(std::fmin(r, 1.0));
        default:
            return r;
        }
    }
};

// A handle configuration for a square source frame holding a circle of
// `fish` pixels across inside a border of `pad`: its rectangle makes the
// working frame the circle's square exactly (Init shrinks the rectangle it
// is given by a few pixels).
inline FCU_INIT_PARAM_S CircleInit(int fish, int pad)
{
    const int src = fish + 2 * pad;
    FCU_INIT_PARAM_S init = {};
    init.iSrcWidth = src;
    init.iSrcHeight = src;
    init.f32Left = static_cast<float>(pad) / src;
    init.f32Top = static_cast<float>(pad) / src;
    init.f32Right = static_cast<float>(pad + fish + 4) / src;
    init.f32Bottom = static_cast<float>(pad + fish + 4) / src;
    return init;
}

// A rectilinear request, angles in degrees.
inline FCU_RECTILINEAR_S RectRequest(int32_t mount, int32_t lens, double lensFov, double pan, double tilt, double roll,
                                     double hfov, int32_t w, int32_t h)
{
    FCU_RECTILINEAR_S req = {};
    req.iMountType = mount;
    req.iLens = lens;
    req.f32LensFov = static_cast<float>(lensFov);
    req.f32Pan = static_cast<float>(pan);
    req.f32Tilt = static_cast<float>(tilt);
    req.f32Roll = static_cast<float>(roll);
    req.f32HFov = static_cast<float>(hfov);
    req.iOutWidth = w;
    req.iOutHeight = h;
    return req;
}

// A packed I420 frame of w x h over the caller's planes.
inline FCU_FRAME_S PackedI420(int32_t w, int32_t h, uint8_t *y, uint8_t *u, uint8_t *v)
{
    return {FCU_FORMAT_I420, w, h, {w, w / 2, w / 2}, {y, u, v}};
}

} // namespace fcu_rect_test

#endif // FCU_RECT_VIEW_GEOMETRY_H
