/*
 * The PTZ mapping tables of the nine channel slots. A slot keeps its tables
 * (and, for the ceiling and desktop mounts, the polar cache of its pixels'
 * fisheye distance and angle) until a request with another key arrives;
 * the blocks only grow. All blocks are taken under segment 1. Single
 * precision in the order written; runs only when a slot's key changes.
 */
#include "ptz/fcu_ptz_map.h"

#include <math.h>

#include "base/fcu_alloc.h"
#include "base/fcu_numeric.h"
#include "kernels/fcu_kernels.h"
#include "model/fcu_model.h"

static float FCU_SqrtNonNeg(float f32V)
{
    /* A negative argument has no real root: take the nearest real position. */
    return sqrtf(f32V > 0.0f ? f32V : 0.0f);
}

int32_t FCU_EnsureMapBlocks(FCU_PTZ_SLOT_S *pstSlot, int32_t w, int32_t h)
{
    const int64_t i64Need = (int64_t)4 * w * h;

    if (pstSlot->iMapBytes >= i64Need) {
        return 0;
    }
    FCU_Free(pstSlot->pstMapY);
    FCU_Free(pstSlot->pstMapC);
    pstSlot->pstMapY = NULL;
    pstSlot->pstMapC = NULL;
    pstSlot->iMapBytes = 0;
    if (i64Need > INT32_MAX) {
        return FCU_ERR_NOMEM;
    }
    pstSlot->pstMapY = (FCU_SUBPIX_S *)FCU_Malloc(FCU_PTZ_CACHE_SEG, (int32_t)i64Need);
    if (pstSlot->pstMapY != NULL) {
        pstSlot->pstMapC = (FCU_SUBPIX_S *)FCU_Malloc(FCU_PTZ_CACHE_SEG, 4 * (w >> 1) * (h >> 1));
    }
    if (pstSlot->pstMapY == NULL || pstSlot->pstMapC == NULL) {
        FCU_Free(pstSlot->pstMapY);
        pstSlot->pstMapY = NULL;
        pstSlot->pstMapC = NULL;
        return FCU_ERR_NOMEM;
    }
    pstSlot->iMapBytes = (int32_t)i64Need;
    return 0;
}

static void FCU_DropSlotBlocks(FCU_PTZ_SLOT_S *pstSlot)
{
    FCU_ReleasePTZSlot(pstSlot);
    pstSlot->iMapBytes = 0;
}

/* Luma and chroma entries of view pixel (j, i); the chroma entry of a 2 x 2
 * block comes from its bottom-right pixel. */
static void FCU_StoreEntry(FCU_PTZ_SLOT_S *pstSlot, int32_t w, int32_t i, int32_t j, float X, float Y)
{
    FCU_SUBPIX_S *pstY = &pstSlot->pstMapY[(ptrdiff_t)i * w + j];

    pstY->u16X = FCU_SubpixValue(X * 8.0f);
    pstY->u16Y = FCU_SubpixValue(Y * 8.0f);
    if ((i & 1) && (j & 1)) {
        FCU_SUBPIX_S *pstC = &pstSlot->pstMapC[(ptrdiff_t)(i >> 1) * ((w + 1) >> 1) + (j >> 1)];
        pstC->u16X = FCU_SubpixValue(X * 4.0f);
        pstC->u16Y = FCU_SubpixValue(Y * 4.0f);
    }
}

/* What the polar and table passes of a ceiling or desktop window read; the
 * passes write only their own rows of the slot's blocks. */
typedef struct FCU_PTZ_MAP_JOB_S {
    const FCU_KERNELS_S *pstK;
    FCU_PTZ_SLOT_S *pstSlot;
    FCU_PTZ_POLAR_ROW_S stRow;
    int32_t w;
    float f32Phi;
    float f32HalfW;
    float f32HalfH;
    int32_t iPolar; /* the polar values are computed again */
} FCU_PTZ_MAP_JOB_S;

/* Table entries of rows [iFirst, iFirst + iCount), turned towards the target,
 * each row's fisheye distance and angle computed first when the polar cache
 * is stale. One pass row by row: a row's polar values are still in the
 * cache when its table row reads them, and the build is one run of the
 * executor. Odd rows also give the chroma entries, at the chroma row's
 * stride. */
