// The fcucorrect element through GstHarness: every view of every mount
// gives the library's own bytes (called directly on the same contiguous
// I420 frame), whether the frame comes as tight I420, padded I420 or padded
// NV12; the output caps carry the sizes the library derives; properties
// changed while playing apply at the next buffer, renegotiating when the
// size changes; bad input ends in refusals and errors, never a stray read.
// The element's threads (the Threads* tests, a real pool) give the bytes of
// one thread whatever the count, changed between or during frames.
#include <gst/check/gstharness.h>
#include <gst/controller/gstdirectcontrolbinding.h>
#include <gst/controller/gstinterpolationcontrolsource.h>
#include <gst/gst.h>
#include <gst/video/navigation.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "jpeg_luma.h"
#include "qm_algo_fcu.h"

namespace {

// A contiguous I420 frame: three planes of rows back to back.
struct Planes {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> y, u, v;
    int Wc() const { return (w + 1) >> 1; }
    int Hc() const { return (h + 1) >> 1; }
};

Planes RandomFrame(int w, int h, uint32_t seed)
{
    Planes f;
    f.w = w;
    f.h = h;
    uint32_t s = seed;
    auto next = [&s]() {
        s = s * 1664525u + 1013904223u;
        return static_cast<uint8_t>(s >> 24);
    };
    f.y.resize(static_cast<size_t>(w) * h);
    f.u.resize(static_cast<size_t>(f.Wc()) * f.Hc());
    f.v.resize(f.u.size());
    for (auto &b : f.y)
        b = next();
    for (auto &b : f.u)
        b = next();
    for (auto &b : f.v)
        b = next();
    return f;
}

size_t I420Bytes(int64_t w, int64_t h)
{
    return static_cast<size_t>(w * h + 2 * (((w + 1) >> 1) * ((h + 1) >> 1)));
}

struct Settings {
    const char *mount = "ceiling";
    const char *view = "pano360";
    const char *rect = "0,1,0,1";
    float angle = 0.0f;
    float ptzX = 0.5f;
    float ptzY = 0.25f;
    float zoom = 1.0f;
    int outW = 640;
    int outH = 480;
    bool maxWindow = false;
    int channel = 0;
    const char *lens = "equidistant";
    float lensFov = 180.0f;
    float pan = 0.0f;
    float tilt = 45.0f;
    float roll = 0.0f;
    float hfov = 90.0f;
    int threads = 1;
};

int32_t LensCode(const std::string &l)
{
    return l == "equisolid"       ? FCU_LENS_EQUISOLID
           : l == "stereographic" ? FCU_LENS_STEREOGRAPHIC
           : l == "orthographic"  ? FCU_LENS_ORTHOGRAPHIC
                                  : FCU_LENS_EQUIDISTANT;
}

int32_t MountCode(const std::string &m)
{
    return m == "wall" ? FCU_MOUNT_WALL : m == "desktop" ? FCU_MOUNT_DESKTOP : FCU_MOUNT_CEILING;
}

int32_t ViewCode(const std::string &v)
{
    if (v == "source")
        return FCU_MODE_SOURCE;
    if (v == "pano360")
        return FCU_MODE_PANO360;
    if (v == "pano180")
        return FCU_MODE_PANO180;
    if (v == "ptz")
        return FCU_MODE_PTZ;
    return FCU_MODE_REMAP;
}

std::vector<float> ParseRect(const char *text)
{
    std::vector<float> r;
    std::string s = text;
    size_t p = 0;
    while (p <= s.size()) {
        size_t q = s.find(',', p);
        if (q == std::string::npos)
            q = s.size();
        r.push_back(std::stof(s.substr(p, q - p)));
        p = q + 1;
    }
    return r;
}

// A handle configured as `fcu` configures one (with tables) for a frame's
// size and a rectangle; controlled once when outlines are wanted.
void *LibraryHandle(const Planes &frame, const char *rectText, bool outlines = false)
{
    const std::vector<float> rect = ParseRect(rectText);
    void *handle = QmAlgo_FCU_Creat(1);
    EXPECT_NE(handle, nullptr);
    FCU_INIT_PARAM_S init{};
    init.iSrcWidth = frame.w;
    init.iSrcHeight = frame.h;
    init.iTableMode = 1;
    init.f32Left = rect[0];
    init.f32Right = rect[1];
    init.f32Top = rect[2];
    init.f32Bottom = rect[3];
    EXPECT_EQ(QmAlgo_FCU_Init(handle, &init), 0);
    if (outlines) {
        init.iTableMode = 0;
        EXPECT_EQ(QmAlgo_FCU_Ctrl(handle, &init), 0);
    }
    return handle;
}

// The library's rectilinear request of the settings, at the size the
// element gives it (even sides).
FCU_RECTILINEAR_S RectRequestOf(const Settings &s)
{
    FCU_RECTILINEAR_S req{};
    req.iMountType = MountCode(s.mount);
    req.iChannel = s.channel;
    req.iLens = LensCode(s.lens);
    req.f32LensFov = s.lensFov;
    req.f32Pan = s.pan;
    req.f32Tilt = s.tilt;
    req.f32Roll = s.roll;
    req.f32HFov = s.hfov;
    req.iOutWidth = s.outW & ~1;
    req.iOutHeight = s.outH & ~1;
    return req;
}

// The rectilinear view of the library called directly on the contiguous
// frame into a contiguous I420 result.
Planes LibraryRectilinear(const Planes &src, const Settings &s)
{
    void *handle = LibraryHandle(src, s.rect);
    FCU_RECTILINEAR_S req = RectRequestOf(s);
    Planes res;
    res.w = req.iOutWidth;
    res.h = req.iOutHeight;
    res.y.resize(static_cast<size_t>(res.w) * res.h);
    res.u.resize(static_cast<size_t>(res.Wc()) * res.Hc());
    res.v.resize(res.u.size());
    Planes copy = src;
    FCU_FRAME_S in{
        FCU_FORMAT_I420, src.w, src.h, {src.w, src.Wc(), src.Wc()}, {copy.y.data(), copy.u.data(), copy.v.data()}};
    FCU_FRAME_S out{
        FCU_FORMAT_I420, res.w, res.h, {res.w, res.Wc(), res.Wc()}, {res.y.data(), res.u.data(), res.v.data()}};
    EXPECT_EQ(QmAlgo_FCU_ProcessRectilinear(handle, &in, &req, &out), 0);
    QmAlgo_FCU_Release(handle);
    return res;
}

// The library called directly on the contiguous frame, as `fcu view` calls it.
Planes LibraryView(const Planes &src, const Settings &s)
{
    if (std::string(s.view) == "rectilinear")
        return LibraryRectilinear(src, s);
    void *handle = LibraryHandle(src, s.rect);
    FCU_GEOMETRY_S g{};
    EXPECT_EQ(QmAlgo_FCU_GetGeometry(handle, &g), 0);

    FCU_PROC_PARAM_S req{};
    req.iMountType = MountCode(s.mount);
    req.iViewMode = ViewCode(s.view);
    req.iPtzChannel = s.channel;
    req.f32PosX = s.ptzX;
    req.f32PosY = s.ptzY;
    req.f32Zoom = s.zoom;
    req.iOutWidth = s.outW;
    req.iOutHeight = s.outH;
    req.f32Angle = s.angle;
    req.iSizeMode = s.maxWindow ? FCU_SIZE_MODE_MAX : 0;

    const int64_t r = g.iRadius;
    const size_t bound = std::max({I420Bytes(src.w, src.h), I420Bytes(g.iPanoViewWidth, g.iPanoViewHeight),
                                   I420Bytes(g.iLookupWidth, g.iLookupHeight),
                                   I420Bytes(std::max<int64_t>((((14 * r) / 10) / 8) * 8, (s.outW / 8) * 8),
                                             std::max<int64_t>((((8 * r) / 10) / 4) * 4, s.outH))});
    std::vector<uint8_t> buffer(bound);
    Planes copy = src;
    FCU_IMAGE_S in{src.w, src.h, copy.y.data(), copy.u.data(), copy.v.data()};
    FCU_IMAGE_S out{};
    out.pu8Y = buffer.data();
    FCU_PROC_OUT_S record{};
    record.pstImage = &out;
    EXPECT_EQ(QmAlgo_FCU_Process(handle, &in, &req, &record), 0);
    QmAlgo_FCU_Release(handle);

    Planes res;
    res.w = out.iWidth;
    res.h = out.iHeight;
    const size_t luma = static_cast<size_t>(res.w) * res.h;
    const size_t chroma = static_cast<size_t>(res.Wc()) * res.Hc();
    res.y.assign(out.pu8Y, out.pu8Y + luma);
    if (req.iViewMode == FCU_MODE_SOURCE) {
        // The copy holds (W * H) / 4 bytes of each chroma plane; for odd
        // sides the rest of the plane is the source's own, as fcu writes it.
        const size_t copied = std::min(chroma, luma / 4);
        res.u.assign(out.pu8U, out.pu8U + copied);
        res.u.insert(res.u.end(), src.u.begin() + static_cast<std::ptrdiff_t>(copied), src.u.end());
        res.v.assign(out.pu8V, out.pu8V + copied);
        res.v.insert(res.v.end(), src.v.begin() + static_cast<std::ptrdiff_t>(copied), src.v.end());
    } else {
        res.u.assign(out.pu8U, out.pu8U + chroma);
        res.v.assign(out.pu8V, out.pu8V + chroma);
    }
    return res;
}

// I420Padded gives U and V different strides (the element gathers its
// chroma for the table views); I420PaddedShared gives them one stride, which
// the library reads in place for every view.
enum class Layout { I420Tight, I420Padded, I420PaddedShared, NV12Padded };

const char *FormatOf(Layout l)
{
    return l == Layout::NV12Padded ? "NV12" : "I420";
}

// A buffer of exactly `size` bytes of its own heap block (GStreamer's
// allocator leaves room after the data), so that AddressSanitizer sees a
// read one byte past its end.
GstBuffer *ExactBuffer(size_t size)
{
    return gst_buffer_new_wrapped(g_malloc(size), size);
}

// The frame as a buffer of the layout, its planes at odd offsets and strides
// with junk in the padding, the buffer ending at the last byte of the last
// plane so that any read past it is caught under AddressSanitizer.
GstBuffer *MakeBuffer(const Planes &f, Layout layout)
{
    const int wc = f.Wc();
    const int hc = f.Hc();
    if (layout == Layout::I420Tight) {
        GstVideoInfo info;
        gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, f.w, f.h);
        GstBuffer *buf = ExactBuffer(GST_VIDEO_INFO_SIZE(&info));
        GstVideoFrame frame;
        EXPECT_TRUE(gst_video_frame_map(&frame, &info, buf, GST_MAP_WRITE));
        const std::vector<uint8_t> *planes[3] = {&f.y, &f.u, &f.v};
        for (int p = 0; p < 3; ++p) {
            const int cols = p == 0 ? f.w : wc;
            const int rows = p == 0 ? f.h : hc;
            for (int r = 0; r < rows; ++r)
                std::memcpy(static_cast<uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p)) +
                                static_cast<size_t>(r) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p),
                            planes[p]->data() + static_cast<size_t>(r) * cols, cols);
        }
        gst_video_frame_unmap(&frame);
        return buf;
    }
    const bool nv12 = layout == Layout::NV12Padded;
    const int nplanes = nv12 ? 2 : 3;
    gint strides[GST_VIDEO_MAX_PLANES] = {};
    gsize offsets[GST_VIDEO_MAX_PLANES] = {};
    strides[0] = f.w + 37;
    strides[1] = (nv12 ? 2 * wc : wc) + 21;
    strides[2] = layout == Layout::I420PaddedShared ? strides[1] : wc + 13;
    offsets[0] = 11;
    offsets[1] = offsets[0] + static_cast<gsize>(strides[0]) * f.h + 5;
    offsets[2] = offsets[1] + static_cast<gsize>(strides[1]) * hc + 3;
    const int last = nplanes - 1;
    const gsize lastRow = nv12 ? static_cast<gsize>(2 * wc) : static_cast<gsize>(wc);
    const gsize size = offsets[last] + static_cast<gsize>(strides[last]) * (hc - 1) + lastRow;
    std::vector<uint8_t> bytes(size, 0xE5);
    for (int r = 0; r < f.h; ++r)
        std::memcpy(bytes.data() + offsets[0] + static_cast<size_t>(r) * strides[0],
                    f.y.data() + static_cast<size_t>(r) * f.w, f.w);
    for (int r = 0; r < hc; ++r) {
        const uint8_t *u = f.u.data() + static_cast<size_t>(r) * wc;
        const uint8_t *v = f.v.data() + static_cast<size_t>(r) * wc;
        if (nv12) {
            uint8_t *uv = bytes.data() + offsets[1] + static_cast<size_t>(r) * strides[1];
            for (int x = 0; x < wc; ++x) {
                uv[2 * x] = u[x];
                uv[2 * x + 1] = v[x];
            }
        } else {
            std::memcpy(bytes.data() + offsets[1] + static_cast<size_t>(r) * strides[1], u, wc);
            std::memcpy(bytes.data() + offsets[2] + static_cast<size_t>(r) * strides[2], v, wc);
        }
    }
    GstBuffer *buf = ExactBuffer(bytes.size());
    gst_buffer_fill(buf, 0, bytes.data(), bytes.size());
    gst_buffer_add_video_meta_full(buf, GST_VIDEO_FRAME_FLAG_NONE, nv12 ? GST_VIDEO_FORMAT_NV12 : GST_VIDEO_FORMAT_I420,
                                   f.w, f.h, nplanes, offsets, strides);
    return buf;
}

