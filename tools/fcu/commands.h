// The subcommands view, outline, point and info (gallery has its own file).
// Each throws an Error or a UsageError on failure; main reports it.
#ifndef FCU_TOOL_COMMANDS_H
#define FCU_TOOL_COMMANDS_H

#include <optional>
#include <string>

#include "options.h"

namespace fcu {

// One corrected view of every frame of `input` into `output`.
void RunView(const ViewSettings &settings, const std::string &input, const std::string &output);

// The outline of the PTZ window of `settings` drawn onto the `onto` view
// (source, pano360 or lookup) of every frame of `input`.
void RunOutline(const ViewSettings &settings, View onto, const std::string &input, const std::string &output);

struct PointSettings {
    PointView from = PointView::Fisheye;
    PointView to = PointView::Pano360;
    bool correct = false;
    View correctView = View::Ptz; // the request's view for --correct
    PointF point;
    Mount mount = Mount::Ceiling;
    float zoom = 1.0f;
    bool maxWindow = false;
    Rect rect;
    std::optional<Size> size;
    std::string input; // or the size of this image or video
    bool json = false;
    ViewSettings view; // the rectilinear request, for --from or --to rectilinear
};
void RunPoint(const PointSettings &settings);

struct InfoSettings {
    Rect rect;
    std::optional<Size> size;
    std::string input;
    bool json = false;
};
void RunInfo(const InfoSettings &settings);

// The source size of a command: --size, or the size of the input (image,
// Y4M stream). Throws a UsageError when neither is given.
Size SourceSize(const std::optional<Size> &size, const std::string &input);

} // namespace fcu

#endif
