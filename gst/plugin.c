/* The "fcu" plugin: registers the fcucorrect element. */
#include "fcucorrect.h"

static gboolean gst_fcu_plugin_init(GstPlugin *plugin)
{
    /* Rank none keeps autopluggers from choosing the element, so a pipeline must name it. */
    return gst_element_register(plugin, "fcucorrect", GST_RANK_NONE, GST_TYPE_FCU_CORRECT);
}

/* GST_PLUGIN_DEFINE expands PACKAGE as the source module name and won't compile without it. */
#define PACKAGE "qm_algo_fcu"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, fcu, "Fisheye correction with qm_algo_fcu", gst_fcu_plugin_init,
                  FCU_GST_VERSION, "Proprietary", "qm_algo_fcu", "qm_algo_fcu")
