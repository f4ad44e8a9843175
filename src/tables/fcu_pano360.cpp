/*
 * The 360-degree panorama tables of the ceiling and desktop mounts, built
 * together in one pass per plane. Row 0 of the ceiling table samples the
 * outer radius, row 0 of the desktop table the inner one; column 0 looks
 * from the centre straight down the source. Runs at configuration time only.
 */
#include <math.h>

#include "base/fcu_numeric.h"
#include "core/fcu_geometry.h"
#include "tables/fcu_tables.h"

/* Circles larger than this are sampled at half size. */
#define FCU_PANO_FULL_MAX_RADIUS 800

/* What one band of rows of the two tables reads. */
typedef struct FCU_PANO_JOB_S {
    FCU_LUT_S *pstLut0;
    FCU_LUT_S *pstLut1;
    int32_t iW;
    int32_t iH;
    int32_t iCx;
    int32_t iCy;
    int32_t iStride;
    int32_t iRows;
    int32_t iA;
    int32_t iC;
    float f32Sx;
    float f32Sy;
    int32_t iOx;
    int32_t iOy;
    float f32Step;
} FCU_PANO_JOB_S;

/* Columns whose sines and cosines a band holds at once. */
#define FCU_PANO_COL_BLOCK 64

/* Rows [iFirst, iFirst + iCount) of both tables. A band writes only its own
 * rows (so the pages and cache lines of a table are one band's), a block of
 * columns at a time: the block's sines and cosines, then the block's entries
 * in every row of the band. An entry depends on its row and column only. */
static int32_t FCU_PanoRowBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_PANO_JOB_S *p = (const FCU_PANO_JOB_S *)pvArg;
    float af32S[FCU_PANO_COL_BLOCK];
    float af32C[FCU_PANO_COL_BLOCK];
    int32_t j0;
    int32_t j;
    int32_t k;

    for (j0 = 0; j0 < p->iW; j0 += FCU_PANO_COL_BLOCK) {
        const int32_t n = p->iW - j0 < FCU_PANO_COL_BLOCK ? p->iW - j0 : FCU_PANO_COL_BLOCK;
        for (j = 0; j < n; j++) {
            const float f32Theta = (float)((double)(j0 + j) * 6.2831852 / (double)p->iW);
            af32S[j] = sinf(f32Theta);
            af32C[j] = cosf(f32Theta);
        }
        for (k = iFirst; k < iFirst + iCount; k++) {
            /* Exactly this order, in float and without contraction: every
             * entry is truncated, so one ulp decides the pixel. */
            const float t = (float)k * p->f32Step;
            const float f32Rho0 = (float)p->iC + t;
            const float f32Rho1 = (float)p->iA - t;
            int32_t *piRow0 = FCU_LutRow(p->pstLut0, k, p->iW) + j0;
            int32_t *piRow1 = FCU_LutRow(p->pstLut1, k, p->iW) + j0;
            for (j = 0; j < n; j++) {
                const float s = af32S[j];
                const float c = af32C[j];
                const int32_t iX0 = FCU_TruncF((((float)p->iCx - f32Rho0 * s) * p->f32Sx + (float)p->iOx) + 0.5f);
                const int32_t iY0 = FCU_TruncF((((f32Rho0 * c) + (float)p->iCy) * p->f32Sy + (float)p->iOy) + 0.5f);
                const int32_t iX1 = FCU_TruncF((((f32Rho1 * s) + (float)p->iCx) * p->f32Sx + (float)p->iOx) + 0.5f);
                const int32_t iY1 = FCU_TruncF((((f32Rho1 * c) + (float)p->iCy) * p->f32Sy + (float)p->iOy) + 0.5f);
                piRow0[j] = FCU_LutEntry(iX0, iY0, p->iStride, p->iRows);
                piRow1[j] = FCU_LutEntry(iX1, iY1, p->iStride, p->iRows);
            }
        }
    }
    return 0;
}

