// fcu's use of the qm_algo_fcu library, through its public header only: a
// configured handle, the buffers the header documents for each view, one
// corrected view of a frame, the outline of a PTZ window and the error names.
#ifndef FCU_TOOL_LIBRARY_H
#define FCU_TOOL_LIBRARY_H

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"
#include "options.h"
#include "qm_algo_fcu.h"

namespace fcu {

// The threads every handle made afterwards lends the library (1: none, the
// library runs on the calling thread); the pool lives until the next call.
void UseThreads(int32_t threads);
int32_t ThreadCount();

// "FCU_ERR_PARAM (a value out of range, ...)" for a library code.
std::string LibraryError(int32_t code);

// A handle configured for a source size and circle rectangle. `what` names
// the input in messages.
class Handle {
  public:
    // tables: iTableMode 1, which the panoramas and the lookup-table view need.
    Handle(Size source, const Rect &rect, bool tables, const std::string &what);
    ~Handle();
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    // One QmAlgo_FCU_Ctrl with the configuration record (iTableMode 0):
    // the library traces outlines only on a controlled handle.
    void EnableOutlines();
    const FCU_GEOMETRY_S &Geometry() const { return geometry_; }
    void *get() const { return handle_; }
    const std::string &what() const { return what_; }

  private:
    FCU_INIT_PARAM_S Record(int32_t tableMode) const;

    void *handle_ = nullptr;
    Size source_;
    Rect rect_;
    FCU_GEOMETRY_S geometry_{};
    std::string what_;
};

// One corrected view of `source` (a frame of the configured size, its own
// contiguous planes or planes its decoder lends) rendered straight into
// `result`, sized as the library says the view is. Throws an Error naming the input, the view and the library code.
void RenderView(const Handle &handle, const Frame &source, const FCU_PROC_PARAM_S &request, Frame &result);

// The outline of the PTZ window of `request` on the view of its view mode
// (source, 360-degree panorama or lookup-table view): polylines of points as
// fractions of that view. The handle must have outlines enabled.
using Polyline = std::vector<FCU_POINTF_S>;
std::vector<Polyline> TraceOutline(const Handle &handle, const FCU_PROC_PARAM_S &request);

// The rectilinear view of `request` from `source` into `result`.
void RenderRectilinear(const Handle &handle, const Frame &source, const FCU_RECTILINEAR_S &request, Frame &result);
// The rectilinear view's edges on the source frame or the 360-degree
// panorama (FCU_RECT_OUTLINE_*), as fractions of that view.
std::vector<Polyline> TraceRectilinearOutline(const Handle &handle, const FCU_RECTILINEAR_S &request, int32_t target);
// "rectilinear view (ceiling mount, pan 30, tilt 45, hfov 90)" for messages.
std::string DescribeRectilinear(const FCU_RECTILINEAR_S &request);

// A description of a request for messages: "pano360 view (ceiling mount)".
std::string DescribeRequest(const FCU_PROC_PARAM_S &request);

} // namespace fcu

#endif
