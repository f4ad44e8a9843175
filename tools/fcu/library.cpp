// The library wrapper.
#include "library.h"

#include <memory>

#include "error.h"
#include "fcu_result_size.h"
#include "thread_pool.h"

namespace fcu {
namespace {

// Only the four listed codes have names of their own; every other value reads as "lookup".
// DescribeRequest puts the name into messages, so a new view mode needs its own case here to be
// told apart.
const char *ViewOfCode(int32_t code)
{
    switch (code) {
    case FCU_MODE_SOURCE:
        return "source";
    case FCU_MODE_PANO360:
        return "pano360";
    case FCU_MODE_PANO180:
        return "pano180";
    case FCU_MODE_PTZ:
        return "ptz";
    default:
        return "lookup";
    }
}

// Wall and desktop are matched by code, and every other value reads as "ceiling". Both describe
// functions below use this name in their error texts.
const char *MountOfCode(int32_t code)
{
    switch (code) {
    case FCU_MOUNT_WALL:
        return "wall";
    case FCU_MOUNT_DESKTOP:
        return "desktop";
    default:
        return "ceiling";
    }
}

} // namespace

namespace {

// The pool every handle of the run lends its threads from; none at 1 thread.
int32_t g_threads = 1;
// Handle passes the raw pointer of this pool to the library, so the pool has to stay alive for as
// long as a handle made with it still does work.
std::unique_ptr<ThreadPool> g_pool;

} // namespace

// Replaces the pool for the handles made from now on. Call it while no handle from before is still
// in use, because such a handle was given a pointer to the pool destroyed here.
void UseThreads(int32_t threads)
{
    g_pool.reset();
    // A count below 1 is taken as 1, so 0 and -3 both give one thread and leave g_pool empty.
    g_threads = threads < 1 ? 1 : threads;
    if (g_threads > 1) {
        g_pool = std::make_unique<ThreadPool>(g_threads);
        g_threads = g_pool->Threads(); // fewer when the system lends no more threads
    }
}

int32_t ThreadCount()
{
    return g_threads;
}

// Turns a library code into text for the Error messages below. A code without a case still shows
// its number, for example "error code 7" for 7.
std::string LibraryError(int32_t code)
{
    switch (code) {
    case FCU_ERR_PARAM:
        return "FCU_ERR_PARAM (a value out of range, a window that does not fit or an inconsistent request)";
    case FCU_ERR_NULLPTR:
        return "FCU_ERR_NULLPTR (a required pointer or table is missing)";
    case FCU_ERR_NOMEM:
        return "FCU_ERR_NOMEM (the library could not allocate memory)";
    case FCU_ERR_EXEC:
        return "FCU_ERR_EXEC (the thread pool did not run every band of the call)";
    default:
        return "error code " + std::to_string(code);
    }
}

// Configures in a fixed order: create, lend the pool, Init, read the geometry. Each step after
// creation runs only while ret is 0, so the first refusal is the one the message reports. A handle
// that comes out of this constructor has its geometry_ filled in.
Handle::Handle(Size source, const Rect &rect, bool tables, const std::string &what)
    : source_(source), rect_(rect), what_(what)
{
    handle_ = QmAlgo_FCU_Creat(1);
    if (handle_ == nullptr)
        throw Error(what_ + ": cannot create a library handle (out of memory)");
    const FCU_INIT_PARAM_S record = Record(tables ? 1 : 0);
    // The executor goes in before Init, so that the tables are built in bands too.
    int32_t ret = g_pool != nullptr ? QmAlgo_FCU_SetExecutor(handle_, ThreadPool::Run, g_pool.get(), g_threads) : 0;
    if (ret == 0)
        ret = QmAlgo_FCU_Init(handle_, &record);
    if (ret == 0)
        ret = QmAlgo_FCU_GetGeometry(handle_, &geometry_);
    // A constructor that throws never gets its destructor run, so the library handle has to be
    // released here or it would leak.
    if (ret != 0) {
        QmAlgo_FCU_Release(handle_);
        handle_ = nullptr;
        throw Error(what_ + ": the library refuses a " + std::to_string(source.width) + "x" +
                    std::to_string(source.height) + " source with circle rectangle " + FormatRect(rect) +
                    (tables ? " and tables" : "") + ": " + LibraryError(ret));
    }
}

Handle::~Handle()
{
    if (handle_ != nullptr)
        QmAlgo_FCU_Release(handle_);
}

// Builds the record from the stored size and rectangle, so Init and the later Ctrl differ in
// nothing but the table mode. The braces zero every field that is not set here.
FCU_INIT_PARAM_S Handle::Record(int32_t tableMode) const
{
    FCU_INIT_PARAM_S record{};
    record.iSrcWidth = source_.width;
    record.iSrcHeight = source_.height;
    record.iTableMode = tableMode;
    record.f32Left = rect_.left;
    record.f32Right = rect_.right;
    record.f32Top = rect_.top;
    record.f32Bottom = rect_.bottom;
    return record;
}

// Repeats the configuration through Ctrl and reads the geometry again, so that Geometry() answers
// for the handle as it now stands. If either call fails, the handle stays owned by this object and
// the destructor releases it.
void Handle::EnableOutlines()
{
    const FCU_INIT_PARAM_S record = Record(0);
    int32_t ret = QmAlgo_FCU_Ctrl(handle_, &record);
    if (ret == 0)
        ret = QmAlgo_FCU_GetGeometry(handle_, &geometry_);
    if (ret != 0)
        throw Error(what_ + ": the library refuses to serve outlines for circle rectangle " + FormatRect(rect_) + ": " +
                    LibraryError(ret));
}

std::string DescribeRequest(const FCU_PROC_PARAM_S &request)
{
    return std::string(ViewOfCode(request.iViewMode)) + " view (" + MountOfCode(request.iMountType) + " mount)";
}

namespace {

// The record of a contiguous I420 frame: three planes of rows back to back.
FCU_FRAME_S ContiguousRecord(Frame &frame)
{
    // The record only borrows the frame's planes. Build it after the frame has its final size, and
    // drop it before the frame is resized or destroyed.
    FCU_FRAME_S rec{};
    rec.iFormat = FCU_FORMAT_I420;
    rec.iWidth = frame.width;
    rec.iHeight = frame.height;
    rec.apu8Plane[0] = frame.Y();
    rec.apu8Plane[1] = frame.U();
    rec.apu8Plane[2] = frame.V();
    rec.aiStride[0] = frame.width;
    rec.aiStride[1] = rec.aiStride[2] = frame.ChromaWidth();
    return rec;
}

// The record of a source frame. The library reads the source through
// non-const plane pointers; it never writes the planes of a source. A lent
// frame is handed over where its decoder put it.
FCU_FRAME_S SourceRecord(const Frame &source)
{
    if (!source.lent)
        return ContiguousRecord(const_cast<Frame &>(source));
    const LentPlanes &lent = *source.lent;
    FCU_FRAME_S in{};
    in.iFormat = lent.nv12 ? FCU_FORMAT_NV12 : FCU_FORMAT_I420;
    in.iWidth = source.width;
    in.iHeight = source.height;
    // All three slots are copied whatever the format is; for NV12 the third is passed on as the
    // lender set it.
    for (int p = 0; p < 3; ++p) {
        in.apu8Plane[p] = const_cast<uint8_t *>(lent.plane[p]);
        in.aiStride[p] = lent.stride[p];
    }
    return in;
}

} // namespace

// Works in two steps: ask the library for the size of the view, then size the result and render
// into it. A refusal in either step ends in the same message at the bottom, because ret carries
// the code of whichever call failed.
void RenderView(const Handle &handle, const Frame &source, const FCU_PROC_PARAM_S &request, Frame &result)
{
    const FCU_FRAME_S in = SourceRecord(source);
    // The caller's request is const, so the outline flag is cleared in a copy; both library calls
    // below must see the same request, or the size and the picture could disagree.
    FCU_PROC_PARAM_S req = request;
    req.iOutline = 0;
    FCU_VIEW_SIZE_S size{};
    int32_t ret = QmAlgo_FCU_GetViewSize(handle.get(), &req, &size);
    // A success code with an empty size is an error too. This keeps zero and negative sides away
    // from EnsureSize.
    if (ret == 0 && (size.iWidth <= 0 || size.iHeight <= 0))
        throw Error(handle.what() + ": the library produced no " + DescribeRequest(request));
    // The view is rendered straight into the result's planes.
    if (ret == 0) {
        result.EnsureSize(size.iWidth, size.iHeight);
        FCU_FRAME_S out = ContiguousRecord(result);
        ret = QmAlgo_FCU_ProcessFrame(handle.get(), &in, &req, &out);
        // The library may write the size it produced into the record. The planes were laid out for
        // the size asked for, so a different one would make the strides wrong for the reader of
        // the result.
        if (ret == 0 && (out.iWidth != result.width || out.iHeight != result.height))
            throw Error(handle.what() + ": the " + DescribeRequest(request) + " came out at another size than the "
                        "library gave for it");
    }
    if (ret != 0)
        throw Error(handle.what() + ": the library refuses the " + DescribeRequest(request) + ": " + LibraryError(ret));
}

// Needs no frame: Process gets a null source and only an outline to fill. The request is copied so
// that its outline flag can be set without touching the caller's.
std::vector<Polyline> TraceOutline(const Handle &handle, const FCU_PROC_PARAM_S &request)
{
    std::vector<FCU_POINTF_S> points(FCU_OUTLINE_MAX_POINTS);
    FCU_OUTLINE_S outline{};
    // Only the first line is given a buffer, which has room for the maximum number of points.
    // ForEachOutlineLine gets the same buffer to find each line's points in.
    outline.astLine[0].pstPoints = points.data();
    FCU_PROC_OUT_S record{};
    record.pstOutline = &outline;
    FCU_PROC_PARAM_S req = request;
    req.iOutline = 1;
    const int32_t ret = QmAlgo_FCU_Process(handle.get(), nullptr, &req, &record);
    if (ret != 0)
        throw Error(handle.what() + ": the library refuses the outline on the " + DescribeRequest(request) + ": " +
                    LibraryError(ret));

    std::vector<Polyline> lines;
    // Each line is copied into a Polyline of its own, since the shared point buffer goes away when
    // this function returns.
    fcu_tools::ForEachOutlineLine(outline, points.data(),
                                  [&](const FCU_POINTF_S *p, int32_t n) { lines.emplace_back(p, p + n); });
    return lines;
}

std::string DescribeRectilinear(const FCU_RECTILINEAR_S &r)
{
    return std::string("rectilinear view (") + MountOfCode(r.iMountType) + " mount, " + LensName(r.iLens) + ":" +
           FormatFloat(r.f32LensFov) + ", pan " + FormatFloat(r.f32Pan) + ", tilt " + FormatFloat(r.f32Tilt) +
           ", roll " + FormatFloat(r.f32Roll) + ", hfov " + FormatFloat(r.f32HFov) + ")";
}

void RenderRectilinear(const Handle &handle, const Frame &source, const FCU_RECTILINEAR_S &request, Frame &result)
{
    const FCU_FRAME_S in = SourceRecord(source);
    // Here the request itself states the output size, so no size query comes first as in
    // RenderView. The record is filled after this call because it takes its plane pointers from
    // the sized frame.
    result.EnsureSize(request.iOutWidth, request.iOutHeight);
    FCU_FRAME_S out = ContiguousRecord(result);
    const int32_t ret = QmAlgo_FCU_ProcessRectilinear(handle.get(), &in, &request, &out);
    if (ret != 0)
        throw Error(handle.what() + ": the library refuses the " + DescribeRectilinear(request) + ": " +
                    LibraryError(ret));
}

std::vector<Polyline> TraceRectilinearOutline(const Handle &handle, const FCU_RECTILINEAR_S &request, int32_t target)
{
    std::vector<FCU_POINTF_S> points(FCU_OUTLINE_MAX_POINTS);
    FCU_OUTLINE_S outline{};
    outline.astLine[0].pstPoints = points.data();
    // The target picks the view the edges are traced on and goes to the library unchanged, so a
    // value it does not accept comes back as a code and is thrown below.
    const int32_t ret = QmAlgo_FCU_RectilinearOutline(handle.get(), &request, target, &outline);
    if (ret != 0)
        throw Error(handle.what() + ": the library refuses the outline of the " + DescribeRectilinear(request) + ": " +
                    LibraryError(ret));
    std::vector<Polyline> lines;
    fcu_tools::ForEachOutlineLine(outline, points.data(),
                                  [&](const FCU_POINTF_S *p, int32_t n) { lines.emplace_back(p, p + n); });
    return lines;
}

} // namespace fcu
