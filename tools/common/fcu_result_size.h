// Sizes of the buffers a caller of the public header gives the library, as
// the header documents them (view sizes come from QmAlgo_FCU_GetViewSize),
// and the walk over a traced outline: shared by the programs built on the
// library (the fcu program, the Python package).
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
