/*
 * fcucorrect: a GStreamer video filter that turns fisheye frames (I420 or
 * NV12, any strides) into one corrected view of the qm_algo_fcu library.
 * This header holds the element's instance record and the few internal
 * steps the element's files share; nothing here is installed.
 */
#ifndef GST_FCU_CORRECT_H
#define GST_FCU_CORRECT_H

#include <gst/gst.h>
#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include "qm_algo_fcu.h"

G_BEGIN_DECLS

#define GST_TYPE_FCU_CORRECT (gst_fcu_correct_get_type())
G_DECLARE_FINAL_TYPE(GstFcuCorrect, gst_fcu_correct, GST, FCU_CORRECT, GstVideoFilter)

typedef enum {
    GST_FCU_MOUNT_CEILING = 0,
    GST_FCU_MOUNT_DESKTOP = 1,
    GST_FCU_MOUNT_WALL = 2,
} GstFcuMount;

typedef enum {
    GST_FCU_VIEW_SOURCE = 0,
    GST_FCU_VIEW_PANO360 = 1,
    GST_FCU_VIEW_PANO180 = 2,
    GST_FCU_VIEW_LOOKUP = 3,
    GST_FCU_VIEW_PTZ = 4,
    GST_FCU_VIEW_RECTILINEAR = 5,
} GstFcuView;

/* Lens models of the rectilinear view, in the library's order (FCU_LENS_*). */
typedef enum {
    GST_FCU_LENS_EQUIDISTANT = 0,
    GST_FCU_LENS_EQUISOLID = 1,
    GST_FCU_LENS_STEREOGRAPHIC = 2,
    GST_FCU_LENS_ORTHOGRAPHIC = 3,
} GstFcuLens;

/* The circle's rectangle, fractions of the frame. */
typedef struct {
    gfloat left;
    gfloat right;
    gfloat top;
    gfloat bottom;
} GstFcuRect;

/* Everything the properties set; read and written under the object lock and
 * copied whole at the start of each frame. */
typedef struct {
    GstFcuMount mount;
    GstFcuView view;
    gboolean rect_auto;
    GstFcuRect rect;
    gfloat angle;
    gfloat ptz_x;
    gfloat ptz_y;
    gfloat zoom;
    gint out_width;
    gint out_height;
    gboolean max_window;
    gint channel;
    /* The rectilinear view (its size: out-width x out-height, taken down to even). */
    GstFcuLens lens;
    gfloat lens_fov;
    gfloat pan;
    gfloat tilt;
    gfloat roll;
    gfloat hfov;
    /* Threads the library works on: 1 the streaming thread alone, 0 one per core. */
    gint threads;
} GstFcuSettings;

/* One frame's library request: the rectilinear view's own record, or the
 * request of QmAlgo_FCU_ProcessFrame for every other view. */
typedef struct {
    gboolean rectilinear;
    FCU_PROC_PARAM_S proc;
    FCU_RECTILINEAR_S rect;
} GstFcuRequest;

/* The threads the element lends the library (fcu_pool.c): a fixed set of
 * threads - 1 GLib threads that run a pass's tasks beside the caller. */
typedef struct GstFcuPool GstFcuPool;
GstFcuPool *gst_fcu_pool_new(gint threads);
void gst_fcu_pool_free(GstFcuPool *pool);
/* The executor of QmAlgo_FCU_SetExecutor, with a GstFcuPool as its context. */
void gst_fcu_pool_run(void *pool, FCU_TASK_PFN task, void *arg, int32_t count);

/* Frames whose per-pixel median decides the circle under rect=auto. */
#define GST_FCU_AUTO_FRAMES 5

/* Scratch chroma planes of the frame step (see fcu_frame.c), grown as frames need. */
typedef struct {
    guint8 *chroma;
    gsize chroma_size;
} GstFcuScratch;

struct _GstFcuCorrect {
    GstVideoFilter parent;

    /* Under the object lock. */
    GstFcuSettings settings;
    /* Rectangle found by automatic detection for the current input size. */
    gboolean auto_found;
    GstFcuRect auto_rect;

    /* The library handle, configured for one source size and rectangle,
     * with its geometry; under handle_lock, which is never taken while the
     * object lock is held. */
    GMutex handle_lock;
    void *handle;
    gint handle_width;
    gint handle_height;
    GstFcuRect handle_rect;
    FCU_GEOMETRY_S geometry;

    /* A second handle of the same configuration, controlled once so that
     * the library traces PTZ outlines for navigation; made on first use. */
    void *outline_handle;

    /* The threads lent to `handle` (under handle_lock): the pool (null for
     * one thread) and its size; the handle is made with it, and a new count
     * takes effect at the next frame. */
    GstFcuPool *pool;
    gint pool_threads;

