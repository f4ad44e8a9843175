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
#include <math.h>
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

/* A point of one traced edge at a fraction of its length, counted in the
 * tracer's steps (one window pixel each, repeats left out); panorama
 * columns unwrapped to lie within half a turn of `ref`. */
static FCU_POINTF_S gst_fcu_edge_at(const FCU_POLYLINE_S *line, gboolean reverse, gfloat f, gboolean wraps, gfloat ref)
{
    const gfloat pos = f * (gfloat)(line->iPointNum - 1);
    gint i = (gint)pos;
    FCU_POINTF_S a;
    FCU_POINTF_S b;
    FCU_POINTF_S p;
    gfloat w;

    if (i >= line->iPointNum - 1) {
        i = line->iPointNum - 2;
    }
    w = pos - (gfloat)i;
    a = line->pstPoints[reverse ? line->iPointNum - 1 - i : i];
    b = line->pstPoints[reverse ? line->iPointNum - 2 - i : i + 1];
    if (wraps) {
        a.f32X += a.f32X - ref > 0.5f ? -1.0f : a.f32X - ref < -0.5f ? 1.0f : 0.0f;
        b.f32X += b.f32X - ref > 0.5f ? -1.0f : b.f32X - ref < -0.5f ? 1.0f : 0.0f;
    }
    p.f32X = a.f32X + (b.f32X - a.f32X) * w;
    p.f32Y = a.f32Y + (b.f32Y - a.f32Y) * w;
    return p;
}

/* The point of the panorama (ceiling, desktop) or lookup-table view (wall)
 * that the current PTZ view shows at (fx, fy): interpolated inside the
 * library's outline of the window from its four edges (a Coons patch), so
 * that the window's own distortion along its edges carries into the
 * interior. The tracer walks the edges P0-P1, P1-P3, P3-P2, P2-P0; a wall
 * window's P0 is the view's top left corner, a ceiling or desktop window is
 * turned half round (its P0 is the bottom right). */
static gboolean gst_fcu_window_point(void *handle, const GstFcuSettings *s, gint32 mode, gfloat fx, gfloat fy,
                                     gfloat *u, gfloat *v)
{
    FCU_POINTF_S *points = g_new(FCU_POINTF_S, FCU_OUTLINE_MAX_POINTS);
    const gboolean wraps = mode == FCU_MODE_PANO360;
    const gint k = s->mount == GST_FCU_MOUNT_WALL ? 0 : 2;
    FCU_OUTLINE_S outline;
    FCU_PROC_OUT_S record;
    GstFcuRequest request;
    FCU_PROC_PARAM_S req;
    FCU_POINTF_S top, bottom, left, right, c00, c10, c01, c11;
    const FCU_POLYLINE_S *edge[4];
    gfloat ref;
    gint j;

    memset(&outline, 0, sizeof(outline));
    memset(&record, 0, sizeof(record));
    outline.astLine[0].pstPoints = points;
    record.pstOutline = &outline;
    gst_fcu_request_from_settings(s, &request);
    req = request.proc;
    req.iViewMode = mode;
    req.iOutline = 1;
    /* Four unbroken edges, each inside the point buffer. */
    if (QmAlgo_FCU_Process(handle, NULL, &req, &record) != 0 || outline.iLineNum != 4) {
        g_free(points);
        return FALSE;
    }
    for (j = 0; j < 4; j++) {
        const FCU_POLYLINE_S *line = &outline.astLine[j];
        if (line->pstPoints < points || line->iPointNum < 2 ||
            line->pstPoints + line->iPointNum > points + FCU_OUTLINE_MAX_POINTS) {
            g_free(points);
            return FALSE;
        }
    }
    /* The view's top, right, bottom and left edges, left to right and top to bottom. */
    edge[0] = &outline.astLine[k % 4];
    edge[1] = &outline.astLine[(k + 1) % 4];
    edge[2] = &outline.astLine[(k + 2) % 4];
    edge[3] = &outline.astLine[(k + 3) % 4];
    ref = edge[0]->pstPoints[0].f32X;
    top = gst_fcu_edge_at(edge[0], FALSE, fx, wraps, ref);
    right = gst_fcu_edge_at(edge[1], FALSE, fy, wraps, ref);
    bottom = gst_fcu_edge_at(edge[2], TRUE, fx, wraps, ref);
    left = gst_fcu_edge_at(edge[3], TRUE, fy, wraps, ref);
    c00 = gst_fcu_edge_at(edge[0], FALSE, 0.0f, wraps, ref);
    c10 = gst_fcu_edge_at(edge[0], FALSE, 1.0f, wraps, ref);
    c01 = gst_fcu_edge_at(edge[2], TRUE, 0.0f, wraps, ref);
    c11 = gst_fcu_edge_at(edge[2], TRUE, 1.0f, wraps, ref);
    *u = (1.0f - fy) * top.f32X + fy * bottom.f32X + (1.0f - fx) * left.f32X + fx * right.f32X -
         ((1.0f - fx) * (1.0f - fy) * c00.f32X + fx * (1.0f - fy) * c10.f32X + (1.0f - fx) * fy * c01.f32X +
          fx * fy * c11.f32X);
    *v = (1.0f - fy) * top.f32Y + fy * bottom.f32Y + (1.0f - fx) * left.f32Y + fx * right.f32Y -
         ((1.0f - fx) * (1.0f - fy) * c00.f32Y + fx * (1.0f - fy) * c10.f32Y + (1.0f - fx) * fy * c01.f32Y +
          fx * fy * c11.f32Y);
    if (wraps) {
        *u -= floorf(*u);
    }
    g_free(points);
    return TRUE;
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
        void *outline = gst_fcu_outline_handle(self);
        if (outline != NULL && gst_fcu_window_point(outline, s, mode, fx, fy, &u, &v)) {
            ok = gst_fcu_view_point_to_target(self->handle, g, s, mode, u, v, tx, ty);
        }
        break;
    }
    case GST_FCU_VIEW_RECTILINEAR:
        /* Turned by gst_fcu_navigate_rect_click. */
        break;
    }
    g_mutex_unlock(&self->handle_lock);
    return ok;
}

