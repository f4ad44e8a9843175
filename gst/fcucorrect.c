/*
 * fcucorrect: the element. Owns the properties, the caps (the output size
 * follows from the view and the circle's geometry), the library handle
 * (one per source size and rectangle) and the per-frame flow; the frame
 * step itself, the view sizes, rect=auto and navigation live in their own
 * files. Properties are guarded by the object lock and copied whole at the
 * start of each frame, so a change from any thread applies at the next one;
 * the threads property too: the pool it asks for is made (and the old one
 * ended) under handle_lock between two frames.
 */
#include "fcucorrect.h"

#include <float.h>
#include <stdlib.h>
#include <string.h>

#include <gst/video/navigation.h>

GST_DEBUG_CATEGORY_STATIC(gst_fcu_correct_debug);
#define GST_CAT_DEFAULT gst_fcu_correct_debug

/* Largest fraction below 1: PTZ targets lie in [0, 1). */
#define GST_FCU_FRACTION_MAX 0.99999994f
/* Upper bound of both out-width and out-height. It limits what is asked for; the size that really
   comes out is worked out by gst_fcu_view_size. */
#define GST_FCU_SIDE_MAX 10240
/* The channel property takes both ends of its range, so 0 to 8 are nine channels, not eight. */
#define GST_FCU_CHANNEL_MAX 8
#define GST_FCU_ZOOM_MAX 100.0f
#define GST_FCU_ZOOM_MIN 0.001f
/* Fields of view open at 0 (and the view's at 180): the closest floats inside. */
#define GST_FCU_FOV_MIN FLT_MIN
/* GObject float ranges include both ends, so an open end has to be given as the nearest float
   inside it. Floats between 128 and 256 are 1/65536 apart, which makes the one below 180 about
   179.99998. */
#define GST_FCU_HFOV_MAX 179.99998f

/* Property ids. GObject refuses id 0, so PROP_0 only takes up that value. A new id needs a case in
   both the setter and the getter, a param spec in class_init and a default in
   gst_fcu_correct_init. */
enum {
    PROP_0,
    PROP_MOUNT,
    PROP_RECT,
    PROP_VIEW,
    PROP_ANGLE,
    PROP_PTZ_X,
    PROP_PTZ_Y,
    PROP_ZOOM,
    PROP_OUT_WIDTH,
    PROP_OUT_HEIGHT,
    PROP_MAX_WINDOW,
    PROP_CHANNEL,
    PROP_LENS,
    PROP_LENS_FOV,
    PROP_PAN,
    PROP_TILT,
    PROP_ROLL,
    PROP_HFOV,
    PROP_THREADS,
};

/* Both pads offer the same two formats, but the element does not convert between them:
   gst_fcu_correct_transform_caps leaves the format field alone and gst_fcu_correct_set_info
   refuses a pair that differs. gst_fcu_planes_fit knows the chroma layout of just these two, so
   another format needs work there as well. */
#define GST_FCU_CAPS GST_VIDEO_CAPS_MAKE("{ I420, NV12 }")

static GstStaticPadTemplate gst_fcu_sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_FCU_CAPS));
static GstStaticPadTemplate gst_fcu_src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_FCU_CAPS));

#define GST_TYPE_FCU_MOUNT (gst_fcu_mount_get_type())
/* Registers the enum at the first call. The g_once pair lets several threads arrive together and
   still register it once. GObject keeps a pointer to the table instead of copying it, so the table
   has to be static and end with the zero entry. The last string of a row is the nick by which the
   value can be set as text. */
static GType gst_fcu_mount_get_type(void)
{
    static GType type = 0;
    static const GEnumValue values[] = {
        {GST_FCU_MOUNT_CEILING, "On a ceiling, looking down", "ceiling"},
        {GST_FCU_MOUNT_DESKTOP, "On a desk or floor, looking up", "desktop"},
        {GST_FCU_MOUNT_WALL, "On a wall, looking ahead", "wall"},
        {0, NULL, NULL},
    };
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, g_enum_register_static("GstFcuMount", values));
    }
    return type;
}

#define GST_TYPE_FCU_VIEW (gst_fcu_view_get_type())
/* Registered in the same way as the mount enum. The view decides how the output size comes about,
   so setting it goes through gst_fcu_check_output_size. */
static GType gst_fcu_view_get_type(void)
{
    static GType type = 0;
    static const GEnumValue values[] = {
        {GST_FCU_VIEW_SOURCE, "A copy of the source frame", "source"},
        {GST_FCU_VIEW_PANO360, "360-degree panorama turned by angle (ceiling, desktop)", "pano360"},
        {GST_FCU_VIEW_PANO180, "Two 180-degree halves one above the other (ceiling, desktop)", "pano180"},
        {GST_FCU_VIEW_LOOKUP, "Chord-stretch view of a wall camera", "lookup"},
        {GST_FCU_VIEW_PTZ, "Virtual PTZ view aimed at ptz-x, ptz-y with zoom", "ptz"},
        {GST_FCU_VIEW_RECTILINEAR, "Perspective view towards pan, tilt with hfov, for the lens model lens",
         "rectilinear"},
        {0, NULL, NULL},
    };
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, g_enum_register_static("GstFcuView", values));
    }
    return type;
}

#define GST_TYPE_FCU_LENS (gst_fcu_lens_get_type())
/* The descriptions give the distance r from the circle's centre at which a ray lands when it
   enters at angle theta to the optical axis, with f the focal length. The lens bears on the
   rectilinear view and does not count as a change of output size. */
static GType gst_fcu_lens_get_type(void)
{
    static GType type = 0;
    static const GEnumValue values[] = {
        {GST_FCU_LENS_EQUIDISTANT, "r = f theta", "equidistant"},
        {GST_FCU_LENS_EQUISOLID, "r = 2 f sin(theta / 2)", "equisolid"},
        {GST_FCU_LENS_STEREOGRAPHIC, "r = 2 f tan(theta / 2)", "stereographic"},
        {GST_FCU_LENS_ORTHOGRAPHIC, "r = f sin(theta)", "orthographic"},
        {0, NULL, NULL},
    };
    if (g_once_init_enter(&type)) {
        g_once_init_leave(&type, g_enum_register_static("GstFcuLens", values));
    }
    return type;
}

#define gst_fcu_correct_parent_class parent_class
G_DEFINE_TYPE(GstFcuCorrect, gst_fcu_correct, GST_TYPE_VIDEO_FILTER);

/* The transform inherited from GstVideoFilter, saved by class_init before it puts its own in that
   place. gst_fcu_correct_transform calls it once the buffer has been checked. */
static GstFlowReturn (*gst_fcu_parent_transform)(GstBaseTransform *, GstBuffer *, GstBuffer *);

static const GstFcuRect gst_fcu_full_frame = {0.0f, 1.0f, 0.0f, 1.0f};

/* ---- library handle ---- */

static void gst_fcu_release_handles(GstFcuCorrect *self)
{
    /* Both handles go together because the outline handle is a second one with the same size and
       rectangle as the first. Callers hold handle_lock, except finalize, where nobody else can
       still reach the element. Calling it with nothing held is harmless, since each pointer is
       tested and cleared. */
    if (self->handle != NULL) {
        QmAlgo_FCU_Release(self->handle);
        self->handle = NULL;
    }
    if (self->outline_handle != NULL) {
        QmAlgo_FCU_Release(self->outline_handle);
        self->outline_handle = NULL;
    }
    /* The geometry was read from the handle just released, so it is cleared with it and cannot be
       taken for that of the next one. */
    memset(&self->geometry, 0, sizeof(self->geometry));
}

/* Fills a configuration record for Init or Ctrl. The whole record is zeroed first, so that fields
   not named here reach the library as 0 and not as stack contents. */
static void gst_fcu_init_record(gint width, gint height, const GstFcuRect *rect, gint32 table_mode,
                                FCU_INIT_PARAM_S *record)
{
    memset(record, 0, sizeof(*record));
    record->iSrcWidth = width;
    record->iSrcHeight = height;
    record->iTableMode = table_mode;
    record->f32Left = rect->left;
    record->f32Right = rect->right;
    record->f32Top = rect->top;
    record->f32Bottom = rect->bottom;
}

