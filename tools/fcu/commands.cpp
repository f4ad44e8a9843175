// The view, outline, point and info subcommands.
#include "commands.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "detect.h"
#include "draw.h"
#include "error.h"
#include "library.h"
#include "media.h"
#include "notes.h"
#include "progress.h"

namespace fcu {
namespace {

using FrameFn = std::function<void(const Frame &in, Frame &out)>;

// A bounded queue of frames between two stages of a pipelined run. Close:
// no more frames will come (the reader drains what is queued); Cancel: the
// run is over, both sides stop at once.
class FrameQueue {
  public:
    // Carries out the view, outline, point and info commands. RunView and RunOutline check the
    // output, open the source, settle the circle's rectangle, build a handle and give Transcode a
    // callback that makes one output frame from one input frame. Transcode calls it in a plain
    // loop or, for a video with several threads, through TranscodePipelined, whose reader,
    // correction and writer pass frames along in FrameQueue objects while FirstError carries a
    // failure across threads. RunPoint and RunInfo need only a size and a rectangle, and print one
    // result as text or JSON.
    explicit FrameQueue(size_t capacity) : capacity_(capacity) {}

    bool Push(Frame &&frame)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Waiting for room holds a fast stage to the pace of the next one and bounds the memory in
        // use. Cancel ends the wait too; the frame then stays with the caller.
        changed_.wait(lock, [&] { return cancelled_ || frames_.size() < capacity_; });
        if (cancelled_)
            return false;
        frames_.push_back(std::move(frame));
        // One condition variable serves the waits for room, for a frame and for the end, so every
        // waiter is woken and tests its own condition again.
        changed_.notify_all();
        return true;
    }
    bool Pop(Frame &frame)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return cancelled_ || closed_ || !frames_.empty(); });
        // After Close the queued frames still come out, and false follows once the queue is empty.
        // After Cancel the answer is false even with frames queued.
        if (cancelled_ || frames_.empty())
            return false;
        frame = std::move(frames_.front());
        frames_.pop_front();
        changed_.notify_all();
        return true;
    }
    // Keeps a frame to reuse unless the queue is full; never waits.
    void Offer(Frame &&frame)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // When the pool is full the frame is not moved from, and its buffer is left to the caller.
        if (frames_.size() < capacity_) {
            frames_.push_back(std::move(frame));
            changed_.notify_all();
        }
    }
    // A frame to reuse, if one is queued; never waits.
    void TryPop(Frame &frame)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With an empty pool the frame stays as it was passed in, so a stage simply goes on with
        // its own empty Frame.
        if (!frames_.empty()) {
            frame = std::move(frames_.front());
            frames_.pop_front();
            changed_.notify_all();
        }
    }
    void Close()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    void Cancel()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }

  private:
    size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> frames_;
    bool closed_ = false;
    bool cancelled_ = false;
};

// The first failure of any stage of a pipelined run, rethrown when all have stopped.
class FirstError {
  public:
    void Keep(std::exception_ptr error)
    {
        // The reader and the writer can fail at the same moment; whichever gets the lock first is
        // reported and the later error is dropped.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_)
            error_ = error;
    }
    void Rethrow()
    {
        // Read without the mutex: TranscodePipelined calls this after joining both threads, so no
        // Keep can still be running.
        if (error_)
            std::rethrow_exception(error_);
    }

  private:
    std::mutex mutex_;
    std::exception_ptr error_;
};

