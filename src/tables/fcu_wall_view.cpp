/*
 * The wall view of the wall mount (the chord-stretch table): output row i samples one source
 * row, and its samples spread evenly over the chord of the circle at that
 * height, so every chord is stretched over the full width. Runs at
 * configuration time only.
 */
#include <math.h>

#include "base/fcu_numeric.h"
#include "core/fcu_geometry.h"
#include "tables/fcu_tables.h"

typedef struct FCU_WALL_VIEW_JOB_S {
    FCU_LUT_S *pstLut;
    int32_t iW;
    int32_t iH;
    int32_t iCx;
    int32_t iCy;
    int32_t iStride;
    int32_t iRows;
    int32_t iC;
    float f32Sx;
    float f32Sy;
    int32_t iOx;
    int32_t iOy;
} FCU_WALL_VIEW_JOB_S;

/* Table rows [iFirst, iFirst + iCount). */
static int32_t FCU_WallViewBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_WALL_VIEW_JOB_S *p = (const FCU_WALL_VIEW_JOB_S *)pvArg;
    const int32_t iHw = p->iW >> 1;
    const int32_t iHh = p->iH >> 1;
    const int32_t iC = p->iC;
    int32_t j;
    int32_t k;

    for (j = iFirst - iHh; j < iFirst + iCount - iHh; j++) {
        int32_t *piRow = FCU_LutRow(p->pstLut, j + iHh, p->iW);
        /* The squared half chord in integers, then float, then the root in double. */
        const double d64F = sqrt((double)(float)(iC * iC - j * j));
        const int32_t iY = FCU_TruncD((double)(((float)(p->iCy + j) * p->f32Sy) + (float)p->iOy) + 0.5);
        for (k = -iHw; k < iHw; k++) {
            const int32_t iX = FCU_TruncD(
                ((((double)k * d64F) / (double)iC + (double)p->iCx) * (double)p->f32Sx + (double)p->iOx) + 0.5);
            piRow[k + iHw] = FCU_LutEntry(iX, iY, p->iStride, p->iRows);
        }
    }
    return 0;
}

int32_t FCU_CreateWallViewLut(int32_t iW, int32_t iH, int32_t iCx, int32_t iCy, int32_t iStride, int32_t iRows,
                              int32_t iC, float f32Sx, float f32Sy, int32_t iOx, int32_t iOy, int32_t iSeg,
                              const FCU_EXEC_S *pstExec, FCU_LUT_S **ppstLut)
{
    FCU_LUT_S *pstLut = FCU_AllocLutIndex(iW, iH, iSeg);
    const int32_t iHh = iH >> 1;
    FCU_WALL_VIEW_JOB_S stJob;
    int32_t iRet;
    int32_t i;

    if (pstLut == NULL) {
        return FCU_ERR_NOMEM;
    }
    for (i = 0; i < pstLut->iChunkNum; i++) {
        if (FCU_AllocLutChunk(pstLut, i, iSeg) != 0) {
            FCU_ReleaseLut(pstLut);
            return FCU_ERR_NOMEM;
        }
    }

    stJob.pstLut = pstLut;
    stJob.iW = iW;
    stJob.iH = iH;
    stJob.iCx = iCx;
    stJob.iCy = iCy;
    stJob.iStride = iStride;
    stJob.iRows = iRows;
    stJob.iC = iC;
    stJob.f32Sx = f32Sx;
    stJob.f32Sy = f32Sy;
    stJob.iOx = iOx;
    stJob.iOy = iOy;
    /* Rows -H/2 .. H/2 - 1 about the centre: 2 * (H / 2) rows (an odd
     * height leaves its last row as allocated). */
    iRet = FCU_RunBands(pstExec, 2 * iHh, 1, FCU_WallViewBand, &stJob);
    if (iRet != 0) {
        FCU_ReleaseLut(pstLut);
        return iRet;
    }
    *ppstLut = pstLut;
    return 0;
}

int32_t FCU_InitWallViewTable(FCU_CONTEXT_S *pstCtx)
{
    FCU_MAP_PLANE_S *pstMain;
    const FCU_INIT_PARAM_S *pstP;
    int32_t iC;
    int32_t iS;
    float f32Sx;
    float f32Sy;
    int32_t iRet;

    if (pstCtx == NULL) {
        return FCU_ERR_NULLPTR;
    }
    pstMain = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
    pstP = &pstCtx->stParam;
    iC = pstCtx->iRadiusUse;
    iS = pstP->iSrcWidth;

    /* The sizes are written first, whatever becomes of the tables. */
    pstMain->iWidth = ((2 * iC) / 8) * 8;
    pstMain->iWidthC = (pstMain->iWidth + 1) >> 1;
    pstMain->iHeight = (((18 * iC) / 16) / 4) * 4;
    pstMain->iHeightC = (pstMain->iHeight + 1) >> 1;
    pstMain->iStride = iS;
    pstMain->iStrideC = (iS + 1) >> 1;
    pstMain->iStepC = 1;
    FCU_CropScale(pstCtx, &f32Sx, &f32Sy);

    if (pstCtx->iTableMode != 1) {
        pstMain->pstLutY = NULL;
        pstMain->pstLutC = NULL;
        return 0;
    }
    iRet = FCU_CreateWallViewLut(pstMain->iWidth, pstMain->iHeight, pstCtx->iCenterX, pstCtx->iCenterY, iS,
                                 pstP->iSrcHeight, iC, f32Sx, f32Sy, pstCtx->iCropX, pstCtx->iCropY, pstCtx->iSeg,
                                 &pstCtx->stExec, &pstMain->pstLutY);
    if (iRet != 0) {
        return iRet;
    }
    iRet = FCU_CreateWallViewLut(pstMain->iWidthC, pstMain->iHeightC, pstCtx->iCenterX >> 1, pstCtx->iCenterY >> 1,
                                 (iS + 1) >> 1, (pstP->iSrcHeight + 1) >> 1, iC >> 1, f32Sx, f32Sy, pstCtx->iCropXC,
                                 pstCtx->iCropYC, pstCtx->iSeg, &pstCtx->stExec, &pstMain->pstLutC);
    if (iRet != 0) {
        return iRet;
    }
    return 0;
}
