/*
 * Publication of the exported process-wide globals (g_iPTZ_x, the corner
 * arrays ...). They are written by calls on any handle, from any thread, so
 * each value is stored atomically; this is the only place that writes them.
 */
#ifndef FCU_PUBLISH_H
#define FCU_PUBLISH_H

#include <stdint.h>

#include "qm_algo_fcu.h"

void FCU_PublishPoint(QM_ALG_POINT_S *pstDst, int32_t iX, int32_t iY);
void FCU_PublishInt(int32_t *piDst, int32_t iValue);

#endif /* FCU_PUBLISH_H */