// Reading (and the conversion of pictures to YUV), the correction and the
// writing (and the conversion to RGB) of a video, each on a thread of its
// own, two frames queued between them: the next frame is read and the last
// one written while this one is corrected. Frames stay in order, since each
// stage takes them one after another. Buffers go back to the stage that
// fills them, so a long run allocates no frame after the first few.
void TranscodePipelined(FrameSource &source, FrameSink &sink, Progress &progress, const FrameFn &fn)
{
    constexpr size_t kQueued = 2;
    // Up to four frames of a kind are in use at once, two queued, one being filled and one being
    // consumed, hence pools with two slots more than the queues.
    FrameQueue read(kQueued), corrected(kQueued), freeIn(kQueued + 2), freeOut(kQueued + 2);
    FirstError error;
    std::atomic<int64_t> framesRead{0};
    std::atomic<bool> readerGone{false};

    // This thread alone calls source.Next, which keeps the frames in order and needs no lock
    // around the source.
    std::thread reader([&] {
        try {
            for (;;) {
                Frame in;
                freeIn.TryPop(in);
                if (!source.Next(in))
                    break;
                ++framesRead;
                // False means that the correction or the writer has cancelled the run, so reading
                // on would be wasted.
                if (!read.Push(std::move(in)))
                    break;
                if (sink.SingleFrame())
                    break;
            }
        } catch (...) {
            error.Keep(std::current_exception());
            // Cancelling this queue makes the correction's Push and the writer's Pop return false,
            // so both stop instead of working through what was already read.
            corrected.Cancel();
        }
        // Reached after a normal end and after a failure alike. Without it the correction would
        // wait in Pop forever.
        read.Close();
    });
    std::thread writer([&] {
        try {
            Frame out;
            while (corrected.Pop(out)) {
                if (!sink.Write(out)) {
                    readerGone = true; // the reader of standard output has stopped
                    // Both queues are cancelled, since the reader may be waiting in the first one
                    // and the correction in either.
                    read.Cancel();
                    corrected.Cancel();
                    break;
                }
                progress.Step();
                // The buffer goes back only after Write has returned, so the correction cannot
                // overwrite a picture still being written.
                freeOut.Offer(std::move(out));
            }
        } catch (...) {
            error.Keep(std::current_exception());
            read.Cancel();
            corrected.Cancel();
        }
    });
    // The correction runs on the calling thread, so fn is called from one thread only and may keep
    // state between frames, as RunView's callback does.
    try {
        Frame in;
        while (read.Pop(in)) {
            Frame out;
            freeOut.TryPop(out);
            fn(in, out);
            // Set after fn, which may replace the whole output frame, and before the input goes
            // back to the pool and may be filled again.
            out.pts = in.pts;
            freeIn.Offer(std::move(in));
            if (!corrected.Push(std::move(out)))
                break;
        }
    } catch (...) {
        error.Keep(std::current_exception());
        // Releases a reader waiting for room. The writer still drains what was corrected so far,
        // but Rethrow comes before Commit, so the output is not completed.
        read.Cancel();
    }
    // The writer leaves its loop only when this queue is closed or cancelled, so joining it before
    // this call would hang.
    corrected.Close();
    // A reader blocked on a full queue after the correction stopped early.
    writer.join();
    // After a normal end the reader has already left its loop and this changes nothing.
    read.Cancel();
    reader.join();
    // The order of these checks matters: a failure wins over a stopped reader, and a stopped
    // reader over an empty stream, which may only look empty because the run was cut short.
    error.Rethrow();
    if (readerGone)
        return;
    if (framesRead == 0)
        throw Error(source.name + ": the stream holds no frame");
    sink.Commit();
}

// Reads every frame of the source, turns it into an output frame and writes
// it, timestamp kept. A PNG or JPEG output takes the first frame. When the
// reader of a stream output goes away, the run ends there, successfully.
void Transcode(FrameSource &source, const std::string &output, bool fullRange, const OutputSettings &settings,
               const FrameFn &fn)
{
    std::unique_ptr<FrameSink> sink = CreateOutput(output, source.info, fullRange, settings);
    Progress progress(source.video, source.totalFrames);
    // A still picture or a one-frame output gains nothing from the pipeline, which would read
    // frames ahead that are never used.
    if (ThreadCount() > 1 && source.video && !sink->SingleFrame()) {
        TranscodePipelined(source, *sink, progress, fn);
        progress.Finish();
        return;
    }
    // Declared outside the loop so that both buffers can be used again for the next frame.
    Frame in, out;
    int64_t frames = 0;
    while (source.Next(in)) {
        fn(in, out);
        out.pts = in.pts;
        if (!sink->Write(out)) {
            progress.Finish();
            return; // the reader has stopped
        }
        ++frames;
        progress.Step();
        if (sink->SingleFrame())
            break;
    }
    // Tested before Commit, so an empty stream ends in an error and not in a finished output
    // without a picture.
    if (frames == 0)
        throw Error(source.name + ": the stream holds no frame");
    sink->Commit();
    progress.Finish();
}