int32_t FCU_CreatePano360Lut(int32_t iW, int32_t iH, int32_t iCx, int32_t iCy, int32_t iStride, int32_t iRows,
                             int32_t iA, int32_t iC, float f32Sx, float f32Sy, int32_t iOx, int32_t iOy,
                             FCU_LUT_S **ppstLut0, FCU_LUT_S **ppstLut1, int32_t iSeg, const FCU_EXEC_S *pstExec)
{
    FCU_LUT_S *pstLut0;
    FCU_LUT_S *pstLut1 = NULL;
    FCU_PANO_JOB_S stJob;
    int32_t iRet;
    int32_t i;

    pstLut0 = FCU_AllocLutIndex(iW, iH, iSeg);
    if (pstLut0 != NULL) {
        pstLut1 = FCU_AllocLutIndex(iW, iH, iSeg);
    }
    if (pstLut1 == NULL) {
        FCU_ReleaseLut(pstLut0);
        return FCU_ERR_NOMEM;
    }
    for (i = 0; i < pstLut0->iChunkNum; i++) {
        if (FCU_AllocLutChunk(pstLut0, i, iSeg) != 0 || FCU_AllocLutChunk(pstLut1, i, iSeg) != 0) {
            FCU_ReleaseLut(pstLut0);
            FCU_ReleaseLut(pstLut1);
            return FCU_ERR_NOMEM;
        }
    }

    stJob.pstLut0 = pstLut0;
    stJob.pstLut1 = pstLut1;
    stJob.iW = iW;
    stJob.iH = iH;
    stJob.iCx = iCx;
    stJob.iCy = iCy;
    stJob.iStride = iStride;
    stJob.iRows = iRows;
    stJob.iA = iA;
    stJob.iC = iC;
    stJob.f32Sx = f32Sx;
    stJob.f32Sy = f32Sy;
    stJob.iOx = iOx;
    stJob.iOy = iOy;
    stJob.f32Step = (float)(iA - iC) / (float)iH;
    iRet = FCU_RunBands(pstExec, iH, 1, FCU_PanoRowBand, &stJob);
    if (iRet != 0) {
        FCU_ReleaseLut(pstLut0);
        FCU_ReleaseLut(pstLut1);
        return iRet;
    }
    *ppstLut0 = pstLut0;
    *ppstLut1 = pstLut1;
    return 0;
}

static void FCU_SetPlaneSize(FCU_MAP_PLANE_S *pstPlane, int32_t iW, int32_t iH)
{
    pstPlane->iWidth = iW;
    pstPlane->iWidthC = (iW + 1) >> 1;
    pstPlane->iHeight = iH;
    pstPlane->iHeightC = (iH + 1) >> 1;
}

int32_t FCU_InitPano360Table(FCU_CONTEXT_S *pstCtx)
{
    FCU_MAP_TABLE_S *pstCeil;
    FCU_MAP_TABLE_S *pstDesk;
    const FCU_INIT_PARAM_S *pstP;
    int32_t iA;
    int32_t iC;
    int32_t iW;
    int32_t iH;
    int32_t iWs;
    int32_t iHs;
    int32_t iS;
    float f32Sx;
    float f32Sy;
    int32_t m;

    if (pstCtx == NULL) {
        return FCU_ERR_NULLPTR;
    }
    pstCeil = &pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING];
    pstDesk = &pstCtx->astMapTable[FCU_MOUNT_IDX_DESKTOP];
    pstP = &pstCtx->stParam;
    iA = pstCtx->iInnerRadius;
    iC = pstCtx->iRadiusUse;
    iS = pstP->iSrcWidth;

    iH = (iC - iA) & ~1;
    /* 6.2831852, not a more exact 2 pi: the panorama width depends on it. */
    iW = FCU_TruncD((double)iC * 6.2831852) & ~7;
    iWs = iW;
    iHs = iH;
    if (iC > FCU_PANO_FULL_MAX_RADIUS) {
        iWs = (iW >> 1) & ~7;
        iHs = (iH >> 1) & ~3;
    }
    FCU_CropScale(pstCtx, &f32Sx, &f32Sy);

    if (pstCtx->iTableMode == 1) {
        int32_t iRet = FCU_CreatePano360Lut(iWs, iHs, pstCtx->iCenterX, pstCtx->iCenterY, iS, pstP->iSrcHeight, iA,
                                            iC, f32Sx, f32Sy, pstCtx->iCropX, pstCtx->iCropY,
                                            &pstCeil->stMain.pstLutY, &pstDesk->stMain.pstLutY, pstCtx->iSeg,
                                            &pstCtx->stExec);
        if (iRet != 0) {
            return iRet;
        }
        iRet = FCU_CreatePano360Lut((iWs + 1) >> 1, (iHs + 1) >> 1, pstCtx->iCenterX >> 1, pstCtx->iCenterY >> 1,
                                    (iS + 1) >> 1, (pstP->iSrcHeight + 1) >> 1, iA >> 1, iC >> 1, f32Sx, f32Sy,
                                    pstCtx->iCropXC, pstCtx->iCropYC, &pstCeil->stMain.pstLutC,
                                    &pstDesk->stMain.pstLutC, pstCtx->iSeg, &pstCtx->stExec);
        if (iRet != 0) {
            return iRet;
        }
    }

    for (m = FCU_MOUNT_IDX_CEILING; m <= FCU_MOUNT_IDX_DESKTOP; m++) {
        FCU_MAP_TABLE_S *pstT = &pstCtx->astMapTable[m];
        FCU_SetPlaneSize(&pstT->stMain, iW, iH);
        pstT->stMain.iStride = iS;
        pstT->stMain.iStrideC = (iS + 1) >> 1;
        pstT->stMain.iStepC = 1;
        FCU_SetPlaneSize(&pstT->stAux, iWs, iHs);
    }
    return 0;
}