// An output buffer of the harness's current caps as contiguous I420 planes
// (NV12 chroma taken apart).
Planes ReadOutput(GstHarness *h, GstBuffer *buf)
{
    GstCaps *caps = gst_pad_get_current_caps(h->sinkpad);
    GstVideoInfo info;
    EXPECT_TRUE(gst_video_info_from_caps(&info, caps));
    gst_caps_unref(caps);
    GstVideoFrame frame;
    Planes p;
    if (!gst_video_frame_map(&frame, &info, buf, GST_MAP_READ)) {
        ADD_FAILURE() << "output buffer does not map";
        return p;
    }
    p.w = GST_VIDEO_FRAME_WIDTH(&frame);
    p.h = GST_VIDEO_FRAME_HEIGHT(&frame);
    const int wc = p.Wc();
    const int hc = p.Hc();
    const auto row = [&frame](int plane, int r) {
        return static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane)) +
               static_cast<size_t>(r) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
    };
    for (int r = 0; r < p.h; ++r)
        p.y.insert(p.y.end(), row(0, r), row(0, r) + p.w);
    for (int r = 0; r < hc; ++r) {
        if (GST_VIDEO_FRAME_FORMAT(&frame) == GST_VIDEO_FORMAT_NV12) {
            for (int x = 0; x < wc; ++x) {
                p.u.push_back(row(1, r)[2 * x]);
                p.v.push_back(row(1, r)[2 * x + 1]);
            }
        } else {
            p.u.insert(p.u.end(), row(1, r), row(1, r) + wc);
            p.v.insert(p.v.end(), row(2, r), row(2, r) + wc);
        }
    }
    gst_video_frame_unmap(&frame);
    return p;
}

void ExpectSame(const Planes &got, const Planes &want, const std::string &what)
{
    ASSERT_EQ(got.w, want.w) << what;
    ASSERT_EQ(got.h, want.h) << what;
    EXPECT_TRUE(got.y == want.y) << what << ": Y differs";
    EXPECT_TRUE(got.u == want.u) << what << ": U differs";
    EXPECT_TRUE(got.v == want.v) << what << ": V differs";
}

void Apply(GstElement *e, const Settings &s)
{
    gst_util_set_object_arg(G_OBJECT(e), "mount", s.mount);
    gst_util_set_object_arg(G_OBJECT(e), "view", s.view);
    gst_util_set_object_arg(G_OBJECT(e), "lens", s.lens);
    g_object_set(e, "rect", s.rect, "angle", static_cast<double>(s.angle), "ptz-x", static_cast<double>(s.ptzX),
                 "ptz-y", static_cast<double>(s.ptzY), "zoom", static_cast<double>(s.zoom), "out-width", s.outW,
                 "out-height", s.outH, "max-window", s.maxWindow ? TRUE : FALSE, "channel", s.channel, "lens-fov",
                 static_cast<double>(s.lensFov), "pan", static_cast<double>(s.pan), "tilt", static_cast<double>(s.tilt),
                 "roll", static_cast<double>(s.roll), "hfov", static_cast<double>(s.hfov), "threads", s.threads,
                 nullptr);
}

std::string CapsString(const Planes &f, const char *format)
{
    return "video/x-raw,format=" + std::string(format) + ",width=" + std::to_string(f.w) +
           ",height=" + std::to_string(f.h) + ",framerate=25/1";
}

// A harness around a configured element, fed frames of one layout.
struct Harness {
    Harness(const Settings &s, const Planes &f, Layout layout) : layout_(layout)
    {
        h = gst_harness_new("fcucorrect");
        Apply(h->element, s);
        bus = gst_bus_new();
        gst_element_set_bus(h->element, bus);
        gst_harness_set_src_caps_str(h, CapsString(f, FormatOf(layout)).c_str());
    }
    ~Harness()
    {
        gst_harness_teardown(h);
        gst_object_unref(bus);
    }
    // One frame through; the output as planes (empty when none came out).
    Planes Run(const Planes &f, GstFlowReturn *flow = nullptr)
    {
        GstFlowReturn ret = gst_harness_push(h, MakeBuffer(f, layout_));
        if (flow != nullptr)
            *flow = ret;
        if (ret != GST_FLOW_OK)
            return Planes{};
        GstBuffer *out = gst_harness_try_pull(h);
        if (out == nullptr)
            return Planes{};
        Planes p = ReadOutput(h, out);
        gst_buffer_unref(out);
        return p;
    }
    // The text of the first message of a type on the element's bus, or "".
    std::string Message(GstMessageType type)
    {
        GstMessage *m = gst_bus_pop_filtered(bus, type);
        if (m == nullptr)
            return "";
        GError *err = nullptr;
        gchar *dbg = nullptr;
        if (type == GST_MESSAGE_ERROR)
            gst_message_parse_error(m, &err, &dbg);
        else
            gst_message_parse_warning(m, &err, &dbg);
        std::string text = std::string(err->message) + " / " + (dbg != nullptr ? dbg : "");
        g_error_free(err);
        g_free(dbg);
        gst_message_unref(m);
        return text;
    }
    std::pair<int, int> OutputSize()
    {
        GstCaps *caps = gst_pad_get_current_caps(h->sinkpad);
        int w = 0;
        int hh = 0;
        if (caps != nullptr) {
            GstStructure *st = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(st, "width", &w);
            gst_structure_get_int(st, "height", &hh);
            gst_caps_unref(caps);
        }
        return {w, hh};
    }
    GstHarness *h;
    GstBus *bus;
    Layout layout_;
};