OutputSettings ToOutputSettings(const ViewSettings &s)
{
    OutputSettings o;
    o.format = s.format;
    o.jpegQuality = s.picture.Quality();
    o.encoder = s.encoder;
    return o;
}

// Refuses, before any work, an output that cannot be written as asked.
void CheckOutputOf(const ViewSettings &s, const std::string &output)
{
    const OutputFormat format = OutputFormatOf(output, s.format);
    // A dash without a format means Y4M on standard output, so the check is given a name that says
    // so instead of the bare dash.
    CheckPictureSettings(s.picture, format, output == "-" && !s.format ? "-o - (Y4M)" : output);
    CheckOutput(output, ToOutputSettings(s));
}

std::string JsonNumber(float v)
{
    // JSON has no notation for infinity or NaN, so such a value is written as null.
    return std::isfinite(v) ? FormatFloat(v) : "null";
}

std::string JsonString(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            // The escape is six characters long, so with its terminator it fits the buffer.
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

Size SourceSize(const std::optional<Size> &size, const std::string &input)
{
    // The input wins when both are given, and the size is then only passed on to OpenInput. The
    // source is opened just for this and closed again at the end of the statement.
    if (!input.empty())
        return OpenInput(input, size, false)->size;
    if (size)
        return *size;
    throw UsageError("give the source size with --size WxH or an INPUT image or video to take it from");
}

void RunView(const ViewSettings &s, const std::string &input, const std::string &output)
{
    // An unknown output format, or a quality for a format without one, is
    // refused before any work.
    CheckOutputOf(s, output);
    // A copy, because ResolveRect overwrites an automatic rectangle with the detected one. The
    // handle must therefore be built after that call.
    Rect rect = s.rect;
    std::unique_ptr<FrameSource> source = ResolveRect(OpenInput(input, s.rawSize, s.fullRange), rect);
    const Handle handle(source->size, rect, IsTableView(s.view), source->name);
    source->LendPlanes(); // every frame goes to RenderView or RenderRectilinear only
    if (s.view == View::Rectilinear) {
        // Built once, since every frame is corrected with the same view.
        const FCU_RECTILINEAR_S request = MakeRectilinearRequest(s);
        Transcode(*source, output, s.fullRange || source->info.fullRange, ToOutputSettings(s),
                  [&](const Frame &in, Frame &out) {
                      RenderRectilinear(handle, in, request, out);
                      FitPicture(s.picture, out);
                  });
        return;
    }
    const FCU_PROC_PARAM_S request = MakeRequest(s, s.view);
    // Captured by reference to give the size note once per run and not for each frame. Neither way
    // of running Transcode calls the callback from two threads.
    bool first = true;
    Transcode(*source, output, s.fullRange || source->info.fullRange, ToOutputSettings(s),
              [&](const Frame &in, Frame &out) {
                  // The real size of a PTZ view is known only after rendering, and the note must
                  // compare it before FitPicture can change it.
                  RenderView(handle, in, request, out);
                  if (first && s.view == View::Ptz && s.outSizeGiven && !s.maxWindow &&
                      (out.width != s.outSize.width || out.height != s.outSize.height))
                      Note("--out-size " + std::to_string(s.outSize.width) + "x" + std::to_string(s.outSize.height) +
                           ": the view is " + std::to_string(out.width) + " x " + std::to_string(out.height));
                  first = false;
                  FitPicture(s.picture, out);
              });
}

void RunOutline(const ViewSettings &s, View onto, const std::string &input, const std::string &output)
{
    if (onto != View::Source && onto != View::Pano360 && onto != View::Lookup)
        throw UsageError(std::string("--onto ") + ViewName(onto) +
                         ": outlines are drawn onto source, pano360 or lookup");
    CheckOutputOf(s, output);
    Rect rect = s.rect;
    std::unique_ptr<FrameSource> source = ResolveRect(OpenInput(input, s.rawSize, s.fullRange), rect);
    // Tables are asked for only when the background is a panorama or the lookup view; drawing onto
    // the source does without them.
    Handle handle(source->size, rect, onto != View::Source, source->name);
    handle.EnableOutlines();
    ViewSettings unturned = s;
    unturned.angle = 0.0f; // outlines are traced on the panorama as it lies
    if (s.view == View::Rectilinear && onto == View::Lookup)
        throw UsageError("--onto lookup: a rectilinear view's outline is drawn onto source or pano360");
    // Traced once, before the first frame: the view does not change during the run, so the same
    // lines are drawn on every picture.
    const std::vector<Polyline> lines =
        s.view == View::Rectilinear
            ? TraceRectilinearOutline(handle, MakeRectilinearRequest(s),
                                      onto == View::Source ? FCU_RECT_OUTLINE_SOURCE : FCU_RECT_OUTLINE_PANO360)
            : TraceOutline(handle, MakeRequest(unturned, onto));
    // Made from the same unturned settings as the trace, so that the picture and the lines on it
    // share one orientation.
    const FCU_PROC_PARAM_S background = MakeRequest(unturned, onto);
    // Used both for the output and for drawing, so the outline's colour is converted in the range
    // the picture is written in.
    const bool fullRange = s.fullRange || source->info.fullRange;
    Transcode(*source, output, fullRange, ToOutputSettings(s), [&](const Frame &in, Frame &out) {
        // The input is const and its buffer is used again, so the lines go onto a copy.
        if (onto == View::Source)
            out = in;
        else
            RenderView(handle, in, background, out);
        // The outline's points are fractions of the view: drawn after the
        // scaling, its lines keep their width on the picture as written.
        FitPicture(s.picture, out);
        DrawPolylines(out, lines, kOutlineColour, fullRange, LineWidthFor(out));
    });
}

void RunPoint(const PointSettings &s)
{
    Size size;
    Rect rect = s.rect;
    // Settles both values: the size from the input or --size, and a detected rectangle in place of
    // an automatic one.
    SizeAndRect(s.size, s.input, rect, size);
    const std::string what =
        s.input.empty() ? "--size " + std::to_string(size.width) + "x" + std::to_string(size.height) : s.input;
    const Handle handle(size, rect, false, what);
    FCU_POINTF_S result{0.0f, 0.0f};
    std::string toName;
    // Only the --correct branch replaces this; the others report the zoom as it was given.
    float zoomUsed = s.zoom;
    if (s.from == PointView::Rectilinear || s.to == PointView::Rectilinear) {
        // One end must be the fisheye frame, so rectilinear to rectilinear is refused here as
        // well, and so is --correct.
        if (s.correct || (s.from != PointView::Fisheye && s.to != PointView::Fisheye))
            throw UsageError("a rectilinear point converts to or from fisheye (source-frame fractions)");
        const FCU_RECTILINEAR_S req = MakeRectilinearRequest(s.view);
        const FCU_POINTF_S in{s.point.x, s.point.y};
        // The test above leaves fisheye at one end, so the starting view alone decides the
        // direction.
        const int32_t dir = s.from == PointView::Rectilinear ? FCU_RECT_VIEW_TO_FISH : FCU_RECT_FISH_TO_VIEW;
        const int32_t ret = QmAlgo_FCU_RectilinearPoint(handle.get(), &req, dir, &in, &result);
        if (ret != 0)
            throw Error(what + ": the library refuses to convert the point " + FormatFloat(s.point.x) + "," +
                        FormatFloat(s.point.y) + " for the " + DescribeRectilinear(req) + ": " + LibraryError(ret));
        toName = PointViewName(s.to);
    } else if (s.correct) {
        if (s.from != PointView::Fisheye)
            throw UsageError(std::string("--from ") + PointViewName(s.from) +
                             ": --correct takes a point of the fisheye frame");
        FCU_PROC_PARAM_S req{};
        req.iMountType = MountCode(s.mount);
        req.iViewMode = ViewModeCode(s.correctView);
        req.f32Zoom = s.zoom;
        req.iSizeMode = s.maxWindow ? FCU_SIZE_MODE_MAX : 0;
        const FCU_POINTF_S in{s.point.x, s.point.y};
        const int32_t ret = QmAlgo_FCU_CorrectPoint(handle.get(), &req, &in, &result);
        if (ret != 0)
            throw Error(what + ": the library refuses to correct the point for the " + ViewName(s.correctView) +
                        " view (" + MountName(s.mount) + " mount): " + LibraryError(ret));
        // Taken from the request after the call, so the JSON shows the zoom the request then holds
        // and not simply the option's value.
        zoomUsed = req.f32Zoom;
        toName = ViewName(s.correctView);
    } else {
        FCU_POINT_PARAM_S req{};
        req.iMountType = MountCode(s.mount);
        req.f32PosX = s.point.x;
        req.f32PosY = s.point.y;
        req.iSrcMode = PointViewCode(s.from);
        req.iDstMode = PointViewCode(s.to);
        // This request takes the zoom as an integer in ten-thousandths: 1.5 becomes 15000.
        // Rounding matters because 2.3 as a float lies just below 2.3 and truncation would give
        // 22999.
        req.iZoom = static_cast<int32_t>(std::lround(static_cast<double>(s.zoom) * 10000.0));
        req.iSizeMode = s.maxWindow ? FCU_SIZE_MODE_MAX : 0;
        const int32_t ret = QmAlgo_FCU_Point_Transform(handle.get(), &req, &result);
        if (ret != 0)
            throw Error(what + ": the library refuses to convert the point " + FormatFloat(s.point.x) + "," +
                        FormatFloat(s.point.y) + " from " + PointViewName(s.from) + " to " + PointViewName(s.to) +
                        " (" + MountName(s.mount) + " mount): " + LibraryError(ret));
        toName = PointViewName(s.to);
    }

    if (s.json) {
        std::printf("{\"from\": %s, \"to\": %s, \"mount\": %s, \"correct\": %s, \"x\": %s, \"y\": %s, "
                    "\"result_x\": %s, \"result_y\": %s, \"zoom\": %s}\n",
                    JsonString(PointViewName(s.from)).c_str(), JsonString(toName).c_str(),
                    JsonString(MountName(s.mount)).c_str(), s.correct ? "true" : "false", JsonNumber(s.point.x).c_str(),
                    JsonNumber(s.point.y).c_str(), JsonNumber(result.f32X).c_str(), JsonNumber(result.f32Y).c_str(),
                    JsonNumber(zoomUsed).c_str());
    } else {
        std::printf("%s %s,%s -> %s%s %s,%s\n", PointViewName(s.from), FormatFloat(s.point.x).c_str(),
                    FormatFloat(s.point.y).c_str(), toName.c_str(), s.correct ? " (corrected)" : "",
                    FormatFloat(result.f32X).c_str(), FormatFloat(result.f32Y).c_str());
    }
}

void RunInfo(const InfoSettings &s)
{
    Size size;
    Rect rect = s.rect;
    SizeAndRect(s.size, s.input, rect, size);
    const std::string what =
        s.input.empty() ? "--size " + std::to_string(size.width) + "x" + std::to_string(size.height) : s.input;
    // Configured as for the table views; a circle too small for the tables
    // is still described, without them.
    std::unique_ptr<Handle> handle;
    // A failed first attempt, whatever its cause, is repeated without tables. If that fails too,
    // its Error goes to the caller.
    try {
        handle = std::make_unique<Handle>(size, rect, true, what);
    } catch (const Error &) {
        handle = std::make_unique<Handle>(size, rect, false, what);
    }
    const FCU_GEOMETRY_S &g = handle->Geometry();
    // Integer steps for 1.4 times the radius, rounded down to a multiple of 8, and 0.8 times the
    // radius, rounded down to a multiple of 4. A radius of 507 gives 709 and then 704 for the
    // width, 405 and then 404 for the height.
    const int32_t maxW = (((14 * g.iRadius) / 10) / 8) * 8;
    const int32_t maxH = (((8 * g.iRadius) / 10) / 4) * 4;

    // The JSON and the text report are built from the same values, so a field added to one usually
    // belongs in the other.
    if (s.json) {
        std::printf("{\"source_width\": %d, \"source_height\": %d, \"rect\": [%s, %s, %s, %s], "
                    "\"work_width\": %d, \"work_height\": %d, \"elliptic\": %s, "
                    "\"crop_x\": %d, \"crop_y\": %d, \"crop_width\": %d, \"crop_height\": %d, "
                    "\"center_x\": %d, \"center_y\": %d, \"radius\": %d, \"radius_use\": %d, "
                    "\"square_x\": %d, \"square_y\": %d, \"square_side\": %d, "
                    "\"ptz_plane_width\": %d, \"ptz_plane_height\": %d, \"wall_plane_side\": %d, "
                    "\"ptz_max_width\": %d, \"ptz_max_height\": %d, "
                    "\"pano_width\": %d, \"pano_height\": %d, \"pano_view_width\": %d, \"pano_view_height\": %d, "
                    "\"pano180_width\": %d, \"pano180_height\": %d, "
                    "\"lookup_width\": %d, \"lookup_height\": %d, \"has_tables\": %s}\n",
                    g.iSrcWidth, g.iSrcHeight, JsonNumber(rect.left).c_str(), JsonNumber(rect.right).c_str(),
                    JsonNumber(rect.top).c_str(), JsonNumber(rect.bottom).c_str(), g.iWorkWidth, g.iWorkHeight,
                    g.iElliptic ? "true" : "false", g.iCropX, g.iCropY, g.iCropW, g.iCropH, g.iCenterX, g.iCenterY,
                    g.iRadius, g.iRadiusUse, g.iSquareX, g.iSquareY, g.iSquareSide, g.iPtzPlaneW, g.iPtzPlaneH,
                    g.iWallPlaneSide, maxW, maxH, g.iPanoWidth, g.iPanoHeight, g.iPanoViewWidth, g.iPanoViewHeight,
                    g.iPanoViewWidth / 2, 2 * g.iPanoViewHeight, g.iLookupWidth, g.iLookupHeight,
                    g.iHasTables ? "true" : "false");
        return;
    }
    std::printf("source           %d x %d\n", g.iSrcWidth, g.iSrcHeight);
    std::printf("circle rectangle %s (left, right, top, bottom)\n", FormatRect(rect).c_str());
    std::printf("working frame    %d x %d, %s\n", g.iWorkWidth, g.iWorkHeight,
                g.iElliptic ? "elliptic (an anamorphic circle, stretched back to the crop window)" : "circular");
    std::printf("crop window      (%d, %d) %d x %d in the source\n", g.iCropX, g.iCropY, g.iCropW, g.iCropH);
    std::printf("circle           centre (%d, %d), radius %d, usable radius %d\n", g.iCenterX, g.iCenterY, g.iRadius,
                g.iRadiusUse);
    std::printf("square           (%d, %d), side %d\n", g.iSquareX, g.iSquareY, g.iSquareSide);
    std::printf("ptz planes       %d x %d (ceiling, desktop), %d x %d (wall)\n", g.iPtzPlaneW, g.iPtzPlaneH,
                g.iWallPlaneSide, g.iWallPlaneSide);
    std::printf("largest ptz      %d x %d\n", maxW, maxH);
    std::printf("pano360          %d x %d (points and outlines: %d x %d)\n", g.iPanoViewWidth, g.iPanoViewHeight,
                g.iPanoWidth, g.iPanoHeight);
    // Derived from the 360 degree view: half its width and twice its height, so the pixel count
    // stays the same. A 2048 x 512 view gives 1024 x 1024.
    std::printf("pano180          %d x %d\n", g.iPanoViewWidth / 2, 2 * g.iPanoViewHeight);
    std::printf("lookup           %d x %d\n", g.iLookupWidth, g.iLookupHeight);
    std::printf("tables           %s\n",
                g.iHasTables ? "yes" : "no (the circle is too small for the panoramas and the lookup-table view)");
}

} // namespace fcu