/* The source point (fractions, 0 the first pixel's centre) that a view
 * point of the rectilinear request looks at with the direction pan, tilt. */
static gboolean gst_fcu_rect_source_point(void *handle, const FCU_RECTILINEAR_S *req, gdouble pan, gdouble tilt,
                                          gfloat fx, gfloat fy, gdouble *sx, gdouble *sy)
{
    FCU_RECTILINEAR_S r = *req;
    const FCU_POINTF_S in = {fx, fy};
    FCU_POINTF_S out = {0.0f, 0.0f};

    r.f32Pan = (gfloat)pan;
    r.f32Tilt = (gfloat)tilt;
    if (QmAlgo_FCU_RectilinearPoint(handle, &r, FCU_RECT_VIEW_TO_FISH, &in, &out) != 0) {
        return FALSE;
    }
    *sx = (gdouble)out.f32X;
    *sy = (gdouble)out.f32Y;
    return TRUE;
}

gboolean gst_fcu_navigate_rect_click(GstFcuCorrect *self, const GstFcuSettings *s, gint out_w, gint out_h, gdouble x,
                                     gdouble y, gfloat *pan, gfloat *tilt)
{
    /* The library's points: 0 is the first pixel's centre, 1 the last's. */
    const gfloat fx = out_w > 1 ? (gfloat)((x - 0.5) / (gdouble)(out_w - 1)) : 0.5f;
    const gfloat fy = out_h > 1 ? (gfloat)((y - 0.5) / (gdouble)(out_h - 1)) : 0.5f;
    const gdouble step = 0.01; /* degrees, for the derivatives */
    GstFcuRequest req;
    gdouble sw;
    gdouble sh;
    gdouble tx;
    gdouble ty;
    gdouble p = (gdouble)s->pan;
    gdouble t = (gdouble)s->tilt;
    gboolean ok = FALSE;
    gint i;

    gst_fcu_request_from_settings(s, &req);
    g_mutex_lock(&self->handle_lock);
    if (self->handle == NULL || !gst_fcu_rect_source_point(self->handle, &req.rect, p, t, fx, fy, &tx, &ty)) {
        g_mutex_unlock(&self->handle_lock);
        return FALSE;
    }
    /* Residuals in source pixels. */
    sw = (gdouble)MAX(self->handle_width - 1, 1);
    sh = (gdouble)MAX(self->handle_height - 1, 1);
    /* The direction whose view's centre looks where the click did: a damped
     * Newton search on the library's own point transform, so that the
     * element repeats none of its lens or view conventions. */
    for (i = 0; i < 30; i++) {
        gdouble cx, cy, px, py, qx, qy;
        gdouble rx, ry, a, b, c, d, det, dp, dt, len;

        if (!gst_fcu_rect_source_point(self->handle, &req.rect, p, t, 0.5f, 0.5f, &cx, &cy)) {
            break;
        }
        rx = (cx - tx) * sw;
        ry = (cy - ty) * sh;
        if (rx * rx + ry * ry < 0.05 * 0.05) {
            ok = TRUE;
            break;
        }
        if (!gst_fcu_rect_source_point(self->handle, &req.rect, p + step, t, 0.5f, 0.5f, &px, &py) ||
            !gst_fcu_rect_source_point(self->handle, &req.rect, p, t + step, 0.5f, 0.5f, &qx, &qy)) {
            break;
        }
        /* J = [a b; c d], pixels per degree of pan and of tilt; solve
         * (J'J + mu I) delta = -J'r, the damping keeping the step finite
         * where pan hardly moves the view (near the optical axis). */
        a = (px - cx) * sw / step;
        c = (py - cy) * sh / step;
        b = (qx - cx) * sw / step;
        d = (qy - cy) * sh / step;
        {
            const gdouble mu = 1e-6 * (a * a + b * b + c * c + d * d) + 1e-12;
            const gdouble m00 = a * a + c * c + mu;
            const gdouble m01 = a * b + c * d;
            const gdouble m11 = b * b + d * d + mu;
            const gdouble g0 = -(a * rx + c * ry);
            const gdouble g1 = -(b * rx + d * ry);
            det = m00 * m11 - m01 * m01;
            if (!(det > 0.0)) {
                break;
            }
            dp = (m11 * g0 - m01 * g1) / det;
            dt = (m00 * g1 - m01 * g0) / det;
        }
        /* At most 30 degrees a step. */
        len = sqrt(dp * dp + dt * dt);
        if (len > 30.0) {
            dp *= 30.0 / len;
            dt *= 30.0 / len;
        }
        p += dp;
        t += dt;
    }
    g_mutex_unlock(&self->handle_lock);
    /* Within the properties' ranges. */
    p = fmod(p, 360.0);
    if (!ok || !(t >= -180.0 && t <= 180.0)) {
        return FALSE;
    }
    *pan = (gfloat)p;
    *tilt = (gfloat)t;
    return TRUE;
}
