/*
 * The map-table records of a handle as a set: release of a record's tables.
 */
#include "panorama/fcu_lut.h"

#include "api/fcu_internal.h"
#include "mem/qm_mem.h"

static void FCU_ReleaseMapLut(FCU_LUT_S **ppstLut, int32_t iSeg, int32_t iWidth, int32_t iHeight, int32_t iLine)
{
    if (*ppstLut != NULL) {
        Public_Free_API(iSeg, *ppstLut, iWidth * iHeight * 4, "FCU_ReleaseMapTable", iLine);
        *ppstLut = NULL;
    }
}

int32_t FCU_ReleaseMapTable(FCU_MAP_TABLE_S *pstTable, int32_t iSeg)
{
    if (pstTable == NULL) {
        return FCU_ERR_NULLPTR;
    }
    FCU_ReleaseMapLut(&pstTable->stMain.pstLutY, iSeg, pstTable->stMain.iWidth, pstTable->stMain.iHeight, 525);
    FCU_ReleaseMapLut(&pstTable->stMain.pstLutC, iSeg, pstTable->stMain.iWidthC, pstTable->stMain.iHeightC, 529);
    FCU_ReleaseMapLut(&pstTable->stAux.pstLutY, iSeg, pstTable->stAux.iWidth, pstTable->stAux.iHeight, 533);
    FCU_ReleaseMapLut(&pstTable->stAux.pstLutC, iSeg, pstTable->stAux.iWidthC, pstTable->stAux.iHeightC, 537);
    return 0;
}
