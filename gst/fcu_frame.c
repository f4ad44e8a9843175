/*
 * The one step between GStreamer frames and the library: the source frame
 * (I420 or NV12, any strides) and the output frame (the same format, any
 * strides) are handed to the library as they are, plane pointers and
 * strides, and the view is written straight into the output frame.
 *
 * One layout is not taken directly: an I420 source whose U and V planes have
 * different strides, for the table views (one table of byte offsets serves
 * both chroma planes). Its chroma planes are gathered into a scratch at a
 * common stride; the luma plane is still read in place. The PTZ and
 * rectilinear views read every layout in place.
 */
#include <string.h>

#include "fcucorrect.h"

void gst_fcu_scratch_clear(GstFcuScratch *scratch)
{
    g_free(scratch->chroma);
    memset(scratch, 0, sizeof(*scratch));
}

/* A GStreamer frame as the library addresses it. */
static void gst_fcu_frame_of(const GstVideoFrame *f, FCU_FRAME_S *frame)
{
    const gboolean nv12 = GST_VIDEO_FRAME_FORMAT(f) == GST_VIDEO_FORMAT_NV12;
    gint p;

    memset(frame, 0, sizeof(*frame));
    frame->iFormat = nv12 ? FCU_FORMAT_NV12 : FCU_FORMAT_I420;
    frame->iWidth = GST_VIDEO_FRAME_WIDTH(f);
    frame->iHeight = GST_VIDEO_FRAME_HEIGHT(f);
    for (p = 0; p < (nv12 ? 2 : 3); p++) {
        frame->aiStride[p] = GST_VIDEO_FRAME_PLANE_STRIDE(f, p);
        frame->apu8Plane[p] = (uint8_t *)GST_VIDEO_FRAME_PLANE_DATA(f, p);
    }
}

/* An I420 source of U and V strides that differ, for a table view: both
 * chroma planes gathered into the scratch, rows wc bytes apart. */
static void gst_fcu_gather_chroma(FCU_FRAME_S *src, GstFcuScratch *scratch)
{
    const gint wc = (src->iWidth + 1) >> 1;
    const gint hc = (src->iHeight + 1) >> 1;
    const gsize plane = (gsize)wc * hc;
    gint p;
    gint y;

    if (scratch->chroma_size < 2 * plane) {
        g_free(scratch->chroma);
        scratch->chroma = g_malloc(2 * plane);
        scratch->chroma_size = 2 * plane;
    }
    for (p = 1; p <= 2; p++) {
        guint8 *to = scratch->chroma + (gsize)(p - 1) * plane;
        for (y = 0; y < hc; y++) {
            memcpy(to + (gsize)y * wc, src->apu8Plane[p] + (gsize)y * src->aiStride[p], (gsize)wc);
        }
        src->apu8Plane[p] = to;
        src->aiStride[p] = wc;
    }
}

gint gst_fcu_correct_frame(void *handle, const GstFcuRequest *request, const GstVideoFrame *in, GstVideoFrame *out,
                           GstFcuScratch *scratch)
{
    const gint ow = GST_VIDEO_FRAME_WIDTH(out);
    const gint oh = GST_VIDEO_FRAME_HEIGHT(out);
    FCU_PROC_PARAM_S req = request->proc;
    FCU_FRAME_S src;
    FCU_FRAME_S dst;
    gint32 ret;

    gst_fcu_frame_of(in, &src);
    gst_fcu_frame_of(out, &dst);
    if (!request->rectilinear && src.iFormat == FCU_FORMAT_I420 && src.aiStride[1] != src.aiStride[2] &&
        (req.iViewMode == FCU_MODE_PANO360 || req.iViewMode == FCU_MODE_PANO180 || req.iViewMode == FCU_MODE_REMAP)) {
        gst_fcu_gather_chroma(&src, scratch);
    }
    req.iOutline = 0;
    /* The output frame holds the negotiated size: a view of any other size is refused or reported. */
    ret = request->rectilinear ? QmAlgo_FCU_ProcessRectilinear(handle, &src, &request->rect, &dst)
                               : QmAlgo_FCU_ProcessFrame(handle, &src, &req, &dst);
    if (ret != 0) {
        return ret;
    }
    if (dst.iWidth != ow || dst.iHeight != oh) {
        return GST_FCU_ERR_SIZE;
    }
    return 0;
}
