// _qm_fcu: the compiled half of the qm_fcu package. A Handle owns one
// library handle and serialises the calls on it; every call checks its
// arrays and numbers while it holds the interpreter, then lets the
// interpreter go while the library works, so that correctors on several
// Python threads run at once. A handle given more than one thread lends the
// library a pool of its own (fcu's), whose workers never touch Python.
// Refusals come back as the package's exception classes (qm_fcu._errors),
// named by the library's codes.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "fcu_result_size.h"
#include "frame.h"
#include "qm_algo_fcu.h"
#include "thread_pool.h"

namespace py = pybind11;

namespace qm_fcu_py {
namespace {

// ---------------------------------------------------------------- errors

[[noreturn]] void Refuse(const std::string &message)
{
    throw LibraryError{FCU_ERR_PARAM, message};
}

void Check(int32_t ret, const std::string &what)
{
    if (ret != 0)
        throw LibraryError{ret, "the library refuses " + what};
}

void RaiseError(int32_t code, const std::string &message)
{
    py::module_ errors = py::module_::import("qm_fcu._errors");
    py::object cls = errors.attr("error_class")(code);
    py::object exc = cls(message, code);
    PyErr_SetObject(cls.ptr(), exc.ptr());
}

void TranslateErrors(std::exception_ptr p)
{
    try {
        if (p)
            std::rethrow_exception(p);
    } catch (const LibraryError &e) {
        RaiseError(e.code, e.message);
    } catch (const NotAvailable &e) {
        py::module_ errors = py::module_::import("qm_fcu._errors");
        py::object cls = errors.attr("NotAvailableError");
        py::object exc = cls(e.message);
        PyErr_SetObject(cls.ptr(), exc.ptr());
    } catch (const std::bad_alloc &) {
        RaiseError(FCU_ERR_NOMEM, "out of memory");
    }
}

// "the pano360 view (ceiling mount)" for messages.
std::string DescribeView(const FCU_PROC_PARAM_S &req)
{
    const char *view = req.iViewMode == FCU_MODE_SOURCE    ? "source"
                       : req.iViewMode == FCU_MODE_PANO360 ? "pano360"
                       : req.iViewMode == FCU_MODE_PANO180 ? "pano180"
                       : req.iViewMode == FCU_MODE_PTZ     ? "ptz"
                                                           : "lookup";
    const char *mount = req.iMountType == FCU_MOUNT_WALL      ? "wall"
                        : req.iMountType == FCU_MOUNT_DESKTOP ? "desktop"
                        : req.iMountType == FCU_MOUNT_CEILING ? "ceiling"
                                                              : "unknown";
    return std::string("the ") + view + " view (" + mount + " mount)";
}

// ---------------------------------------------------------------- frames in

// The form a frame has in Python, which is also the form a result is given
// back in unless the caller asks for another.
enum class Form { I420, I420Planes, NV12, NV12Planes, BGR };

const char *FormName(Form f)
{
    switch (f) {
    case Form::I420:
        return "i420";
    case Form::I420Planes:
        return "i420_planes";
    case Form::NV12:
        return "nv12";
    case Form::NV12Planes:
        return "nv12_planes";
    case Form::BGR:
        return "bgr";
    }
    return "i420";
}

Form ParseForm(const std::string &name)
{
    for (Form f : {Form::I420, Form::I420Planes, Form::NV12, Form::NV12Planes, Form::BGR})
        if (name == FormName(f))
            return f;
    Refuse("unknown frame format '" + name + "' (i420, i420_planes, nv12, nv12_planes or bgr)");
}

std::string Shape(const py::array &a)
{
    std::string s = "(";
    for (py::ssize_t i = 0; i < a.ndim(); ++i)
        s += (i ? ", " : "") + std::to_string(a.shape(i));
    return s + (a.ndim() == 1 ? ",)" : ")");
}

std::string Strides(const py::array &a)
{
    std::string s = "(";
    for (py::ssize_t i = 0; i < a.ndim(); ++i)
        s += (i ? ", " : "") + std::to_string(a.strides(i));
    return s + (a.ndim() == 1 ? ",)" : ")");
}

std::string Dims(std::initializer_list<int64_t> dims)
{
    std::string s = "(";
    bool first = true;
    for (int64_t d : dims) {
        s += (first ? "" : ", ") + std::to_string(d);
        first = false;
    }
    return s + ")";
}

// One plane of a frame: a uint8 array of exactly `dims`, whose rows may lie
// apart but whose bytes within a row follow each other. Returns its first
// byte and its row stride.
const uint8_t *CheckPlane(py::handle obj, const char *what, std::initializer_list<int64_t> dims, ptrdiff_t &stride,
                          std::vector<py::array> &keep)
{
    if (!py::isinstance<py::array>(obj))
        Refuse(std::string(what) + " must be a numpy array, not " +
               std::string(py::str(obj.get_type().attr("__name__"))));
    py::array a = py::reinterpret_borrow<py::array>(obj);
    if (a.dtype().kind() != 'u' || a.itemsize() != 1)
        Refuse(std::string(what) + " must be uint8, not " + std::string(py::str(a.dtype())));
    const py::ssize_t nd = static_cast<py::ssize_t>(dims.size());
    bool same = a.ndim() == nd;
    for (py::ssize_t i = 0; same && i < nd; ++i)
        same = a.shape(i) == dims.begin()[i];
    if (!same)
        Refuse(std::string(what) + " has shape " + Shape(a) + ", the configured frame needs " + Dims(dims));
    // Inner dimensions must be packed; a row may start anywhere after the
    // end of the row before it. A single row's stride says nothing.
    ptrdiff_t inner = 1;
    for (py::ssize_t i = nd - 1; i >= 1; --i) {
        if (a.shape(i) > 1 && a.strides(i) != inner)
            Refuse(std::string(what) + " has strides " + Strides(a) +
                   ": only rows may lie apart (use numpy.ascontiguousarray)");
        inner *= a.shape(i);
    }
    stride = a.shape(0) > 1 ? a.strides(0) : inner;
    if (stride < inner)
        Refuse(std::string(what) + " has strides " + Strides(a) +
               ": rows must follow each other forwards (use numpy.ascontiguousarray)");
    // The library and libyuv take a stride as a 32-bit count: a larger one
    // would be cut to another stride and rows read from the wrong place.
    if (stride > std::numeric_limits<int32_t>::max())
        Refuse(std::string(what) + " has strides " + Strides(a) + ": rows lie more than 2**31 - 1 bytes apart");
    keep.push_back(a);
    return static_cast<const uint8_t *>(a.data());
}

bool IsPlaneSequence(py::handle obj)
{
    return py::isinstance<py::tuple>(obj) || py::isinstance<py::list>(obj);
}

// Reads a caller's frame of the configured size: one array (I420 or NV12
// as a (H * 3 / 2, W) block, BGR as (H, W, 3)) or a sequence of planes
// (I420: Y, U, V; NV12: Y and UV as (Hc, 2 * Wc) or (Hc, Wc, 2)). `format`
// names the colour format, or is empty to take it from the shape.
FrameDesc ParseFrame(py::handle obj, const std::string &format, int32_t w, int32_t h, Form &form,
                     std::vector<py::array> &keep)
{
    if (obj.is_none())
        throw LibraryError{FCU_ERR_NULLPTR, "no frame given"};
    if (!format.empty() && format != "i420" && format != "nv12" && format != "bgr")
        Refuse("unknown colour format '" + format + "' (i420, nv12 or bgr)");
    const int64_t wc = ChromaSide(w);
    const int64_t hc = ChromaSide(h);
    FrameDesc f;
    f.width = w;
    f.height = h;

    if (IsPlaneSequence(obj)) {
        py::sequence planes = py::reinterpret_borrow<py::sequence>(obj);
        const size_t n = planes.size();
        const std::string fmt = !format.empty() ? format : n == 2 ? "nv12" : "i420";
        if (fmt == "i420") {
            if (n != 3)
                Refuse("an I420 frame as planes is (Y, U, V), not " + std::to_string(n) + " arrays");
            f.format = Format::I420;
            f.plane[0] = CheckPlane(planes[0], "the Y plane", {h, w}, f.stride[0], keep);
            f.plane[1] = CheckPlane(planes[1], "the U plane", {hc, wc}, f.stride[1], keep);
            f.plane[2] = CheckPlane(planes[2], "the V plane", {hc, wc}, f.stride[2], keep);
            form = Form::I420Planes;
        } else if (fmt == "nv12") {
            if (n != 2)
                Refuse("an NV12 frame as planes is (Y, UV), not " + std::to_string(n) + " arrays");
            f.format = Format::NV12;
            f.plane[0] = CheckPlane(planes[0], "the Y plane", {h, w}, f.stride[0], keep);
            py::handle uv = planes[1];
            if (py::isinstance<py::array>(uv) && py::reinterpret_borrow<py::array>(uv).ndim() == 3)
                f.plane[1] = CheckPlane(uv, "the UV plane", {hc, wc, 2}, f.stride[1], keep);
            else
                f.plane[1] = CheckPlane(uv, "the UV plane", {hc, 2 * wc}, f.stride[1], keep);
            form = Form::NV12Planes;
        } else {
            Refuse("a BGR frame is one (H, W, 3) array, not a sequence of planes");
        }
        return f;
    }

    if (!py::isinstance<py::array>(obj))
        Refuse("a frame must be a numpy array or a sequence of plane arrays, not " +
               std::string(py::str(obj.get_type().attr("__name__"))));
    const py::ssize_t nd = py::reinterpret_borrow<py::array>(obj).ndim();
    const std::string fmt = !format.empty() ? format : nd == 3 ? "bgr" : "i420";
    if (fmt == "bgr") {
        f.format = Format::BGR;
        f.plane[0] = CheckPlane(obj, "the BGR frame", {h, w, 3}, f.stride[0], keep);
        form = Form::BGR;
        return f;
    }
    // One block of 4:2:0 planes: its chroma rows are half rows of the block,
    // which needs even sides.
    if ((w & 1) != 0 || (h & 1) != 0)
        Refuse("a " + std::to_string(w) + "x" + std::to_string(h) +
               " frame has odd sides: give it as planes, not as one (H * 3 / 2, W) block");
    const int64_t rows = static_cast<int64_t>(h) * 3 / 2;
    const char *what = fmt == "nv12" ? "the NV12 frame" : "the I420 frame";
    const uint8_t *base = CheckPlane(obj, what, {rows, w}, f.stride[0], keep);
    f.plane[0] = base;
    if (fmt == "nv12") {
        f.format = Format::NV12;
        f.plane[1] = base + f.stride[0] * h;
        f.stride[1] = f.stride[0];
        form = Form::NV12;
    } else {
        // Two chroma rows share a row of the block: only a packed block has
        // planes the library can address.
        if (f.stride[0] != w)
            Refuse("the I420 frame has strides " + Strides(py::reinterpret_borrow<py::array>(obj)) +
                   ": a one-block I420 frame must be packed (give strided frames as three planes)");
        f.format = Format::I420;
        f.plane[1] = base + static_cast<ptrdiff_t>(w) * h;
        f.plane[2] = f.plane[1] + wc * hc;
        f.stride[1] = f.stride[2] = wc;
        form = Form::I420;
    }
    return f;
}

// ---------------------------------------------------------------- results out

// The owner of a result's bytes on the Python side.
py::capsule Owner(Buffer &b)
{
    return py::capsule(b.data.release(), [](void *p) { std::free(p); });
}

py::array Plane(const py::capsule &owner, const uint8_t *p, std::initializer_list<py::ssize_t> shape)
{
    std::vector<py::ssize_t> dims(shape);
    std::vector<py::ssize_t> strides(dims.size(), 1);
    for (size_t i = dims.size() - 1; i > 0; --i)
        strides[i - 1] = strides[i] * dims[i];
    return py::array(py::dtype::of<uint8_t>(), dims, strides, p, owner);
}

// ---------------------------------------------------------------- the handle

class Handle {
  public:
    // `threads` as SetThreads takes it; lent before Init, whose tables are
    // built in bands too.
    Handle(int32_t width, int32_t height, float left, float right, float top, float bottom, bool tables,
           int32_t threads)
    {
        FCU_INIT_PARAM_S rec = Record(width, height, left, right, top, bottom, tables ? 1 : 0);
        const int32_t n = Resolve(threads);
        py::gil_scoped_release unlocked;
        handle_ = QmAlgo_FCU_Creat(1);
        if (handle_ == nullptr)
            throw LibraryError{FCU_ERR_NOMEM, "the library cannot create a handle"};
        int32_t ret = Lend(n);
        if (ret == 0)
            ret = QmAlgo_FCU_Init(handle_, &rec);
        if (ret == 0)
            ret = QmAlgo_FCU_GetGeometry(handle_, &geometry_);
        if (ret != 0) {
            QmAlgo_FCU_Release(handle_);
            handle_ = nullptr;
            throw LibraryError{ret, "the library refuses a " + std::to_string(width) + "x" + std::to_string(height) +
                                        " source with this circle rectangle" + (tables ? " and tables" : "")};
        }
        Publish();
    }
    ~Handle() { Close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    void Close()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (handle_ != nullptr)
            QmAlgo_FCU_Release(handle_);
        handle_ = nullptr;
        pool_.reset();
        threads_ = 1;
        width_ = 0;
        height_ = 0;
    }