/* Lends a handle the pool's threads (a null pool: the calling thread alone). */
static gint32 gst_fcu_lend(void *handle, GstFcuPool *pool, gint threads)
{
    /* Without a pool the executor is taken away and the count is set to 1, whatever the threads
       argument says. This is also how a handle is detached from a pool that is about to end. */
    return pool != NULL ? QmAlgo_FCU_SetExecutor(handle, gst_fcu_pool_run, pool, threads)
                        : QmAlgo_FCU_SetExecutor(handle, NULL, NULL, 1);
}

/* A handle configured as `fcu` configures one: with the panorama and
 * lookup tables, or without them for a circle too small for the tables
 * (PTZ and source views still work). The pool, if any, is lent before Init,
 * whose tables are built in bands too. */
static void *gst_fcu_create_handle(gint width, gint height, const GstFcuRect *rect, GstFcuPool *pool, gint threads)
{
    FCU_INIT_PARAM_S record;
    gint32 table_mode;

    /* Tries table mode 1 first and 0 second, each time on a fresh handle, so that nothing of a
       refused Init carries over. A refused executor counts as a failed try too. If no handle can
       be created at all, the function gives up without the second try. The caller cannot tell from
       the result which mode was taken. */
    for (table_mode = 1; table_mode >= 0; table_mode--) {
        void *handle = QmAlgo_FCU_Creat(1);
        if (handle == NULL) {
            return NULL;
        }
        gst_fcu_init_record(width, height, rect, table_mode, &record);
        if (gst_fcu_lend(handle, pool, threads) == 0 && QmAlgo_FCU_Init(handle, &record) == 0) {
            return handle;
        }
        QmAlgo_FCU_Release(handle);
    }
    return NULL;
}

/* The count the threads property names: 0 is one per core. */
static gint gst_fcu_thread_count(gint threads)
{
    if (threads == 0) {
        threads = (gint)g_get_num_processors();
    }
    /* The clamp also covers the count taken from the machine, so with more cores than
       FCU_EXEC_THREADS_MAX the pool stops at that limit. */
    return CLAMP(threads, 1, FCU_EXEC_THREADS_MAX);
}

/* Gives the library `threads` threads from the next call on: a new pool of
 * that size lent to the handle, then the old pool ended. Called with
 * handle_lock held, so no call is using the old pool. */
static void gst_fcu_apply_threads(GstFcuCorrect *self, gint threads)
{
    const gint n = gst_fcu_thread_count(threads);
    GstFcuPool *pool;

    /* The usual case: this is called for each frame, and as long as the count has not changed
       nothing is touched. Because the resolved counts are compared, going from 0 to 4 on a machine
       with four cores does not make a new pool. */
    if (n == self->pool_threads) {
        return;
    }
    /* A null pool is a failure only when more than one thread was asked for. With n equal to 1 it
       is passed on, and gst_fcu_lend then puts the handle back on the calling thread. After a
       failure pool_threads keeps its old value, so the next frame tries again. */
    pool = gst_fcu_pool_new(n);
    if (n > 1 && pool == NULL) {
        GST_WARNING_OBJECT(self, "cannot start %d threads: staying with %d", n, self->pool_threads);
        return;
    }
    /* The new pool is lent before the old one is ended, so the handle never points at a pool that
       has been freed. If the handle refuses it, the new pool is thrown away and the old one goes
       on working. */
    if (self->handle != NULL && gst_fcu_lend(self->handle, pool, n) != 0) {
        gst_fcu_pool_free(pool);
        return;
    }
    gst_fcu_pool_free(self->pool);
    self->pool = pool;
    self->pool_threads = n;
    GST_DEBUG_OBJECT(self, "the library works on %d threads", n);
}

/* Ends the pool; the handle, if any, goes back to one thread. Called with
 * handle_lock held. */
static void gst_fcu_stop_threads(GstFcuCorrect *self)
{
    /* The handle has to let go of the pool before the pool is freed. Stop and finalize have
       already released the handles when they come here, so for them this step is skipped. */
    if (self->handle != NULL) {
        gst_fcu_lend(self->handle, NULL, 1);
    }
    gst_fcu_pool_free(self->pool);
    self->pool = NULL;
    /* One thread and no pool is the resting state. gst_fcu_apply_threads compares against this
       count, so a threads setting above 1 builds a new pool at the next frame. */
    self->pool_threads = 1;
}

/* The handle for a source size and rectangle, made when the one held has
 * another configuration. Called with handle_lock held. */
static gboolean gst_fcu_prepare_handle(GstFcuCorrect *self, gint width, gint height, const GstFcuRect *rect)
{
    /* The rectangles are compared byte for byte, so the smallest change of one fraction makes a
       new handle. That is costly, as Init may build tables, and it is why the handle is kept from
       frame to frame and shared with caps negotiation. */
    if (self->handle != NULL && self->handle_width == width && self->handle_height == height &&
        memcmp(&self->handle_rect, rect, sizeof(*rect)) == 0) {
        return TRUE;
    }
    /* The old handle goes before the new one is made, so a refused configuration leaves the
       element with no handle at all, not with the previous one. Pointers taken from self->handle
       or from gst_fcu_outline_handle are dead after this. */
    gst_fcu_release_handles(self);
    self->handle = gst_fcu_create_handle(width, height, rect, self->pool, self->pool_threads);
    if (self->handle == NULL || QmAlgo_FCU_GetGeometry(self->handle, &self->geometry) != 0) {
        gst_fcu_release_handles(self);
        return FALSE;
    }
    /* The key is written only after success. After a failure the old key stays, which does no
       harm: the test at the top looks at the handle first, finds NULL and tries again. */
    self->handle_width = width;
    self->handle_height = height;
    self->handle_rect = *rect;
    return TRUE;
}

/* Makes the second handle at the first request and keeps it until gst_fcu_release_handles. It is
   separate so that controlling it leaves the settings of the frame handle alone, and it runs on
   the calling thread without the pool. It needs the main handle, whose size and rectangle it
   copies, and returns NULL without one. Those fields change under handle_lock, so the caller must
   keep others from preparing a handle meanwhile. */
void *gst_fcu_outline_handle(GstFcuCorrect *self)
{
    FCU_INIT_PARAM_S record;

    if (self->outline_handle != NULL || self->handle == NULL) {
        return self->outline_handle;
    }
    self->outline_handle = gst_fcu_create_handle(self->handle_width, self->handle_height, &self->handle_rect, NULL, 1);
    if (self->outline_handle == NULL) {
        return NULL;
    }
    /* Outlines are traced once the handle has been controlled. */
    gst_fcu_init_record(self->handle_width, self->handle_height, &self->handle_rect, 0, &record);
    /* A handle that refuses the control step is of no use for outlines, so it is dropped. The
       pointer is NULL again and the next request starts over. */
    if (QmAlgo_FCU_Ctrl(self->outline_handle, &record) != 0) {
        QmAlgo_FCU_Release(self->outline_handle);
        self->outline_handle = NULL;
    }
    return self->outline_handle;
}

/* The rectangle the settings select: the detected one under rect=auto
 * (the whole frame until a frame has been seen). Object lock held. */
static GstFcuRect gst_fcu_effective_rect(GstFcuCorrect *self, const GstFcuSettings *s)
{
    /* The settings may be a copy, but auto_found and auto_rect are read from the element itself,
       which is why the lock is needed even then. */
    if (!s->rect_auto) {
        return s->rect;
    }
    return self->auto_found ? self->auto_rect : gst_fcu_full_frame;
}

/* Output size of a source size under a set of settings. Takes handle_lock. */
static gboolean gst_fcu_output_size(GstFcuCorrect *self, const GstFcuSettings *s, const GstFcuRect *rect, gint in_w,
                                    gint in_h, gint *out_w, gint *out_h, const gchar **reason)
{
    GstFcuRequest req;
    gboolean ok;

    gst_fcu_request_from_settings(s, &req);
    /* Both callers have let go of the object lock before this mutex is taken. Asking for a size
       may replace the handle, because the answer depends on the circle's geometry as the library
       works it out. The streaming thread then either finds the handle it needs or makes it again
       in gst_fcu_prepare_handle. */
    g_mutex_lock(&self->handle_lock);
    ok = gst_fcu_prepare_handle(self, in_w, in_h, rect);
    if (!ok) {
        *reason = "the library refuses this source size with this circle rectangle";
    } else {
        ok = gst_fcu_view_size(self->handle, &req, out_w, out_h, reason);
    }
    g_mutex_unlock(&self->handle_lock);
    return ok;
}

