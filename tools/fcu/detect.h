// --rect auto: the rectangle of the fisheye circle, found in the input by
// the library's detector (the first frame of an image, the median of the
// first frames of a video), and `fcu info --detect`.
#ifndef FCU_TOOL_DETECT_H
#define FCU_TOOL_DETECT_H

#include <memory>
#include <optional>
#include <string>

#include "media.h"
#include "options.h"

namespace fcu {

// Frames of a video whose median the detector looks at.
constexpr int kDetectFrames = 5;
// Below this confidence a detected circle is not used.
constexpr float kDetectMinConfidence = 0.5f;

// An automatic rectangle is replaced by the one detected in the source's
// first frames; the source returned gives those frames again. Throws an
// Error when no circle is found, its confidence is low, or it is cut off
// by the frame.
std::unique_ptr<FrameSource> ResolveRect(std::unique_ptr<FrameSource> source, Rect &rect);

// For the commands that need only the source size (point, info): the size
// and the rectangle, detected in the input when it is automatic; without an
// input an automatic rectangle is the whole frame.
void SizeAndRect(const std::optional<Size> &rawSize, const std::string &input, Rect &rect, Size &size);

// fcu info --detect: prints the detected rectangle, its kind, the
// confidence and the --rect to pass; throws an Error as ResolveRect does.
void RunDetectInfo(const std::string &input, const std::optional<Size> &rawSize, bool json);

} // namespace fcu

#endif
