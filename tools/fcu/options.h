// The values of fcu's options: names of views and mounts, and the CLI11
// validators of the options whose values CLI11 has no check for (numbers
// with open ends, WIDTHxHEIGHT, the circle's rectangle, bit rates). Each
// validator's message says what the value should be; CLI11 puts the
// option's name in front.
#ifndef FCU_TOOL_OPTIONS_H
#define FCU_TOOL_OPTIONS_H

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qm_algo_fcu.h"

namespace fcu {

enum class View { Source, Pano360, Pano180, Lookup, Ptz, Rectilinear };
enum class Mount { Ceiling, Desktop, Wall };

// Names as given on the command line (checked by CLI::IsMember first).
const std::vector<std::string> &ViewNames();
const std::vector<std::string> &MountNames();
View ParseView(const std::string &name, const char *option);
Mount ParseMount(const std::string &name);
const char *ViewName(View view);
const char *MountName(Mount mount);
// View mode code and mount type of a request.
int32_t ViewModeCode(View view);
int32_t MountCode(Mount mount);
bool IsTableView(View view);

// The views of the point conversions: the fisheye frame, the 360-degree
// panorama and the lookup-table view.
enum class PointView { Fisheye, Pano360, Lookup, Rectilinear };
PointView ParsePointView(const std::string &name, const char *option);
const char *PointViewName(PointView view);
int32_t PointViewCode(PointView view);

struct Rect {
    float left = 0.0f;
    float right = 1.0f;
    float top = 0.0f;
    float bottom = 1.0f;
    bool automatic = false; // --rect auto: to be found in the input (detect.h)
};

struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

struct PointF {
    float x = 0.0f;
    float y = 0.0f;
};

// The circle's rectangle, "L,R,T,B": four fractions with 0 <= L < R <= 1
// and 0 <= T < B <= 1, or "auto" (an automatic rectangle, found in the
// input: detect.h). The one parser of --rect; its validator is
// RectValidator.
std::optional<Rect> ParseRect(const std::string &text);
// "WxH" with each side in lo..hi.
std::optional<Size> ParseSize(const std::string &text, int32_t lo, int32_t hi);
// A bit rate: a whole number of bits per second, with k, M or G for
// thousands, millions, billions ("800k", "2.5M").
std::optional<int64_t> ParseBitrate(const std::string &text);

// Validators of the options: a finite number between lo and hi (each end
// included or not), a WxH size, the circle's rectangle, a bit rate.
CLI::Validator NumberIn(float lo, bool loIncluded, float hi, bool hiIncluded);
CLI::Validator SizeIn(int32_t lo, int32_t hi);
CLI::Validator RectValidator();
CLI::Validator BitrateValidator();

std::string FormatRect(const Rect &rect);
std::string FormatFloat(float value); // shortest text that reads back as the same float

// Largest source side the library takes.
constexpr int32_t kMaxSide = 10240;
constexpr float kMaxZoom = 100.0f;
// JPEG quality of the pictures, unless --quality says otherwise.
constexpr int32_t kDefaultJpegQuality = 92;
// The narrowest width --max-width takes.
constexpr int32_t kMinMaxWidth = 16;

// How the pictures of a command are written: their JPEG quality and the
// width they are scaled down to. An unset value is the default (quality 92,
// no scaling) and stays out of the commands the gallery prints.
struct PictureSettings {
    std::optional<int32_t> quality;  // JPEG quality, 1 to 100
    std::optional<int32_t> maxWidth; // at most this many pixels wide, kMinMaxWidth to kMaxSide

    int32_t Quality() const { return quality.value_or(kDefaultJpegQuality); }
};

// The formats of outputs: pictures, raw I420, Y4M, encoded videos.
enum class OutputFormat { Png, Jpeg, Raw, Y4m, Mp4, Mkv, Mov, Webm };

// The encoder of a video output: --codec, --crf, --bitrate.
struct EncoderSettings {
    std::string codec;              // an encoder or codec name; empty: the container's default
    std::optional<int32_t> crf;     // constant rate factor
    std::optional<int64_t> bitrate; // bits per second
};

// Everything a corrected view of a frame is made with: the request fields
// of FCU_PROC_PARAM_S, the configuration and the colour range.
// The rectilinear view's lens and direction (degrees).
struct RectilinearSettings {
    int32_t lens = FCU_LENS_EQUIDISTANT;
    float lensFov = 180.0f;
    float pan = 0.0f;
    float tilt = 45.0f;
    float roll = 0.0f;
    float hfov = 90.0f;
};

// "equidistant:180" (the field may be left out: 180) as a lens model and
// its field of view; throws a UsageError naming --lens.
RectilinearSettings ParseLens(const std::string &text, RectilinearSettings into);
const char *LensName(int32_t lens);

struct ViewSettings {
    View view = View::Pano360;
    Mount mount = Mount::Ceiling;
    Rect rect;
    float angle = 0.0f;
    PointF ptz{0.5f, 0.25f};
    float zoom = 1.0f;
    Size outSize{640, 480};
    bool outSizeGiven = false; // --out-size on the command line
    int32_t channel = 0;
    bool maxWindow = false;
    bool fullRange = false;
    std::optional<Size> rawSize;
    PictureSettings picture;
    std::optional<OutputFormat> format; // --format
    EncoderSettings encoder;
    RectilinearSettings rectilinear;
};

// The request of a view of the settings.
FCU_PROC_PARAM_S MakeRequest(const ViewSettings &s, View view);
// The rectilinear request of the settings (--out-size gives its size: even
// sides, checked here with a UsageError).
FCU_RECTILINEAR_S MakeRectilinearRequest(const ViewSettings &s);

} // namespace fcu

#endif