static int32_t FCU_PolarTurnBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_PTZ_MAP_JOB_S *pstJob = (const FCU_PTZ_MAP_JOB_S *)pvArg;
    FCU_PTZ_SLOT_S *pstSlot = pstJob->pstSlot;
    const int32_t w = pstJob->w;
    int32_t i;

    for (i = iFirst; i < iFirst + iCount; i++) {
        FCU_POLAR_S *pstPolar = &pstSlot->pstPolar[(ptrdiff_t)i * w];
        if (pstJob->iPolar) {
            pstJob->pstK->pfnPtzPolarRow(&pstJob->stRow, i, pstPolar);
        }
        pstJob->pstK->pfnPtzTableRow(pstPolar, w, pstJob->f32Phi, pstJob->f32HalfW, pstJob->f32HalfH,
                                     &pstSlot->pstMapY[(ptrdiff_t)i * w],
                                     (i & 1) ? &pstSlot->pstMapC[(ptrdiff_t)(i >> 1) * ((w + 1) >> 1)] : NULL);
    }
    return 0;
}

int32_t FCU_BuildPTZMap(FCU_CONTEXT_S *pstCtx, int32_t iSlot, const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx,
                        int32_t iDirX, int32_t iDirY)
{
    FCU_PTZ_SLOT_S *pstSlot = &pstCtx->astPtzSlot[iSlot];
    const FCU_KERNELS_S *pstK = FCU_GetKernels();
    const FCU_MAP_PLANE_S *pstPlane = &pstCtx->stPtzPlane.stMain;
    const int32_t w = pstWin->iW;
    const int32_t h = pstWin->iH;
    const int32_t hx = pstCtx->iPtzHomeX;
    const int32_t hy = pstCtx->iPtzHomeY;
    const int32_t cx0 = pstPlane->iWidth >> 1;
    const int32_t cy0 = pstPlane->iHeight >> 1;
    int32_t iFresh = 0;
    int32_t dx;
    int32_t dy;
    int32_t iAxisX;
    int32_t iAxisY;
    float d;
    float f32InvL;
    float G;
    float f32Phi;
    FCU_PTZ_MAP_JOB_S stJob;
    int32_t iRet;

    if (pstSlot->iMountIdx == iMountIdx && pstSlot->iKeyX == iDirX && pstSlot->iKeyY == iDirY && pstSlot->iWidth == w &&
        pstSlot->iHeight == h && pstSlot->pstMapY != NULL && pstSlot->pstMapC != NULL) {
        return 0;
    }
    pstSlot->iKeyX = iDirX;
    pstSlot->iKeyY = iDirY;
    pstSlot->iWidth = w;
    pstSlot->iHeight = h;
    pstSlot->iMountIdx = iMountIdx;

    if (pstSlot->pstPolar == NULL || pstSlot->iPolarWidth != w || pstSlot->iPolarHeight != h) {
        FCU_Free(pstSlot->pstPolar);
        pstSlot->pstPolar = (FCU_POLAR_S *)FCU_Malloc(FCU_PTZ_CACHE_SEG, 16 * w * h);
        iFresh = 1;
    }
    if (pstSlot->pstPolar == NULL || FCU_EnsureMapBlocks(pstSlot, w, h) != 0) {
        FCU_DropSlotBlocks(pstSlot);
        return FCU_ERR_NOMEM;
    }

    dx = pstWin->iX - hx;
    dy = pstWin->iY - hy;
    d = sqrtf((float)(dx * dx + dy * dy));
    /* A window centred on the home point has no axis: it is turned as one
     * straight above it, the way windows are placed. */
    iAxisX = dx;
    iAxisY = dy;
    if (d == 0.0f) {
        iAxisX = 0;
        iAxisY = -1;
        d = 1.0f;
    }
    f32InvL = 1.0f / (d * (iMountIdx == FCU_MOUNT_IDX_CEILING ? 1.0f : -1.0f));
    G = sqrtf((float)(iDirX * iDirX + iDirY * iDirY));
    /* A target at the centre has no direction: the view looks straight up. */
    f32Phi = G > 0.0f ? acosf((float)iDirX / G) : acosf(0.0f);
    if (iDirY > 0) {
        f32Phi = (float)(6.2831852 - (double)f32Phi);
    }

    {
        const FCU_PTZ_POLAR_ROW_S stRow = {w, h, iAxisX, iAxisY, dx, dy, hx, hy, cx0, cy0, pstCtx->iRadius, f32InvL};
        stJob.pstK = pstK;
        stJob.pstSlot = pstSlot;
        stJob.stRow = stRow;
        stJob.w = w;
        stJob.f32Phi = f32Phi;
        stJob.f32HalfW = (float)pstCtx->iHalfWidth;
        stJob.f32HalfH = (float)pstCtx->iHalfHeight;
    }
    stJob.iPolar = iFresh || fabsf(pstSlot->f32PolarDist - G) > 2.0f || pstSlot->iPolarWidth != w ||
                   pstSlot->iPolarHeight != h || pstSlot->iPolarMountIdx != iMountIdx;
    iRet = FCU_RunBands(&pstCtx->stExec, h, 1, FCU_PolarTurnBand, &stJob);
    if (iRet != 0) {
        /* Half-computed polar values or tables must not be taken for a cache. */
        FCU_InvalidatePTZSlot(pstSlot);
        return iRet;
    }
    if (stJob.iPolar) {
        pstSlot->f32PolarDist = G;
    }
    pstSlot->iPolarWidth = w;
    pstSlot->iPolarHeight = h;
    pstSlot->iPolarMountIdx = iMountIdx;
    return 0;
}

