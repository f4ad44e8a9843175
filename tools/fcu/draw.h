// Drawing outline polylines onto an I420 frame: straight lines between
// consecutive points of each polyline, a few pixels thick, in one colour.
#ifndef FCU_TOOL_DRAW_H
#define FCU_TOOL_DRAW_H

#include <vector>

#include "colour.h"
#include "frame.h"
#include "library.h"

namespace fcu {

// The outline colour: a bright yellow.
constexpr Rgb kOutlineColour{255, 224, 0};

// Line thickness for a frame: about 1/200 of its shorter side, at least 3.
int LineWidthFor(const Frame &frame);

// Points are fractions of the frame's width and height (the pixel is the
// fraction times the side, as the library's outlines give them).
void DrawPolylines(Frame &frame, const std::vector<Polyline> &lines, Rgb colour, bool fullRange, int lineWidth);

} // namespace fcu

#endif