    void Ctrl(int32_t width, int32_t height, float left, float right, float top, float bottom, int32_t tableMode)
    {
        FCU_INIT_PARAM_S rec = Record(width, height, left, right, top, bottom, tableMode);
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> lock(mutex_);
        Check(QmAlgo_FCU_Ctrl(Live(), &rec), "the reconfiguration");
        Check(QmAlgo_FCU_GetGeometry(handle_, &geometry_), "to give its geometry");
        Publish();
    }

    py::dict Geometry()
    {
        FCU_GEOMETRY_S g;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Live();
            g = geometry_;
        }
        py::dict d;
        d["source_width"] = g.iSrcWidth;
        d["source_height"] = g.iSrcHeight;
        d["work_width"] = g.iWorkWidth;
        d["work_height"] = g.iWorkHeight;
        d["elliptic"] = g.iElliptic != 0;
        d["crop_x"] = g.iCropX;
        d["crop_y"] = g.iCropY;
        d["crop_width"] = g.iCropW;
        d["crop_height"] = g.iCropH;
        d["center_x"] = g.iCenterX;
        d["center_y"] = g.iCenterY;
        d["radius"] = g.iRadius;
        d["radius_use"] = g.iRadiusUse;
        d["square_x"] = g.iSquareX;
        d["square_y"] = g.iSquareY;
        d["square_side"] = g.iSquareSide;
        d["ptz_plane_width"] = g.iPtzPlaneW;
        d["ptz_plane_height"] = g.iPtzPlaneH;
        d["wall_plane_side"] = g.iWallPlaneSide;
        d["pano_width"] = g.iPanoWidth;
        d["pano_height"] = g.iPanoHeight;
        d["pano_view_width"] = g.iPanoViewWidth;
        d["pano_view_height"] = g.iPanoViewHeight;
        d["lookup_width"] = g.iLookupWidth;
        d["lookup_height"] = g.iLookupHeight;
        d["has_tables"] = g.iHasTables != 0;
        d["reconfigured"] = g.iCtrlDone != 0;
        return d;
    }