/* After a property change: renegotiate when the output size changes. */
void gst_fcu_check_output_size(GstFcuCorrect *self)
{
    GstFcuSettings s;
    GstFcuRect rect;
    gint old_w;
    gint old_h;
    gint w = 0;
    gint h = 0;
    gint in_w;
    gint in_h;
    const gchar *reason = NULL;

    /* The settings, the rectangle and the sizes are copied under one lock so that they belong
       together. The lock is dropped before the size is worked out, since that waits for
       handle_lock, which the streaming thread holds for the length of a frame. */
    GST_OBJECT_LOCK(self);
    s = self->settings;
    rect = gst_fcu_effective_rect(self, &s);
    old_w = self->out_width;
    old_h = self->out_height;
    in_w = self->in_width;
    in_h = self->in_height;
    GST_OBJECT_UNLOCK(self);
    /* The output size is 0 before the first caps and again after stop. There is nothing to
       renegotiate then, and the next negotiation reads the settings anyway. */
    if (old_w <= 0 || old_h <= 0) {
        return;
    }
    /* Settings that give no size at all also ask for renegotiation. gst_fcu_correct_transform_caps
       then meets the same refusal and reports its reason as an element warning. */
    if (!gst_fcu_output_size(self, &s, &rect, in_w, in_h, &w, &h, &reason) || w != old_w || h != old_h) {
        GST_DEBUG_OBJECT(self, "output size %dx%d -> %dx%d: renegotiating", old_w, old_h, w, h);
        gst_base_transform_reconfigure_src(GST_BASE_TRANSFORM(self));
    }
}

/* ---- properties ---- */

static gboolean gst_fcu_parse_rect(const gchar *text, gboolean *is_auto, GstFcuRect *rect)
{
    gchar **parts;
    gfloat v[4];
    gboolean ok = TRUE;
    gint i;

    /* A null string counts as "auto", and the word is taken in upper or lower case. The rectangle
       passed in is left as it was. */
    if (text == NULL || g_ascii_strcasecmp(text, "auto") == 0) {
        *is_auto = TRUE;
        return TRUE;
    }
    /* There is no limit on the number of pieces, so a fifth number is noticed: "0,1,0,1,1" splits
       into five parts and is refused, where a limit of four would leave "1,1" as the last piece. */
    parts = g_strsplit(text, ",", -1);
    if (g_strv_length(parts) != 4) {
        g_strfreev(parts);
        return FALSE;
    }
    for (i = 0; i < 4 && ok; i++) {
        gchar *end = NULL;
        /* The number is read without regard to the locale, so the decimal sign is a point
           everywhere and does not clash with the separating comma. Spaces around a number are
           trimmed. The end pointer catches both an empty piece, where it has not moved, and
           trailing text as in "0.5x". NaN fails the range test because its comparisons are false. */
        const gdouble d = g_ascii_strtod(g_strstrip(parts[i]), &end);
        ok = end != parts[i] && *end == '\0' && d >= 0.0 && d <= 1.0;
        v[i] = (gfloat)d;
    }
    g_strfreev(parts);
    /* The order is checked after rounding to float, as those are the values the library gets. Left
       0.5 and right 0.500000001 are different as doubles but the same float, so the pair is
       refused as an empty rectangle. */
    if (!ok || !(v[0] < v[1]) || !(v[2] < v[3])) {
        return FALSE;
    }
    *is_auto = FALSE;
    rect->left = v[0];
    rect->right = v[1];
    rect->top = v[2];
    rect->bottom = v[3];
    return TRUE;
}

static void gst_fcu_correct_set_property(GObject *object, guint prop_id, const GValue *value, GParamSpec *pspec)
{
    GstFcuCorrect *self = GST_FCU_CORRECT(object);
    /* This points into the live settings, so it may be followed only while the object lock is
       held. */
    GstFcuSettings *s = &self->settings;
    /* Starts as TRUE, so a property added without thinking of it costs a needless size check and
       does not leave the caps out of date. The cases that cannot change the size clear it. */
    gboolean size_may_change = TRUE;

    GST_OBJECT_LOCK(self);
    switch (prop_id) {
    case PROP_MOUNT:
        s->mount = (GstFcuMount)g_value_get_enum(value);
        break;
    case PROP_RECT: {
        gboolean is_auto = FALSE;
        /* The parser works on a copy of the current rectangle and writes it only when the text is
           good. Setting "auto" therefore keeps the last explicit numbers, merely unused, and a
           refused text changes nothing. */
        GstFcuRect rect = s->rect;
        const gchar *text = g_value_get_string(value);
        if (gst_fcu_parse_rect(text, &is_auto, &rect)) {
            s->rect_auto = is_auto;
            s->rect = rect;
            /* rect=auto looks at the stream anew. */
            self->auto_found = FALSE;
        } else {
            /* This path leaves the function on its own, so it has to unlock here. It does so
               before the warning, which may run a log handler of the application. */
            GST_OBJECT_UNLOCK(self);
            g_warning("%s: rect \"%s\" refused: give \"auto\" or four fractions \"left,right,top,bottom\" with "
                      "0 <= left < right <= 1 and 0 <= top < bottom <= 1; the rectangle stays as it was",
                      GST_OBJECT_NAME(self), text != NULL ? text : "(null)");
            return;
        }
        break;
    }
    case PROP_VIEW:
        s->view = (GstFcuView)g_value_get_enum(value);
        break;
    case PROP_ANGLE:
        s->angle = g_value_get_float(value);
        size_may_change = FALSE;
        break;
    case PROP_PTZ_X:
        s->ptz_x = g_value_get_float(value);
        size_may_change = FALSE;
        break;
    case PROP_PTZ_Y:
        s->ptz_y = g_value_get_float(value);
        size_may_change = FALSE;
        break;
    case PROP_ZOOM:
        s->zoom = g_value_get_float(value);
        break;
    case PROP_OUT_WIDTH:
        s->out_width = g_value_get_int(value);
        break;
    case PROP_OUT_HEIGHT:
        s->out_height = g_value_get_int(value);
        break;
    case PROP_MAX_WINDOW:
        s->max_window = g_value_get_boolean(value);
        break;
    case PROP_CHANNEL:
        s->channel = g_value_get_int(value);
        size_may_change = FALSE;
        break;
    case PROP_LENS:
        s->lens = (GstFcuLens)g_value_get_enum(value);
        size_may_change = FALSE;
        break;
    case PROP_LENS_FOV:
        s->lens_fov = g_value_get_float(value);
        size_may_change = FALSE;
        break;
    case PROP_PAN:
        s->pan = g_value_get_float(value);
        size_may_change = FALSE;
        break;
    case PROP_TILT:
        s->tilt = g_value_get_float(value);
        size_may_change = FALSE;
        break;
    case PROP_ROLL:
        s->roll = g_value_get_float(value);
        size_may_change = FALSE;
        break;
    case PROP_HFOV:
        s->hfov = g_value_get_float(value);
        size_may_change = FALSE;
        break;
    case PROP_THREADS:
        s->threads = g_value_get_int(value);
        size_may_change = FALSE;
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        size_may_change = FALSE;
        break;
    }
    GST_OBJECT_UNLOCK(self);
    /* Done after the unlock because gst_fcu_check_output_size takes the object lock itself, and
       that lock cannot be taken twice by one thread. */
    if (size_may_change) {
        gst_fcu_check_output_size(self);
    }
}

/* The shortest decimal that reads back as the same float: "0.1", not "0.10000000149". */
static const gchar *gst_fcu_format_fraction(gchar buf[G_ASCII_DTOSTR_BUF_SIZE], gfloat v)
{
    /* Nine significant digits are enough to tell any two floats apart, so the last format always
       reads back. 0.1f stops at the first with "0.1". The float nearest to a third gives 0.333333
       and 0.3333333, which read back as other floats, and stops at the third with 0.33333334.
       Formatting ignores the locale, as the parser of rect does. */
    static const gchar *const formats[] = {"%.6g", "%.7g", "%.8g", "%.9g"};
    guint i;

    for (i = 0; i < G_N_ELEMENTS(formats); i++) {
        g_ascii_formatd(buf, G_ASCII_DTOSTR_BUF_SIZE, formats[i], (gdouble)v);
        if ((gfloat)g_ascii_strtod(buf, NULL) == v) {
            break;
        }
    }
    return buf;
}

