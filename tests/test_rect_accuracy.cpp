// Accuracy of the rectilinear view against ground truth made by FFmpeg's
// v360 filter, a model this library does not share: an equirectangular
// texture is rendered into a fisheye frame of each lens model (v360 to
// fisheye, equisolid, sg and og, 180 degrees) as a ceiling, desktop and wall camera
// would see it, and the same scene straight into a perspective view (v360
// to flat) for a grid of directions and fields of view. The library's view
// of the fisheye frame must reach 34 dB luma PSNR against it, and come
// within 1 dB of a plain double-precision bilinear renderer of the same lens
// written here. Skipped when ffmpeg is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "qm_algo_fcu.h"
#include "rect_view_geometry.h"

namespace {

using fcu_rect_test::Dot;
using fcu_rect_test::kPi;
using fcu_rect_test::Rad;
using fcu_rect_test::Unit;
using fcu_rect_test::V3;

constexpr int kEquiW = 2048;
constexpr int kEquiH = 1024;
constexpr int kFish = 1024; // the circle's diameter
constexpr int kPad = 8;     // border around the circle in the source frame
constexpr int kSrc = kFish + 2 * kPad;
constexpr int kViewW = 320;
constexpr int kViewH = 240;

// World: F forward (longitude 0 on the horizon), E right (longitude 90), U up.
const V3 kF{1, 0, 0}, kE{0, 1, 0}, kU{0, 0, 1};

// v360's orientation of an output: yaw about up, then pitch, then roll.
struct Frame {
    V3 fwd, right, up;
};
Frame Oriented(double yaw, double pitch, double roll)
{
    const double y = Rad(yaw), p = Rad(pitch), r = Rad(roll);
    Frame f;
    const V3 f1 = std::cos(y) * kF + std::sin(y) * kE;
    const V3 e1 = std::cos(y) * kE - std::sin(y) * kF;
    f.fwd = std::cos(p) * f1 + std::sin(p) * kU;
    const V3 u2 = std::cos(p) * kU - std::sin(p) * f1;
    f.up = std::cos(r) * u2 + std::sin(r) * e1;
    f.right = std::cos(r) * e1 - std::sin(r) * u2;
    return f;
}

// Texture of the scene, a function of the direction (not of longitude and
// latitude, which crowd together at the poles): smooth waves and a soft
// grid, some 15 to 40 degrees a period.
double Texture(double lon, double lat)
{
    const double x = std::cos(lat) * std::cos(lon), y = std::cos(lat) * std::sin(lon), z = std::sin(lat);
    const double g = std::pow(std::fabs(std::sin(x * 11.0) * std::sin(y * 11.0) * std::sin(z * 11.0)), 0.5);
    return 128.0 + 40.0 * std::sin(x * 9.0 + 1.0) * std::cos(y * 7.0) + 35.0 * (g - 0.4) +
           25.0 * std::sin(y * 17.0 + z * 13.0);
}

bool RunFfmpeg(const std::string &cmd, std::vector<uint8_t> *out, size_t bytes)
{
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return false;
    }
    out->assign(bytes, 0);
    const size_t n = fread(out->data(), 1, bytes, p);
    return pclose(p) == 0 && n == bytes;
}

struct Mount {
    const char *name;
    int32_t type;
    double yaw, pitch, roll; // the camera's orientation in v360's terms
    V3 sceneUp;              // scene up in the camera's frame (filled below)
};

// The lenses, by their v360 names, with the normalised radius of a ray theta
// off the axis for a field of 180 degrees.
struct Lens {
    const char *name;
    const char *v360;
    int32_t code;
    double (*rho)(double theta);
};
const Lens kLenses[] = {
    {"equidistant", "fisheye", FCU_LENS_EQUIDISTANT, [](double t) { return t / (kPi / 2); }},
    {"equisolid", "equisolid", FCU_LENS_EQUISOLID, [](double t) { return std::sin(t / 2) / std::sin(kPi / 4); }},
    {"stereographic", "sg", FCU_LENS_STEREOGRAPHIC, [](double t) { return std::tan(t / 2); }},
    {"orthographic", "og", FCU_LENS_ORTHOGRAPHIC, [](double t) { return std::sin(t); }},
};

double Psnr(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    double se = 0.0;
    for (size_t i = 0; i < a.size(); i++) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        se += d * d;
    }
    const double mse = se / static_cast<double>(a.size());
    return mse > 0.0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