// The element fed `frame` in each layout gives `want`, at its size, on its
// first frame and on the next one (which runs on the handle and tables the
// first built).
void ExpectEveryLayoutGives(const Settings &s, const Planes &frame, const Planes &want,
                            std::initializer_list<Layout> layouts, const std::string &what)
{
    for (Layout layout : layouts) {
        const std::string where = what + " " + FormatOf(layout) +
                                  (layout == Layout::I420Tight          ? " tight"
                                   : layout == Layout::I420PaddedShared ? " padded, one chroma stride"
                                                                        : " padded");
        Harness hx(s, frame, layout);
        ExpectSame(hx.Run(frame), want, where);
        ExpectSame(hx.Run(frame), want, where + " (second frame)");
        EXPECT_EQ(hx.OutputSize(), std::make_pair(want.w, want.h)) << where;
    }
}

struct ViewCase {
    const char *mount;
    const char *view;
    int w;
    int h;
    const char *rect;
    float ptzX;
    float ptzY;
    float zoom;
    bool maxWindow;
    float angle;
};

// Every view of every mount the library serves, on a circle inside a wider
// frame, a circle filling an odd-sided square frame and one large enough
// (radius 360) for the zoom to count.
const ViewCase kViewCases[] = {
    {"ceiling", "source", 480, 360, "0.125,0.875,0,1", 0.5f, 0.25f, 1.0f, false, 0.0f},
    {"ceiling", "pano360", 480, 360, "0.125,0.875,0,1", 0.5f, 0.25f, 1.0f, false, 30.0f},
    {"ceiling", "pano180", 480, 360, "0.125,0.875,0,1", 0.5f, 0.25f, 1.0f, false, -45.0f},
    {"ceiling", "lookup", 480, 360, "0.125,0.875,0,1", 0.5f, 0.25f, 1.0f, false, 0.0f},
    {"ceiling", "ptz", 720, 720, "0,1,0,1", 0.7f, 0.3f, 1.5f, false, 0.0f},
    {"ceiling", "ptz", 720, 720, "0,1,0,1", 0.3f, 0.6f, 1.0f, true, 0.0f},
    {"desktop", "source", 361, 361, "0,1,0,1", 0.5f, 0.25f, 1.0f, false, 0.0f},
    {"desktop", "pano360", 361, 361, "0,1,0,1", 0.5f, 0.25f, 1.0f, false, 90.0f},
    {"desktop", "pano180", 361, 361, "0,1,0,1", 0.5f, 0.25f, 1.0f, false, 0.0f},
    {"desktop", "lookup", 361, 361, "0,1,0,1", 0.5f, 0.25f, 1.0f, false, 0.0f},
    {"desktop", "ptz", 720, 720, "0,1,0,1", 0.2f, 0.5f, 0.7f, false, 0.0f},
    {"wall", "source", 480, 360, "0.125,0.875,0,1", 0.5f, 0.25f, 1.0f, false, 0.0f},
    {"wall", "lookup", 480, 360, "0.125,0.875,0,1", 0.5f, 0.25f, 1.0f, false, 0.0f},
    {"wall", "ptz", 720, 720, "0,1,0,1", 0.3f, 0.5f, 1.5f, false, 0.0f},
    {"wall", "ptz", 361, 361, "0,1,0,1", 0.6f, 0.4f, 1.0f, true, 0.0f},
};

Settings SettingsOf(const ViewCase &c)
{
    Settings s;
    s.mount = c.mount;
    s.view = c.view;
    s.rect = c.rect;
    s.ptzX = c.ptzX;
    s.ptzY = c.ptzY;
    s.zoom = c.zoom;
    s.maxWindow = c.maxWindow;
    s.angle = c.angle;
    return s;
}

TEST(GstElement, EveryViewGivesTheLibraryBytesInEveryLayout)
{
    uint32_t seed = 1;
    for (const ViewCase &c : kViewCases) {
        const Settings s = SettingsOf(c);
        const Planes frame = RandomFrame(c.w, c.h, seed++);
        ExpectEveryLayoutGives(s, frame, LibraryView(frame, s),
                               {Layout::I420Tight, Layout::I420Padded, Layout::I420PaddedShared, Layout::NV12Padded},
                               std::string(c.mount) + " " + c.view + " " + std::to_string(c.w) + "x" +
                                   std::to_string(c.h));
    }
}

TEST(GstElement, PtzCapsFollowEveryWindowRequestTheLibraryServes)
{
    // Zoom, requested size and largest window changed frame after frame on
    // one stream: each frame renegotiates to the size the library renders,
    // and its bytes are those of one library handle given the same requests
    // in the same order (a PTZ channel keeps state from one request to the
    // next, so a fresh handle is not the reference here).
    const Planes frame = RandomFrame(720, 720, 43);
    Settings s;
    s.view = "ptz";
    Harness hx(s, frame, Layout::I420Tight);
    void *reference = LibraryHandle(frame, s.rect);
    uint32_t seed = 99;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int served = 0;
    for (int i = 0; i < 40; ++i) {
        static const float zooms[] = {0.2f, 0.35f, 0.5f, 0.75f, 1.0f, 1.3f, 1.7f, 2.5f, 4.0f};
        s.mount = next(2) == 0 ? "ceiling" : "wall";
        s.zoom = zooms[next(9)];
        s.outW = 8 + static_cast<int>(next(1200));
        s.outH = 8 + static_cast<int>(next(900));
        s.maxWindow = next(4) == 0;
        s.ptzX = 0.3f + 0.05f * static_cast<float>(next(8));
        s.ptzY = 0.3f + 0.05f * static_cast<float>(next(8));
        FCU_PROC_PARAM_S req{};
        req.iMountType = MountCode(s.mount);
        req.iViewMode = FCU_MODE_PTZ;
        req.f32PosX = s.ptzX;
        req.f32PosY = s.ptzY;
        req.f32Zoom = s.zoom;
        req.iOutWidth = s.outW;
        req.iOutHeight = s.outH;
        req.iSizeMode = s.maxWindow ? FCU_SIZE_MODE_MAX : 0;
        Planes copy = frame;
        FCU_IMAGE_S in{frame.w, frame.h, copy.y.data(), copy.u.data(), copy.v.data()};
        std::vector<uint8_t> buffer(8u << 20);
        FCU_IMAGE_S out{};
        out.pu8Y = buffer.data();
        FCU_PROC_OUT_S record{};
        record.pstImage = &out;
        // Only requests the library renders: a refused one would end the
        // stream. A spare handle asks, so that the reference's history is
        // the element's.
        void *probe = LibraryHandle(frame, s.rect);
        const int32_t ret = QmAlgo_FCU_Process(probe, &in, &req, &record);
        QmAlgo_FCU_Release(probe);
        if (ret != 0)
            continue;
        ++served;
        ASSERT_EQ(QmAlgo_FCU_Process(reference, &in, &req, &record), 0);
        Planes want;
        want.w = out.iWidth;
        want.h = out.iHeight;
        const size_t chroma = static_cast<size_t>(want.Wc()) * want.Hc();
        want.y.assign(out.pu8Y, out.pu8Y + static_cast<size_t>(want.w) * want.h);
        want.u.assign(out.pu8U, out.pu8U + chroma);
        want.v.assign(out.pu8V, out.pu8V + chroma);
        Apply(hx.h->element, s);
        const Planes got = hx.Run(frame);
        const std::string what = std::string(s.mount) + " zoom " + std::to_string(s.zoom) + " out " +
                                 std::to_string(s.outW) + "x" + std::to_string(s.outH) +
                                 (s.maxWindow ? " max-window" : "");
        EXPECT_EQ(hx.OutputSize(), std::make_pair(want.w, want.h)) << what;
        ExpectSame(got, want, what);
    }
    QmAlgo_FCU_Release(reference);
    EXPECT_GT(served, 25);
}

struct CapsCase {
    const char *mount;
    const char *view;
    bool maxWindow;
    int w;
    int h;
};

// The sizes `fcu info samples/wall.jpg` prints for a 1080 x 1080 frame whose
// circle fills it, and the default 640 x 480 PTZ request.
const CapsCase kCapsCases[] = {
    {"ceiling", "source", false, 1080, 1080},  {"ceiling", "pano360", false, 3352, 524},
    {"ceiling", "pano180", false, 1676, 1048}, {"ceiling", "lookup", false, 1064, 600},
    {"ceiling", "ptz", true, 744, 428},        {"ceiling", "ptz", false, 640, 360},
    {"desktop", "pano360", false, 3352, 524},  {"wall", "lookup", false, 1064, 600},
    {"wall", "ptz", true, 744, 428},           {"wall", "ptz", false, 640, 360},
};

TEST(GstElement, OutputCapsHaveTheSizesOfTheGeometry)
{
    const Planes frame = RandomFrame(1080, 1080, 7);
    for (const CapsCase &c : kCapsCases) {
        for (const char *format : {"I420", "NV12"}) {
            Settings s;
            s.mount = c.mount;
            s.view = c.view;
            s.maxWindow = c.maxWindow;
            GstHarness *h = gst_harness_new("fcucorrect");
            Apply(h->element, s);
            gst_harness_set_src_caps_str(h, CapsString(frame, format).c_str());
            GstBuffer *buf = gst_buffer_new_allocate(nullptr, I420Bytes(1080, 1080), nullptr);
            ASSERT_EQ(gst_harness_push(h, buf), GST_FLOW_OK) << c.mount << " " << c.view;
            GstCaps *caps = gst_pad_get_current_caps(h->sinkpad);
            ASSERT_NE(caps, nullptr);
            GstStructure *st = gst_caps_get_structure(caps, 0);
            int w = 0;
            int hh = 0;
            gst_structure_get_int(st, "width", &w);
            gst_structure_get_int(st, "height", &hh);
            EXPECT_EQ(w, c.w) << c.mount << " " << c.view << " " << format;
            EXPECT_EQ(hh, c.h) << c.mount << " " << c.view << " " << format;
            EXPECT_STREQ(gst_structure_get_string(st, "format"), format);
            gst_caps_unref(caps);
            gst_harness_teardown(h);
        }
    }
}