    // One view of a frame. `out` names the form of the result, empty for
    // the frame's own form.
    py::object View(py::handle frame, const std::string &format, const std::string &out, bool fullRange,
                    const FCU_PROC_PARAM_S &request)
    {
        return Deliver(frame, format, out, fullRange,
                       [&](const FrameDesc &desc, Format libraryOut, bool evenSides, ViewResult &r) {
                           Render(desc, fullRange, request, libraryOut, evenSides, r);
                       });
    }

    // The rectilinear view of a frame, delivered as View delivers the others.
    py::object Rectilinear(py::handle frame, const std::string &format, const std::string &out, bool fullRange,
                           const FCU_RECTILINEAR_S &request)
    {
        return Deliver(frame, format, out, fullRange,
                       [&](const FrameDesc &desc, Format libraryOut, bool, ViewResult &r) {
                           RenderRectilinear(desc, fullRange, request, libraryOut, r);
                       });
    }

    // Checks a frame, renders it with the interpreter let go and hands the
    // result back in the form asked for. `render` fills the result in the
    // library's form (`evenSides`: the result must have a one-block form).
    using RenderFn = std::function<void(const FrameDesc &, Format, bool, ViewResult &)>;
    py::object Deliver(py::handle frame, const std::string &format, const std::string &out, bool fullRange,
                       const RenderFn &render)
    {
        if (width_.load() == 0)
            throw LibraryError{FCU_ERR_NULLPTR, "the corrector is closed"};
        std::vector<py::array> keep;
        Form inForm = Form::I420;
        const FrameDesc desc = ParseFrame(frame, format, width_.load(), height_.load(), inForm, keep);
        const Form outForm = out.empty() ? inForm : ParseForm(out);

        const bool block = outForm == Form::I420 || outForm == Form::NV12;
        const Format libraryOut = outForm == Form::NV12 || outForm == Form::NV12Planes ? Format::NV12 : Format::I420;
        ViewResult r;
        Buffer converted;
        {
            py::gil_scoped_release unlocked;
            render(desc, libraryOut, block, r);
            if (outForm == Form::BGR) {
                const uint8_t *base = r.buffer.data.get();
                converted = ToBGR(I420Planes{base, base + r.offsetU, base + r.offsetV, r.width, r.height}, fullRange);
            }
        }
        const py::ssize_t w = r.width;
        const py::ssize_t h = r.height;
        const py::ssize_t wc = ChromaSide(r.width);
        const py::ssize_t hc = ChromaSide(r.height);
        switch (outForm) {
        case Form::I420:
        case Form::NV12: {
            const py::capsule owner = Owner(r.buffer);
            return Plane(owner, static_cast<const uint8_t *>(owner.get_pointer()), {h * 3 / 2, w});
        }
        case Form::I420Planes: {
            const py::capsule owner = Owner(r.buffer);
            const uint8_t *base = static_cast<const uint8_t *>(owner.get_pointer());
            return py::make_tuple(Plane(owner, base, {h, w}), Plane(owner, base + r.offsetU, {hc, wc}),
                                  Plane(owner, base + r.offsetV, {hc, wc}));
        }
        case Form::NV12Planes: {
            const py::capsule owner = Owner(r.buffer);
            const uint8_t *base = static_cast<const uint8_t *>(owner.get_pointer());
            return py::make_tuple(Plane(owner, base, {h, w}), Plane(owner, base + r.offsetU, {hc, 2 * wc}));
        }
        case Form::BGR: {
            const py::capsule owner = Owner(converted);
            return Plane(owner, static_cast<const uint8_t *>(owner.get_pointer()), {h, w, 3});
        }
        }
        return py::none();
    }

