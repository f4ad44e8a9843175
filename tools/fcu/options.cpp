// Option values: names, parsers and range checks.
#include "options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "error.h"

namespace fcu {
namespace {

// Turns option texts into typed values and back into names, and packs finished settings into the
// library's request structs. Two kinds of parser live here: those that return an empty optional
// double as CLI11 validators through ReadBy, while those that throw a UsageError put the option's
// name in the message themselves. Numbers pass through ToFloat or ToInt, which accept a text only
// when it is consumed to its end. The view and lens tables serve lookups in both directions, so a
// name and its code stay paired in one row.
struct ViewEntry {
    View view;
    const char *name;
    int32_t code;
};

const ViewEntry kViews[] = {
    {View::Source, "source", FCU_MODE_SOURCE},
    {View::Pano360, "pano360", FCU_MODE_PANO360},
    {View::Pano180, "pano180", FCU_MODE_PANO180},
    {View::Lookup, "lookup", FCU_MODE_REMAP},
    {View::Ptz, "ptz", FCU_MODE_PTZ},
    // No view mode code: a request of its own (QmAlgo_FCU_ProcessRectilinear).
    {View::Rectilinear, "rectilinear", -1},
};

std::string Quote(const std::string &text)
{
    return "'" + text + "'";
}

// Keeps empty parts and always returns at least one, which is why ParseLens may read parts[0]
// unchecked: "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string> Split(const std::string &text, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// A whole string as a finite float, or nothing.
std::optional<float> ToFloat(const std::string &text)
{
    // strtod would skip leading blanks by itself, so they are refused here. The cast matters
    // because isspace is undefined for negative char values.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    errno = 0;
    char *end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", which isfinite refuses. The 3.0e38 limit lies below the
    // largest float, so the narrowing cast cannot overflow.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(d) || std::fabs(d) > 3.0e38)
        return std::nullopt;
    return static_cast<float>(d);
}

std::optional<int32_t> ToInt(const std::string &text)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    errno = 0;
    char *end = nullptr;
    // Base 10 is fixed: "010" is ten, and "0x10" is refused because parsing stops at the x.
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The range is tested while the value is still a long long; 3000000000 is caught here instead
    // of being changed by the cast.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(v);
}

} // namespace

const std::vector<std::string> &ViewNames()
{
    // Built once, on the first call, in the order of kViews; callers may keep the reference for
    // the life of the program.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const ViewEntry &e : kViews)
            v.emplace_back(e.name);
        return v;
    }();
    return names;
}

const std::vector<std::string> &MountNames()
{
    static const std::vector<std::string> names = {"ceiling", "desktop", "wall"};
    return names;
}

View ParseView(const std::string &name, const char *option)
{
    for (const ViewEntry &e : kViews)
        if (name == e.name)
            return e.view;
    // The choices are spelled out in this text, so a new row in kViews must be added here by hand.
    throw UsageError(std::string(option) + " " + Quote(name) +
                     ": unknown view (choose source, pano360, pano180, lookup, ptz or rectilinear)");
}

const char *ViewName(View view)
{
    for (const ViewEntry &e : kViews)
        if (e.view == view)
            return e.name;
    return "?";
}

int32_t ViewModeCode(View view)
{
    // Rectilinear has a row and therefore gives -1; only a View without a row reaches the fallback
    // below.
    for (const ViewEntry &e : kViews)
        if (e.view == view)
            return e.code;
    return FCU_MODE_REMAP;
}

bool IsTableView(View view)
{
    return view == View::Pano360 || view == View::Pano180 || view == View::Lookup;
}

Mount ParseMount(const std::string &name)
{
    if (name == "ceiling")
        return Mount::Ceiling;
    if (name == "desktop")
        return Mount::Desktop;
    if (name == "wall")
        return Mount::Wall;
    throw UsageError("--mount " + Quote(name) + ": unknown mount (choose ceiling, desktop or wall)");
}

const char *MountName(Mount mount)
{
    // Without a default case, compilers can warn when a new Mount is not handled.
    switch (mount) {
    case Mount::Ceiling:
        return "ceiling";
    case Mount::Desktop:
        return "desktop";
    case Mount::Wall:
        return "wall";
    }
    return "?";
}

int32_t MountCode(Mount mount)
{
    switch (mount) {
    case Mount::Ceiling:
        return FCU_MOUNT_CEILING;
    case Mount::Desktop:
        return FCU_MOUNT_DESKTOP;
    case Mount::Wall:
        return FCU_MOUNT_WALL;
    }
    return FCU_MOUNT_CEILING;
}

PointView ParsePointView(const std::string &name, const char *option)
{
    // "source" is a second spelling of the fisheye view; PointViewName gives back "fisheye" for
    // both.
    if (name == "fisheye" || name == "source")
        return PointView::Fisheye;
    if (name == "pano360")
        return PointView::Pano360;
    if (name == "lookup")
        return PointView::Lookup;
    if (name == "rectilinear")
        return PointView::Rectilinear;
    throw UsageError(std::string(option) + " " + Quote(name) +
                     ": unknown view (choose fisheye, pano360, lookup or rectilinear)");
}

