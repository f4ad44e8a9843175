// The library wrapper.
#include "library.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "error.h"
#include "fcu_result_size.h"
#include "thread_pool.h"

namespace fcu {
namespace {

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

// Copies one plane of rows back to back.
void CopyPlane(const uint8_t *from, uint8_t *to, size_t bytes)
{
    if (bytes != 0)
        std::memcpy(to, from, bytes);
}

} // namespace

namespace {

// The pool every handle of the run lends its threads from; none at 1 thread.
int32_t g_threads = 1;
std::unique_ptr<ThreadPool> g_pool;

} // namespace

void UseThreads(int32_t threads)
{
    g_pool.reset();
    g_threads = threads < 1 ? 1 : threads;
    if (g_threads > 1)
        g_pool = std::make_unique<ThreadPool>(g_threads);
}

int32_t ThreadCount()
{
    return g_threads;
}

int32_t DefaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 1)
        return 1;
    return cores > FCU_EXEC_THREADS_MAX ? FCU_EXEC_THREADS_MAX : static_cast<int32_t>(cores);
}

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

void RenderView(const Handle &handle, const Frame &source, const FCU_PROC_PARAM_S &request, Frame &result)
{
    const FCU_GEOMETRY_S &g = handle.Geometry();
    // The library reads the source through a record of non-const pointers;
    // it never writes the planes of a source.
    Frame &src = const_cast<Frame &>(source);
    FCU_IMAGE_S in{};
    in.iWidth = src.width;
    in.iHeight = src.height;
    in.pu8Y = src.Y();
    in.pu8U = src.U();
    in.pu8V = src.V();

    // Every view but the source copy comes out in the frame's own layout (Y,
    // then U and V of the chroma size, back to back): the library writes it
    // into the result's buffer. A result frame handed back for reuse keeps
    // its buffer, so a video run neither allocates nor copies per frame.
    const bool copy = request.iViewMode == FCU_MODE_SOURCE;
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> &target = copy ? buffer : result.data;
    const size_t bytes = fcu_tools::ResultBytes(g, request);
    if (target.size() < bytes)
        target.resize(bytes);
    FCU_IMAGE_S out{};
    out.pu8Y = target.data();
    FCU_PROC_OUT_S record{};
    record.pstImage = &out;
    FCU_PROC_PARAM_S req = request;
    req.iOutline = 0;
    const int32_t ret = QmAlgo_FCU_Process(handle.get(), &in, &req, &record);
    if (ret != 0)
        throw Error(handle.what() + ": the library refuses the " + DescribeRequest(request) + ": " + LibraryError(ret));
    if (out.iWidth <= 0 || out.iHeight <= 0 || out.pu8U == nullptr || out.pu8V == nullptr)
        throw Error(handle.what() + ": the library produced no " + DescribeRequest(request));

    const size_t luma = Frame::LumaBytes(out.iWidth, out.iHeight);
    const size_t chroma = Frame::ChromaBytes(out.iWidth, out.iHeight);
    if (copy) {
        result.Allocate(out.iWidth, out.iHeight);
        // The copy holds (W * H) / 4 bytes of each chroma plane, which for
        // odd sides is less than the plane; the rest is the source's own.
        const size_t copied = std::min(chroma, luma / 4);
        CopyPlane(out.pu8Y, result.Y(), luma);
        CopyPlane(out.pu8U, result.U(), copied);
        CopyPlane(src.U() + copied, result.U() + copied, chroma - copied);
        CopyPlane(out.pu8V, result.V(), copied);
        CopyPlane(src.V() + copied, result.V() + copied, chroma - copied);
        return;
    }
    const uint8_t *begin = target.data();
    if (Frame::Bytes(out.iWidth, out.iHeight) > target.size() || out.pu8Y != begin || out.pu8U != begin + luma ||
        out.pu8V != begin + luma + chroma)
        throw Error(handle.what() + ": the " + DescribeRequest(request) + " came out larger than its buffer");
    result.width = out.iWidth;
    result.height = out.iHeight;
    result.data.resize(Frame::Bytes(out.iWidth, out.iHeight));
}

std::vector<Polyline> TraceOutline(const Handle &handle, const FCU_PROC_PARAM_S &request)
{
    std::vector<FCU_POINTF_S> points(FCU_OUTLINE_MAX_POINTS);
    FCU_OUTLINE_S outline{};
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
    // The library reads the source through non-const plane pointers; it never writes them.
    Frame &src = const_cast<Frame &>(source);
    const int32_t wc = (src.width + 1) / 2;
    FCU_FRAME_S in{FCU_FORMAT_I420, src.width, src.height, {src.width, wc, wc}, {src.Y(), src.U(), src.V()}};
    result.Allocate(request.iOutWidth, request.iOutHeight);
    const int32_t owc = (request.iOutWidth + 1) / 2;
    FCU_FRAME_S out{FCU_FORMAT_I420,
                    request.iOutWidth,
                    request.iOutHeight,
                    {request.iOutWidth, owc, owc},
                    {result.Y(), result.U(), result.V()}};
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