    // The size of the view a request gives (QmAlgo_FCU_GetViewSize), without
    // rendering it.
    py::tuple ViewSize(const FCU_PROC_PARAM_S &request)
    {
        FCU_VIEW_SIZE_S size{};
        {
            py::gil_scoped_release unlocked;
            FCU_PROC_PARAM_S req = request;
            req.iOutline = 0;
            std::lock_guard<std::mutex> lock(mutex_);
            Check(QmAlgo_FCU_GetViewSize(Live(), &req, &size), "to size " + DescribeView(req));
        }
        return py::make_tuple(size.iWidth, size.iHeight);
    }

    // Source frames the package had to rearrange before the library could
    // read them (BGR; I420 with unequal chroma strides for a table view).
    uint64_t FramesRearranged() const { return rearranged_.load(); }

    py::list Outline(const FCU_PROC_PARAM_S &request)
    {
        std::vector<FCU_POINTF_S> points(FCU_OUTLINE_MAX_POINTS);
        FCU_OUTLINE_S outline{};
        {
            py::gil_scoped_release unlocked;
            outline.astLine[0].pstPoints = points.data();
            FCU_PROC_OUT_S record{};
            record.pstOutline = &outline;
            FCU_PROC_PARAM_S req = request;
            req.iOutline = 1;
            std::lock_guard<std::mutex> lock(mutex_);
            Check(QmAlgo_FCU_Process(Live(), nullptr, &req, &record), "the outline onto " + DescribeView(req));
        }
        return Lines(outline, points);
    }

    py::tuple PointTransform(const FCU_POINT_PARAM_S &request)
    {
        FCU_POINTF_S out{0.0f, 0.0f};
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(mutex_);
            Check(QmAlgo_FCU_Point_Transform(Live(), &request, &out), "the point transform");
        }
        return py::make_tuple(out.f32X, out.f32Y);
    }

