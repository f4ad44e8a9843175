/*
 * The exported process-wide data and the one way it is written. All start at
 * zero; g_astPointOn360 and g_Fish_x .. g_Lat_y are exported for callers that
 * read them and are never written.
 */
#include "base/fcu_publish.h"

int32_t g_iPTZ_x;
int32_t g_iPTZ_y;
QM_ALG_POINT_S g_astPointOnPTZ[4];
QM_ALG_POINT_S g_astPointOnFish[4];
QM_ALG_POINT_S g_astPointOn360[4];
int32_t g_Fish_x;
int32_t g_Fish_y;
int32_t g_Lat_x;
int32_t g_Lat_y;

void FCU_PublishInt(int32_t *piDst, int32_t iValue)
{
    __atomic_store_n(piDst, iValue, __ATOMIC_RELAXED);
}

void FCU_PublishPoint(QM_ALG_POINT_S *pstDst, int32_t iX, int32_t iY)
{
    FCU_PublishInt(&pstDst->iX, iX);
    FCU_PublishInt(&pstDst->iY, iY);
}