TEST(GstElement, RefusesFormatsAndViewsItCannotMake)
{
    // Formats other than I420 and NV12 are not accepted at the sink pad.
    GstHarness *h = gst_harness_new("fcucorrect");
    for (const char *caps : {"video/x-raw,format=RGBA,width=320,height=240,framerate=25/1",
                             "video/x-raw,format=YUY2,width=320,height=240,framerate=25/1",
                             "video/x-raw,format=NV21,width=320,height=240,framerate=25/1"}) {
        GstCaps *c = gst_caps_from_string(caps);
        EXPECT_FALSE(gst_pad_query_accept_caps(GST_PAD(h->element->sinkpads->data), c)) << caps;
        gst_caps_unref(c);
    }
    gst_harness_teardown(h);

    // A wall camera has no panorama: negotiation fails with a warning that says why.
    Settings s;
    s.mount = "wall";
    s.view = "pano360";
    const Planes frame = RandomFrame(320, 320, 3);
    Harness hx(s, frame, Layout::I420Tight);
    GstFlowReturn flow = GST_FLOW_OK;
    hx.Run(frame, &flow);
    EXPECT_EQ(flow, GST_FLOW_NOT_NEGOTIATED);
    EXPECT_NE(hx.Message(GST_MESSAGE_WARNING).find("no panoramas"), std::string::npos);

    // A frame wider than the library takes (10240) has no view either.
    const Planes wide = RandomFrame(10248, 16, 4);
    Settings v;
    v.view = "source";
    Harness hw(v, wide, Layout::I420Tight);
    hw.Run(wide, &flow);
    EXPECT_EQ(flow, GST_FLOW_NOT_NEGOTIATED);
    EXPECT_NE(hw.Message(GST_MESSAGE_WARNING).find("refuses this source size"), std::string::npos);
}

TEST(GstElement, PropertyChangesWhilePlayingApplyAtTheNextBuffer)
{
    const Planes frame = RandomFrame(720, 720, 11);
    Settings s;
    s.view = "ptz";
    s.mount = "wall";
    Harness hx(s, frame, Layout::NV12Padded);
    ExpectSame(hx.Run(frame), LibraryView(frame, s), "first target");

    // Target and zoom of a wall view keep the size: no renegotiation needed.
    s.ptzX = 0.25f;
    s.ptzY = 0.6f;
    s.zoom = 1.25f;
    g_object_set(hx.h->element, "ptz-x", 0.25, "ptz-y", 0.6, "zoom", 1.25, nullptr);
    ExpectSame(hx.Run(frame), LibraryView(frame, s), "second target");

    // A ceiling PTZ view comes out at its window's size: a zoom changes it.
    s.mount = "ceiling";
    s.zoom = 1.0f;
    s.ptzX = 0.5f;
    s.ptzY = 0.25f;
    Apply(hx.h->element, s);
    const Planes at1 = hx.Run(frame);
    ExpectSame(at1, LibraryView(frame, s), "ceiling zoom 1");
    s.zoom = 0.6f;
    g_object_set(hx.h->element, "zoom", 0.6, nullptr);
    const Planes at06 = hx.Run(frame);
    ExpectSame(at06, LibraryView(frame, s), "ceiling zoom 0.6");
    EXPECT_LT(at06.w, at1.w);
    EXPECT_EQ(hx.OutputSize(), std::make_pair(at06.w, at06.h));

    // The panorama's turn.
    s.view = "pano360";
    s.angle = 120.0f;
    Apply(hx.h->element, s);
    ExpectSame(hx.Run(frame), LibraryView(frame, s), "pano360 at 120 degrees");
}

TEST(GstElement, ConcurrentPropertyChangesGiveWholeFrames)
{
    // Another thread keeps switching the target and the channel while frames
    // go through: every frame is the view of one of the settings, never a mix
    // of a frame's rows or a half-updated handle.
    const Planes frame = RandomFrame(480, 480, 37);
    Settings a;
    a.view = "ptz";
    a.mount = "wall";
    a.ptzX = 0.4f;
    Settings b = a;
    b.ptzX = 0.6f;
    b.channel = 4;
    const Planes wantA = LibraryView(frame, a);
    const Planes wantB = LibraryView(frame, b);
    Harness hx(a, frame, Layout::NV12Padded);
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        bool toB = true;
        while (!stop.load()) {
            if (toB)
                g_object_set(hx.h->element, "channel", 4, "ptz-x", 0.6, nullptr);
            else
                g_object_set(hx.h->element, "ptz-x", 0.4, "channel", 0, nullptr);
            toB = !toB;
        }
    });
    int seenA = 0;
    int seenB = 0;
    for (int i = 0; i < 40; ++i) {
        const Planes got = hx.Run(frame);
        const bool isA = got.y == wantA.y && got.u == wantA.u && got.v == wantA.v;
        const bool isB = got.y == wantB.y && got.u == wantB.u && got.v == wantB.v;
        EXPECT_TRUE(isA || isB) << "frame " << i;
        seenA += isA ? 1 : 0;
        seenB += isB ? 1 : 0;
    }
    stop.store(true);
    flipper.join();
    EXPECT_EQ(seenA + seenB, 40);
}

TEST(GstElement, ControlledAngleFollowsTheBufferTime)
{
    const Planes frame = RandomFrame(480, 480, 5);
    Settings s;
    s.view = "pano360";
    Harness hx(s, frame, Layout::I420Tight);
    GstControlSource *cs = gst_interpolation_control_source_new();
    g_object_set(cs, "mode", GST_INTERPOLATION_MODE_LINEAR, nullptr);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(cs), 0, 0.0);
    gst_timed_value_control_source_set(GST_TIMED_VALUE_CONTROL_SOURCE(cs), GST_SECOND, 90.0);
    ASSERT_TRUE(gst_object_add_control_binding(
        GST_OBJECT(hx.h->element), gst_direct_control_binding_new_absolute(GST_OBJECT(hx.h->element), "angle", cs)));
    gst_object_unref(cs);

    for (const auto &[pts, angle] :
         {std::pair<GstClockTime, float>{0, 0.0f}, {GST_SECOND / 2, 45.0f}, {GST_SECOND, 90.0f}}) {
        GstBuffer *buf = MakeBuffer(frame, Layout::I420Tight);
        GST_BUFFER_PTS(buf) = pts;
        ASSERT_EQ(gst_harness_push(hx.h, buf), GST_FLOW_OK);
        GstBuffer *out = gst_harness_pull(hx.h);
        s.angle = angle;
        ExpectSame(ReadOutput(hx.h, out), LibraryView(frame, s), "angle " + std::to_string(angle));
        gst_buffer_unref(out);
    }
}

TEST(GstElement, ViewChangesRenegotiate)
{
    const Planes frame = RandomFrame(1080, 1080, 13);
    Settings s;
    Harness hx(s, frame, Layout::I420Tight);
    for (const char *view : {"pano360", "ptz", "lookup", "pano180", "source", "pano360"}) {
        s.view = view;
        gst_util_set_object_arg(G_OBJECT(hx.h->element), "view", view);
        const Planes got = hx.Run(frame);
        ExpectSame(got, LibraryView(frame, s), view);
        EXPECT_EQ(hx.OutputSize(), std::make_pair(got.w, got.h)) << view;
    }
    // Each change reached downstream as a caps event of its own.
    guint caps_events = 0;
    while (GstEvent *e = gst_harness_try_pull_event(hx.h)) {
        caps_events += GST_EVENT_TYPE(e) == GST_EVENT_CAPS ? 1u : 0u;
        gst_event_unref(e);
    }
    EXPECT_EQ(caps_events, 6u);
}

// Counts the warnings GLib prints for a refused property value.
struct WarningCounter {
    WarningCounter()
    {
        id_gobject = g_log_set_handler("GLib-GObject", G_LOG_LEVEL_WARNING, Count, this);
        id_default = g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, Count, this);
    }
    ~WarningCounter()
    {
        g_log_remove_handler("GLib-GObject", id_gobject);
        g_log_remove_handler(nullptr, id_default);
    }
    static void Count(const gchar *, GLogLevelFlags, const gchar *, gpointer self)
    {
        ++static_cast<WarningCounter *>(self)->count;
    }
    int count = 0;
    guint id_gobject;
    guint id_default;
};

