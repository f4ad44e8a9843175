/*
 * rect=auto: the circle's rectangle found in the stream itself, with the
 * library's circle detector, taken as `fcu --rect auto` takes it (the edges
 * rounded to five decimals and snapped onto the frame within 2 pixels; an
 * uncertain circle or one cut off by the frame refused). The first frame
 * decides at once, before its output is negotiated and allocated, so that it
 * already comes out at the detected geometry; the per-pixel median of the
 * first GST_FCU_AUTO_FRAMES frames, which is what fcu uses for a video,
 * then replaces it if it differs. The luma copies for the median are the
 * only memory this file keeps; it runs on the streaming thread only, but
 * for the rectangle itself, which is published under the object lock.
 */
#include <math.h>
#include <string.h>

#include "fcucorrect.h"

/* Below this confidence a detected circle is not used. */
#define GST_FCU_AUTO_MIN_CONFIDENCE 0.5f
/* Internal codes of a detection that is not used. */
#define GST_FCU_AUTO_UNCERTAIN (-1001)
#define GST_FCU_AUTO_CUT (-1002)

void gst_fcu_auto_rect_reset(GstFcuCorrect *self)
{
    gint i;

    for (i = 0; i < GST_FCU_AUTO_FRAMES; i++) {
        g_free(self->auto_luma[i]);
        self->auto_luma[i] = NULL;
    }
    self->auto_frames = 0;
    self->auto_error = 0;
    GST_OBJECT_LOCK(self);
    self->auto_found = FALSE;
    GST_OBJECT_UNLOCK(self);
}

/* Five decimals: a fifth of a pixel at 10240. */
static gfloat gst_fcu_round5(gfloat v)
{
    return (gfloat)(round((gdouble)v * 100000.0) / 100000.0);
}

/* An edge within 2 pixels outside the frame is on it. */
static gfloat gst_fcu_snap(gfloat v, gint side)
{
    const gfloat slack = 2.0f / (gfloat)side;

    if (v < 0.0f && v >= -slack) {
        return 0.0f;
    }
    if (v > 1.0f && v <= 1.0f + slack) {
        return 1.0f;
    }
    return v;
}

/* The rectangle of a detected circle, or an internal code when it is not used. */
static gint gst_fcu_rect_of_circle(const FCU_CIRCLE_S *c, gint w, gint h, GstFcuRect *r)
{
    r->left = gst_fcu_snap(gst_fcu_round5(c->f32Left), w);
    r->right = gst_fcu_snap(gst_fcu_round5(c->f32Right), w);
    r->top = gst_fcu_snap(gst_fcu_round5(c->f32Top), h);
    r->bottom = gst_fcu_snap(gst_fcu_round5(c->f32Bottom), h);
    if (c->f32Confidence < GST_FCU_AUTO_MIN_CONFIDENCE) {
        return GST_FCU_AUTO_UNCERTAIN;
    }
    /* Init clamps the crop window to the frame: such a circle would not be placed where it is. */
    if (r->left < 0.0f || r->right > 1.0f || r->top < 0.0f || r->bottom > 1.0f) {
        return GST_FCU_AUTO_CUT;
    }
    return 0;
}

/* Publishes a detected rectangle: the caps follow before the frame is made. */
static void gst_fcu_auto_publish(GstFcuCorrect *self, const GstFcuRect *r, const FCU_CIRCLE_S *c, gint frames)
{
    GST_OBJECT_LOCK(self);
    self->auto_found = TRUE;
    self->auto_rect = *r;
    GST_OBJECT_UNLOCK(self);
    GST_INFO_OBJECT(self, "circle rectangle %g,%g,%g,%g from %d frame(s), confidence %g", (gdouble)r->left,
                    (gdouble)r->right, (gdouble)r->top, (gdouble)r->bottom, frames, (gdouble)c->f32Confidence);
    gst_element_post_message(
        GST_ELEMENT(self),
        gst_message_new_element(
            GST_OBJECT(self), gst_structure_new("fcu-circle", "left", G_TYPE_FLOAT, (gdouble)r->left, "right",
                                                G_TYPE_FLOAT, (gdouble)r->right, "top", G_TYPE_FLOAT, (gdouble)r->top,
                                                "bottom", G_TYPE_FLOAT, (gdouble)r->bottom, "frames", G_TYPE_INT,
                                                frames, "confidence", G_TYPE_FLOAT, (gdouble)c->f32Confidence, NULL)));
    gst_fcu_check_output_size(self);
}

/* The median of the first frames: it replaces the first frame's rectangle
 * when it gives another one that can be used. */
static void gst_fcu_auto_refine(GstFcuCorrect *self, gint w, gint h, const GstFcuRect *current)
{
    FCU_CIRCLE_S circle;
    GstFcuRect median;
    gint ret;

    ret = QmAlgo_FCU_DetectCircleFrames((const uint8_t *const *)self->auto_luma, GST_FCU_AUTO_FRAMES, w, h, w, &circle);
    if (ret == 0) {
        ret = gst_fcu_rect_of_circle(&circle, w, h, &median);
    }
    if (ret != 0) {
        GST_WARNING_OBJECT(self,
                           "the median of the first %d frames gives no usable circle (%d): the first frame's "
                           "rectangle stays",
                           GST_FCU_AUTO_FRAMES, ret);
        return;
    }
    if (memcmp(&median, current, sizeof(median)) != 0) {
        gst_fcu_auto_publish(self, &median, &circle, GST_FCU_AUTO_FRAMES);
    }
}