typedef struct FCU_WALL_MAP_JOB_S {
    const FCU_CONTEXT_S *pstCtx;
    FCU_PTZ_SLOT_S *pstSlot;
    int32_t w;
    int32_t h;
    int32_t x0; /* the window's top-left relative to the plane point (Rp, Rp) */
    int32_t y0;
} FCU_WALL_MAP_JOB_S;

/* Table entries of rows [iFirst, iFirst + iCount) of a wall window. */
static int32_t FCU_WallMapBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_WALL_MAP_JOB_S *pstJob = (const FCU_WALL_MAP_JOB_S *)pvArg;
    const FCU_CONTEXT_S *pstCtx = pstJob->pstCtx;
    const int32_t w = pstJob->w;
    const int32_t x0 = pstJob->x0;
    const int32_t y0 = pstJob->y0;
    const int32_t iRp = pstCtx->iRadiusUse;
    const float P2 = (float)iRp * (float)iRp;
    const float P2i = (float)(iRp * iRp);
    const float E = (float)(((w / 2) * w) / 2);
    int32_t i;
    int32_t j;

    for (i = iFirst; i < iFirst + iCount; i++) {
        const float yr = (float)(i + y0);
        const float g = yr < 0.0f ? -1.0f : 1.0f;
        float K = P2 / (g + yr);
        K = K * K;
        const float O = FCU_SqrtNonNeg(K - E);
        for (j = 0; j < w; j++) {
            const int32_t u = j - w / 2;
            const float xc = (float)(j + x0);
            /* The row is bent into an arc that meets the straight row at the
             * window's left and right edges. */
            const float N = FCU_SqrtNonNeg(K - (float)u * (float)u);
            const float yc = yr + (N - O) * g;
            const float M = FCU_SqrtNonNeg(P2i - yc * yc);
            /* Half a pixel is added before the scaling to 1/8 pixel. */
            const float X = (float)((double)((M * xc) / (float)iRp + (float)pstCtx->iCenterX) + 0.5);
            const float Y = (float)((double)((float)pstCtx->iCenterY + yc) + 0.5);
            FCU_StoreEntry(pstJob->pstSlot, w, i, j, X, Y);
        }
    }
    return 0;
}

int32_t FCU_BuildWallMap(FCU_CONTEXT_S *pstCtx, int32_t iSlot, const FCU_PTZ_WINDOW_S *pstWin, int32_t iMountIdx)
{
    FCU_PTZ_SLOT_S *pstSlot = &pstCtx->astPtzSlot[iSlot];
    const int32_t w = pstWin->iW;
    const int32_t h = pstWin->iH;
    const int32_t iRp = pstCtx->iRadiusUse;
    FCU_WALL_MAP_JOB_S stJob;
    int32_t iRet;

    if (pstSlot->iMountIdx == iMountIdx && pstSlot->iKeyX == pstWin->iX && pstSlot->iKeyY == pstWin->iY &&
        pstSlot->iWidth == w && pstSlot->iHeight == h && pstSlot->pstMapY != NULL && pstSlot->pstMapC != NULL) {
        return 0;
    }
    pstSlot->iMountIdx = iMountIdx;
    pstSlot->iKeyX = pstWin->iX;
    pstSlot->iKeyY = pstWin->iY;
    pstSlot->iWidth = w;
    pstSlot->iHeight = h;
    if (FCU_EnsureMapBlocks(pstSlot, w, h) != 0) {
        return FCU_ERR_NOMEM;
    }

    /* The window's top-left relative to the plane point (Rp, Rp), made even. */
    stJob.pstCtx = pstCtx;
    stJob.pstSlot = pstSlot;
    stJob.w = w;
    stJob.h = h;
    stJob.x0 = (pstWin->iX - iRp - (w >> 1)) & ~1;
    stJob.y0 = (pstWin->iY - iRp - (h >> 1)) & ~1;
    iRet = FCU_RunBands(&pstCtx->stExec, h, 1, FCU_WallMapBand, &stJob);
    if (iRet != 0) {
        FCU_InvalidatePTZSlot(pstSlot);
        return iRet;
    }
    return 0;
}