TEST(GstElement, OutOfRangeValuesAreRefusedAndTheOldOneKept)
{
    GstElement *e = gst_element_factory_make("fcucorrect", nullptr);
    ASSERT_NE(e, nullptr);
    g_object_set(e, "rect", "0.1,0.9,0,1", "zoom", 2.0, "ptz-x", 0.4, "channel", 3, nullptr);
    WarningCounter warnings;
    g_object_set(e, "zoom", 1000.0, nullptr);
    g_object_set(e, "ptz-x", 1.0, nullptr);
    g_object_set(e, "channel", 9, nullptr);
    g_object_set(e, "out-width", 0, nullptr);
    g_object_set(e, "rect", "0.9,0.1,0,1", nullptr);
    g_object_set(e, "rect", "0,1,0", nullptr);
    g_object_set(e, "rect", "0,1.5,0,1", nullptr);
    EXPECT_EQ(warnings.count, 7);
    gfloat zoom = 0.0f;
    gfloat x = 0.0f;
    gint channel = 0;
    gint outw = 0;
    gchar *rect = nullptr;
    g_object_get(e, "zoom", &zoom, "ptz-x", &x, "channel", &channel, "out-width", &outw, "rect", &rect, nullptr);
    EXPECT_EQ(zoom, 2.0f);
    EXPECT_EQ(x, 0.4f);
    EXPECT_EQ(channel, 3);
    EXPECT_EQ(outw, 640);
    EXPECT_STREQ(rect, "0.1,0.9,0,1");
    g_free(rect);
    gst_object_unref(e);
}

std::pair<float, float> Target(GstElement *e)
{
    gfloat x = 0.0f;
    gfloat y = 0.0f;
    g_object_get(e, "ptz-x", &x, "ptz-y", &y, nullptr);
    return {x, y};
}

TEST(GstElement, ATargetTheWindowCannotBeAimedAtKeepsTheLastGoodOne)
{
    const Planes frame = RandomFrame(720, 720, 31);
    Settings s;
    s.view = "ptz";
    s.ptzX = 0.6f;
    s.ptzY = 0.3f;
    Harness hx(s, frame, Layout::I420Tight);
    const Planes want = LibraryView(frame, s);
    ExpectSame(hx.Run(frame), want, "good target");
    // The corner of the working frame lies outside the PTZ plane of a ceiling camera.
    g_object_set(hx.h->element, "ptz-x", 0.0, "ptz-y", 0.0, nullptr);
    ExpectSame(hx.Run(frame), want, "refused target");
    EXPECT_NE(hx.Message(GST_MESSAGE_WARNING).find("cannot be aimed"), std::string::npos);
    EXPECT_EQ(Target(hx.h->element), std::make_pair(0.6f, 0.3f));
}

TEST(GstElement, AFrameOfAnotherSizeEndsTheStreamWithAnError)
{
    const Planes frame = RandomFrame(320, 240, 17);
    Settings s;
    s.rect = "0.125,0.875,0,1";
    {
        // A plain buffer too small for the caps.
        Harness hx(s, frame, Layout::I420Tight);
        ASSERT_FALSE(hx.Run(frame).y.empty());
        const Planes small = RandomFrame(160, 120, 18);
        GstFlowReturn flow = GST_FLOW_OK;
        hx.Run(small, &flow);
        EXPECT_EQ(flow, GST_FLOW_ERROR);
        EXPECT_NE(hx.Message(GST_MESSAGE_ERROR).find("does not match"), std::string::npos);
    }
    {
        // A frame whose video meta gives another size, in a buffer just large enough for it.
        Harness hx(s, frame, Layout::NV12Padded);
        const Planes other = RandomFrame(318, 240, 19);
        GstFlowReturn flow = GST_FLOW_OK;
        hx.Run(other, &flow);
        EXPECT_EQ(flow, GST_FLOW_ERROR);
        EXPECT_NE(hx.Message(GST_MESSAGE_ERROR).find("does not match"), std::string::npos);
    }
    {
        // A meta of the right size whose last plane runs past the buffer.
        Harness hx(s, frame, Layout::NV12Padded);
        GstBuffer *buf = MakeBuffer(frame, Layout::NV12Padded);
        gst_buffer_resize(buf, 0, static_cast<gssize>(gst_buffer_get_size(buf)) - 1);
        EXPECT_EQ(gst_harness_push(hx.h, buf), GST_FLOW_ERROR);
        EXPECT_NE(hx.Message(GST_MESSAGE_ERROR).find("outside its buffer"), std::string::npos);
    }
    {
        // Under rect=auto, a meta whose luma stride runs the luma plane past
        // the buffer: the detector, which looks at a frame before it is
        // made, leaves it alone too.
        Settings a = s;
        a.rect = "auto";
        Harness hx(a, frame, Layout::I420Tight);
        GstVideoInfo info;
        gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, frame.w, frame.h);
        GstBuffer *buf = ExactBuffer(GST_VIDEO_INFO_SIZE(&info));
        gst_buffer_memset(buf, 0, 0x80, GST_VIDEO_INFO_SIZE(&info));
        gint strides[GST_VIDEO_MAX_PLANES] = {4 * frame.w, frame.Wc(), frame.Wc()};
        gsize offsets[GST_VIDEO_MAX_PLANES] = {0, GST_VIDEO_INFO_PLANE_OFFSET(&info, 1),
                                               GST_VIDEO_INFO_PLANE_OFFSET(&info, 2)};
        gst_buffer_add_video_meta_full(buf, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_I420, frame.w, frame.h, 3,
                                       offsets, strides);
        EXPECT_EQ(gst_harness_push(hx.h, buf), GST_FLOW_ERROR);
        EXPECT_NE(hx.Message(GST_MESSAGE_ERROR).find("outside its buffer"), std::string::npos);
    }
}

// A bundled sample as an I420 frame: its luma as the JPEG decodes it to
// grey, flat chroma (the detector reads luma only).
Planes SampleFrame(const char *name)
{
    Planes f;
    f.y = ReadJpegLuma(std::string(FCU_SAMPLES_DIR) + "/" + name, &f.w, &f.h);
    if (f.y.empty()) {
        ADD_FAILURE() << "cannot read " << name;
        return f;
    }
    f.u.assign(static_cast<size_t>(f.Wc()) * f.Hc(), 128);
    f.v = f.u;
    return f;
}

#ifdef FCU_CLI_PATH
// The rectangle `fcu info --detect` finds in a frame (written as Y4M for it).
std::vector<float> FcuDetect(const Planes &f, const std::string &dir)
{
    const std::string path = dir + "/fcu-detect.y4m";
    FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return {};
    std::fprintf(out, "YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\nFRAME\n", f.w, f.h);
    std::fwrite(f.y.data(), 1, f.y.size(), out);
    std::fwrite(f.u.data(), 1, f.u.size(), out);
    std::fwrite(f.v.data(), 1, f.v.size(), out);
    std::fclose(out);
    const std::string cmd = std::string("'") + FCU_CLI_PATH + "' info '" + path + "' --detect --json";
    FILE *pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr)
        return {};
    char line[1024] = {};
    const bool got = std::fgets(line, sizeof(line), pipe) != nullptr;
    pclose(pipe);
    std::vector<float> r(4);
    if (!got || std::sscanf(line, "{\"rect\": [%f, %f, %f, %f]", &r[0], &r[1], &r[2], &r[3]) != 4)
        return {};
    return r;
}
#endif

TEST(GstElement, AutomaticRectangleFindsTheSamplesCircles)
{
    struct Sample {
        const char *file;
        const char *mount;
        const char *view;
        float left, right, top, bottom;
    };
    const Sample samples[] = {{"ceiling.jpg", "ceiling", "pano360", 0.21875f, 0.78125f, 0.0f, 1.0f},
                              {"wall.jpg", "wall", "lookup", 0.0f, 1.0f, 0.0f, 1.0f}};
    for (const Sample &sample : samples) {
        const Planes frame = SampleFrame(sample.file);
        ASSERT_FALSE(frame.y.empty());
        for (Layout layout : {Layout::I420Tight, Layout::NV12Padded}) {
            Settings s;
            s.mount = sample.mount;
            s.view = sample.view;
            s.rect = "auto";
            Harness hx(s, frame, layout);
            // The first frame already comes out at the detected geometry; the
            // median of the first five frames of a still stream agrees.
            std::vector<Planes> outs;
            for (int i = 0; i < 7; ++i)
                outs.push_back(hx.Run(frame));
            GstMessage *m = gst_bus_pop_filtered(hx.bus, GST_MESSAGE_ELEMENT);
            ASSERT_NE(m, nullptr) << sample.file;
            const GstStructure *st = gst_message_get_structure(m);
            ASSERT_TRUE(gst_structure_has_name(st, "fcu-circle"));
            gfloat r[4] = {};
            gst_structure_get(st, "left", G_TYPE_FLOAT, &r[0], "right", G_TYPE_FLOAT, &r[1], "top", G_TYPE_FLOAT, &r[2],
                              "bottom", G_TYPE_FLOAT, &r[3], nullptr);
            gst_message_unref(m);
            EXPECT_EQ(gst_bus_pop_filtered(hx.bus, GST_MESSAGE_ELEMENT), nullptr) << "the median moved the circle";
            EXPECT_NEAR(r[0] * frame.w, sample.left * frame.w, 2.0) << sample.file;
            EXPECT_NEAR(r[1] * frame.w, sample.right * frame.w, 2.0) << sample.file;
            EXPECT_NEAR(r[2] * frame.h, sample.top * frame.h, 2.0) << sample.file;
            EXPECT_NEAR(r[3] * frame.h, sample.bottom * frame.h, 2.0) << sample.file;
#ifdef FCU_CLI_PATH
            // The very rectangle fcu --rect auto uses on the same frame.
            const std::vector<float> fcu = FcuDetect(frame, FCU_TEST_TMP_DIR);
            ASSERT_EQ(fcu.size(), 4u) << sample.file;
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(r[k], fcu[static_cast<size_t>(k)]) << sample.file << " edge " << k;
#endif
            char rect[128];
            std::snprintf(rect, sizeof(rect), "%.9g,%.9g,%.9g,%.9g", static_cast<double>(r[0]),
                          static_cast<double>(r[1]), static_cast<double>(r[2]), static_cast<double>(r[3]));
            s.rect = rect;
            const Planes want = LibraryView(frame, s);
            for (size_t i = 0; i < outs.size(); ++i)
                ExpectSame(outs[i], want, std::string(sample.file) + " frame " + std::to_string(i));
        }
    }
}

