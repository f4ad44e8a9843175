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
};

std::string Quote(const std::string &text)
{
    return "'" + text + "'";
}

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
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    errno = 0;
    char *end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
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
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(v);
}

} // namespace

View ParseView(const std::string &name, const char *option)
{
    for (const ViewEntry &e : kViews)
        if (name == e.name)
            return e.view;
    throw UsageError(std::string(option) + " " + Quote(name) +
                     ": unknown view (choose source, pano360, pano180, lookup or ptz)");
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
    if (name == "fisheye" || name == "source")
        return PointView::Fisheye;
    if (name == "pano360")
        return PointView::Pano360;
    if (name == "lookup")
        return PointView::Lookup;
    throw UsageError(std::string(option) + " " + Quote(name) + ": unknown view (choose fisheye, pano360 or lookup)");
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
        return FCU_MODE_REMAP;
    }
    return FCU_MODE_REMAP;
}

Rect ParseRect(const std::string &text)
{
    const std::string what = "--rect " + Quote(text) +
                             ": the circle's rectangle is four fractions LEFT,RIGHT,TOP,BOTTOM with "
                             "0 <= LEFT < RIGHT <= 1 and 0 <= TOP < BOTTOM <= 1";
    const std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != 4)
        throw UsageError(what);
    float v[4];
    for (size_t i = 0; i < 4; ++i) {
        const std::optional<float> f = ToFloat(parts[i]);
        if (!f || *f < 0.0f || *f > 1.0f)
            throw UsageError(what);
        v[i] = *f;
    }
    if (!(v[0] < v[1]) || !(v[2] < v[3]))
        throw UsageError(what);
    return Rect{v[0], v[1], v[2], v[3]};
}

Size ParseSize(const std::string &text, const char *option, int32_t lo, int32_t hi)
{
    const std::string what = std::string(option) + " " + Quote(text) + ": expected WIDTHxHEIGHT, each side " +
                             std::to_string(lo) + " to " + std::to_string(hi);
    const size_t x = text.find('x');
    if (x == std::string::npos)
        throw UsageError(what);
    const std::optional<int32_t> w = ToInt(text.substr(0, x));
    const std::optional<int32_t> h = ToInt(text.substr(x + 1));
    if (!w || !h || *w < lo || *w > hi || *h < lo || *h > hi)
        throw UsageError(what);
    return Size{*w, *h};
}

PointF ParsePoint(const std::string &text, const char *option, float lo, float hi, bool hiOpen)
{
    const std::string what = std::string(option) + " " + Quote(text) + ": expected two fractions X,Y, each " +
                             (hiOpen ? "at least " + FormatFloat(lo) + " and below " + FormatFloat(hi)
                                     : "from " + FormatFloat(lo) + " to " + FormatFloat(hi));
    const std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != 2)
        throw UsageError(what);
    float v[2];
    for (size_t i = 0; i < 2; ++i) {
        const std::optional<float> f = ToFloat(parts[i]);
        if (!f || *f < lo || (hiOpen ? *f >= hi : *f > hi))
            throw UsageError(what);
        v[i] = *f;
    }
    return PointF{v[0], v[1]};
}

float ParseNumber(const std::string &text, const char *option, float lo, bool loClosed, float hi)
{
    const std::optional<float> f = ToFloat(text);
    if (!f || (loClosed ? *f < lo : *f <= lo) || *f > hi)
        throw UsageError(std::string(option) + " " + Quote(text) + ": expected a number " +
                         (loClosed ? "from " : "above ") + FormatFloat(lo) + (loClosed ? " to " : " and at most ") +
                         FormatFloat(hi));
    return *f;
}

int32_t ParseInteger(const std::string &text, const char *option, int32_t lo, int32_t hi)
{
    const std::optional<int32_t> v = ToInt(text);
    if (!v || *v < lo || *v > hi)
        throw UsageError(std::string(option) + " " + Quote(text) + ": expected a whole number from " +
                         std::to_string(lo) + " to " + std::to_string(hi));
    return *v;
}

std::string FormatFloat(float value)
{
    char buf[32];
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value)
            break;
    }
    return buf;
}

std::string FormatRect(const Rect &rect)
{
    return FormatFloat(rect.left) + "," + FormatFloat(rect.right) + "," + FormatFloat(rect.top) + "," +
           FormatFloat(rect.bottom);
}

FCU_PROC_PARAM_S MakeRequest(const ViewSettings &s, View view)
{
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

} // namespace fcu