    py::tuple CorrectPoint(FCU_PROC_PARAM_S request, float x, float y)
    {
        const FCU_POINTF_S in{x, y};
        FCU_POINTF_S out{0.0f, 0.0f};
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(mutex_);
            Check(QmAlgo_FCU_CorrectPoint(Live(), &request, &in, &out), "the point correction");
        }
        return py::make_tuple(out.f32X, out.f32Y, request.f32Zoom);
    }

    // The threads the library works on (QmAlgo_FCU_SetExecutor): 1 is the
    // calling thread alone, more a pool of that many (the caller included)
    // owned by the handle; 0 as many as this process may run on. The old pool
    // ends only once the library has been handed the new one.
    void SetThreads(int32_t threads)
    {
        const int32_t n = Resolve(threads);
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> lock(mutex_);
        Live();
        Check(Lend(n), std::to_string(n) + " threads");
    }

    // The threads the library works on now (0 resolved to the cores).
    int32_t Threads() const { return threads_.load(); }

    py::tuple RectilinearPoint(const FCU_RECTILINEAR_S &request, int32_t direction, float x, float y)
    {
        const FCU_POINTF_S in{x, y};
        FCU_POINTF_S out{0.0f, 0.0f};
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> lock(mutex_);
            Check(QmAlgo_FCU_RectilinearPoint(Live(), &request, direction, &in, &out),
                  direction == FCU_RECT_FISH_TO_VIEW ? "the source point onto the rectilinear view"
                                                     : "the rectilinear view's point onto the source");
        }
        return py::make_tuple(out.f32X, out.f32Y);
    }

    py::list RectilinearOutline(const FCU_RECTILINEAR_S &request, int32_t target)
    {
        std::vector<FCU_POINTF_S> points(FCU_OUTLINE_MAX_POINTS);
        FCU_OUTLINE_S outline{};
        {
            py::gil_scoped_release unlocked;
            outline.astLine[0].pstPoints = points.data();
            std::lock_guard<std::mutex> lock(mutex_);
            Check(QmAlgo_FCU_RectilinearOutline(Live(), &request, target, &outline),
                  std::string("the rectilinear view's outline onto the ") +
                      (target == FCU_RECT_OUTLINE_PANO360 ? "360-degree panorama" : "source"));
        }
        return Lines(outline, points);
    }

  private:
    // A thread count as the package takes it (0: the cores), checked.
    static int32_t Resolve(int32_t threads)
    {
        if (threads < 0 || threads > FCU_EXEC_THREADS_MAX)
            Refuse("threads is " + std::to_string(threads) + ", out of 0.." + std::to_string(FCU_EXEC_THREADS_MAX) +
                   " (0: one per core)");
        return threads == 0 ? fcu::AvailableCores() : threads;
    }

    // Lends the library `n` threads (1: none), with the mutex held or before
    // the handle is shared. The library's code; on a refusal the handle keeps
    // its pool.
    int32_t Lend(int32_t n)
    {
        std::unique_ptr<fcu::ThreadPool> pool;
        if (n > 1) {
            pool = std::make_unique<fcu::ThreadPool>(n);
            n = pool->Threads(); // fewer when the system lends no more threads
        }
        const int32_t ret = pool ? QmAlgo_FCU_SetExecutor(handle_, &fcu::ThreadPool::Run, pool.get(), n)
                                 : QmAlgo_FCU_SetExecutor(handle_, nullptr, nullptr, 1);
        if (ret == 0) {
            pool_.swap(pool);
            threads_ = n;
        }
        return ret;
    }

    // The polylines of a traced outline as (N, 2) float32 arrays.
    static py::list Lines(const FCU_OUTLINE_S &outline, const std::vector<FCU_POINTF_S> &points)
    {
        py::list lines;
        fcu_tools::ForEachOutlineLine(outline, points.data(), [&](const FCU_POINTF_S *p, int32_t n) {
            py::array_t<float> a({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(2)});
            std::memcpy(a.mutable_data(), p, sizeof(FCU_POINTF_S) * static_cast<size_t>(n));
            lines.append(a);
        });
        return lines;
    }

    static FCU_INIT_PARAM_S Record(int32_t width, int32_t height, float left, float right, float top, float bottom,
                                   int32_t tableMode)
    {
        FCU_INIT_PARAM_S rec{};
        rec.iSrcWidth = width;
        rec.iSrcHeight = height;
        rec.iTableMode = tableMode;
        rec.f32Left = left;
        rec.f32Right = right;
        rec.f32Top = top;
        rec.f32Bottom = bottom;
        return rec;
    }

    // The library handle; refused once closed (the library's answer to a
    // missing handle). Call with the mutex held.
    void *Live() const
    {
        if (handle_ == nullptr)
            throw LibraryError{FCU_ERR_NULLPTR, "the corrector is closed"};
        return handle_;
    }

    // The source size frames are checked against before the mutex is taken;
    // the library checks it again under the mutex.
    void Publish()
    {
        width_ = geometry_.iSrcWidth;
        height_ = geometry_.iSrcHeight;
    }

    // A frame of another size than the configured one is refused. Call with
    // the mutex held.
    void CheckFrameSize(const FrameDesc &desc) const
    {
        if (desc.width != geometry_.iSrcWidth || desc.height != geometry_.iSrcHeight)
            throw LibraryError{FCU_ERR_PARAM, "the frame is " + std::to_string(desc.width) + "x" +
                                                  std::to_string(desc.height) + ", the corrector is configured for " +
                                                  std::to_string(geometry_.iSrcWidth) + "x" +
                                                  std::to_string(geometry_.iSrcHeight)};
    }

    // The library's form of a caller's frame for a view mode, counting the
    // frames it had to rearrange. Call with the mutex held (the scratch).
    FCU_FRAME_S Source(const FrameDesc &desc, bool fullRange, int32_t viewMode)
    {
        bool rearranged = false;
        const FCU_FRAME_S src = LibrarySource(desc, fullRange, viewMode, scratch_, rearranged);
        if (rearranged)
            ++rearranged_;
        return src;
    }

    // A new result buffer of `format` and this size, its planes back to back.
    static FCU_FRAME_S NewResult(Format format, int32_t width, int32_t height, ViewResult &r)
    {
        size_t bytes = 0;
        PackedFrame(format, width, height, nullptr, bytes);
        r.buffer = AllocateBuffer(bytes);
        return PackedFrame(format, width, height, r.buffer.data.get(), bytes);
    }

    // The result record of a rendered packed frame.
    static void SetResult(Format format, const FCU_FRAME_S &dst, ViewResult &r)
    {
        r.format = format;
        r.width = dst.iWidth;
        r.height = dst.iHeight;
        r.offsetU = static_cast<size_t>(dst.apu8Plane[1] - dst.apu8Plane[0]);
        r.offsetV = format == Format::NV12 ? 0 : static_cast<size_t>(dst.apu8Plane[2] - dst.apu8Plane[0]);
    }

    // Renders one view into a new buffer of `format`, its planes back to
    // back, sized by the library beforehand. `evenSides` refuses, before
    // anything is rendered, a view that has no one-block form.
    void Render(const FrameDesc &desc, bool fullRange, const FCU_PROC_PARAM_S &request, Format format, bool evenSides,
                ViewResult &r)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        void *handle = Live();
        CheckFrameSize(desc);
        FCU_PROC_PARAM_S req = request;
        req.iOutline = 0;
        FCU_VIEW_SIZE_S size{};
        Check(QmAlgo_FCU_GetViewSize(handle, &req, &size), DescribeView(req));
        if (evenSides && ((size.iWidth & 1) != 0 || (size.iHeight & 1) != 0))
            Refuse("the " + std::to_string(size.iWidth) + "x" + std::to_string(size.iHeight) +
                   " result has odd sides: ask for it as planes (out='" +
                   (format == Format::NV12 ? "nv12_planes" : "i420_planes") + "')");
        const FCU_FRAME_S src = Source(desc, fullRange, req.iViewMode);
        FCU_FRAME_S dst = NewResult(format, size.iWidth, size.iHeight, r);
        // The buffer is the package's own: a view the library renders and
        // then refuses (a pulled-in PTZ window) is dropped with it.
        Check(QmAlgo_FCU_ProcessFrame(handle, &src, &req, &dst), DescribeView(req));
        if (dst.iWidth != size.iWidth || dst.iHeight != size.iHeight)
            throw LibraryError{FCU_ERR_PARAM, "the library rendered " + DescribeView(req) + " at " +
                                                  std::to_string(dst.iWidth) + "x" + std::to_string(dst.iHeight) +
                                                  ", not the " + std::to_string(size.iWidth) + "x" +
                                                  std::to_string(size.iHeight) + " it gave beforehand"};
        SetResult(format, dst, r);
    }

    // Renders a rectilinear view into a new buffer of `format`, planes back
    // to back, of the request's output size.
    void RenderRectilinear(const FrameDesc &desc, bool fullRange, const FCU_RECTILINEAR_S &request, Format format,
                           ViewResult &r)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        void *handle = Live();
        CheckFrameSize(desc);
        if (request.iOutWidth < 2 || request.iOutHeight < 2 || request.iOutWidth > 10240 ||
            request.iOutHeight > 10240 || (request.iOutWidth & 1) != 0 || (request.iOutHeight & 1) != 0)
            Refuse("the rectilinear view's size is " + std::to_string(request.iOutWidth) + "x" +
                   std::to_string(request.iOutHeight) + ": its sides are even, 2..10240");
        // Sampled as the PTZ view is: chroma planes of any strides are read in place.
        const FCU_FRAME_S src = Source(desc, fullRange, FCU_MODE_PTZ);
        FCU_FRAME_S dst = NewResult(format, request.iOutWidth, request.iOutHeight, r);
        Check(QmAlgo_FCU_ProcessRectilinear(handle, &src, &request, &dst), "the rectilinear view");
        SetResult(format, dst, r);
    }

    std::mutex mutex_;
    void *handle_ = nullptr;
    // The pool the library works on (null: the calling thread alone); it
    // outlives every call that uses it, as calls hold the mutex.
    std::unique_ptr<fcu::ThreadPool> pool_;
    std::atomic<int32_t> threads_{1};
    FCU_GEOMETRY_S geometry_{};
    std::atomic<int32_t> width_{0};
    std::atomic<int32_t> height_{0};
    SourceScratch scratch_;
    std::atomic<uint64_t> rearranged_{0};
};