static void gst_fcu_correct_get_property(GObject *object, guint prop_id, GValue *value, GParamSpec *pspec)
{
    GstFcuCorrect *self = GST_FCU_CORRECT(object);
    const GstFcuSettings *s = &self->settings;

    GST_OBJECT_LOCK(self);
    switch (prop_id) {
    case PROP_MOUNT:
        g_value_set_enum(value, s->mount);
        break;
    case PROP_RECT:
        /* Under rect=auto the word itself is given back and not the rectangle that was found, so
           reading the property and setting it again keeps the search on. */
        if (s->rect_auto) {
            g_value_set_string(value, "auto");
        } else {
            /* Each call returns the buffer it wrote to, and all four strings are needed at once by
               the print call, so each needs a buffer of its own. */
            gchar b[4][G_ASCII_DTOSTR_BUF_SIZE];
            g_value_take_string(value, g_strdup_printf("%s,%s,%s,%s", gst_fcu_format_fraction(b[0], s->rect.left),
                                                       gst_fcu_format_fraction(b[1], s->rect.right),
                                                       gst_fcu_format_fraction(b[2], s->rect.top),
                                                       gst_fcu_format_fraction(b[3], s->rect.bottom)));
        }
        break;
    case PROP_VIEW:
        g_value_set_enum(value, s->view);
        break;
    case PROP_ANGLE:
        g_value_set_float(value, s->angle);
        break;
    case PROP_PTZ_X:
        g_value_set_float(value, s->ptz_x);
        break;
    case PROP_PTZ_Y:
        g_value_set_float(value, s->ptz_y);
        break;
    case PROP_ZOOM:
        g_value_set_float(value, s->zoom);
        break;
    case PROP_OUT_WIDTH:
        g_value_set_int(value, s->out_width);
        break;
    case PROP_OUT_HEIGHT:
        g_value_set_int(value, s->out_height);
        break;
    case PROP_MAX_WINDOW:
        g_value_set_boolean(value, s->max_window);
        break;
    case PROP_CHANNEL:
        g_value_set_int(value, s->channel);
        break;
    case PROP_LENS:
        g_value_set_enum(value, s->lens);
        break;
    case PROP_LENS_FOV:
        g_value_set_float(value, s->lens_fov);
        break;
    case PROP_PAN:
        g_value_set_float(value, s->pan);
        break;
    case PROP_TILT:
        g_value_set_float(value, s->tilt);
        break;
    case PROP_ROLL:
        g_value_set_float(value, s->roll);
        break;
    case PROP_HFOV:
        g_value_set_float(value, s->hfov);
        break;
    case PROP_THREADS:
        g_value_set_int(value, s->threads);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, prop_id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

/* ---- caps ---- */

static GstCaps *gst_fcu_correct_transform_caps(GstBaseTransform *trans, GstPadDirection direction, GstCaps *caps,
                                               GstCaps *filter)
{
    /* Sink to source turns a fixed input size into the exact size of the view. Source to sink
       leaves the input size open, since many sources can give the same view. The settings are
       copied once, so all structures of the caps are judged by the same ones even if a property
       changes meanwhile. */
    GstFcuCorrect *self = GST_FCU_CORRECT(trans);
    GstCaps *result = gst_caps_new_empty();
    GstFcuSettings s;
    GstFcuRect rect;
    guint i;

    GST_OBJECT_LOCK(self);
    s = self->settings;
    rect = gst_fcu_effective_rect(self, &s);
    GST_OBJECT_UNLOCK(self);

    for (i = 0; i < gst_caps_get_size(caps); i++) {
        GstStructure *st = gst_structure_copy(gst_caps_get_structure(caps, i));
        GstCapsFeatures *features = gst_caps_features_copy(gst_caps_get_features(caps, i));
        gint in_w = 0;
        gint in_h = 0;
        gint out_w = 0;
        gint out_h = 0;
        const gchar *reason = NULL;

        /* The corrected views have square pixels of their own; the source copy keeps the input's. */
        if (s.view != GST_FCU_VIEW_SOURCE) {
            gst_structure_remove_field(st, "pixel-aspect-ratio");
        }
        /* The size can be worked out only from plain integers. A range or list, as in template
           caps, makes the reads fail and falls to the open range below. */
        if (direction == GST_PAD_SINK && gst_structure_get_int(st, "width", &in_w) &&
            gst_structure_get_int(st, "height", &in_h)) {
            if (!gst_fcu_output_size(self, &s, &rect, in_w, in_h, &out_w, &out_h, &reason)) {
                gboolean repeated;
                GST_OBJECT_LOCK(self);
                /* Negotiation asks for caps many times, so a reason is reported once and not at
                   each query. The pointers are compared, not the texts, which relies on a reason
                   being the same constant string each time. gst_fcu_correct_set_info clears it, so
                   a later failure is reported again. */
                repeated = self->warned_reason == reason;
                self->warned_reason = reason;
                GST_OBJECT_UNLOCK(self);
                if (!repeated) {
                    GST_ELEMENT_WARNING(self, CORE, NEGOTIATION, ("No output for a %dx%d source", in_w, in_h),
                                        ("%s", reason));
                }
                /* A refused structure is left out, and both copies are freed here since the caps
                   have not taken them over. Other structures may still give a size. If none does,
                   the result is empty and negotiation fails. */
                gst_structure_free(st);
                gst_caps_features_free(features);
                continue;
            }
            gst_structure_set(st, "width", G_TYPE_INT, out_w, "height", G_TYPE_INT, out_h, NULL);
            /* The field was removed above and is now stated as 1/1: a source with 16/11 pixels
               gives a corrected view with square ones. Towards the sink it stays absent, which
               accepts an input of any pixel shape. */
            if (s.view != GST_FCU_VIEW_SOURCE) {
                gst_structure_set(st, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, NULL);
            }
        } else {
            gst_structure_set(st, "width", GST_TYPE_INT_RANGE, 1, G_MAXINT, "height", GST_TYPE_INT_RANGE, 1, G_MAXINT,
                              NULL);
        }
        /* The caps take over the structure and the features, so neither is freed after this. */
        gst_caps_append_structure_full(result, st, features);
    }
    if (filter != NULL) {
        /* With the filter first in this mode, the result keeps the order of preference of whoever
           asked. */
        GstCaps *both = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(result);
        result = both;
    }
    GST_DEBUG_OBJECT(self, "%s caps %" GST_PTR_FORMAT " -> %" GST_PTR_FORMAT,
                     direction == GST_PAD_SINK ? "sink" : "src", caps, result);
    return result;
}

static gboolean gst_fcu_correct_set_info(GstVideoFilter *filter, GstCaps *incaps, GstVideoInfo *in_info,
                                         GstCaps *outcaps, GstVideoInfo *out_info)
{
    GstFcuCorrect *self = GST_FCU_CORRECT(filter);

    (void)incaps;
    (void)outcaps;
    if (GST_VIDEO_INFO_FORMAT(in_info) != GST_VIDEO_INFO_FORMAT(out_info)) {
        GST_ERROR_OBJECT(self, "the output keeps the input's format");
        return FALSE;
    }
    /* A circle found in frames of another size does not hold for the new one, so the search starts
       again. Caps that change something else, such as the frame rate, keep the rectangle already
       found. */
    if (self->in_width != GST_VIDEO_INFO_WIDTH(in_info) || self->in_height != GST_VIDEO_INFO_HEIGHT(in_info)) {
        gst_fcu_auto_rect_reset(self);
    }
    GST_OBJECT_LOCK(self);
    self->in_width = GST_VIDEO_INFO_WIDTH(in_info);
    self->in_height = GST_VIDEO_INFO_HEIGHT(in_info);
    self->out_width = GST_VIDEO_INFO_WIDTH(out_info);
    self->out_height = GST_VIDEO_INFO_HEIGHT(out_info);
    /* Kept as the settings that go with this output size. gst_fcu_frame_settings falls back on
       them when a property has changed and the caps have not caught up. */
    self->negotiated = self->settings;
    self->warned_reason = NULL;
    GST_OBJECT_UNLOCK(self);
    GST_INFO_OBJECT(self, "%dx%d -> %dx%d %s", GST_VIDEO_INFO_WIDTH(in_info), GST_VIDEO_INFO_HEIGHT(in_info),
                    GST_VIDEO_INFO_WIDTH(out_info), GST_VIDEO_INFO_HEIGHT(out_info),
                    gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(in_info)));
    return TRUE;
}

/* ---- frames ---- */

/* Bytes a plane of a frame spans from its offset: whole rows but the last,
 * and the last row's pixels. */
static gboolean gst_fcu_planes_fit(const GstVideoInfo *info, const gsize *offsets, const gint *strides, gsize size)
{
    const GstVideoFormatInfo *finfo = info->finfo;
    guint p;

    for (p = 0; p < GST_VIDEO_FORMAT_INFO_N_PLANES(finfo); p++) {
        /* In NV12 the second plane holds both chroma components, so its size is taken from
           component 1. In I420 each plane has the component of the same number. */
        const gint comp = p == 1 && GST_VIDEO_FORMAT_INFO_FORMAT(finfo) == GST_VIDEO_FORMAT_NV12 ? 1 : (gint)p;
        const gint rows = GST_VIDEO_FORMAT_INFO_SCALE_HEIGHT(finfo, comp, GST_VIDEO_INFO_HEIGHT(info));
        const gint cols = GST_VIDEO_FORMAT_INFO_SCALE_WIDTH(finfo, comp, GST_VIDEO_INFO_WIDTH(info));
        /* NV12 chroma has two bytes per column. For 1920x1080 the second plane has 960 columns and
           540 rows, hence rows of 1920 bytes. At offset 2073600 with a stride of 1920 it ends at
           3110400, just the size of a tightly packed frame. */
        const gsize row_bytes =
            (gsize)cols * (GST_VIDEO_FORMAT_INFO_FORMAT(finfo) == GST_VIDEO_FORMAT_NV12 && p == 1 ? 2 : 1);
        /* The sign is tested before the cast, because a negative stride would turn into a huge
           unsigned number and pass the second test. */
        if (strides[p] <= 0 || (gsize)strides[p] < row_bytes) {
            return FALSE;
        }
        /* The last row need not be padded to the full stride. A 640x480 luma plane with stride 704
           needs 704 * 479 + 640 = 337856 bytes and not 337920, so a buffer that ends right after
           the last pixel is accepted. */
        if (rows > 0 && offsets[p] + (gsize)strides[p] * (gsize)(rows - 1) + row_bytes > size) {
            return FALSE;
        }
    }
    return TRUE;
}

/* Returns 0 for a buffer that holds a whole frame, or the code of what is wrong. A video meta
   comes first, as the frame is mapped by its offsets and strides when there is one. Without it the
   layout is the one the caps imply, and comparing the total size is enough. */
gint gst_fcu_buffer_fault(const GstVideoInfo *info, GstBuffer *buffer)
{
    GstVideoMeta *meta = gst_buffer_get_video_meta(buffer);
    const gsize size = gst_buffer_get_size(buffer);

    if (meta != NULL) {
        if (meta->format != GST_VIDEO_INFO_FORMAT(info) || (gint)meta->width != GST_VIDEO_INFO_WIDTH(info) ||
            (gint)meta->height != GST_VIDEO_INFO_HEIGHT(info)) {
            return GST_FCU_BUFFER_MISMATCH;
        }
        return gst_fcu_planes_fit(info, meta->offset, meta->stride, size) ? 0 : GST_FCU_BUFFER_OUTSIDE;
    }
    return size < GST_VIDEO_INFO_SIZE(info) ? GST_FCU_BUFFER_SHORT : 0;
}

/* A buffer that does not hold a frame of the negotiated size ends the
 * stream with an error instead of being read out of bounds. */
static gboolean gst_fcu_check_buffer(GstFcuCorrect *self, GstBuffer *inbuf)
{
    const GstVideoInfo *info = &GST_VIDEO_FILTER(self)->in_info;
    const GstVideoMeta *meta = gst_buffer_get_video_meta(inbuf);
    const gsize size = gst_buffer_get_size(inbuf);

    /* The mismatch code is returned only for a buffer that has a video meta, so the first case may
       read the meta without testing it. A new fault code needs a case here, or the default lets
       its buffer through. */
    switch (gst_fcu_buffer_fault(info, inbuf)) {
    case GST_FCU_BUFFER_MISMATCH:
        GST_ELEMENT_ERROR(self, STREAM, FORMAT, ("A frame does not match the negotiated caps"),
                          ("frame %ux%u %s, caps %dx%d %s", meta->width, meta->height,
                           gst_video_format_to_string(meta->format), GST_VIDEO_INFO_WIDTH(info),
                           GST_VIDEO_INFO_HEIGHT(info), gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(info))));
        return FALSE;
    case GST_FCU_BUFFER_OUTSIDE:
        GST_ELEMENT_ERROR(self, STREAM, FORMAT, ("A frame's planes lie outside its buffer"),
                          ("buffer of %" G_GSIZE_FORMAT " bytes", size));
        return FALSE;
    case GST_FCU_BUFFER_SHORT:
        GST_ELEMENT_ERROR(self, STREAM, FORMAT, ("A frame does not match the negotiated caps"),
                          ("buffer of %" G_GSIZE_FORMAT " bytes, a %dx%d %s frame needs %" G_GSIZE_FORMAT, size,
                           GST_VIDEO_INFO_WIDTH(info), GST_VIDEO_INFO_HEIGHT(info),
                           gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(info)), GST_VIDEO_INFO_SIZE(info)));
        return FALSE;
    default:
        return TRUE;
    }
}

