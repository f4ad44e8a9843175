/*
 * Navigation: where a click on the element's output view aims the PTZ view.
 * A click on a panorama or on the lookup-table view goes through the
 * library's point transform to the fisheye frame (which also keeps it where
 * a PTZ window of the current zoom can be aimed); a click on the source is
 * a fisheye point already; a click on a PTZ view is first placed on the
 * panorama (ceiling, desktop) or the lookup-table view (wall) inside the
 * library's outline of the current window, then goes the same way. Reads
 * the handle under handle_lock; changes nothing but the answer.
 */
#include <string.h>

#include "fcucorrect.h"

/* Largest fraction below 1: PTZ targets lie in [0, 1). */
#define GST_FCU_FRACTION_MAX 0.99999994f

static gfloat gst_fcu_clamp01(gfloat v)
{
    if (!(v >= 0.0f)) {
        return 0.0f;
    }
    return v > 1.0f ? 1.0f : v;
}

/* A point of the fisheye frame, fractions of the circle's square, as the
 * PTZ target of the mount: the wall takes square fractions, the ceiling and
 * desktop fractions of the working frame. */
static void gst_fcu_target_of_square(const FCU_GEOMETRY_S *g, gboolean wall, FCU_POINTF_S p, gfloat *tx, gfloat *ty)
{
    gfloat x = p.f32X;
    gfloat y = p.f32Y;

    if (!wall && g->iWorkWidth > 0 && g->iWorkHeight > 0) {
        x = ((gfloat)g->iSquareX + x * (gfloat)g->iSquareSide) / (gfloat)g->iWorkWidth;
        y = ((gfloat)g->iSquareY + y * (gfloat)g->iSquareSide) / (gfloat)g->iWorkHeight;
    }
    *tx = MIN(gst_fcu_clamp01(x), GST_FCU_FRACTION_MAX);
    *ty = MIN(gst_fcu_clamp01(y), GST_FCU_FRACTION_MAX);
}

/* A point of the unturned panorama or of the lookup-table view to the PTZ target. */
static gboolean gst_fcu_view_point_to_target(void *handle, const FCU_GEOMETRY_S *g, const GstFcuSettings *s,
                                             gint32 mode, gfloat u, gfloat v, gfloat *tx, gfloat *ty)
{
    const gboolean wall = s->mount == GST_FCU_MOUNT_WALL;
    FCU_POINT_PARAM_S req;
    FCU_POINTF_S fish = {0.0f, 0.0f};

    memset(&req, 0, sizeof(req));
    /* The lookup-table view belongs to the wall mount's geometry whatever the mount. */
    req.iMountType = mode == FCU_MODE_REMAP              ? FCU_MOUNT_WALL
                     : s->mount == GST_FCU_MOUNT_DESKTOP ? FCU_MOUNT_DESKTOP
                                                         : FCU_MOUNT_CEILING;
    req.f32PosX = gst_fcu_clamp01(u);
    req.f32PosY = gst_fcu_clamp01(v);
    req.iSrcMode = mode;
    req.iDstMode = FCU_MODE_SOURCE;
    req.iZoom = (gint32)(s->zoom * 10000.0f);
    req.iSizeMode = s->max_window ? FCU_SIZE_MODE_MAX : 0;
    if (QmAlgo_FCU_Point_Transform(handle, &req, &fish) != 0) {
        return FALSE;
    }
    gst_fcu_target_of_square(g, wall, fish, tx, ty);
    return TRUE;
}

/* Turn of a panorama in table columns, as the library applies it. */
static gint gst_fcu_pano_shift(const FCU_GEOMETRY_S *g, const GstFcuSettings *s, gboolean halves)
{
    const gint w = g->iPanoViewWidth;
    gint shift = (gint)((gfloat)w * (s->angle / (halves ? 180.0f : 360.0f)));

    shift &= ~1;
    if (halves && s->mount == GST_FCU_MOUNT_CEILING && w > 0) {
        shift = shift % w + (w >> 1);
    }
    return shift;
}

/* A point of the delivered (turned, possibly halved) panorama to the unturned one. */
static void gst_fcu_unturn(const FCU_GEOMETRY_S *g, const GstFcuSettings *s, gfloat fx, gfloat fy, gfloat *u, gfloat *v)
{
    const gint w = MAX(g->iPanoViewWidth, 1);
    const gboolean halves = s->view == GST_FCU_VIEW_PANO180;
    gfloat col;
    gint c;

    if (halves) {
        const gboolean lower = fy >= 0.5f;
        col = fx * (gfloat)(w / 2) + (lower ? (gfloat)(w / 2) : 0.0f);
        *v = lower ? (fy - 0.5f) * 2.0f : fy * 2.0f;
    } else {
        col = fx * (gfloat)w;
        *v = fy;
    }
    /* Output column c shows table column c - shift. */
    c = ((gint)col - gst_fcu_pano_shift(g, s, halves)) % w;
    if (c < 0) {
        c += w;
    }
    *u = (gfloat)c / (gfloat)w;
}

/* The current PTZ window's outline on the panorama or lookup-table view,
 * as its bounding box (across the panorama's seam when it wraps). */