FCU_PROC_PARAM_S Request(int32_t mode, int32_t mount, float angle, float x, float y, float zoom, int32_t outWidth,
                         int32_t outHeight, int32_t channel, int32_t sizeMode)
{
    FCU_PROC_PARAM_S req{};
    req.iMountType = mount;
    req.iViewMode = mode;
    req.iPtzChannel = channel;
    req.f32PosX = x;
    req.f32PosY = y;
    req.f32Zoom = zoom;
    req.iOutWidth = outWidth;
    req.iOutHeight = outHeight;
    req.f32Angle = angle;
    req.iSizeMode = sizeMode;
    return req;
}

// A rectilinear request as the package hands it: (mount, channel, lens,
// lens_fov, pan, tilt, roll, hfov, out_width, out_height).
using RectArgs = std::tuple<int32_t, int32_t, int32_t, float, float, float, float, float, int32_t, int32_t>;

FCU_RECTILINEAR_S RectRequest(const RectArgs &a)
{
    FCU_RECTILINEAR_S req{};
    std::tie(req.iMountType, req.iChannel, req.iLens, req.f32LensFov, req.f32Pan, req.f32Tilt, req.f32Roll,
             req.f32HFov, req.iOutWidth, req.iOutHeight) = a;
    return req;
}

py::array BGRToI420Array(py::handle bgr, bool fullRange)
{
    if (!py::isinstance<py::array>(bgr) || py::reinterpret_borrow<py::array>(bgr).ndim() != 3)
        Refuse("a BGR frame is one (H, W, 3) uint8 array");
    py::array a = py::reinterpret_borrow<py::array>(bgr);
    if (a.shape(0) < 2 || a.shape(1) < 2 || (a.shape(0) & 1) != 0 || (a.shape(1) & 1) != 0 || a.shape(0) > 10240 ||
        a.shape(1) > 10240)
        Refuse("a BGR frame for one I420 block needs even sides of 2 to 10240 pixels, not " + Shape(a));
    const int32_t h = static_cast<int32_t>(a.shape(0));
    const int32_t w = static_cast<int32_t>(a.shape(1));
    std::vector<py::array> keep;
    ptrdiff_t stride = 0;
    const uint8_t *p = CheckPlane(a, "the BGR frame", {h, w, 3}, stride, keep);
    Buffer out = AllocateBuffer(I420Bytes(w, h));
    {
        py::gil_scoped_release unlocked;
        BGRToI420(p, stride, w, h, fullRange, out.data.get());
    }
    const py::capsule owner = Owner(out);
    return Plane(owner, static_cast<const uint8_t *>(owner.get_pointer()), {h * 3 / 2, w});
}

py::array I420ToBGRArray(py::handle i420, bool fullRange)
{
    if (!py::isinstance<py::array>(i420) || py::reinterpret_borrow<py::array>(i420).ndim() != 2)
        Refuse("an I420 frame is one (H * 3 / 2, W) uint8 array");
    py::array a = py::reinterpret_borrow<py::array>(i420);
    if (a.shape(0) % 3 != 0 || a.shape(1) < 2 || a.shape(0) < 3 || (a.shape(1) & 1) != 0 ||
        ((a.shape(0) / 3) & 1) != 0 || a.shape(1) > 10240 || a.shape(0) / 3 * 2 > 10240)
        Refuse("an I420 block has the shape (H * 3 / 2, W) with even H and W up to 10240, not " + Shape(a));
    const int32_t w = static_cast<int32_t>(a.shape(1));
    const int32_t h = static_cast<int32_t>(a.shape(0) / 3 * 2);
    std::vector<py::array> keep;
    ptrdiff_t stride = 0;
    const uint8_t *p = CheckPlane(a, "the I420 frame", {a.shape(0), w}, stride, keep);
    if (stride != w)
        Refuse("a one-block I420 frame must be packed");
    const size_t luma = static_cast<size_t>(w) * static_cast<size_t>(h);
    const I420Planes planes{p, p + luma, p + luma + luma / 4, w, h};
    Buffer out;
    {
        py::gil_scoped_release unlocked;
        out = ToBGR(planes, fullRange);
    }
    const py::capsule owner = Owner(out);
    return Plane(owner, static_cast<const uint8_t *>(owner.get_pointer()), {h, w, 3});
}