static GstFlowReturn gst_fcu_correct_transform(GstBaseTransform *trans, GstBuffer *inbuf, GstBuffer *outbuf)
{
    /* Before caps are set the stored video info describes no frame to compare with, so the check
       is left out and the parent's transform deals with that state. Otherwise the parent maps both
       buffers and calls gst_fcu_correct_transform_frame. */
    if (GST_VIDEO_FILTER(trans)->negotiated && !gst_fcu_check_buffer(GST_FCU_CORRECT(trans), inbuf)) {
        return GST_FLOW_ERROR;
    }
    return gst_fcu_parent_transform(trans, inbuf, outbuf);
}

static const gchar *gst_fcu_error_name(gint code)
{
    switch (code) {
    case FCU_ERR_PARAM:
        return "FCU_ERR_PARAM (a value out of range, a window that does not fit or an inconsistent request)";
    case FCU_ERR_NULLPTR:
        return "FCU_ERR_NULLPTR (a required pointer or table is missing)";
    case FCU_ERR_NOMEM:
        return "FCU_ERR_NOMEM (the library could not allocate memory)";
    case FCU_ERR_EXEC:
        return "FCU_ERR_EXEC (a task of the element's threads did not run)";
    case GST_FCU_ERR_SIZE:
        return "the view came out at another size than negotiated";
    default:
        return "an unknown error code";
    }
}

/* The settings of this frame: the current ones, or, when they would give
 * another size than the output was negotiated for (a change that has not
 * reached the caps yet), the negotiated ones with the current target, angle,
 * channel and rectilinear direction. FALSE when neither fits. Called with
 * handle_lock held. */
static gboolean gst_fcu_frame_settings(GstFcuCorrect *self, const GstFcuSettings *cur, const GstFcuSettings *neg,
                                       gint out_w, gint out_h, GstFcuRequest *req)
{
    gint w = 0;
    gint h = 0;
    const gchar *reason = NULL;
    GstFcuSettings mixed;

    /* The request is filled in for the caller along the way, and may be used only when the result
       is TRUE. The size is asked of the handle itself, so the handle must already have been
       prepared for this source and rectangle. */
    gst_fcu_request_from_settings(cur, req);
    if (gst_fcu_view_size(self->handle, req, &w, &h, &reason) && w == out_w && h == out_h) {
        return TRUE;
    }
    /* Example: a new zoom gives a ceiling PTZ view another size. Until the caps follow, frames are
       made with the negotiated zoom but already aimed at the new target. The fields copied here
       are those whose setters clear size_may_change, apart from threads. A new property of that
       kind belongs in both places. */
    mixed = *neg;
    mixed.ptz_x = cur->ptz_x;
    mixed.ptz_y = cur->ptz_y;
    mixed.angle = cur->angle;
    mixed.channel = cur->channel;
    mixed.lens = cur->lens;
    mixed.lens_fov = cur->lens_fov;
    mixed.pan = cur->pan;
    mixed.tilt = cur->tilt;
    mixed.roll = cur->roll;
    mixed.hfov = cur->hfov;
    gst_fcu_request_from_settings(&mixed, req);
    /* The negotiated settings can miss the size as well, since the handle already has the current
       rectangle: a new circle may give a panorama of another size even with the old settings. */
    return gst_fcu_view_size(self->handle, req, &w, &h, &reason) && w == out_w && h == out_h;
}

