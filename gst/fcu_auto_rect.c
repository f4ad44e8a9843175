/*
 * rect=auto: the circle's rectangle found in the stream itself, with the
 * library's circle detector. The first frame decides at once, before its
 * output is negotiated and allocated, so that it already comes out at the
 * detected geometry; the per-pixel median of the first few frames (a dark
 * or blank first frame should not decide) then refines it once, when it
 * moves an edge by a pixel or more. A library without the detector makes
 * rect=auto an element error that says so. The luma copies for the median
 * are the only memory this file keeps; it is streaming-thread only, but
 * for the rectangle itself, which is published under the object lock.
 */
#include <math.h>
#include <string.h>

#include "fcucorrect.h"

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

#ifdef FCU_ERR_NOCIRCLE

static GstFcuRect gst_fcu_rect_of_circle(const FCU_CIRCLE_S *c)
{
    GstFcuRect r;

    r.left = c->f32Left;
    r.right = c->f32Right;
    r.top = c->f32Top;
    r.bottom = c->f32Bottom;
    return r;
}

/* Publishes a detected rectangle: the caps follow before the frame is made. */
static void gst_fcu_auto_publish(GstFcuCorrect *self, const FCU_CIRCLE_S *c, gint frames)
{
    const GstFcuRect r = gst_fcu_rect_of_circle(c);

    GST_OBJECT_LOCK(self);
    self->auto_found = TRUE;
    self->auto_rect = r;
    GST_OBJECT_UNLOCK(self);
    GST_INFO_OBJECT(self, "circle rectangle %g,%g,%g,%g from %d frame(s), confidence %g", (gdouble)r.left,
                    (gdouble)r.right, (gdouble)r.top, (gdouble)r.bottom, frames, (gdouble)c->f32Confidence);
    gst_element_post_message(
        GST_ELEMENT(self),
        gst_message_new_element(
            GST_OBJECT(self), gst_structure_new("fcu-circle", "left", G_TYPE_FLOAT, (gdouble)r.left, "right",
                                                G_TYPE_FLOAT, (gdouble)r.right, "top", G_TYPE_FLOAT, (gdouble)r.top,
                                                "bottom", G_TYPE_FLOAT, (gdouble)r.bottom, "frames", G_TYPE_INT, frames,
                                                "confidence", G_TYPE_FLOAT, (gdouble)c->f32Confidence, NULL)));
    gst_fcu_check_output_size(self);
}

/* TRUE when two rectangles put an edge a pixel or more apart. */
static gboolean gst_fcu_rect_moved(const GstFcuRect *a, const GstFcuRect *b, gint w, gint h)
{
    return fabsf(a->left - b->left) * (gfloat)w >= 1.0f || fabsf(a->right - b->right) * (gfloat)w >= 1.0f ||
           fabsf(a->top - b->top) * (gfloat)h >= 1.0f || fabsf(a->bottom - b->bottom) * (gfloat)h >= 1.0f;
}

void gst_fcu_auto_rect_observe(GstFcuCorrect *self, GstBuffer *buffer)
{
    GstVideoFilter *filter = GST_VIDEO_FILTER(self);
    GstVideoFrame frame;
    FCU_CIRCLE_S circle;
    gboolean rect_auto;
    gboolean found;
    GstFcuRect current;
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
    if (!found && self->auto_frames > 0) {
        /* rect=auto was set again: the stream is looked at anew. */
        gst_fcu_auto_rect_reset(self);
    }
    if (found && self->auto_frames >= GST_FCU_AUTO_FRAMES) {
        return;
    }
    if (!gst_video_frame_map(&frame, &filter->in_info, buffer, GST_MAP_READ)) {
        return;
    }
    w = GST_VIDEO_FRAME_WIDTH(&frame);
    h = GST_VIDEO_FRAME_HEIGHT(&frame);
    if (!found) {
        /* The luma plane of I420 and NV12 alike, read in place with its stride. */
        self->auto_error = QmAlgo_FCU_DetectCircle(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0), w, h,
                                                   GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), &circle);
        if (self->auto_error != 0) {
            gst_video_frame_unmap(&frame);
            return;
        }
        current = gst_fcu_rect_of_circle(&circle);
        gst_fcu_auto_publish(self, &circle, 1);
    }
    self->auto_luma[self->auto_frames] = g_malloc((gsize)w * h);
    for (i = 0; i < h; i++) {
        memcpy(self->auto_luma[self->auto_frames] + (gsize)i * w,
               (const guint8 *)GST_VIDEO_FRAME_PLANE_DATA(&frame, 0) +
                   (gsize)i * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
               (gsize)w);
    }
    gst_video_frame_unmap(&frame);
    self->auto_frames++;
    if (self->auto_frames < GST_FCU_AUTO_FRAMES) {
        return;
    }
    if (QmAlgo_FCU_DetectCircleFrames((const uint8_t *const *)self->auto_luma, GST_FCU_AUTO_FRAMES, w, h, w, &circle) ==
        0) {
        const GstFcuRect median = gst_fcu_rect_of_circle(&circle);
        if (gst_fcu_rect_moved(&median, &current, w, h)) {
            gst_fcu_auto_publish(self, &circle, GST_FCU_AUTO_FRAMES);
        }
    }
    for (i = 0; i < GST_FCU_AUTO_FRAMES; i++) {
        g_free(self->auto_luma[i]);
        self->auto_luma[i] = NULL;
    }
}

gboolean gst_fcu_auto_rect_ready(GstFcuCorrect *self)
{
    gboolean found;

    GST_OBJECT_LOCK(self);
    found = self->auto_found;
    GST_OBJECT_UNLOCK(self);
    if (found) {
        return TRUE;
    }
    if (self->auto_error == FCU_ERR_NOCIRCLE) {
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("No fisheye circle found in the first frame (rect=auto)"),
                          ("The detector finds no circle in a rectilinear, flat or black frame: set rect to the "
                           "circle's rectangle as four fractions \"left,right,top,bottom\""));
    } else {
        GST_ELEMENT_ERROR(self, LIBRARY, FAILED, ("The circle detection (rect=auto) failed"),
                          ("library error code %d", self->auto_error));
    }
    return FALSE;
}

#else

void gst_fcu_auto_rect_observe(GstFcuCorrect *self, GstBuffer *buffer)
{
    (void)self;
    (void)buffer;
}

gboolean gst_fcu_auto_rect_ready(GstFcuCorrect *self)
{
    GST_ELEMENT_ERROR(self, LIBRARY, SETTINGS, ("Automatic circle detection (rect=auto) is not available"),
                      ("This build of the library has no circle detector: set rect to the circle's rectangle "
                       "as four fractions \"left,right,top,bottom\", for example rect=\"0,1,0,1\""));
    return FALSE;
}

#endif