// The circle detector, when the library has one (its header then names
// FCU_ERR_NOCIRCLE): it looks at the luma plane of a frame of any form.
#if defined(FCU_ERR_NOCIRCLE)
constexpr bool kHasDetector = true;

py::dict DetectCircle(py::handle frame, const std::string &format, int32_t width, int32_t height, bool fullRange)
{
    std::vector<py::array> keep;
    Form form = Form::I420;
    const FrameDesc desc = ParseFrame(frame, format, width, height, form, keep);
    FCU_CIRCLE_S c{};
    {
        py::gil_scoped_release unlocked;
        const uint8_t *y = desc.plane[0];
        ptrdiff_t stride = desc.stride[0];
        std::vector<uint8_t> luma;
        if (desc.format == Format::BGR) {
            luma.resize(I420Bytes(width, height));
            BGRToI420(desc.plane[0], desc.stride[0], width, height, fullRange, luma.data());
            y = luma.data();
            stride = width;
        }
        Check(QmAlgo_FCU_DetectCircle(y, width, height, static_cast<int32_t>(stride), &c), "to find a circle");
    }
    py::dict d;
    d["left"] = c.f32Left;
    d["right"] = c.f32Right;
    d["top"] = c.f32Top;
    d["bottom"] = c.f32Bottom;
    d["elliptic"] = c.iElliptic != 0;
    d["confidence"] = c.f32Confidence;
    d["center_x"] = c.f32CenterX;
    d["center_y"] = c.f32CenterY;
    d["radius_x"] = c.f32RadiusX;
    d["radius_y"] = c.f32RadiusY;
    return d;
}
#else
constexpr bool kHasDetector = false;

py::dict DetectCircle(py::handle, const std::string &, int32_t, int32_t, bool)
{
    throw NotAvailable{"circle detection is not in this build of the library: give rect=(left, right, top, bottom)"};
}
#endif

} // namespace
} // namespace qm_fcu_py

