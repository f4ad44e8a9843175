/*
 * The exported process-wide data. All start at zero; g_astPointOn360 and
 * g_Fish_x .. g_Lat_y are exported for callers that read them and are never
 * written.
 */
#include "qm_algo_fcu.h"

int32_t g_iPTZ_x;
int32_t g_iPTZ_y;
QM_ALG_POINT_S g_astPointOnPTZ[4];
QM_ALG_POINT_S g_astPointOnFish[4];
QM_ALG_POINT_S g_astPointOn360[4];
int32_t g_Fish_x;
int32_t g_Fish_y;
int32_t g_Lat_x;
int32_t g_Lat_y;