static gboolean gst_fcu_window_box(void *handle, const GstFcuSettings *s, gint32 mode, gfloat box[4])
{
    FCU_POINTF_S *points = g_new(FCU_POINTF_S, FCU_OUTLINE_MAX_POINTS);
    FCU_OUTLINE_S outline;
    FCU_PROC_OUT_S record;
    FCU_PROC_PARAM_S req;
    gboolean wraps = FALSE;
    gboolean any = FALSE;
    gint pass;
    gint j;
    gint k;

    memset(&outline, 0, sizeof(outline));
    memset(&record, 0, sizeof(record));
    outline.astLine[0].pstPoints = points;
    record.pstOutline = &outline;
    gst_fcu_request_from_settings(s, &req);
    req.iViewMode = mode;
    req.iOutline = 1;
    if (QmAlgo_FCU_Process(handle, NULL, &req, &record) != 0) {
        g_free(points);
        return FALSE;
    }
    /* First pass: does the outline cross the seam; second: the box. */
    for (pass = 0; pass < 2; pass++) {
        gfloat lo = 2.0f;
        gfloat hi = -1.0f;
        box[0] = 2.0f;
        box[1] = -1.0f;
        box[2] = 2.0f;
        box[3] = -1.0f;
        for (j = 0; j < MIN(MAX(outline.iLineNum, 0), FCU_OUTLINE_MAX_LINES); j++) {
            const FCU_POLYLINE_S *line = &outline.astLine[j];
            if (line->pstPoints < points || line->iPointNum <= 0 ||
                line->pstPoints + line->iPointNum > points + FCU_OUTLINE_MAX_POINTS) {
                continue;
            }
            for (k = 0; k < line->iPointNum; k++) {
                gfloat x = line->pstPoints[k].f32X;
                const gfloat y = line->pstPoints[k].f32Y;
                if (wraps && x < 0.5f) {
                    x += 1.0f;
                }
                lo = MIN(lo, x);
                hi = MAX(hi, x);
                box[0] = MIN(box[0], x);
                box[1] = MAX(box[1], x);
                box[2] = MIN(box[2], y);
                box[3] = MAX(box[3], y);
                any = TRUE;
            }
        }
        if (pass == 0) {
            wraps = mode == FCU_MODE_PANO360 && hi - lo > 0.5f;
        }
    }
    g_free(points);
    return any;
}

gboolean gst_fcu_navigate_click(GstFcuCorrect *self, const GstFcuSettings *s, gint out_w, gint out_h, gdouble x,
                                gdouble y, gfloat *tx, gfloat *ty)
{
    const gboolean wall = s->mount == GST_FCU_MOUNT_WALL;
    const gfloat fx = out_w > 0 ? gst_fcu_clamp01((gfloat)(x / (gdouble)out_w)) : 0.0f;
    const gfloat fy = out_h > 0 ? gst_fcu_clamp01((gfloat)(y / (gdouble)out_h)) : 0.0f;
    const FCU_GEOMETRY_S *g = &self->geometry;
    gboolean ok = FALSE;
    gfloat u;
    gfloat v;

    g_mutex_lock(&self->handle_lock);
    if (self->handle == NULL) {
        g_mutex_unlock(&self->handle_lock);
        return FALSE;
    }
    switch (s->view) {
    case GST_FCU_VIEW_SOURCE: {
        /* A source pixel to the working frame, then to the target. */
        FCU_POINTF_S p;
        const gfloat wx = ((gfloat)x - (gfloat)g->iCropX) * (gfloat)g->iWorkWidth / (gfloat)MAX(g->iCropW, 1);
        const gfloat wy = ((gfloat)y - (gfloat)g->iCropY) * (gfloat)g->iWorkHeight / (gfloat)MAX(g->iCropH, 1);
        p.f32X = (wx - (gfloat)g->iSquareX) / (gfloat)MAX(g->iSquareSide, 1);
        p.f32Y = (wy - (gfloat)g->iSquareY) / (gfloat)MAX(g->iSquareSide, 1);
        gst_fcu_target_of_square(g, wall, p, tx, ty);
        ok = TRUE;
        break;
    }
    case GST_FCU_VIEW_PANO360:
    case GST_FCU_VIEW_PANO180:
        gst_fcu_unturn(g, s, fx, fy, &u, &v);
        ok = gst_fcu_view_point_to_target(self->handle, g, s, FCU_MODE_PANO360, u, v, tx, ty);
        break;
    case GST_FCU_VIEW_LOOKUP:
        ok = gst_fcu_view_point_to_target(self->handle, g, s, FCU_MODE_REMAP, fx, fy, tx, ty);
        break;
    case GST_FCU_VIEW_PTZ: {
        const gint32 mode = wall ? FCU_MODE_REMAP : FCU_MODE_PANO360;
        gfloat box[4];
        void *outline = gst_fcu_outline_handle(self);
        if (outline != NULL && gst_fcu_window_box(outline, s, mode, box)) {
            u = box[0] + fx * (box[1] - box[0]);
            v = box[2] + fy * (box[3] - box[2]);
            if (u >= 1.0f) {
                u -= 1.0f;
            }
            ok = gst_fcu_view_point_to_target(self->handle, g, s, mode, u, v, tx, ty);
        }
        break;
    }
    }
    g_mutex_unlock(&self->handle_lock);
    return ok;
}