PYBIND11_MODULE(_qm_fcu, m)
{
    using namespace qm_fcu_py;
    m.doc() = "The compiled half of qm_fcu: one library handle per Handle, frames as numpy arrays.";
    m.attr("__version__") = QM_FCU_VERSION;
    m.def(
        "library_version",
        []() {
            const int32_t v = QmAlgo_FCU_GetVersion();
            return std::to_string((v >> 16) & 0xff) + "." + std::to_string((v >> 8) & 0xff) + "." +
                   std::to_string(v & 0xff);
        },
        "The version of the loaded libqm_algo_fcu (QmAlgo_FCU_GetVersion), \"major.minor.patch\".");
    py::register_exception_translator(&TranslateErrors);

    m.attr("MOUNT_WALL") = FCU_MOUNT_WALL;
    m.attr("MOUNT_DESKTOP") = FCU_MOUNT_DESKTOP;
    m.attr("MOUNT_CEILING") = FCU_MOUNT_CEILING;
    m.attr("MODE_SOURCE") = FCU_MODE_SOURCE;
    m.attr("MODE_PTZ") = FCU_MODE_PTZ;
    m.attr("MODE_PANO180") = FCU_MODE_PANO180;
    m.attr("MODE_PANO360") = FCU_MODE_PANO360;
    m.attr("MODE_REMAP") = FCU_MODE_REMAP;
    m.attr("SIZE_MODE_MAX") = FCU_SIZE_MODE_MAX;
    m.attr("ERR_PARAM") = FCU_ERR_PARAM;
    m.attr("ERR_NULLPTR") = FCU_ERR_NULLPTR;
    m.attr("ERR_NOMEM") = FCU_ERR_NOMEM;
    m.attr("EXEC_THREADS_MAX") = FCU_EXEC_THREADS_MAX;
    m.attr("LENS_EQUIDISTANT") = FCU_LENS_EQUIDISTANT;
    m.attr("LENS_EQUISOLID") = FCU_LENS_EQUISOLID;
    m.attr("LENS_STEREOGRAPHIC") = FCU_LENS_STEREOGRAPHIC;
    m.attr("LENS_ORTHOGRAPHIC") = FCU_LENS_ORTHOGRAPHIC;
    m.attr("RECT_FISH_TO_VIEW") = FCU_RECT_FISH_TO_VIEW;
    m.attr("RECT_VIEW_TO_FISH") = FCU_RECT_VIEW_TO_FISH;
    m.attr("RECT_OUTLINE_SOURCE") = FCU_RECT_OUTLINE_SOURCE;
    m.attr("RECT_OUTLINE_PANO360") = FCU_RECT_OUTLINE_PANO360;

    py::class_<Handle>(m, "Handle", "One configured library handle; calls on it are serialised.")
        .def(py::init<int32_t, int32_t, float, float, float, float, bool, int32_t>(), py::arg("width"),
             py::arg("height"), py::arg("left"), py::arg("right"), py::arg("top"), py::arg("bottom"), py::arg("tables"),
             py::arg("threads") = 1)
        .def("close", &Handle::Close, "Releases the library handle; later calls raise NullPtrError.")
        .def("ctrl", &Handle::Ctrl, py::arg("width"), py::arg("height"), py::arg("left"), py::arg("right"),
             py::arg("top"), py::arg("bottom"), py::arg("table_mode"), "QmAlgo_FCU_Ctrl with this configuration.")
        .def("geometry", &Handle::Geometry, "QmAlgo_FCU_GetGeometry as a dict.")
        .def(
            "view",
            [](Handle &h, py::handle frame, const std::string &format, const std::string &out, bool fullRange,
               int32_t mode, int32_t mount, float angle, float x, float y, float zoom, int32_t outWidth,
               int32_t outHeight, int32_t channel, int32_t sizeMode) {
                return h.View(frame, format, out, fullRange,
                              Request(mode, mount, angle, x, y, zoom, outWidth, outHeight, channel, sizeMode));
            },
            py::arg("frame"), py::arg("format"), py::arg("out"), py::arg("full_range"), py::arg("mode"),
            py::arg("mount"), py::arg("angle"), py::arg("x"), py::arg("y"), py::arg("zoom"), py::arg("out_width"),
            py::arg("out_height"), py::arg("channel"), py::arg("size_mode"), "One view of a frame.")
        .def(
            "view_size",
            [](Handle &h, int32_t mode, int32_t mount, float x, float y, float zoom, int32_t outWidth,
               int32_t outHeight, int32_t channel, int32_t sizeMode) {
                return h.ViewSize(Request(mode, mount, 0.0f, x, y, zoom, outWidth, outHeight, channel, sizeMode));
            },
            py::arg("mode"), py::arg("mount"), py::arg("x"), py::arg("y"), py::arg("zoom"), py::arg("out_width"),
            py::arg("out_height"), py::arg("channel"), py::arg("size_mode"),
            "QmAlgo_FCU_GetViewSize: (width, height) of the view a request gives.")
        .def_property_readonly("frames_rearranged", &Handle::FramesRearranged,
                               "Source frames copied before the library could read them.")
        .def(
            "outline",
            [](Handle &h, int32_t mode, int32_t mount, float x, float y, float zoom, int32_t outWidth,
               int32_t outHeight, int32_t channel, int32_t sizeMode) {
                return h.Outline(Request(mode, mount, 0.0f, x, y, zoom, outWidth, outHeight, channel, sizeMode));
            },
            py::arg("mode"), py::arg("mount"), py::arg("x"), py::arg("y"), py::arg("zoom"), py::arg("out_width"),
            py::arg("out_height"), py::arg("channel"), py::arg("size_mode"),
            "The outline of a PTZ window: a list of (N, 2) float32 arrays.")
        .def(
            "point_transform",
            [](Handle &h, int32_t mount, float x, float y, int32_t srcMode, int32_t dstMode, int32_t zoom,
               int32_t sizeMode) {
                FCU_POINT_PARAM_S req{};
                req.iMountType = mount;
                req.f32PosX = x;
                req.f32PosY = y;
                req.iSrcMode = srcMode;
                req.iDstMode = dstMode;
                req.iZoom = zoom;
                req.iSizeMode = sizeMode;
                return h.PointTransform(req);
            },
            py::arg("mount"), py::arg("x"), py::arg("y"), py::arg("src_mode"), py::arg("dst_mode"), py::arg("zoom"),
            py::arg("size_mode"), "QmAlgo_FCU_Point_Transform: (x, y).")
        .def(
            "correct_point",
            [](Handle &h, int32_t mode, int32_t mount, float x, float y, float zoom, int32_t sizeMode) {
                return h.CorrectPoint(Request(mode, mount, 0.0f, 0.0f, 0.0f, zoom, 0, 0, 0, sizeMode), x, y);
            },
            py::arg("mode"), py::arg("mount"), py::arg("x"), py::arg("y"), py::arg("zoom"), py::arg("size_mode"),
            "QmAlgo_FCU_CorrectPoint: (x, y, zoom used).")
        .def_property("threads", &Handle::Threads, &Handle::SetThreads,
                      "Threads the library works on (QmAlgo_FCU_SetExecutor); set 0 for one per core.")
        .def(
            "rectilinear",
            [](Handle &h, py::handle frame, const std::string &format, const std::string &out, bool fullRange,
               const RectArgs &request) { return h.Rectilinear(frame, format, out, fullRange, RectRequest(request)); },
            py::arg("frame"), py::arg("format"), py::arg("out"), py::arg("full_range"), py::arg("request"),
            "QmAlgo_FCU_ProcessRectilinear: the rectilinear view of a frame.")
        .def(
            "rectilinear_point",
            [](Handle &h, int32_t direction, float x, float y, const RectArgs &request) {
                return h.RectilinearPoint(RectRequest(request), direction, x, y);
            },
            py::arg("direction"), py::arg("x"), py::arg("y"), py::arg("request"),
            "QmAlgo_FCU_RectilinearPoint: (x, y).")
        .def(
            "rectilinear_outline",
            [](Handle &h, int32_t target, const RectArgs &request) {
                return h.RectilinearOutline(RectRequest(request), target);
            },
            py::arg("target"), py::arg("request"), "QmAlgo_FCU_RectilinearOutline: a list of (N, 2) float32 arrays.");

    m.def("bgr_to_i420", &BGRToI420Array, py::arg("bgr"), py::arg("full_range") = false,
          "BGR (H, W, 3) to one I420 block (H * 3 / 2, W), with libyuv.");
    m.def("i420_to_bgr", &I420ToBGRArray, py::arg("i420"), py::arg("full_range") = false,
          "One I420 block (H * 3 / 2, W) to BGR (H, W, 3), with libyuv.");
    m.attr("HAS_DETECTOR") = kHasDetector;
    m.def("detect_circle", &DetectCircle, py::arg("frame"), py::arg("format"), py::arg("width"), py::arg("height"),
          py::arg("full_range"),
          "QmAlgo_FCU_DetectCircle on the luma plane of a frame: a dict of FCU_CIRCLE_S's fields.");
}