void gst_fcu_auto_rect_observe(GstFcuCorrect *self, GstBuffer *buffer)
{
    GstVideoFilter *filter = GST_VIDEO_FILTER(self);
    GstVideoFrame frame;
    FCU_CIRCLE_S circle;
    gboolean rect_auto;
    gboolean found;
    GstFcuRect current;
    const guint8 *y_plane;
    gint stride;
    gint w;
    gint h;
    gint i;

    GST_OBJECT_LOCK(self);
    rect_auto = self->settings.rect_auto;
    found = self->auto_found;
    current = self->auto_rect;
    GST_OBJECT_UNLOCK(self);
    if (!rect_auto || !filter->negotiated) {
        return;
    }
    if (found && self->auto_frames >= GST_FCU_AUTO_FRAMES) {
        return;
    }
    if (!found && self->auto_frames >= GST_FCU_AUTO_FRAMES) {
        /* rect=auto was set again after the first frames: the stream is looked at anew. */
        gst_fcu_auto_rect_reset(self);
    }
    /* A buffer that cannot hold the frame is not read; the transform ends
     * the stream on it. */
    if (gst_fcu_buffer_fault(&filter->in_info, buffer) != 0 ||
        !gst_video_frame_map(&frame, &filter->in_info, buffer, GST_MAP_READ)) {
        return;
    }
    w = GST_VIDEO_FRAME_WIDTH(&frame);
    h = GST_VIDEO_FRAME_HEIGHT(&frame);
    /* The luma plane of I420 and NV12 alike, read in place with its stride. */
    y_plane = GST_VIDEO_FRAME_PLANE_DATA(&frame, 0);
    stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    if (!found && self->auto_frames == 0) {
        self->auto_error = QmAlgo_FCU_DetectCircle(y_plane, w, h, stride, &circle);
        if (self->auto_error == 0) {
            self->auto_error = gst_fcu_rect_of_circle(&circle, w, h, &current);
        }
        if (self->auto_error == 0) {
            gst_fcu_auto_publish(self, &current, &circle, 1);
            found = TRUE;
        } else if (self->auto_error == FCU_ERR_PARAM || self->auto_error == FCU_ERR_NOMEM) {
            /* No later frame of this size does better. */
            self->auto_frames = GST_FCU_AUTO_FRAMES;
            gst_video_frame_unmap(&frame);
            return;
        }
    }
    self->auto_luma[self->auto_frames] = g_malloc((gsize)w * h);
    for (i = 0; i < h; i++) {
        memcpy(self->auto_luma[self->auto_frames] + (gsize)i * w, y_plane + (gsize)i * stride, (gsize)w);
    }
    gst_video_frame_unmap(&frame);
    self->auto_frames++;
    if (self->auto_frames < GST_FCU_AUTO_FRAMES) {
        return;
    }
    if (found) {
        gst_fcu_auto_refine(self, w, h, &current);
    } else {
        /* The first frame had no usable circle: the median decides. */
        self->auto_error = QmAlgo_FCU_DetectCircleFrames((const uint8_t *const *)self->auto_luma, GST_FCU_AUTO_FRAMES,
                                                         w, h, w, &circle);
        if (self->auto_error == 0) {
            self->auto_error = gst_fcu_rect_of_circle(&circle, w, h, &current);
        }
        if (self->auto_error == 0) {
            gst_fcu_auto_publish(self, &current, &circle, GST_FCU_AUTO_FRAMES);
        }
    }
    for (i = 0; i < GST_FCU_AUTO_FRAMES; i++) {
        g_free(self->auto_luma[i]);
        self->auto_luma[i] = NULL;
    }
}

static void gst_fcu_auto_post_error(GstFcuCorrect *self, gint frames)
{
    switch (self->auto_error) {
    case FCU_ERR_NOCIRCLE:
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("No fisheye circle found (rect=auto)"),
                          ("The detector finds no circle in the first %d frame(s) (a rectilinear, flat or black "
                           "picture): set rect to the circle's rectangle as four fractions \"left,right,top,bottom\"",
                           frames));
        break;
    case GST_FCU_AUTO_UNCERTAIN:
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("The fisheye circle found is uncertain (rect=auto)"),
                          ("Its confidence is below %g: check it (fcu info --detect) and set rect",
                           (gdouble)GST_FCU_AUTO_MIN_CONFIDENCE));
        break;
    case GST_FCU_AUTO_CUT:
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("The fisheye circle is cut off by the frame (rect=auto)"),
                          ("rect takes fractions 0 to 1 only: set it to the part of the frame the circle covers"));
        break;
    case FCU_ERR_PARAM:
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("The circle cannot be detected in frames of this size (rect=auto)"),
                          ("The detector takes sides of 16 to 10240 pixels: set rect"));
        break;
    default:
        GST_ELEMENT_ERROR(self, LIBRARY, FAILED, ("The circle detection (rect=auto) failed"),
                          ("library error code %d", self->auto_error));
        break;
    }
}

gint gst_fcu_auto_rect_ready(GstFcuCorrect *self)
{
    gboolean found;

    GST_OBJECT_LOCK(self);
    found = self->auto_found;
    GST_OBJECT_UNLOCK(self);
    if (found) {
        return GST_FCU_AUTO_READY;
    }
    if (self->auto_frames < GST_FCU_AUTO_FRAMES) {
        return GST_FCU_AUTO_WAIT;
    }
    gst_fcu_auto_post_error(self, GST_FCU_AUTO_FRAMES);
    return GST_FCU_AUTO_FAILED;
}

void gst_fcu_auto_rect_eos(GstFcuCorrect *self)
{
    gboolean rect_auto;
    gboolean found;

    GST_OBJECT_LOCK(self);
    rect_auto = self->settings.rect_auto;
    found = self->auto_found;
    GST_OBJECT_UNLOCK(self);
    if (rect_auto && !found && self->auto_frames > 0 && self->auto_frames < GST_FCU_AUTO_FRAMES) {
        gst_fcu_auto_post_error(self, self->auto_frames);
    }
}
