/*
 * The one step between GStreamer frames and the library: a source frame
 * (I420 or NV12, any strides) in, one library call, the corrected view out
 * into the output frame (the same format, any strides). The library takes
 * contiguous I420 rows, so a source whose rows are not already laid out so
 * is gathered into a scratch copy first, and the result rows are written out
 * to the output frame's strides. Reads each plane only within the rows and
 * widths of its frame; allocates only the scratch it keeps.
 */
#include <string.h>

#include "fcucorrect.h"

void gst_fcu_scratch_clear(GstFcuScratch *scratch)
{
    g_free(scratch->src);
    g_free(scratch->dst);
    memset(scratch, 0, sizeof(*scratch));
}

static guint8 *gst_fcu_scratch_grow(guint8 **buf, gsize *size, gsize need)
{
    if (*size < need) {
        g_free(*buf);
        *buf = g_malloc(need);
        *size = need;
    }
    return *buf;
}

static gsize gst_fcu_i420_bytes(gint64 w, gint64 h)
{
    return (gsize)(w * h + 2 * (((w + 1) >> 1) * ((h + 1) >> 1)));
}

/* Rows of one plane from one stride to another. */
static void gst_fcu_copy_rows(const guint8 *from, gint from_stride, guint8 *to, gint to_stride, gint width, gint height)
{
    gint y;

    for (y = 0; y < height; y++) {
        memcpy(to + (gsize)y * to_stride, from + (gsize)y * from_stride, (gsize)width);
    }
}

/* The source as the library reads it: three planes of rows back to back.
 * A tight I420 frame is used as it is; any other is gathered. */
static void gst_fcu_source_image(const GstVideoFrame *in, GstFcuScratch *scratch, FCU_IMAGE_S *src)
{
    const gint w = GST_VIDEO_FRAME_WIDTH(in);
    const gint h = GST_VIDEO_FRAME_HEIGHT(in);
    const gint wc = (w + 1) >> 1;
    const gint hc = (h + 1) >> 1;
    const gboolean nv12 = GST_VIDEO_FRAME_FORMAT(in) == GST_VIDEO_FORMAT_NV12;
    guint8 *base;
    gint x;
    gint y;

    src->iWidth = w;
    src->iHeight = h;
    if (!nv12 && GST_VIDEO_FRAME_PLANE_STRIDE(in, 0) == w && GST_VIDEO_FRAME_PLANE_STRIDE(in, 1) == wc &&
        GST_VIDEO_FRAME_PLANE_STRIDE(in, 2) == wc) {
        /* The library never writes a source's planes. */
        src->pu8Y = (guint8 *)GST_VIDEO_FRAME_PLANE_DATA(in, 0);
        src->pu8U = (guint8 *)GST_VIDEO_FRAME_PLANE_DATA(in, 1);
        src->pu8V = (guint8 *)GST_VIDEO_FRAME_PLANE_DATA(in, 2);
        return;
    }
    base = gst_fcu_scratch_grow(&scratch->src, &scratch->src_size, gst_fcu_i420_bytes(w, h));
    src->pu8Y = base;
    src->pu8U = base + (gsize)w * h;
    src->pu8V = src->pu8U + (gsize)wc * hc;
    gst_fcu_copy_rows(GST_VIDEO_FRAME_PLANE_DATA(in, 0), GST_VIDEO_FRAME_PLANE_STRIDE(in, 0), src->pu8Y, w, w, h);
    if (!nv12) {
        gst_fcu_copy_rows(GST_VIDEO_FRAME_PLANE_DATA(in, 1), GST_VIDEO_FRAME_PLANE_STRIDE(in, 1), src->pu8U, wc, wc,
                          hc);
        gst_fcu_copy_rows(GST_VIDEO_FRAME_PLANE_DATA(in, 2), GST_VIDEO_FRAME_PLANE_STRIDE(in, 2), src->pu8V, wc, wc,
                          hc);
        return;
    }
    for (y = 0; y < hc; y++) {
        const guint8 *uv =
            (const guint8 *)GST_VIDEO_FRAME_PLANE_DATA(in, 1) + (gsize)y * GST_VIDEO_FRAME_PLANE_STRIDE(in, 1);
        guint8 *u = src->pu8U + (gsize)y * wc;
        guint8 *v = src->pu8V + (gsize)y * wc;
        for (x = 0; x < wc; x++) {
            u[x] = uv[2 * x];
            v[x] = uv[2 * x + 1];
        }
    }
}

/* The result bytes a request can write, by the sizes the library documents;
 * a PTZ view is given room for the largest window or the requested size,
 * whichever is larger, whatever size it was expected to have. */
