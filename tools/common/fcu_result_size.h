// Sizes of the buffers a caller of the public header gives the library, as
// the header documents them: shared by the programs built on the library
// (the fcu program, the Python package) so that they size results alike.
// Public header only; header-only.
#ifndef FCU_TOOLS_RESULT_SIZE_H
#define FCU_TOOLS_RESULT_SIZE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "qm_algo_fcu.h"

namespace fcu_tools {

// Bytes of a contiguous I420 frame: W * H + 2 * ((W + 1) / 2) * ((H + 1) / 2).
inline size_t I420Bytes(int64_t w, int64_t h)
{
    return static_cast<size_t>(w * h + 2 * (((w + 1) >> 1) * ((h + 1) >> 1)));
}

// Bytes of the result buffer of a request. For a PTZ view: the largest
// result the circle allows, or the requested output size if that is larger
// (ceiling and desktop views come out at the window's size, at most the
// largest window; wall views at the requested output size).
inline size_t ResultBytes(const FCU_GEOMETRY_S &g, const FCU_PROC_PARAM_S &request)
{
    switch (request.iViewMode) {
    case FCU_MODE_SOURCE:
        return I420Bytes(g.iSrcWidth, g.iSrcHeight);
    case FCU_MODE_PANO360:
    case FCU_MODE_PANO180: // the bytes of the 360-degree panorama
        return I420Bytes(g.iPanoViewWidth, g.iPanoViewHeight);
    case FCU_MODE_PTZ: {
        const int64_t r = g.iRadius;
        const int64_t maxW = (((14 * r) / 10) / 8) * 8;
        const int64_t maxH = (((8 * r) / 10) / 4) * 4;
        const int64_t baseW = (static_cast<int64_t>(request.iOutWidth) / 8) * 8;
        const int64_t baseH = (((75 * static_cast<int64_t>(request.iOutHeight)) / 100) / 4) * 4;
        return I420Bytes(std::max<int64_t>(maxW, baseW), std::max<int64_t>(maxH, baseH));
    }
    default:
        return I420Bytes(g.iLookupWidth, g.iLookupHeight);
    }
}

// Calls fn(points, count) for each polyline of an outline the library
// traced into `points` (FCU_OUTLINE_MAX_POINTS of them), in order, leaving
// out lines that are empty or do not lie inside that buffer.
template <class Fn> void ForEachOutlineLine(const FCU_OUTLINE_S &outline, const FCU_POINTF_S *points, Fn fn)
{
    const int32_t count = std::min<int32_t>(std::max<int32_t>(outline.iLineNum, 0), FCU_OUTLINE_MAX_LINES);
    const FCU_POINTF_S *const end = points + FCU_OUTLINE_MAX_POINTS;
    for (int32_t j = 0; j < count; ++j) {
        const FCU_POLYLINE_S &line = outline.astLine[j];
        if (line.iPointNum <= 0 || line.pstPoints < points || line.pstPoints + line.iPointNum > end)
            continue;
        fn(line.pstPoints, line.iPointNum);
    }
}

} // namespace fcu_tools

#endif
