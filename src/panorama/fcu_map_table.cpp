/*
 * The map-table records of a handle as a set: the table step that sizes the
 * planes and builds the tables, and the release of a record's tables.
 */
#include "panorama/fcu_lut.h"

#include "api/fcu_internal.h"
#include "mem/qm_mem.h"
#include "panorama/fcu_tables.h"
#include "ptz/fcu_ptz_geometry.h"

/* The wall plane is a square of twice the usable radius, made even. */
void FCU_InitWallPlane(FCU_CONTEXT_S *pstCtx)
{
    FCU_MAP_PLANE_S *pstWall = &pstCtx->stPtzPlane.stAux;
    const int32_t iSide = 2 * (pstCtx->iRadiusUse & ~1);

    pstWall->iWidth = iSide;
    pstWall->iHeight = iSide;
    pstWall->iWidthC = (iSide + 1) >> 1;
    pstWall->iHeightC = (iSide + 1) >> 1;
    pstWall->iStride = pstCtx->iWorkStride;
    pstWall->iStrideC = pstCtx->iWorkStrideC;
    pstWall->pstLutY = NULL;
    pstWall->pstLutC = NULL;
}

int32_t FCU_InitMapTables(FCU_CONTEXT_S *pstCtx)
{
    int32_t iRet;

    if (pstCtx == NULL) {
        return FCU_ERR_NULLPTR;
    }
    iRet = FCU_InitPTZPlane(pstCtx);
    if (iRet != 0) {
        return iRet;
    }
    FCU_InitWallPlane(pstCtx);
    iRet = FCU_InitPano360Table(pstCtx);
    if (iRet != 0) {
        return iRet;
    }
    return FCU_InitLookupTable(pstCtx);
}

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