static GstFlowReturn gst_fcu_correct_transform_frame(GstVideoFilter *filter, GstVideoFrame *in, GstVideoFrame *out)
{
    GstFcuCorrect *self = GST_FCU_CORRECT(filter);
    GstFcuSettings cur;
    GstFcuSettings neg;
    GstFcuRect rect;
    GstFcuRequest req;
    gboolean need_auto;
    gboolean reverted;
    gint ret;

    /* All decisions about this frame rest on these copies. A property set from now on counts for
       the next frame. */
    GST_OBJECT_LOCK(self);
    cur = self->settings;
    neg = self->negotiated;
    need_auto = cur.rect_auto && !self->auto_found;
    GST_OBJECT_UNLOCK(self);

    /* No circle has been found yet under rect=auto. A frame that has to wait is dropped without an
       error and the stream goes on; a failed search ends it. */
    if (need_auto) {
        const gint state = gst_fcu_auto_rect_ready(self);
        if (state == GST_FCU_AUTO_FAILED) {
            return GST_FLOW_ERROR;
        }
        if (state == GST_FCU_AUTO_WAIT) {
            return GST_BASE_TRANSFORM_FLOW_DROPPED;
        }
    }
    /* Read again after the search, which may have found the rectangle since the first lock. Before
       that, the whole frame would have been taken. */
    GST_OBJECT_LOCK(self);
    rect = gst_fcu_effective_rect(self, &cur);
    GST_OBJECT_UNLOCK(self);

    /* Held from here until the view is made, so that a property change on another thread, which
       may prepare a handle of its own, cannot release this one during the library call. */
    g_mutex_lock(&self->handle_lock);
    if (!gst_fcu_prepare_handle(self, GST_VIDEO_FRAME_WIDTH(in), GST_VIDEO_FRAME_HEIGHT(in), &rect)) {
        g_mutex_unlock(&self->handle_lock);
        GST_ELEMENT_ERROR(self, LIBRARY, SETTINGS, ("The library refuses the configuration"),
                          ("source %dx%d, rect %g,%g,%g,%g", GST_VIDEO_FRAME_WIDTH(in), GST_VIDEO_FRAME_HEIGHT(in),
                           (gdouble)rect.left, (gdouble)rect.right, (gdouble)rect.top, (gdouble)rect.bottom));
        return GST_FLOW_ERROR;
    }
    /* Comes after the handle is prepared, so that a new pool is lent to the handle this frame
       uses, and before the library works on the frame, so that no task is running in the old pool. */
    gst_fcu_apply_threads(self, cur.threads);
    if (!gst_fcu_frame_settings(self, &cur, &neg, GST_VIDEO_FRAME_WIDTH(out), GST_VIDEO_FRAME_HEIGHT(out), &req)) {
        /* The caps follow at the next frame; this one has no output of its size. */
        g_mutex_unlock(&self->handle_lock);
        gst_base_transform_reconfigure_src(GST_BASE_TRANSFORM(self));
        return GST_BASE_TRANSFORM_FLOW_DROPPED;
    }
    ret = gst_fcu_correct_frame(self->handle, &req, in, out, &self->scratch);
    if (ret == FCU_ERR_PARAM && req.rectilinear && self->have_good_rect) {
        /* A direction the lens does not see: the last good view stays, at the negotiated size. */
        FCU_RECTILINEAR_S asked = req.rect;
        req.rect = self->good_rect;
        req.rect.iOutWidth = asked.iOutWidth;
        req.rect.iOutHeight = asked.iOutHeight;
        /* If the refused view is the last good one itself, a second try would only fail again, so
           it is skipped and the error below is reported. The output size was taken over from the
           request first because the good view may date from before a renegotiation. */
        if (memcmp(&req.rect, &asked, sizeof(asked)) != 0) {
            ret = gst_fcu_correct_frame(self->handle, &req, in, out, &self->scratch);
            if (ret == 0) {
                /* The mutex is released before the message is posted. A synchronous bus handler
                   runs on this thread and may set a property, which can lead to
                   gst_fcu_output_size and the same mutex. The pan and tilt properties keep the
                   refused direction, unlike a refused PTZ target. */
                g_mutex_unlock(&self->handle_lock);
                GST_ELEMENT_WARNING(
                    self, LIBRARY, SETTINGS, ("The library refuses the rectilinear view asked for"),
                    ("pan %g, tilt %g, roll %g, hfov %g, lens-fov %g: the view stays at pan %g, tilt %g",
                     (gdouble)asked.f32Pan, (gdouble)asked.f32Tilt, (gdouble)asked.f32Roll, (gdouble)asked.f32HFov,
                     (gdouble)asked.f32LensFov, (gdouble)req.rect.f32Pan, (gdouble)req.rect.f32Tilt));
                return GST_FLOW_OK;
            }
        }
    }
    /* Only a refused parameter is worth another try, and only with a target that differs from the
       good one. Without a good target yet, as on the first frame, the refusal ends the stream with
       the error below. */
    if (ret == FCU_ERR_PARAM && !req.rectilinear && req.proc.iViewMode == FCU_MODE_PTZ && self->have_good_target &&
        (req.proc.f32PosX != self->good_ptz_x || req.proc.f32PosY != self->good_ptz_y)) {
        /* A target the window cannot be aimed at: the last good one stays. */
        req.proc.f32PosX = self->good_ptz_x;
        req.proc.f32PosY = self->good_ptz_y;
        ret = gst_fcu_correct_frame(self->handle, &req, in, out, &self->scratch);
        if (ret == 0) {
            g_mutex_unlock(&self->handle_lock);
            GST_ELEMENT_WARNING(self, LIBRARY, SETTINGS,
                                ("The PTZ window cannot be aimed at %g,%g", (gdouble)cur.ptz_x, (gdouble)cur.ptz_y),
                                ("the target stays at %g,%g", (gdouble)req.proc.f32PosX, (gdouble)req.proc.f32PosY));
            /* Set back unless another target has been set meanwhile. */
            GST_OBJECT_LOCK(self);
            /* Example: 0.9,0.1 is refused and 0.5,0.25 was the last good target. The properties go
               back to 0.5,0.25 if they still hold 0.9,0.1. If another thread has set 0.6,0.3
               meanwhile, that one stays and is tried with the next frame. */
            reverted = self->settings.ptz_x == cur.ptz_x && self->settings.ptz_y == cur.ptz_y;
            if (reverted) {
                self->settings.ptz_x = req.proc.f32PosX;
                self->settings.ptz_y = req.proc.f32PosY;
            }
            GST_OBJECT_UNLOCK(self);
            /* Listeners are told after the unlock, because a handler that reads the property needs
               the object lock itself. */
            if (reverted) {
                g_object_notify(G_OBJECT(self), "ptz-x");
                g_object_notify(G_OBJECT(self), "ptz-y");
            }
            return GST_FLOW_OK;
        }
    }
    g_mutex_unlock(&self->handle_lock);
    if (ret != 0) {
        GST_ELEMENT_ERROR(self, LIBRARY, FAILED, ("The library could not make the view"),
                          ("%s", gst_fcu_error_name(ret)));
        return GST_FLOW_ERROR;
    }
    /* Only a request the library has accepted is remembered. The values come from the request and
       not from the settings, so they can be put straight back into a later one. */
    if (req.rectilinear) {
        self->have_good_rect = TRUE;
        self->good_rect = req.rect;
    } else if (req.proc.iViewMode == FCU_MODE_PTZ) {
        self->have_good_target = TRUE;
        self->good_ptz_x = req.proc.f32PosX;
        self->good_ptz_y = req.proc.f32PosY;
    }
    return GST_FLOW_OK;
}

/* Controlled properties take their values for the frame about to be made. */
static void gst_fcu_correct_before_transform(GstBaseTransform *trans, GstBuffer *buffer)
{
    /* A buffer without a timestamp, or one outside the segment, gives no valid stream time, and
       the controlled properties then keep their last values. Syncing goes through the property
       setter, so a controlled zoom can bring about a renegotiation. */
    const GstClockTime ts = gst_segment_to_stream_time(&trans->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));

    if (GST_CLOCK_TIME_IS_VALID(ts)) {
        gst_object_sync_values(GST_OBJECT(trans), ts);
    }
    /* The search sees the buffer before transform_frame asks for its state, so a circle found in
       this buffer can be used for this very frame. */
    gst_fcu_auto_rect_observe(GST_FCU_CORRECT(trans), buffer);
}