TEST(GstElement, AutomaticRectangleLooksAtTheFirstFiveFrames)
{
    Planes flat = RandomFrame(1080, 1080, 23);
    std::fill(flat.y.begin(), flat.y.end(), 90);
    const Planes wall = SampleFrame("wall.jpg");
    ASSERT_EQ(wall.w, flat.w);
    ASSERT_EQ(wall.h, flat.h);
    Settings s;
    s.mount = "wall";
    s.view = "lookup";
    s.rect = "auto";
    {
        // A blank first frame does not decide: its frames are dropped until
        // the median of the first five shows the circle.
        Harness hx(s, flat, Layout::I420Tight);
        EXPECT_TRUE(hx.Run(flat).y.empty());
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(hx.Run(wall).y.empty()) << "frame " << i + 1;
        const Planes fifth = hx.Run(wall);
        ASSERT_FALSE(fifth.y.empty());
        GstMessage *m = gst_bus_pop_filtered(hx.bus, GST_MESSAGE_ELEMENT);
        ASSERT_NE(m, nullptr);
        gint frames = 0;
        gst_structure_get_int(gst_message_get_structure(m), "frames", &frames);
        gst_message_unref(m);
        EXPECT_EQ(frames, 5);
        EXPECT_EQ(hx.Message(GST_MESSAGE_ERROR), "");
    }
    {
        // Five frames without a circle end the stream with an error.
        Harness hx(s, flat, Layout::I420Tight);
        GstFlowReturn flow = GST_FLOW_OK;
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(hx.Run(flat, &flow).y.empty());
            EXPECT_EQ(flow, GST_FLOW_OK);
        }
        hx.Run(flat, &flow);
        EXPECT_EQ(flow, GST_FLOW_ERROR);
        EXPECT_NE(hx.Message(GST_MESSAGE_ERROR).find("No fisheye circle"), std::string::npos);
    }
    {
        // So does the end of a shorter stream (a picture) without one.
        Harness hx(s, flat, Layout::I420Tight);
        EXPECT_TRUE(hx.Run(flat).y.empty());
        EXPECT_TRUE(gst_harness_push_event(hx.h, gst_event_new_eos()));
        EXPECT_NE(hx.Message(GST_MESSAGE_ERROR).find("No fisheye circle"), std::string::npos);
    }
}

// A click sent upstream from the output view, in its pixels.
void Click(GstHarness *h, double x, double y)
{
    GstEvent *e = gst_navigation_event_new_mouse_button_press(1, x, y, GST_NAVIGATION_MODIFIER_NONE);
    gst_harness_push_upstream_event(h, e);
}

// The bounding box (left, right, top, bottom) of a PTZ window's outline on
// the 360-degree panorama, as the library traces it for the settings (a
// window away from the panorama's seam).
std::vector<float> WindowOnPano(const Planes &frame, const Settings &s)
{
    void *handle = LibraryHandle(frame, s.rect, true);
    std::vector<FCU_POINTF_S> points(FCU_OUTLINE_MAX_POINTS);
    FCU_OUTLINE_S outline{};
    outline.astLine[0].pstPoints = points.data();
    FCU_PROC_OUT_S record{};
    record.pstOutline = &outline;
    FCU_PROC_PARAM_S req{};
    req.iMountType = MountCode(s.mount);
    req.iViewMode = FCU_MODE_PANO360;
    req.f32PosX = s.ptzX;
    req.f32PosY = s.ptzY;
    req.f32Zoom = s.zoom;
    req.iOutWidth = s.outW;
    req.iOutHeight = s.outH;
    req.iOutline = 1;
    EXPECT_EQ(QmAlgo_FCU_Process(handle, nullptr, &req, &record), 0);
    QmAlgo_FCU_Release(handle);
    float lo = 2.0f, hi = -1.0f, top = 2.0f, bottom = -1.0f;
    for (int j = 0; j < outline.iLineNum; ++j)
        for (int k = 0; k < outline.astLine[j].iPointNum; ++k) {
            lo = std::min(lo, outline.astLine[j].pstPoints[k].f32X);
            hi = std::max(hi, outline.astLine[j].pstPoints[k].f32X);
            top = std::min(top, outline.astLine[j].pstPoints[k].f32Y);
            bottom = std::max(bottom, outline.astLine[j].pstPoints[k].f32Y);
        }
    return {lo, hi, top, bottom};
}

TEST(GstElement, ClicksAimThePtzTarget)
{
    const Planes frame = RandomFrame(1080, 1080, 29);
    Settings s;
    s.view = "pano360";
    Harness hx(s, frame, Layout::I420Tight);
    ASSERT_FALSE(hx.Run(frame).y.empty());
    const auto [pw, ph] = hx.OutputSize();

    // A click on the panorama aims the target where the library maps that
    // panorama point in the fisheye frame.
    Click(hx.h, 0.25 * pw, 0.5 * ph);
    const auto aimed = Target(hx.h->element);
    EXPECT_NE(aimed, std::make_pair(0.5f, 0.25f));
    // The window is centred on the clicked column; its height stays where
    // a window of this zoom can be aimed.
    Settings at = s;
    at.ptzX = aimed.first;
    at.ptzY = aimed.second;
    const std::vector<float> box = WindowOnPano(frame, at);
    EXPECT_NEAR((box[0] + box[1]) / 2, 0.25f, 0.01f);
    EXPECT_NEAR((box[2] + box[3]) / 2, 0.5f, 0.05f);
    // The same point again gives the same target.
    Click(hx.h, 0.25 * pw, 0.5 * ph);
    EXPECT_EQ(Target(hx.h->element), aimed);

    // On the PTZ view, a click at its centre keeps the window about where it
    // is and a click on its right half turns it away.
    gst_util_set_object_arg(G_OBJECT(hx.h->element), "view", "ptz");
    ASSERT_FALSE(hx.Run(frame).y.empty());
    const auto [vw, vh] = hx.OutputSize();
    Click(hx.h, 0.5 * vw, 0.5 * vh);
    const auto centred = Target(hx.h->element);
    EXPECT_NEAR(centred.first, aimed.first, 0.05f);
    EXPECT_NEAR(centred.second, aimed.second, 0.05f);
    Click(hx.h, 0.9 * vw, 0.5 * vh);
    const auto turned = Target(hx.h->element);
    // The window turns towards the clicked side, by less than its own half width.
    at.ptzX = centred.first;
    at.ptzY = centred.second;
    const std::vector<float> before = WindowOnPano(frame, at);
    at.ptzX = turned.first;
    at.ptzY = turned.second;
    const std::vector<float> after = WindowOnPano(frame, at);
    const float moved = (after[0] + after[1]) / 2 - (before[0] + before[1]) / 2;
    EXPECT_GT(moved, 0.05f);
    EXPECT_LT(moved, (before[1] - before[0]) / 2);
    EXPECT_GT(std::abs(turned.first - centred.first) + std::abs(turned.second - centred.second), 0.02f);
    // The next frame is the PTZ view at the new target.
    s.view = "ptz";
    s.ptzX = turned.first;
    s.ptzY = turned.second;
    ExpectSame(hx.Run(frame), LibraryView(frame, s), "after the click");
}