static gsize gst_fcu_result_bytes(const FCU_GEOMETRY_S *g, const FCU_PROC_PARAM_S *req, gint out_w, gint out_h)
{
    gsize bytes = gst_fcu_i420_bytes(out_w, out_h);

    if (req->iViewMode == FCU_MODE_PTZ) {
        const gint64 r = g->iRadius;
        const gint64 max_w = MAX((((14 * r) / 10) / 8) * 8, ((gint64)req->iOutWidth / 8) * 8);
        const gint64 max_h = MAX((((8 * r) / 10) / 4) * 4, (((75 * (gint64)req->iOutHeight) / 100) / 4) * 4);
        bytes = MAX(bytes, gst_fcu_i420_bytes(max_w, max_h));
    } else if (req->iViewMode == FCU_MODE_SOURCE) {
        bytes = MAX(bytes, gst_fcu_i420_bytes(g->iSrcWidth, g->iSrcHeight));
    }
    return bytes;
}

/* The result rows to the output frame; NV12 takes U and V interleaved. */
static void gst_fcu_write_result(const guint8 *y_plane, const guint8 *u_plane, const guint8 *v_plane,
                                 GstVideoFrame *out)
{
    const gint w = GST_VIDEO_FRAME_WIDTH(out);
    const gint h = GST_VIDEO_FRAME_HEIGHT(out);
    const gint wc = (w + 1) >> 1;
    const gint hc = (h + 1) >> 1;
    gint x;
    gint y;

    gst_fcu_copy_rows(y_plane, w, GST_VIDEO_FRAME_PLANE_DATA(out, 0), GST_VIDEO_FRAME_PLANE_STRIDE(out, 0), w, h);
    if (GST_VIDEO_FRAME_FORMAT(out) != GST_VIDEO_FORMAT_NV12) {
        gst_fcu_copy_rows(u_plane, wc, GST_VIDEO_FRAME_PLANE_DATA(out, 1), GST_VIDEO_FRAME_PLANE_STRIDE(out, 1), wc,
                          hc);
        gst_fcu_copy_rows(v_plane, wc, GST_VIDEO_FRAME_PLANE_DATA(out, 2), GST_VIDEO_FRAME_PLANE_STRIDE(out, 2), wc,
                          hc);
        return;
    }
    for (y = 0; y < hc; y++) {
        guint8 *uv = (guint8 *)GST_VIDEO_FRAME_PLANE_DATA(out, 1) + (gsize)y * GST_VIDEO_FRAME_PLANE_STRIDE(out, 1);
        const guint8 *u = u_plane + (gsize)y * wc;
        const guint8 *v = v_plane + (gsize)y * wc;
        for (x = 0; x < wc; x++) {
            uv[2 * x] = u[x];
            uv[2 * x + 1] = v[x];
        }
    }
}

gint gst_fcu_correct_frame(void *handle, const FCU_GEOMETRY_S *geometry, const FCU_PROC_PARAM_S *request,
                           const GstVideoFrame *in, GstVideoFrame *out, GstFcuScratch *scratch)
{
    const gint ow = GST_VIDEO_FRAME_WIDTH(out);
    const gint oh = GST_VIDEO_FRAME_HEIGHT(out);
    const gsize luma = (gsize)ow * oh;
    const gsize chroma = (gsize)((ow + 1) >> 1) * ((oh + 1) >> 1);
    const gsize bytes = gst_fcu_result_bytes(geometry, request, ow, oh);
    FCU_IMAGE_S src = {0};
    FCU_IMAGE_S res = {0};
    FCU_PROC_OUT_S record = {0};
    FCU_PROC_PARAM_S req = *request;
    const guint8 *end;
    gint32 ret;

    gst_fcu_source_image(in, scratch, &src);
    /* Room for the result and, behind it, for the whole chroma planes of a source copy. */
    res.pu8Y = gst_fcu_scratch_grow(&scratch->dst, &scratch->dst_size, bytes + 2 * chroma);
    record.pstImage = &res;
    req.iOutline = 0;
    ret = QmAlgo_FCU_Process(handle, &src, &req, &record);
    if (ret != 0) {
        return ret;
    }
    end = scratch->dst + bytes;
    if (res.iWidth != ow || res.iHeight != oh || res.pu8U == NULL || res.pu8V == NULL || res.pu8U < res.pu8Y ||
        res.pu8V < res.pu8Y) {
        return GST_FCU_ERR_SIZE;
    }
    if (request->iViewMode == FCU_MODE_SOURCE) {
        /* The copy holds (W * H) / 4 bytes of each chroma plane, which for
         * odd sides is less than the plane; the rest is the source's own. */
        const gsize copied = MIN(chroma, luma / 4);
        guint8 *u = scratch->dst + bytes;
        guint8 *v = u + chroma;
        memcpy(u, res.pu8U, copied);
        memcpy(u + copied, src.pu8U + copied, chroma - copied);
        memcpy(v, res.pu8V, copied);
        memcpy(v + copied, src.pu8V + copied, chroma - copied);
        gst_fcu_write_result(res.pu8Y, u, v, out);
        return 0;
    }
    if (res.pu8Y + luma > end || res.pu8U + chroma > end || res.pu8V + chroma > end) {
        return GST_FCU_ERR_SIZE;
    }
    gst_fcu_write_result(res.pu8Y, res.pu8U, res.pu8V, out);
    return 0;
}
