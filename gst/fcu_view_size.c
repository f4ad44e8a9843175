/*
 * The library request of the element's settings and the size of the view
 * it gives, worked out from the handle's geometry before any frame is seen,
 * so that the output caps can be set. The sizes follow the library's own
 * window arithmetic, in the same integer and float steps; once the library
 * answers this itself, gst_fcu_view_size becomes a call to it.
 */
#include <string.h>

#include "fcucorrect.h"

/* Below this circle radius the library fixes the zoom at 1 and lowers the largest window. */
#define GST_FCU_SMALL_RADIUS 320
/* Working frames from this side on cannot be addressed by the PTZ tables. */
#define GST_FCU_PTZ_WORK_MAX 8192

void gst_fcu_request_from_settings(const GstFcuSettings *s, FCU_PROC_PARAM_S *req)
{
    static const gint32 mounts[] = {FCU_MOUNT_CEILING, FCU_MOUNT_DESKTOP, FCU_MOUNT_WALL};
    static const gint32 modes[] = {FCU_MODE_SOURCE, FCU_MODE_PANO360, FCU_MODE_PANO180, FCU_MODE_REMAP, FCU_MODE_PTZ};

    memset(req, 0, sizeof(*req));
    req->iMountType = mounts[s->mount];
    req->iViewMode = modes[s->view];
    req->iPtzChannel = s->channel;
    req->f32PosX = s->ptz_x;
    req->f32PosY = s->ptz_y;
    req->f32Zoom = s->zoom;
    req->iOutWidth = s->out_width;
    req->iOutHeight = s->out_height;
    req->iOutline = 0;
    req->f32Angle = s->angle;
    req->iSizeMode = s->max_window ? FCU_SIZE_MODE_MAX : 0;
}

static gint32 gst_fcu_trunc(gfloat v)
{
    /* The values here are window sides times a zoom of at most 100: far inside 32 bits. */
    return (gint32)v;
}

/* The PTZ view: a ceiling or desktop view comes out at its window's size,
 * a wall view at the requested output size (or the largest window). */
static gboolean gst_fcu_ptz_size(const FCU_GEOMETRY_S *g, const FCU_PROC_PARAM_S *req, gint *width, gint *height,
                                 const gchar **reason)
{
    const gint32 r = g->iRadius;
    const gint32 max_w = (((14 * r) / 10) / 8) * 8;
    const gint32 max_h = (((8 * r) / 10) / 4) * 4;
    gint32 base_w = (req->iOutWidth / 8) * 8;
    gint32 base_h = (gint32)((((gint64)75 * req->iOutHeight) / 100) / 4) * 4;
    gfloat z = req->f32Zoom;
    gint32 w;
    gint32 h;

    if (g->iWorkWidth >= GST_FCU_PTZ_WORK_MAX || g->iWorkHeight >= GST_FCU_PTZ_WORK_MAX) {
        *reason = "the circle's working frame is too large for PTZ views (8192 pixels or more)";
        return FALSE;
    }
    if (req->iSizeMode == FCU_SIZE_MODE_MAX) {
        base_w = max_w;
        base_h = r >= GST_FCU_SMALL_RADIUS ? max_h : max_h - 8;
    }
    if (z < 0.5f) {
        z = 0.5f;
    }
    if (r < GST_FCU_SMALL_RADIUS) {
        z = 1.0f;
    }
    w = MIN(gst_fcu_trunc((gfloat)base_w * z), max_w) / 8 * 8;
    h = MIN(gst_fcu_trunc((gfloat)base_h * z), max_h) / 4 * 4;
    if (w <= 0 || h <= 0 || (req->iMountType == FCU_MOUNT_WALL && (base_w <= 0 || base_h <= 0))) {
        *reason = "the PTZ window has no pixels (out-width, out-height or the circle too small)";
        return FALSE;
    }
    if (req->iMountType == FCU_MOUNT_WALL) {
        *width = base_w;
        *height = base_h;
    } else {
        *width = w;
        *height = h;
    }
    return TRUE;
}

gboolean gst_fcu_view_size(const FCU_GEOMETRY_S *g, const FCU_PROC_PARAM_S *req, gint *width, gint *height,
                           const gchar **reason)
{
    const gboolean wall = req->iMountType == FCU_MOUNT_WALL;

    switch (req->iViewMode) {
    case FCU_MODE_SOURCE:
        *width = g->iSrcWidth;
        *height = g->iSrcHeight;
        return TRUE;
    case FCU_MODE_PTZ:
        return gst_fcu_ptz_size(g, req, width, height, reason);
    case FCU_MODE_PANO360:
    case FCU_MODE_PANO180:
        if (wall) {
            *reason = "the wall mount has no panoramas (use view=lookup or view=ptz)";
            return FALSE;
        }
        break;
    default:
        break;
    }
    if (!g->iHasTables) {
        *reason = "the circle is too small for the panoramas and the lookup-table view";
        return FALSE;
    }
    if (req->iViewMode == FCU_MODE_PANO360) {
        *width = g->iPanoViewWidth;
        *height = g->iPanoViewHeight;
    } else if (req->iViewMode == FCU_MODE_PANO180) {
        *width = g->iPanoViewWidth / 2;
        *height = 2 * g->iPanoViewHeight;
    } else {
        *width = g->iLookupWidth;
        *height = g->iLookupHeight;
    }
    return TRUE;
}
