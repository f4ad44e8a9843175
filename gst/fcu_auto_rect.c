/*
 * rect=auto: the circle's rectangle found in the stream itself. The
 * library's circle detector is not available to this element yet, so the
 * step posts an element error that says so and names the way out (a rect
 * of four fractions); it is the one place that changes when detection
 * comes.
 */
#include "fcucorrect.h"

gboolean gst_fcu_auto_rect(GstFcuCorrect *self, const GstVideoFrame *frame, GstFcuRect *rect)
{
    (void)frame;
    (void)rect;
    GST_ELEMENT_ERROR(self, LIBRARY, SETTINGS, ("Automatic circle detection (rect=auto) is not available"),
                      ("This build of the library has no circle detector: set rect to the circle's rectangle "
                       "as four fractions \"left,right,top,bottom\", for example rect=\"0,1,0,1\""));
    return FALSE;
}
