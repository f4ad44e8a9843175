/*
 * The library request of the element's settings and the size of the view
 * it gives, asked of the configured handle before any frame is seen, so
 * that the output caps can be set.
 */
#include <string.h>

#include "fcucorrect.h"

static const gint32 gst_fcu_mounts[] = {FCU_MOUNT_CEILING, FCU_MOUNT_DESKTOP, FCU_MOUNT_WALL};

static void gst_fcu_proc_request(const GstFcuSettings *s, FCU_PROC_PARAM_S *req)
{
    static const gint32 *const mounts = gst_fcu_mounts;
    /* The rectilinear view has no view code: its request is a record of its own. */
    static const gint32 modes[] = {FCU_MODE_SOURCE, FCU_MODE_PANO360, FCU_MODE_PANO180,
                                   FCU_MODE_REMAP,  FCU_MODE_PTZ,     FCU_MODE_SOURCE};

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

void gst_fcu_request_from_settings(const GstFcuSettings *s, GstFcuRequest *req)
{
    FCU_RECTILINEAR_S *r = &req->rect;

    memset(req, 0, sizeof(*req));
    gst_fcu_proc_request(s, &req->proc);
    req->rectilinear = s->view == GST_FCU_VIEW_RECTILINEAR;
    r->iMountType = gst_fcu_mounts[s->mount];
    r->iChannel = s->channel;
    r->iLens = (gint32)s->lens;
    r->f32LensFov = s->lens_fov;
    r->f32Pan = s->pan;
    r->f32Tilt = s->tilt;
    r->f32Roll = s->roll;
    r->f32HFov = s->hfov;
    /* The library makes views of even sides. */
    r->iOutWidth = s->out_width & ~1;
    r->iOutHeight = s->out_height & ~1;
}

/* The reason of a refused size query, in the element's words. */
static const gchar *gst_fcu_size_reason(const FCU_PROC_PARAM_S *req, gint32 code)
{
    if (req->iViewMode == FCU_MODE_PTZ) {
        return "the PTZ window cannot be made (out-width, out-height or the circle too small, or its working "
               "frame too large)";
    }
    if (req->iMountType == FCU_MOUNT_WALL &&
        (req->iViewMode == FCU_MODE_PANO360 || req->iViewMode == FCU_MODE_PANO180)) {
        return "the wall mount has no panoramas (use view=lookup or view=ptz)";
    }
    if (code == FCU_ERR_NULLPTR) {
        return "the circle is too small for the panoramas and the lookup-table view";
    }
    return "the library gives no view for this request";
}

gboolean gst_fcu_view_size(void *handle, const GstFcuRequest *request, gint *width, gint *height, const gchar **reason)
{
    const FCU_PROC_PARAM_S *req = &request->proc;
    FCU_VIEW_SIZE_S size;
    gint32 ret;

    if (request->rectilinear) {
        /* The view has the size asked for, whatever its direction; a
         * direction the lens does not see is dealt with when the frame is
         * made (the last good one stays). */
        *width = request->rect.iOutWidth;
        *height = request->rect.iOutHeight;
        return TRUE;
    }
    ret = QmAlgo_FCU_GetViewSize(handle, req, &size);

    if (ret == FCU_ERR_PARAM && req->iViewMode == FCU_MODE_PTZ) {
        /* The size query also places the window, and a target the window
         * cannot be aimed at is refused; the size itself does not depend on
         * the target, and such a target is dealt with when the frame is made
         * (the last good one stays). So the size is that of the window aimed
         * at the middle. */
        FCU_PROC_PARAM_S centred = *req;
        centred.f32PosX = 0.5f;
        centred.f32PosY = 0.5f;
        ret = QmAlgo_FCU_GetViewSize(handle, &centred, &size);
    }
    if (ret != 0) {
        *reason = gst_fcu_size_reason(req, ret);
        return FALSE;
    }
    *width = size.iWidth;
    *height = size.iHeight;
    return TRUE;
}