// A frame whose luma is the azimuth around its centre (20 at -180 degrees
// up to 220 at +180): a view's pixel tells the direction it shows.
Planes AzimuthFrame(int w, int h)
{
    Planes f = RandomFrame(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double a = std::atan2(y - h / 2.0, x - w / 2.0);
            f.y[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(20.0 + 200.0 * (a + M_PI) / (2.0 * M_PI));
        }
    std::fill(f.u.begin(), f.u.end(), 128);
    std::fill(f.v.begin(), f.v.end(), 128);
    return f;
}

int LumaAt(const Planes &p, double fx, double fy)
{
    const int x = std::min(p.w - 1, static_cast<int>(fx * p.w));
    const int y = std::min(p.h - 1, static_cast<int>(fy * p.h));
    return p.y[static_cast<size_t>(y) * p.w + x];
}

TEST(GstElement, AClickAimsThePtzViewAtTheDirectionClicked)
{
    // Whatever the view, its turn or its halves, the PTZ view aimed by a
    // click looks in the direction the clicked pixel showed.
    struct ClickCase {
        const char *mount;
        const char *view;
        float angle;
        double fx;
        double fy;
    };
    const ClickCase cases[] = {
        {"ceiling", "pano360", 0.0f, 0.3, 0.5},   {"ceiling", "pano360", 40.0f, 0.6, 0.4},
        {"ceiling", "pano180", 30.0f, 0.3, 0.25}, {"ceiling", "pano180", 30.0f, 0.6, 0.75},
        {"desktop", "pano360", -70.0f, 0.7, 0.5}, {"desktop", "pano180", 0.0f, 0.4, 0.7},
        {"ceiling", "ptz", 0.0f, 0.8, 0.5},       {"ceiling", "ptz", 0.0f, 0.25, 0.4},
        {"desktop", "ptz", 0.0f, 0.7, 0.6},       {"wall", "lookup", 0.0f, 0.35, 0.3},
        {"wall", "ptz", 0.0f, 0.2, 0.7},
    };
    const Planes frame = AzimuthFrame(1080, 1080);
    for (const ClickCase &c : cases) {
        Settings s;
        s.mount = c.mount;
        s.view = c.view;
        s.angle = c.angle;
        s.ptzX = 0.75f;
        s.ptzY = 0.5f;
        Harness hx(s, frame, Layout::I420Tight);
        const Planes shown = hx.Run(frame);
        ASSERT_FALSE(shown.y.empty());
        const int clicked = LumaAt(shown, c.fx, c.fy);
        Click(hx.h, c.fx * shown.w, c.fy * shown.h);
        gst_util_set_object_arg(G_OBJECT(hx.h->element), "view", "ptz");
        const Planes aimed = hx.Run(frame);
        ASSERT_FALSE(aimed.y.empty());
        // 200 grey levels a turn: 4 levels are 7 degrees, what the interpolation
        // inside a PTZ window's outline leaves for a click far off its centre.
        EXPECT_NEAR(LumaAt(aimed, 0.5, 0.5), clicked, 4)
            << c.mount << " " << c.view << " angle " << c.angle << " at " << c.fx << "," << c.fy;
    }
}

TEST(GstElement, ClicksOnAWallCamerasViewsAimItsPtzTarget)
{
    const Planes frame = RandomFrame(1080, 1080, 41);
    Settings s;
    s.mount = "wall";
    s.view = "lookup";
    Harness hx(s, frame, Layout::I420Tight);
    ASSERT_FALSE(hx.Run(frame).y.empty());
    const auto [lw, lh] = hx.OutputSize();
    Click(hx.h, 0.3 * lw, 0.5 * lh);
    const auto aimed = Target(hx.h->element);

    // The target, taken back to the lookup-table view by the library, is the clicked point.
    void *handle = LibraryHandle(frame, s.rect);
    FCU_POINT_PARAM_S req{};
    req.iMountType = FCU_MOUNT_WALL;
    req.f32PosX = aimed.first;
    req.f32PosY = aimed.second;
    req.iSrcMode = FCU_MODE_SOURCE;
    req.iDstMode = FCU_MODE_REMAP;
    req.iZoom = 10000;
    FCU_POINTF_S back{};
    ASSERT_EQ(QmAlgo_FCU_Point_Transform(handle, &req, &back), 0);
    QmAlgo_FCU_Release(handle);
    EXPECT_NEAR(back.f32X, 0.3f, 0.01f);
    EXPECT_NEAR(back.f32Y, 0.5f, 0.01f);

    // A click at the centre of the wall PTZ view keeps it about where it is.
    gst_util_set_object_arg(G_OBJECT(hx.h->element), "view", "ptz");
    ASSERT_FALSE(hx.Run(frame).y.empty());
    const auto [vw, vh] = hx.OutputSize();
    Click(hx.h, 0.5 * vw, 0.5 * vh);
    const auto centred = Target(hx.h->element);
    EXPECT_NEAR(centred.first, aimed.first, 0.02f);
    EXPECT_NEAR(centred.second, aimed.second, 0.02f);
    s.view = "ptz";
    s.ptzX = centred.first;
    s.ptzY = centred.second;
    ExpectSame(hx.Run(frame), LibraryView(frame, s), "wall PTZ after the click");
}

// ---- the rectilinear view

struct RectCase {
    const char *mount;
    const char *lens;
    float lensFov;
    float pan;
    float tilt;
    float roll;
    float hfov;
    int outW;
    int outH;
    int w;
    int h;
    const char *rect;
};

const RectCase kRectCases[] = {
    {"ceiling", "equidistant", 180.0f, 0.0f, 60.0f, 0.0f, 90.0f, 320, 240, 720, 720, "0,1,0,1"},
    {"ceiling", "equisolid", 190.0f, 135.0f, 80.0f, 10.0f, 60.0f, 256, 256, 720, 720, "0,1,0,1"},
    {"desktop", "stereographic", 180.0f, -70.0f, 45.0f, 0.0f, 100.0f, 400, 224, 480, 360, "0.125,0.875,0,1"},
    {"wall", "orthographic", 170.0f, 200.0f, 30.0f, -20.0f, 40.0f, 163, 99, 480, 360, "0.125,0.875,0,1"},
    {"wall", "equidistant", 180.0f, 90.0f, 0.0f, 0.0f, 120.0f, 320, 180, 500, 300, "0.1,0.9,0,1"},
};

Settings SettingsOf(const RectCase &c)
{
    Settings s;
    s.view = "rectilinear";
    s.mount = c.mount;
    s.lens = c.lens;
    s.lensFov = c.lensFov;
    s.pan = c.pan;
    s.tilt = c.tilt;
    s.roll = c.roll;
    s.hfov = c.hfov;
    s.outW = c.outW;
    s.outH = c.outH;
    s.rect = c.rect;
    return s;
}

TEST(GstElement, RectilinearViewGivesTheLibraryBytesInEveryLayout)
{
    uint32_t seed = 100;
    for (const RectCase &c : kRectCases) {
        const Settings s = SettingsOf(c);
        const Planes frame = RandomFrame(c.w, c.h, seed++);
        const Planes want = LibraryView(frame, s);
        ASSERT_EQ(std::make_pair(want.w, want.h), std::make_pair(c.outW & ~1, c.outH & ~1));
        ExpectEveryLayoutGives(s, frame, want, {Layout::I420Tight, Layout::I420Padded, Layout::NV12Padded},
                               std::string(c.mount) + " " + c.lens + " pan " + std::to_string(c.pan) + " tilt " +
                                   std::to_string(c.tilt));
    }
}

TEST(GstElement, RectilinearDirectionChangesWhilePlaying)
{
    const Planes frame = RandomFrame(720, 720, 41);
    Settings s = SettingsOf(kRectCases[0]);
    Harness hx(s, frame, Layout::NV12Padded);
    ExpectSame(hx.Run(frame), LibraryView(frame, s), "first direction");
    // Direction, field and lens keep the size: the next buffer has them.
    s.pan = 75.0f;
    s.tilt = 30.0f;
    s.roll = 5.0f;
    s.hfov = 70.0f;
    s.lens = "equisolid";
    s.lensFov = 200.0f;
    Apply(hx.h->element, s);
    ExpectSame(hx.Run(frame), LibraryView(frame, s), "second direction");
    // The size renegotiates.
    s.outW = 480;
    s.outH = 270;
    g_object_set(hx.h->element, "out-width", 481, "out-height", 270, nullptr);
    ExpectSame(hx.Run(frame), LibraryView(frame, s), "another size");
    EXPECT_EQ(hx.OutputSize(), std::make_pair(480, 270));
    // A direction the lens does not see: the last good view stays, with a warning.
    g_object_set(hx.h->element, "lens-fov", 60.0, "tilt", 150.0, "hfov", 20.0, nullptr);
    ExpectSame(hx.Run(frame), LibraryView(frame, s), "a direction outside the lens");
    EXPECT_NE(hx.Message(GST_MESSAGE_WARNING).find("rectilinear view"), std::string::npos);
    // From a PTZ view to the rectilinear view and back.
    Settings p;
    p.view = "ptz";
    p.ptzX = 0.3f;
    p.ptzY = 0.6f;
    Apply(hx.h->element, p);
    ExpectSame(hx.Run(frame), LibraryView(frame, p), "PTZ after the rectilinear view");
    Apply(hx.h->element, s);
    ExpectSame(hx.Run(frame), LibraryView(frame, s), "rectilinear after PTZ");
}

TEST(GstElement, RectilinearValuesOutOfRangeAreRefused)
{
    GstElement *e = gst_element_factory_make("fcucorrect", nullptr);
    ASSERT_NE(e, nullptr);
    g_object_set(e, "hfov", 60.0, "lens-fov", 190.0, "pan", 10.0, "tilt", 20.0, "roll", 3.0, nullptr);
    gst_util_set_object_arg(G_OBJECT(e), "lens", "stereographic");
    WarningCounter warnings;
    g_object_set(e, "hfov", 0.0, nullptr);
    g_object_set(e, "hfov", 180.0, nullptr);
    g_object_set(e, "hfov", -10.0, nullptr);
    g_object_set(e, "lens-fov", 0.0, nullptr);
    g_object_set(e, "lens-fov", 361.0, nullptr);
    g_object_set(e, "tilt", 200.0, nullptr);
    g_object_set(e, "pan", -400.0, nullptr);
    g_object_set(e, "roll", 1000.0, nullptr);
    g_object_set(e, "lens", 7, nullptr);
    EXPECT_EQ(warnings.count, 9);
    // An unknown lens name does not parse.
    gst_util_set_object_arg(G_OBJECT(e), "lens", "fisheye");
    gfloat hfov = 0.0f;
    gfloat lensFov = 0.0f;
    gfloat pan = 0.0f;
    gfloat tilt = 0.0f;
    gfloat roll = 0.0f;
    gint lens = -1;
    g_object_get(e, "hfov", &hfov, "lens-fov", &lensFov, "pan", &pan, "tilt", &tilt, "roll", &roll, "lens", &lens,
                 nullptr);
    EXPECT_EQ(hfov, 60.0f);
    EXPECT_EQ(lensFov, 190.0f);
    EXPECT_EQ(pan, 10.0f);
    EXPECT_EQ(tilt, 20.0f);
    EXPECT_EQ(roll, 3.0f);
    EXPECT_EQ(lens, FCU_LENS_STEREOGRAPHIC);
    // The closest values inside the open ranges are taken.
    g_object_set(e, "hfov", 179.99998, "lens-fov", 1e-3, nullptr);
    g_object_get(e, "hfov", &hfov, "lens-fov", &lensFov, nullptr);
    EXPECT_LT(hfov, 180.0f);
    EXPECT_EQ(lensFov, 1e-3f);
    gst_object_unref(e);
}

TEST(GstElement, ARectilinearViewTheLensCannotSeeEndsTheFirstFrameWithAnError)
{
    const Planes frame = RandomFrame(480, 480, 43);
    Settings s;
    s.view = "rectilinear";
    s.lensFov = 60.0f;
    s.tilt = 150.0f;
    s.hfov = 20.0f;
    Harness hx(s, frame, Layout::I420Tight);
    GstFlowReturn flow = GST_FLOW_OK;
    hx.Run(frame, &flow);
    EXPECT_EQ(flow, GST_FLOW_ERROR);
    EXPECT_NE(hx.Message(GST_MESSAGE_ERROR).find("FCU_ERR_PARAM"), std::string::npos);
}

TEST(GstElement, AClickTurnsTheRectilinearViewTowardsIt)
{
    const Planes frame = RandomFrame(720, 720, 53);
    for (const RectCase &c : {kRectCases[0], kRectCases[1], kRectCases[3]}) {
        Settings s = SettingsOf(c);
        s.rect = "0,1,0,1";
        Harness hx(s, frame, Layout::I420Tight);
        ASSERT_FALSE(hx.Run(frame).y.empty());
        const auto [vw, vh] = hx.OutputSize();
        void *handle = LibraryHandle(frame, s.rect);
        FCU_RECTILINEAR_S req = RectRequestOf(s);
        ASSERT_EQ(std::make_pair(req.iOutWidth, req.iOutHeight), std::make_pair(vw, vh));
        const double cx = 0.8 * vw;
        const double cy = 0.3 * vh;
        // Where the clicked pixel looks, before the click.
        FCU_POINTF_S at{static_cast<float>((cx - 0.5) / (vw - 1)), static_cast<float>((cy - 0.5) / (vh - 1))};
        FCU_POINTF_S want{};
        ASSERT_EQ(QmAlgo_FCU_RectilinearPoint(handle, &req, FCU_RECT_VIEW_TO_FISH, &at, &want), 0);
        Click(hx.h, cx, cy);
        gfloat pan = 0.0f;
        gfloat tilt = 0.0f;
        g_object_get(hx.h->element, "pan", &pan, "tilt", &tilt, nullptr);
        EXPECT_NE(std::make_pair(pan, tilt), std::make_pair(s.pan, s.tilt)) << c.mount << " " << c.lens;
        // After it, the view's centre looks there.
        req.f32Pan = pan;
        req.f32Tilt = tilt;
        const FCU_POINTF_S centre{0.5f, 0.5f};
        FCU_POINTF_S got{};
        ASSERT_EQ(QmAlgo_FCU_RectilinearPoint(handle, &req, FCU_RECT_VIEW_TO_FISH, &centre, &got), 0);
        EXPECT_NEAR(got.f32X * (frame.w - 1), want.f32X * (frame.w - 1), 0.1) << c.mount << " " << c.lens;
        EXPECT_NEAR(got.f32Y * (frame.h - 1), want.f32Y * (frame.h - 1), 0.1) << c.mount << " " << c.lens;
        QmAlgo_FCU_Release(handle);
        // The next frame is the view in the new direction.
        s.pan = pan;
        s.tilt = tilt;
        ExpectSame(hx.Run(frame), LibraryView(frame, s), std::string("after the click, ") + c.mount);
        // A click at the centre keeps the direction.
        Click(hx.h, 0.5 * vw, 0.5 * vh);
        gfloat pan2 = 0.0f;
        gfloat tilt2 = 0.0f;
        g_object_get(hx.h->element, "pan", &pan2, "tilt", &tilt2, nullptr);
        EXPECT_NEAR(pan2, pan, 0.05f);
        EXPECT_NEAR(tilt2, tilt, 0.05f);
    }
}

// ---- the element's threads

// The views of a thread count: a panorama, PTZ views (a table kept, one
// rebuilt, the wall's scaled one) and a rectilinear view, every frame.
const ViewCase kThreadCases[] = {
    {"ceiling", "pano360", 720, 720, "0,1,0,1", 0.5f, 0.25f, 1.0f, false, 30.0f},
    {"ceiling", "ptz", 720, 720, "0,1,0,1", 0.7f, 0.3f, 1.5f, false, 0.0f},
    {"desktop", "ptz", 720, 720, "0,1,0,1", 0.3f, 0.6f, 1.0f, true, 0.0f},
    {"wall", "ptz", 480, 360, "0.125,0.875,0,1", 0.3f, 0.5f, 1.5f, false, 0.0f},
    {"wall", "lookup", 480, 360, "0.125,0.875,0,1", 0.5f, 0.25f, 1.0f, false, 0.0f},
};

TEST(ThreadsGstElement, EveryCountGivesTheBytesOfOneThread)
{
    uint32_t seed = 200;
    std::vector<Settings> all;
    for (const ViewCase &c : kThreadCases)
        all.push_back(SettingsOf(c));
    Settings r = SettingsOf(kRectCases[1]);
    r.rect = "0,1,0,1";
    all.push_back(r);
    for (const Settings &base : all) {
        const Planes frame = RandomFrame(std::string(base.rect) == "0,1,0,1" ? 720 : 480,
                                         std::string(base.rect) == "0,1,0,1" ? 720 : 360, seed++);
        const Planes want = LibraryView(frame, base);
        for (int n : {1, 2, 3, 0}) {
            Settings s = base;
            s.threads = n;
            ExpectEveryLayoutGives(s, frame, want, {Layout::I420Padded, Layout::NV12Padded},
                                   std::string(s.mount) + " " + s.view + " threads=" + std::to_string(n));
        }
    }
}

TEST(ThreadsGstElement, ChangingTheCountWhilePlayingKeepsTheBytes)
{
    const Planes frame = RandomFrame(720, 720, 47);
    Settings s = SettingsOf(kThreadCases[1]);
    Settings p = SettingsOf(kThreadCases[0]);
    const Planes want = LibraryView(frame, s);
    const Planes wantPano = LibraryView(frame, p);
    Harness hx(s, frame, Layout::NV12Padded);
    for (int n : {1, 4, 2, 0, 3, 1, 16}) {
        g_object_set(hx.h->element, "threads", n, nullptr);
        ExpectSame(hx.Run(frame), want, "threads=" + std::to_string(n));
        // A new PTZ table on these threads.
        g_object_set(hx.h->element, "channel", n % 9, nullptr);
        ExpectSame(hx.Run(frame), want, "threads=" + std::to_string(n) + ", a new channel");
        g_object_set(hx.h->element, "channel", 0, nullptr);
    }
    // Through the READY state the threads end and start again with the stream.
    g_object_set(hx.h->element, "threads", 3, nullptr);
    ASSERT_EQ(gst_element_set_state(hx.h->element, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
    ASSERT_EQ(gst_element_set_state(hx.h->element, GST_STATE_PLAYING), GST_STATE_CHANGE_SUCCESS);
    Apply(hx.h->element, p);
    g_object_set(hx.h->element, "threads", 3, nullptr);
    ExpectSame(hx.Run(frame), wantPano, "pano360 on 3 threads after READY");

    // Another thread keeps changing the count while frames go through: each
    // frame is whole.
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        int k = 0;
        while (!stop.load()) {
            static const int counts[] = {1, 2, 5, 0, 3};
            g_object_set(hx.h->element, "threads", counts[k++ % 5], nullptr);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 30; ++i)
        ExpectSame(hx.Run(frame), wantPano, "frame " + std::to_string(i) + " while the count changes");
    stop.store(true);
    changer.join();
}

TEST(ThreadsGstElement, CountsOutOfRangeAreRefused)
{
    GstElement *e = gst_element_factory_make("fcucorrect", nullptr);
    ASSERT_NE(e, nullptr);
    gint n = -5;
    g_object_get(e, "threads", &n, nullptr);
    EXPECT_EQ(n, 1);
    g_object_set(e, "threads", 4, nullptr);
    WarningCounter warnings;
    g_object_set(e, "threads", -1, nullptr);
    g_object_set(e, "threads", FCU_EXEC_THREADS_MAX + 1, nullptr);
    EXPECT_EQ(warnings.count, 2);
    g_object_get(e, "threads", &n, nullptr);
    EXPECT_EQ(n, 4);
    GParamSpec *property = g_object_class_find_property(G_OBJECT_GET_CLASS(e), "threads");
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(G_PARAM_SPEC_INT(property)->minimum, 0);
    EXPECT_EQ(G_PARAM_SPEC_INT(property)->maximum, FCU_EXEC_THREADS_MAX);
    EXPECT_NE(property->flags & GST_PARAM_MUTABLE_PLAYING, 0u);
    gst_object_unref(e);
}

} // namespace

int main(int argc, char **argv)
{
    gst_init(&argc, &argv);
    GError *err = nullptr;
    GstPlugin *plugin = gst_plugin_load_file(FCU_GST_PLUGIN_FILE, &err);
    if (plugin == nullptr) {
        fprintf(stderr, "cannot load %s: %s\n", FCU_GST_PLUGIN_FILE, err != nullptr ? err->message : "?");
        return 1;
    }
    gst_object_unref(plugin);
    ::testing::InitGoogleTest(&argc, argv);
    const int ret = RUN_ALL_TESTS();
    gst_deinit();
    return ret;
}