class RectAccuracy : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        s_ok = std::system("ffmpeg -version > /dev/null 2>&1") == 0;
        if (!s_ok) {
            return;
        }
        std::vector<uint8_t> equi(static_cast<size_t>(kEquiW) * kEquiH);
        for (int y = 0; y < kEquiH; y++) {
            for (int x = 0; x < kEquiW; x++) {
                const double lon = ((x + 0.5) / kEquiW * 2.0 - 1.0) * kPi;
                const double lat = (0.5 - (y + 0.5) / kEquiH) * kPi;
                const double v = Texture(lon, lat);
                equi[static_cast<size_t>(y) * kEquiW + x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v + 0.5));
            }
        }
        FILE *f = std::fopen(EquiPath().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(equi.data(), 1, equi.size(), f), equi.size());
        std::fclose(f);
    }

    static void TearDownTestSuite() { std::remove(EquiPath().c_str()); }

    static std::string Input()
    {
        return "ffmpeg -v error -f rawvideo -pix_fmt gray -s " + std::to_string(kEquiW) + "x" + std::to_string(kEquiH) +
               " -i '" + EquiPath() + "' ";
    }

    // The equirectangular picture, in the test's temporary directory, named
    // by the process so that runs at the same time do not share it.
    static std::string EquiPath()
    {
        return ::testing::TempDir() + "fcu_rect_accuracy_equi." + std::to_string(getpid()) + ".gray";
    }

    static bool s_ok;
};
bool RectAccuracy::s_ok = false;