const char *PointViewName(PointView view)
{
    switch (view) {
    case PointView::Fisheye:
        return "fisheye";
    case PointView::Pano360:
        return "pano360";
    case PointView::Lookup:
        return "lookup";
    case PointView::Rectilinear:
        return "rectilinear";
    }
    return "?";
}

int32_t PointViewCode(PointView view)
{
    switch (view) {
    case PointView::Fisheye:
        return FCU_MODE_SOURCE;
    case PointView::Pano360:
        return FCU_MODE_PANO360;
    case PointView::Lookup:
    // Two views share this code, so it cannot be turned back into a single PointView. ViewModeCode
    // differs: there the rectilinear view is -1.
    case PointView::Rectilinear:
        return FCU_MODE_REMAP;
    }
    return FCU_MODE_REMAP;
}

std::optional<Rect> ParseRect(const std::string &text)
{
    // The sides keep their defaults, the whole frame, until a real rectangle replaces them; the
    // flag tells the two cases apart.
    if (text == "auto") {
        Rect r;
        r.automatic = true;
        return r;
    }
    const std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != 4)
        return std::nullopt;
    float v[4];
    for (size_t i = 0; i < 4; ++i) {
        const std::optional<float> f = ToFloat(parts[i]);
        if (!f || *f < 0.0f || *f > 1.0f)
            return std::nullopt;
        v[i] = *f;
    }
    // Strict comparisons refuse a rectangle without area, such as "0.5,0.5,0,1". They work on
    // floats, so two fractions that round to the same float also count as equal.
    if (!(v[0] < v[1]) || !(v[2] < v[3]))
        return std::nullopt;
    return Rect{v[0], v[1], v[2], v[3]};
}

std::optional<Size> ParseSize(const std::string &text, int32_t lo, int32_t hi)
{
    // Only the first lower-case x separates the sides: "640x480x2" leaves "480x2" as the height,
    // which ToInt refuses.
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return std::nullopt;
    const std::optional<int32_t> w = ToInt(text.substr(0, x));
    const std::optional<int32_t> h = ToInt(text.substr(x + 1));
    if (!w || !h || *w < lo || *w > hi || *h < lo || *h > hi)
        return std::nullopt;
    return Size{*w, *h};
}

std::optional<int64_t> ParseBitrate(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    double scale = 1.0;
    std::string number = text;
    // Thousands take either case, but millions and billions only a capital: "5m" keeps its letter
    // and then fails in ToFloat.
    switch (text.back()) {
    case 'k':
    case 'K':
        scale = 1e3;
        break;
    case 'M':
        scale = 1e6;
        break;
    case 'G':
        scale = 1e9;
        break;
    default:
        break;
    }
    if (scale != 1.0)
        number.pop_back();
    const std::optional<float> f = ToFloat(number);
    if (!f)
        return std::nullopt;
    // For "2.5M" the letter is dropped and 2.5 times 1e6 gives 2500000.
    const double bits = static_cast<double>(*f) * scale;
    // Both ends are included, so "1k" and "10G" pass. The upper limit also keeps the cast to
    // int64_t in range.
    if (!(bits >= 1000.0 && bits <= 1e10))
        return std::nullopt;
    return static_cast<int64_t>(bits);
}

CLI::Validator NumberIn(float lo, bool loIncluded, float hi, bool hiIncluded)
{
    // Words the interval by its open and closed ends: 0 to 1 with both included reads "from 0 to
    // 1", while 0 excluded and 360 included reads "above 0 and at most 360". The error message and
    // the validator's description share this text.
    const std::string range = std::string(loIncluded ? (hiIncluded ? "from " : "at least ") : "above ") +
                              FormatFloat(lo) +
                              (loIncluded && hiIncluded ? " to "
                               : hiIncluded             ? " and at most "
                                                        : " and below ") +
                              FormatFloat(hi);
    // The captures are copies because the validator is used after this call has returned. CLI11
    // takes an empty string as success and anything else as the error.
    return CLI::Validator(
        [=](std::string &text) {
            const std::optional<float> f = ToFloat(text);
            const bool ok = f && (loIncluded ? *f >= lo : *f > lo) && (hiIncluded ? *f <= hi : *f < hi);
            return ok ? std::string() : Quote(text) + " is not a number " + range;
        },
        "a number " + range);
}

// A validator that passes the texts `parse` reads; the others are "not"
// what it names.
template <typename Parse> CLI::Validator ReadBy(Parse parse, const std::string &what)
{
    // Runs the parser only for its yes or no; the parsed value is dropped, so the command must
    // parse the text again to use it.
    return CLI::Validator(
        [=](std::string &text) { return parse(text) ? std::string() : Quote(text) + " is not " + what; }, what);
}

CLI::Validator SizeIn(int32_t lo, int32_t hi)
{
    // Checking with ParseSize itself keeps the validator in step with the later parse, as long as
    // both are given the same limits.
    return ReadBy([=](const std::string &text) { return ParseSize(text, lo, hi).has_value(); },
                  "WIDTHxHEIGHT, each side " + std::to_string(lo) + " to " + std::to_string(hi));
}