    /* The reason last given for a source size without an output, so that
     * repeated caps queries warn once (under the object lock). */
    const gchar *warned_reason;

    /* Negotiated output size and the settings it was negotiated for (under
     * the object lock). */
    gint in_width;
    gint in_height;
    gint out_width;
    gint out_height;
    GstFcuSettings negotiated;

    /* Streaming thread only. */
    GstFcuScratch scratch;
    /* rect=auto: frames seen, luma copies of the first ones for the median
     * detection, and the detector's code when the first frame failed. */
    gint auto_frames;
    guint8 *auto_luma[GST_FCU_AUTO_FRAMES];
    gint auto_error;
    gboolean have_good_target;
    gfloat good_ptz_x;
    gfloat good_ptz_y;
    /* The last rectilinear request the library made a view of. */
    gboolean have_good_rect;
    FCU_RECTILINEAR_S good_rect;
};

/* The library request of a set of settings, for one frame. */
void gst_fcu_request_from_settings(const GstFcuSettings *settings, GstFcuRequest *request);

/* Size of the view a request gives, asked of a configured handle. TRUE
 * and the size, or FALSE and *reason set to a static explanation. */
gboolean gst_fcu_view_size(void *handle, const GstFcuRequest *request, gint *width, gint *height, const gchar **reason);

/* One frame through the library: the source frame (I420 or NV12, any
 * strides) in, the corrected view of the request out into the output frame
 * (same format, any strides). 0, a library FCU_ERR_* code, or
 * GST_FCU_ERR_SIZE when the library's result has another size than the
 * output frame. */
#define GST_FCU_ERR_SIZE (-1000)
gint gst_fcu_correct_frame(void *handle, const GstFcuRequest *request, const GstVideoFrame *in, GstVideoFrame *out,
                           GstFcuScratch *scratch);
void gst_fcu_scratch_clear(GstFcuScratch *scratch);

/* How a buffer fails to hold a frame of `info` (its video meta of another
 * format or size, a plane of the meta outside the buffer, a plain buffer
 * shorter than the frame), or 0 when every plane lies inside it. */
enum { GST_FCU_BUFFER_MISMATCH = 1, GST_FCU_BUFFER_OUTSIDE, GST_FCU_BUFFER_SHORT };
gint gst_fcu_buffer_fault(const GstVideoInfo *info, GstBuffer *buffer);

/* rect=auto. Observe: each input buffer before its output is negotiated
 * and allocated; the first frame with a usable circle sets the rectangle
 * (renegotiating when the size changes), the median of the first
 * GST_FCU_AUTO_FRAMES replaces it once if it differs, or decides when the
 * first frame had none. Ready: GST_FCU_AUTO_READY when a rectangle is
 * known, GST_FCU_AUTO_WAIT while the first frames are still being looked
 * at (the frame is dropped), GST_FCU_AUTO_FAILED after posting an element
 * error that says why. Eos: at the end of a stream still being looked at,
 * the error. Reset: forget the stream's rectangle. */
#define GST_FCU_AUTO_READY 1
#define GST_FCU_AUTO_WAIT 0
#define GST_FCU_AUTO_FAILED (-1)
void gst_fcu_auto_rect_observe(GstFcuCorrect *self, GstBuffer *buffer);
gint gst_fcu_auto_rect_ready(GstFcuCorrect *self);
void gst_fcu_auto_rect_eos(GstFcuCorrect *self);
void gst_fcu_auto_rect_reset(GstFcuCorrect *self);
/* Output size check after a change (renegotiates when the size changes). */
void gst_fcu_check_output_size(GstFcuCorrect *self);

/* The handle of the current configuration controlled for outlines, made
 * on first use; null when the library refuses. Called with handle_lock held. */
void *gst_fcu_outline_handle(GstFcuCorrect *self);

/* Navigation: a click at (x, y) pixels of the output view. TRUE and the new
 * PTZ target (fractions as ptz-x and ptz-y take them) when the click can aim
 * the PTZ view. Takes handle_lock. */
gboolean gst_fcu_navigate_click(GstFcuCorrect *self, const GstFcuSettings *settings, gint out_w, gint out_h, gdouble x,
                                gdouble y, gfloat *ptz_x, gfloat *ptz_y);

/* Navigation on the rectilinear view: TRUE and the pan and tilt that turn
 * the view's centre to the point clicked at (x, y) pixels of the output
 * view (within a twentieth of a source pixel), the roll and the rest kept.
 * Takes handle_lock. */
gboolean gst_fcu_navigate_rect_click(GstFcuCorrect *self, const GstFcuSettings *settings, gint out_w, gint out_h,
                                     gdouble x, gdouble y, gfloat *pan, gfloat *tilt);

G_END_DECLS

#endif