/* The end of a stream whose circle is still being looked for is its error. */
static gboolean gst_fcu_correct_sink_event(GstBaseTransform *trans, GstEvent *event)
{
    /* This runs before the event is passed on, so the outcome of the search is settled while the
       end of the stream has not yet gone downstream. */
    if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
        gst_fcu_auto_rect_eos(GST_FCU_CORRECT(trans));
    }
    return GST_BASE_TRANSFORM_CLASS(parent_class)->sink_event(trans, event);
}

/* ---- navigation ---- */

static gboolean gst_fcu_correct_src_event(GstBaseTransform *trans, GstEvent *event)
{
    GstFcuCorrect *self = GST_FCU_CORRECT(trans);
    gint button = 0;
    gdouble x = 0.0;
    gdouble y = 0.0;

    /* Only a press of button 1 is taken. Moves, releases, other buttons and presses that map to no
       target go on to the parent's handler. */
    if (GST_EVENT_TYPE(event) == GST_EVENT_NAVIGATION &&
        gst_navigation_event_get_type(event) == GST_NAVIGATION_EVENT_MOUSE_BUTTON_PRESS &&
        gst_navigation_event_parse_mouse_button_event(event, &button, &x, &y) && button == 1) {
        GstFcuSettings s;
        gint out_w;
        gint out_h;
        gfloat tx = 0.0f;
        gfloat ty = 0.0f;

        GST_OBJECT_LOCK(self);
        s = self->settings;
        out_w = self->out_width;
        out_h = self->out_height;
        GST_OBJECT_UNLOCK(self);
        if (s.view == GST_FCU_VIEW_RECTILINEAR) {
            /* Turns the click's pixels in the output into pan and tilt, for which it needs the
               size the output was negotiated at. When it cannot, the event is passed on untouched. */
            if (!gst_fcu_navigate_rect_click(self, &s, out_w, out_h, x, y, &tx, &ty)) {
                return GST_BASE_TRANSFORM_CLASS(parent_class)->src_event(trans, event);
            }
            GST_DEBUG_OBJECT(self, "click at %g,%g: pan %g, tilt %g", x, y, (gdouble)tx, (gdouble)ty);
            /* The values are set through the property interface, so they are checked against their
               ranges and listeners get a notify. Float arguments travel as doubles in a variable
               argument list, which the casts spell out here and in the message below. */
            g_object_set(self, "pan", (gdouble)tx, "tilt", (gdouble)ty, NULL);
            gst_element_post_message(
                GST_ELEMENT(self),
                gst_message_new_element(GST_OBJECT(self),
                                        gst_structure_new("fcu-rect-direction", "pan", G_TYPE_FLOAT, (gdouble)tx,
                                                          "tilt", G_TYPE_FLOAT, (gdouble)ty, NULL)));
            /* The handler owns the event. It must either release it, as here, or hand it to the
               parent, and never both. */
            gst_event_unref(event);
            return TRUE;
        }
        /* This path takes all the other views. On a view that is not PTZ the click sets the target
           but leaves the view alone; the message lets the application decide whether to switch to
           the PTZ view. */
        if (gst_fcu_navigate_click(self, &s, out_w, out_h, x, y, &tx, &ty)) {
            GST_DEBUG_OBJECT(self, "click at %g,%g: PTZ target %g,%g", x, y, (gdouble)tx, (gdouble)ty);
            g_object_set(self, "ptz-x", (gdouble)tx, "ptz-y", (gdouble)ty, NULL);
            gst_element_post_message(
                GST_ELEMENT(self),
                gst_message_new_element(GST_OBJECT(self),
                                        gst_structure_new("fcu-ptz-target", "ptz-x", G_TYPE_FLOAT, (gdouble)tx, "ptz-y",
                                                          G_TYPE_FLOAT, (gdouble)ty, NULL)));
            /* The click is spent here: its pixels mean nothing upstream. */
            gst_event_unref(event);
            return TRUE;
        }
    }
    return GST_BASE_TRANSFORM_CLASS(parent_class)->src_event(trans, event);
}

/* ---- lifecycle ---- */

static gboolean gst_fcu_correct_stop(GstBaseTransform *trans)
{
    GstFcuCorrect *self = GST_FCU_CORRECT(trans);

    /* The handles are released first, since the frame handle may still hold a reference to the
       pool that is ended next. */
    g_mutex_lock(&self->handle_lock);
    gst_fcu_release_handles(self);
    /* The threads end with the stream; the next one starts them anew. */
    gst_fcu_stop_threads(self);
    g_mutex_unlock(&self->handle_lock);
    gst_fcu_scratch_clear(&self->scratch);
    /* The next stream may have the same size, in which case gst_fcu_correct_set_info would not
       reset the search. Doing it here makes each stream look for its own circle. */
    gst_fcu_auto_rect_reset(self);
    GST_OBJECT_LOCK(self);
    /* With these at 0, gst_fcu_check_output_size does nothing, so properties changed while stopped
       do not ask for a renegotiation. */
    self->out_width = 0;
    self->out_height = 0;
    GST_OBJECT_UNLOCK(self);
    /* The good view and target were accepted for the circle of the stream that ended, so they are
       not offered to the next one. */
    self->have_good_target = FALSE;
    self->have_good_rect = FALSE;
    return TRUE;
}

static void gst_fcu_correct_finalize(GObject *object)
{
    GstFcuCorrect *self = GST_FCU_CORRECT(object);

    /* No lock is taken because the last reference is gone. This repeats the release done by stop,
       for an element that made a handle or found a circle without ever being stopped. The mutex
       goes after all that could use it, and the parent's finalize comes last because it frees the
       instance. */
    gst_fcu_release_handles(self);
    gst_fcu_stop_threads(self);
    gst_fcu_scratch_clear(&self->scratch);
    gst_fcu_auto_rect_reset(self);
    g_mutex_clear(&self->handle_lock);
    G_OBJECT_CLASS(parent_class)->finalize(object);
}

static void gst_fcu_correct_init(GstFcuCorrect *self)
{
    GstFcuSettings *s = &self->settings;

    g_mutex_init(&self->handle_lock);
    /* These defaults repeat those of the param specs in class_init. GObject does not apply a
       spec's default to an ordinary property, so the two lists must be kept equal or tools will
       show a default the element does not have. */
    s->mount = GST_FCU_MOUNT_CEILING;
    s->view = GST_FCU_VIEW_PANO360;
    s->rect_auto = TRUE;
    s->rect = gst_fcu_full_frame;
    s->angle = 0.0f;
    s->ptz_x = 0.5f;
    s->ptz_y = 0.25f;
    s->zoom = 1.0f;
    s->out_width = 640;
    s->out_height = 480;
    s->max_window = FALSE;
    s->channel = 0;
    s->lens = GST_FCU_LENS_EQUIDISTANT;
    s->lens_fov = 180.0f;
    s->pan = 0.0f;
    s->tilt = 45.0f;
    s->roll = 0.0f;
    s->hfov = 90.0f;
    s->threads = 1;
    /* The instance starts zero-filled, so there is no pool, and a count of 1 is the matching
       state: the streaming thread alone. */
    self->pool_threads = 1;
    self->negotiated = *s;
}