CLI::Validator RectValidator()
{
    return ReadBy([](const std::string &text) { return ParseRect(text).has_value(); },
                  "auto or four fractions LEFT,RIGHT,TOP,BOTTOM with 0 <= LEFT < RIGHT <= 1 and 0 <= TOP < "
                  "BOTTOM <= 1");
}

CLI::Validator BitrateValidator()
{
    return ReadBy([](const std::string &text) { return ParseBitrate(text).has_value(); },
                  "a bit rate from 1k to 10G (bits per second, with k, M or G)");
}

std::string FormatFloat(float value)
{
    char buf[32];
    // Nine significant digits are enough for any finite float, so the last try always reads back.
    // 0.1 stops at six digits as "0.1", while one third needs eight and becomes "0.33333334".
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value)
            break;
    }
    return buf;
}

// Writes the sides in the order ParseRect reads them. The automatic flag is not part of the text,
// so such a rectangle prints as its current numbers.
std::string FormatRect(const Rect &rect)
{
    return FormatFloat(rect.left) + "," + FormatFloat(rect.right) + "," + FormatFloat(rect.top) + "," +
           FormatFloat(rect.bottom);
}

// The view comes from the argument, not from s.view, so one set of settings can serve requests for
// several views.
FCU_PROC_PARAM_S MakeRequest(const ViewSettings &s, View view)
{
    // The empty braces zero every field, including those not assigned below.
    FCU_PROC_PARAM_S req{};
    req.iMountType = MountCode(s.mount);
    req.iViewMode = ViewModeCode(view);
    req.iPtzChannel = s.channel;
    req.f32PosX = s.ptz.x;
    req.f32PosY = s.ptz.y;
    req.f32Zoom = s.zoom;
    req.iOutWidth = s.outSize.width;
    req.iOutHeight = s.outSize.height;
    req.iOutline = 0;
    req.f32Angle = s.angle;
    req.iSizeMode = s.maxWindow ? FCU_SIZE_MODE_MAX : 0;
    return req;
}

namespace {

struct LensEntry {
    int32_t lens;
    const char *name;
};

// ParseLens searches these rows by name and LensName by code; the choices in ParseLens's message
// are a separate list to keep in step.
const LensEntry kLenses[] = {
    {FCU_LENS_EQUIDISTANT, "equidistant"},
    {FCU_LENS_EQUISOLID, "equisolid"},
    {FCU_LENS_STEREOGRAPHIC, "stereographic"},
    {FCU_LENS_ORTHOGRAPHIC, "orthographic"},
};

} // namespace

// Works on a copy and replaces only the lens and its field of view; pan, tilt, roll and hfov come
// back as they were passed in.
RectilinearSettings ParseLens(const std::string &text, RectilinearSettings into)
{
    const std::vector<std::string> parts = Split(text, ':');
    const LensEntry *found = nullptr;
    for (const LensEntry &e : kLenses)
        if (parts[0] == e.name)
            found = &e;
    if (found == nullptr || parts.size() > 2)
        throw UsageError("--lens " + Quote(text) +
                         ": unknown lens (choose equidistant, equisolid, stereographic or orthographic, "
                         "optionally with :FOV, the degrees across the circle)");
    into.lens = found->lens;
    // Resets the field even when the passed settings held another value, so "equisolid" alone
    // means 180.
    into.lensFov = 180.0f;
    if (parts.size() == 2) {
        // "equisolid:" has an empty second part, which ToFloat refuses, so a colon must be
        // followed by a number.
        const std::optional<float> fov = ToFloat(parts[1]);
        if (!fov || !(*fov > 0.0f && *fov <= 360.0f))
            throw UsageError("--lens " + Quote(text) + ": the field of view must be above 0 and at most 360 degrees");
        into.lensFov = *fov;
    }
    return into;
}

const char *LensName(int32_t lens)
{
    for (const LensEntry &e : kLenses)
        if (e.lens == lens)
            return e.name;
    return "?";
}

FCU_RECTILINEAR_S MakeRectilinearRequest(const ViewSettings &s)
{
    // The lowest bit is set in odd numbers: 641x480 is refused, 640x480 passes. This tests
    // evenness only, not the range of the sides.
    if ((s.outSize.width & 1) != 0 || (s.outSize.height & 1) != 0)
        throw UsageError("--out-size " + std::to_string(s.outSize.width) + "x" + std::to_string(s.outSize.height) +
                         ": a rectilinear view has even sides");
    // This request has no view mode field to fill, which is why the rectilinear row in kViews
    // needs no real code.
    FCU_RECTILINEAR_S req{};
    req.iMountType = MountCode(s.mount);
    req.iChannel = s.channel;
    req.iLens = s.rectilinear.lens;
    req.f32LensFov = s.rectilinear.lensFov;
    req.f32Pan = s.rectilinear.pan;
    req.f32Tilt = s.rectilinear.tilt;
    req.f32Roll = s.rectilinear.roll;
    req.f32HFov = s.rectilinear.hfov;
    req.iOutWidth = s.outSize.width;
    req.iOutHeight = s.outSize.height;
    return req;
}

} // namespace fcu
