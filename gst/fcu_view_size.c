/*
 * The library request of the element's settings and the size of the view
 * it gives, asked of the configured handle before any frame is seen, so
 * that the output caps can be set.
 */
#include <string.h>

#include "fcucorrect.h"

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

gboolean gst_fcu_view_size(void *handle, const FCU_PROC_PARAM_S *req, gint *width, gint *height, const gchar **reason)
{
    FCU_VIEW_SIZE_S size;
    gint32 ret = QmAlgo_FCU_GetViewSize(handle, req, &size);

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