TEST_F(RectAccuracy, MatchesV360InEveryDirectionAndField)
{
    if (!s_ok) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const Mount mounts[] = {
        {"ceiling", FCU_MOUNT_CEILING, 0, -90, 0, {}},
        {"desktop", FCU_MOUNT_DESKTOP, 0, 90, 0, {}},
        {"wall", FCU_MOUNT_WALL, 0, 0, 0, {}},
    };
    const double fovs[] = {10, 40, 80, 120};
    const double tilts[] = {0, 30, 55, 80};
    const double pans[] = {0, 250};
    std::printf("mount    lens          hfov  tilt  pan   library  reference  ref-round  (luma PSNR, dB)\n");
    for (const Mount &m : mounts) {
        // The fisheye frames, one per lens: the circle inside a border, the rest black.
        std::vector<std::vector<uint8_t>> fishes(4);
        for (int l = 0; l < 4; l++) {
            const std::string fcmd =
                Input() + "-vf \"v360=e:" + kLenses[l].v360 + ":h_fov=180:v_fov=180:w=" + std::to_string(kFish) +
                ":h=" + std::to_string(kFish) + ":yaw=" + std::to_string(m.yaw) + ":pitch=" + std::to_string(m.pitch) +
                ":roll=" + std::to_string(m.roll) + ",pad=" + std::to_string(kSrc) + ":" + std::to_string(kSrc) + ":" +
                std::to_string(kPad) + ":" + std::to_string(kPad) + ",format=gray\" -frames 1 -f rawvideo -";
            ASSERT_TRUE(RunFfmpeg(fcmd, &fishes[l], static_cast<size_t>(kSrc) * kSrc)) << fcmd;
        }
        const Frame cam = Oriented(m.yaw, m.pitch, m.roll);
        // Camera frame: x right of the image, y down it, z along the axis.
        const V3 cx = cam.right, cy = -1.0 * cam.up, cz = cam.fwd;
        auto toWorld = [&](V3 c) { return c.x * cx + c.y * cy + c.z * cz; };

        void *h = QmAlgo_FCU_Creat(0);
        ASSERT_NE(h, nullptr);
        FCU_INIT_PARAM_S init = fcu_rect_test::CircleInit(kFish, kPad);
        init.iTableMode = 0;
        ASSERT_EQ(QmAlgo_FCU_Init(h, &init), 0);
        FCU_GEOMETRY_S geo;
        ASSERT_EQ(QmAlgo_FCU_GetGeometry(h, &geo), 0);
        ASSERT_EQ(geo.iWorkWidth, kFish);
        ASSERT_EQ(geo.iCropX, kPad);

        std::vector<uint8_t> chroma(static_cast<size_t>(kSrc / 2) * (kSrc / 2), 128);
        std::vector<uint8_t> y(kViewW * kViewH), u(kViewW * kViewH / 4), v(kViewW * kViewH / 4);

        for (double hfov : fovs) {
            const double vfov = 2.0 * std::atan(std::tan(Rad(hfov) / 2) * kViewH / kViewW) * 180.0 / kPi;
            const double halfDiag =
                std::atan(std::tan(Rad(hfov) / 2) * std::hypot(kViewW, kViewH) / kViewW) * 180.0 / kPi;
            for (double tilt : tilts) {
                // Only views the lens sees whole: the rest shows the rim.
                if (tilt + halfDiag > 89.0) {
                    continue;
                }
                for (double pan : pans) {
                    // The view's frame in the camera's terms, written apart from the library's.
                    const fcu_rect_test::View view =
                        fcu_rect_test::ViewOf(m.type, pan, tilt, 0.0, hfov, kViewW, kViewH);
                    const V3 f = view.fwd, up = view.up, right = view.right;
                    // ... and in v360's yaw, pitch and roll.
                    const V3 fw = toWorld(f), uw = toWorld(up);
                    const double yaw = std::atan2(Dot(fw, kE), Dot(fw, kF)) * 180.0 / kPi;
                    const double pitch = std::asin(std::max(-1.0, std::min(1.0, Dot(fw, kU)))) * 180.0 / kPi;
                    const Frame o = Oriented(yaw, pitch, 0);
                    const double roll = std::atan2(Dot(uw, o.right), Dot(uw, o.up)) * 180.0 / kPi;
                    std::vector<uint8_t> truth;
                    char buf[256];
                    std::snprintf(buf, sizeof buf,
                                  "-vf \"v360=e:flat:h_fov=%.6f:v_fov=%.6f:w=%d:h=%d:yaw=%.6f:pitch=%.6f:roll=%.6f,"
                                  "format=gray\" -frames 1 -f rawvideo -",
                                  hfov, vfov, kViewW, kViewH, yaw, pitch, roll);
                    ASSERT_TRUE(RunFfmpeg(Input() + buf, &truth, y.size())) << buf;

                    for (int l = 0; l < 4; l++) {
                        const Lens &lens = kLenses[l];
                        const std::vector<uint8_t> &fish = fishes[l];
                        const FCU_FRAME_S src = fcu_rect_test::PackedI420(
                            kSrc, kSrc, const_cast<uint8_t *>(fish.data()), chroma.data(), chroma.data());
                        const FCU_RECTILINEAR_S req =
                            fcu_rect_test::RectRequest(m.type, lens.code, 180.0, pan, tilt, 0.0, hfov, kViewW, kViewH);
                        FCU_FRAME_S dst = fcu_rect_test::PackedI420(kViewW, kViewH, y.data(), u.data(), v.data());
                        ASSERT_EQ(QmAlgo_FCU_ProcessRectilinear(h, &src, &req, &dst), 0);

                        // The plain renderer: exact rays, the lens, bilinear in double.
                        std::vector<uint8_t> ref(y.size());
                        std::vector<uint8_t> refRound(y.size());
                        const double focal = view.focal;
                        const double c = kPad + kFish / 2.0 - 0.5, R = kFish / 2.0;
                        for (int i = 0; i < kViewH; i++) {
                            for (int j = 0; j < kViewW; j++) {
                                const V3 d =
                                    Unit(focal * f + (j + 0.5 - kViewW / 2.0) * right - (i + 0.5 - kViewH / 2.0) * up);
                                const double s = std::hypot(d.x, d.y);
                                const double rho = lens.rho(std::atan2(s, d.z));
                                const double px = s > 0 ? c + R * rho * d.x / s : c;
                                const double py = s > 0 ? c + R * rho * d.y / s : c;
                                const int x0 = static_cast<int>(std::floor(px)), y0 = static_cast<int>(std::floor(py));
                                const double fx = px - x0, fy = py - y0;
                                auto at = [&](int xx, int yy) {
                                    xx = std::max(0, std::min(kSrc - 1, xx));
                                    yy = std::max(0, std::min(kSrc - 1, yy));
                                    return static_cast<double>(fish[static_cast<size_t>(yy) * kSrc + xx]);
                                };
                                const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
                                const double bot = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
                                // Truncated, as the library's sampler defines its samples; the
                                // rounded one is printed beside it.
                                const double val = top + (bot - top) * fy;
                                ref[static_cast<size_t>(i) * kViewW + j] = static_cast<uint8_t>(val);
                                refRound[static_cast<size_t>(i) * kViewW + j] = static_cast<uint8_t>(val + 0.5);
                            }
                        }
                        const double pl = Psnr(y, truth), pr = Psnr(ref, truth), prr = Psnr(refRound, truth);
                        std::printf("%-8s %-13s %4.0f  %4.0f  %4.0f  %7.2f  %9.2f  %9.2f\n", m.name, lens.name, hfov,
                                    tilt, pan, pl, pr, prr);
                        EXPECT_GE(pl, 34.0)
                            << m.name << " " << lens.name << " hfov " << hfov << " tilt " << tilt << " pan " << pan;
                        EXPECT_GE(pl, pr - 1.0)
                            << m.name << " " << lens.name << " hfov " << hfov << " tilt " << tilt << " pan " << pan;
                    }
                }
            }
        }
        QmAlgo_FCU_Release(h);
    }
}

} // namespace