static void gst_fcu_correct_class_init(GstFcuCorrectClass *klass)
{
    GObjectClass *gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass *element_class = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass *trans_class = GST_BASE_TRANSFORM_CLASS(klass);
    GstVideoFilterClass *filter_class = GST_VIDEO_FILTER_CLASS(klass);
    const GParamFlags rw = (GParamFlags)(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    /* These properties can also be driven by a control binding. Their values are brought up to
       date before each frame in gst_fcu_correct_before_transform. */
    const GParamFlags live = (GParamFlags)(rw | GST_PARAM_CONTROLLABLE | GST_PARAM_MUTABLE_PLAYING);

    GST_DEBUG_CATEGORY_INIT(gst_fcu_correct_debug, "fcucorrect", 0, "fisheye correction");

    gobject_class->set_property = gst_fcu_correct_set_property;
    gobject_class->get_property = gst_fcu_correct_get_property;
    gobject_class->finalize = gst_fcu_correct_finalize;

    g_object_class_install_property(
        gobject_class, PROP_MOUNT,
        g_param_spec_enum("mount", "Mount", "How the camera hangs: looking down, looking up or looking ahead",
                          GST_TYPE_FCU_MOUNT, GST_FCU_MOUNT_CEILING, (GParamFlags)(rw | GST_PARAM_MUTABLE_PLAYING)));
    g_object_class_install_property(
        gobject_class, PROP_RECT,
        g_param_spec_string("rect", "Circle rectangle",
                            "The rectangle of the frame that holds the fisheye circle: \"auto\" (found in the "
                            "stream's first frame) or four fractions \"left,right,top,bottom\" of the width and "
                            "height, 0 <= left < right <= 1, 0 <= top < bottom <= 1",
                            "auto", (GParamFlags)(rw | GST_PARAM_MUTABLE_PLAYING)));
    g_object_class_install_property(
        gobject_class, PROP_VIEW,
        g_param_spec_enum("view", "View",
                          "The corrected view; its size gives the output caps (pano360 and pano180 need a "
                          "ceiling or desktop mount)",
                          GST_TYPE_FCU_VIEW, GST_FCU_VIEW_PANO360, (GParamFlags)(rw | GST_PARAM_MUTABLE_PLAYING)));
    g_object_class_install_property(
        gobject_class, PROP_ANGLE,
        g_param_spec_float("angle", "Angle", "Turn of the panoramas in degrees", -360.0f, 360.0f, 0.0f, live));
    g_object_class_install_property(
        gobject_class, PROP_PTZ_X,
        g_param_spec_float("ptz-x", "PTZ target x",
                           "PTZ target, fraction of the circle's working frame (wall: of its square), 0 <= x < 1", 0.0f,
                           GST_FCU_FRACTION_MAX, 0.5f, live));
    g_object_class_install_property(
        gobject_class, PROP_PTZ_Y,
        g_param_spec_float("ptz-y", "PTZ target y",
                           "PTZ target, fraction of the circle's working frame (wall: of its square), 0 <= y < 1", 0.0f,
                           GST_FCU_FRACTION_MAX, 0.25f, live));
    g_object_class_install_property(
        gobject_class, PROP_ZOOM,
        g_param_spec_float("zoom", "Zoom",
                           "PTZ window size factor (below 0.5 acts as 0.5; 1 for circles of radius below 320); "
                           "ceiling and desktop PTZ views come out at their window's size, so a change "
                           "renegotiates",
                           GST_FCU_ZOOM_MIN, GST_FCU_ZOOM_MAX, 1.0f, live));
    g_object_class_install_property(
        gobject_class, PROP_OUT_WIDTH,
        g_param_spec_int("out-width", "PTZ output width",
                         "Requested PTZ output width; taken down to a multiple of 8 (rectilinear: the output width, "
                         "taken down to even)",
                         8, GST_FCU_SIDE_MAX, 640, (GParamFlags)(rw | GST_PARAM_MUTABLE_PLAYING)));
    g_object_class_install_property(
        gobject_class, PROP_OUT_HEIGHT,
        g_param_spec_int("out-height", "PTZ output height",
                         "Requested PTZ output height; three quarters of it, down to a multiple of 4, are used "
                         "(rectilinear: the output height, taken down to even)",
                         8, GST_FCU_SIDE_MAX, 480, (GParamFlags)(rw | GST_PARAM_MUTABLE_PLAYING)));
    g_object_class_install_property(
        gobject_class, PROP_MAX_WINDOW,
        g_param_spec_boolean("max-window", "Largest window",
                             "PTZ: the largest window the circle allows instead of out-width x out-height", FALSE,
                             (GParamFlags)(rw | GST_PARAM_MUTABLE_PLAYING)));
    g_object_class_install_property(
        gobject_class, PROP_CHANNEL,
        g_param_spec_int("channel", "PTZ channel", "PTZ channel; the library keeps one table cache per channel", 0,
                         GST_FCU_CHANNEL_MAX, 0, (GParamFlags)(rw | GST_PARAM_MUTABLE_PLAYING)));

    g_object_class_install_property(gobject_class, PROP_LENS,
                                    g_param_spec_enum("lens", "Lens model", "Rectilinear view: the camera's lens model",
                                                      GST_TYPE_FCU_LENS, GST_FCU_LENS_EQUIDISTANT,
                                                      (GParamFlags)(rw | GST_PARAM_MUTABLE_PLAYING)));
    g_object_class_install_property(
        gobject_class, PROP_LENS_FOV,
        g_param_spec_float("lens-fov", "Lens field of view",
                           "Rectilinear view: degrees the lens covers across the circle, above 0 and at most 360 "
                           "(orthographic at most 180, stereographic below 360)",
                           GST_FCU_FOV_MIN, 360.0f, 180.0f, live));
    g_object_class_install_property(
        gobject_class, PROP_PAN,
        g_param_spec_float("pan", "Pan",
                           "Rectilinear view: degrees clockwise from the top of the fisheye image as it lies in the "
                           "frame",
                           -360.0f, 360.0f, 0.0f, live));
    g_object_class_install_property(
        gobject_class, PROP_TILT,
        g_param_spec_float("tilt", "Tilt",
                           "Rectilinear view: degrees away from the optical axis (0 along it, 90 at the horizon of a "
                           "ceiling or desktop camera); a direction whose view the lens does not see at all keeps the "
                           "last good view",
                           -180.0f, 180.0f, 45.0f, live));
    g_object_class_install_property(
        gobject_class, PROP_ROLL,
        g_param_spec_float("roll", "Roll",
                           "Rectilinear view: degrees; 0 keeps the view upright, positive turns its up clockwise",
                           -360.0f, 360.0f, 0.0f, live));
    g_object_class_install_property(
        gobject_class, PROP_HFOV,
        g_param_spec_float("hfov", "Horizontal field of view",
                           "Rectilinear view: the view's horizontal field of view in degrees, above 0 and below 180; "
                           "the output is out-width x out-height (taken down to even sides)",
                           GST_FCU_FOV_MIN, GST_FCU_HFOV_MAX, 90.0f, live));
    /* The value is stored as given. It is turned into a real count, and a pool started, only when
       a frame is made, so setting it never waits for the library. */
    g_object_class_install_property(
        gobject_class, PROP_THREADS,
        g_param_spec_int("threads", "Threads",
                         "Threads the library works on for each frame: 1 the streaming thread alone, more a pool of "
                         "the element's own, 0 one per core; the bytes are the same whatever the count",
                         0, FCU_EXEC_THREADS_MAX, 1, (GParamFlags)(rw | GST_PARAM_MUTABLE_PLAYING)));

    gst_element_class_set_static_metadata(
        element_class, "Fisheye correction", "Filter/Effect/Video",
        "Corrected views of fisheye video: panoramas, the chord-stretch view, virtual PTZ views and rectilinear "
        "(perspective) views. A left "
        "click on the view (a navigation event from the video sink) aims the PTZ target: on a PTZ view at the "
        "clicked point, on a panorama or the lookup-table view at the place shown there; on a rectilinear view "
        "it turns pan and tilt so that the view's centre looks at the clicked point",
        "qm_algo_fcu developers");
    gst_element_class_add_static_pad_template(element_class, &gst_fcu_sink_template);
    gst_element_class_add_static_pad_template(element_class, &gst_fcu_src_template);

    /* Puts the enum types into the plugin's generated documentation, as they are registered by the
       plugin itself and not by a library. */
    gst_type_mark_as_plugin_api(GST_TYPE_FCU_MOUNT, 0);
    gst_type_mark_as_plugin_api(GST_TYPE_FCU_VIEW, 0);
    gst_type_mark_as_plugin_api(GST_TYPE_FCU_LENS, 0);

    trans_class->transform_caps = gst_fcu_correct_transform_caps;
    trans_class->before_transform = gst_fcu_correct_before_transform;
    trans_class->src_event = gst_fcu_correct_src_event;
    trans_class->sink_event = gst_fcu_correct_sink_event;
    trans_class->stop = gst_fcu_correct_stop;
    /* Equal caps do not mean equal pictures. A 640x480 rectilinear view of a 640x480 source can
       have the same caps on both sides, and passing the input through would show it uncorrected. */
    trans_class->passthrough_on_same_caps = FALSE;
    filter_class->set_info = gst_fcu_correct_set_info;
    filter_class->transform_frame = gst_fcu_correct_transform_frame;
    /* GstVideoFilter's transform maps the frames; the buffer is checked first. */
    gst_fcu_parent_transform = trans_class->transform;
    /* This has to come after the line above. The class structure starts as a copy of the parent's,
       so once this slot is overwritten the inherited function can no longer be read from it. */
    trans_class->transform = gst_fcu_correct_transform;
}
