/*
 * The rectilinear view's per-channel table and its producer. The table
 * holds, for every view pixel, its working-frame position in 1/8 pixel,
 * the form of the PTZ cache, so that the PTZ plane loop and its kernels
 * sample it (clamped neighbourhoods, elliptic stretch, any layout).
 *
 * The exact transform runs on a grid of nodes every FCU_RECT_GRID view
 * pixels; the pixels between take the bilinear blend of their four nodes.
 * The map from the view to the fisheye is smooth wherever the lens sees,
 * so the blend stays close to the exact position, and the build costs a
 * sixty-fourth of the exact transform. How close falls with the view's
 * width (the grid is fixed in view pixels, the curvature is not): at a
 * 100-degree field, measured in view pixels within 82 degrees of the
 * axis, 0.034 pixel for an equidistant lens in a 1280-pixel view and 0.27
 * in a 160-pixel one; an orthographic lens, whose rim compresses most,
 * 0.21 and 1.48. A grid that narrows for small views would bound it.
 */
#include "rect/fcu_rect_view.h"

#include <math.h>
#include <string.h>

#include "base/fcu_alloc.h"
#include "base/fcu_mem_tags.h"
#include "ptz/fcu_ptz_map.h"
#include "ptz/fcu_ptz_render.h"

#define FCU_RECT_GRID 8
#define FCU_RECT_GRID_SHIFT 3

/* A working-frame position scaled to 1/8 pixel, rounded, within 16 bits. */
static inline uint16_t FCU_RectSubpix(double dScaled)
{
    /* Clamped first (written as max and min, which need no branch), so the
     * truncation is the floor. */
    double d = dScaled + 0.5;
    d = d > 0.0 ? d : 0.0;
    d = d < 65535.0 ? d : 65535.0;
    return (uint16_t)(int32_t)d;
}

/* One row of nodes at view row y: working-frame x and y of every node. */
static void FCU_RectNodeRow(const FCU_RECT_VIEW_S *pstView, int32_t iNodes, double dY, double *pdRow)
{
    int32_t k;

    for (k = 0; k < iNodes; k++) {
        double adRay[3];
        double u;
        double v;
        FCU_RectViewToRay(&pstView->stBasis, (double)(k * FCU_RECT_GRID), dY, adRay);
        FCU_RectRayToFish(&pstView->stLens, adRay, &u, &v);
        pdRow[2 * k] = pstView->dCx + u * pstView->dRadius;
        pdRow[2 * k + 1] = pstView->dCy + v * pstView->dRadius;
    }
}

/* The blend of two node rows at fraction f (0 the upper row). */
static void FCU_RectBlendRows(const double *pdTop, const double *pdBottom, int32_t iNodes, double f, double *pdOut)
{
    int32_t k;

    for (k = 0; k < 2 * iNodes; k++) {
        pdOut[k] = pdTop[k] + (pdBottom[k] - pdTop[k]) * f;
    }
}

/* Working-frame position at view column x of a blended node row. */
static void FCU_RectAlongRow(const double *pdRow, double dX, double *pdWx, double *pdWy)
{
    const int32_t k = (int32_t)(dX * (1.0 / FCU_RECT_GRID));
    const double f = dX * (1.0 / FCU_RECT_GRID) - (double)k;
    const double *pd = pdRow + 2 * k;

    *pdWx = pd[0] + (pd[2] - pd[0]) * f;
    *pdWy = pd[1] + (pd[3] - pd[1]) * f;
}

/* What the bands of a table build share. The work area holds three blocks
 * of iNodesY rows of nodes: the upper node row of each cell row, written by
 * the band that holds the cell row; the lower node row of each band's last
 * cell row (the next band's first upper row, computed again: at the index
 * of that row); and each band's blend row (at the index of its first cell
 * row). No band reads what another writes, and a node row computed twice
 * is the same row. */
typedef struct FCU_RECT_MAP_JOB_S {
    const FCU_RECT_VIEW_S *pstView;
    FCU_PTZ_SLOT_S *pstMap;
    double *pdWork;
    int32_t iNodesX;
    int32_t iNodesY;
} FCU_RECT_MAP_JOB_S;

/* View rows [iFirst, iFirst + iCount), iFirst a multiple of FCU_RECT_GRID:
 * their cell rows' nodes, then their luma and chroma entries. */
static int32_t FCU_RectMapBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    const FCU_RECT_MAP_JOB_S *pstJob = (const FCU_RECT_MAP_JOB_S *)pvArg;
    const FCU_RECT_VIEW_S *pstView = pstJob->pstView;
    FCU_PTZ_SLOT_S *pstMap = pstJob->pstMap;
    const int32_t w = pstView->stKey.iWidth;
    const int32_t h = pstView->stKey.iHeight;
    const int32_t wc = w >> 1;
    const int32_t iNodesX = pstJob->iNodesX;
    const ptrdiff_t iRowDoubles = 2 * (ptrdiff_t)iNodesX;
    const int32_t iEnd = iFirst + iCount;
    /* Cell rows [b0, b1): those holding the band's rows. */
    const int32_t b0 = iFirst >> FCU_RECT_GRID_SHIFT;
    const int32_t b1 = (iEnd + FCU_RECT_GRID - 1) >> FCU_RECT_GRID_SHIFT;
    double *pdNodes = pstJob->pdWork;
    double *pdLast = pstJob->pdWork + (ptrdiff_t)pstJob->iNodesY * iRowDoubles + (ptrdiff_t)b1 * iRowDoubles;
    double *pdBlend = pstJob->pdWork + (ptrdiff_t)2 * pstJob->iNodesY * iRowDoubles + (ptrdiff_t)b0 * iRowDoubles;
    int32_t b;

    for (b = b0; b < b1; b++) {
        FCU_RectNodeRow(pstView, iNodesX, (double)(b * FCU_RECT_GRID), pdNodes + (ptrdiff_t)b * iRowDoubles);
    }
    FCU_RectNodeRow(pstView, iNodesX, (double)(b1 * FCU_RECT_GRID), pdLast);
    for (b = b0; b < b1; b++) {
        const int32_t iRow0 = b * FCU_RECT_GRID;
        const double *pdTop = pdNodes + (ptrdiff_t)b * iRowDoubles;
        const double *pdBottom = b + 1 < b1 ? pdNodes + (ptrdiff_t)(b + 1) * iRowDoubles : pdLast;
        int32_t i;
        int32_t j;

        /* Luma rows of the cell row. */
        for (i = iRow0; i < iRow0 + FCU_RECT_GRID && i < h; i++) {
            FCU_SUBPIX_S *pstRow = pstMap->pstMapY + (ptrdiff_t)i * w;
            FCU_RectBlendRows(pdTop, pdBottom, iNodesX, (double)(i - iRow0) * (1.0 / FCU_RECT_GRID), pdBlend);
            /* A cell's eight pixels step evenly from its left node. */
            for (j = 0; j < w; j += FCU_RECT_GRID) {
                const double *pd = pdBlend + 2 * (j >> FCU_RECT_GRID_SHIFT);
                const double dX = (pd[2] - pd[0]) * (8.0 / FCU_RECT_GRID);
                const double dY = (pd[3] - pd[1]) * (8.0 / FCU_RECT_GRID);
                const int32_t n = w - j < FCU_RECT_GRID ? w - j : FCU_RECT_GRID;
                const double dX0 = pd[0] * 8.0;
                const double dY0 = pd[1] * 8.0;
                FCU_SUBPIX_S *pstCell = pstRow + j;
                int32_t m;
                if (n == FCU_RECT_GRID) {
                    /* A whole cell: a loop of known length the compiler unrolls. */
                    for (m = 0; m < FCU_RECT_GRID; m++) {
                        pstCell[m].u16X = FCU_RectSubpix(dX0 + dX * (double)m);
                        pstCell[m].u16Y = FCU_RectSubpix(dY0 + dY * (double)m);
                    }
                } else {
                    for (m = 0; m < n; m++) {
                        pstCell[m].u16X = FCU_RectSubpix(dX0 + dX * (double)m);
                        pstCell[m].u16Y = FCU_RectSubpix(dY0 + dY * (double)m);
                    }
                }
            }
        }
        /* Chroma rows whose centre (luma row 2 ic + 0.5) lies in the cell
         * row; a chroma sample's centre is the centre of its 2 x 2 luma
         * block, at chroma position (luma + 0.5) / 2 - 0.5. */
        for (i = iRow0 >> 1; i < (iRow0 + FCU_RECT_GRID) >> 1 && i < (h >> 1); i++) {
            FCU_SUBPIX_S *pstRow = pstMap->pstMapC + (ptrdiff_t)i * wc;
            const double dLy = (double)(2 * i) + 0.5;
            FCU_RectBlendRows(pdTop, pdBottom, iNodesX, (dLy - (double)iRow0) * (1.0 / FCU_RECT_GRID), pdBlend);
            for (j = 0; j < wc; j++) {
                double x;
                double y;
                FCU_RectAlongRow(pdBlend, (double)(2 * j) + 0.5, &x, &y);
                pstRow[j].u16X = FCU_RectSubpix((x * 0.5 - 0.25) * 8.0);
                pstRow[j].u16Y = FCU_RectSubpix((y * 0.5 - 0.25) * 8.0);
            }
        }
    }
    return 0;
}

int32_t FCU_BuildRectMap(FCU_CONTEXT_S *pstCtx, const FCU_RECT_VIEW_S *pstView)
{
    FCU_RECT_SLOT_S *pstSlot = &pstCtx->astRectSlot[pstView->iSlot];
    FCU_PTZ_SLOT_S *pstMap = &pstSlot->stMap;
    const int32_t w = pstView->stKey.iWidth;
    const int32_t h = pstView->stKey.iHeight;
    /* Nodes reach past the last pixel, so every pixel has a right and a lower node. */
    const int32_t iNodesX = ((w - 1) >> FCU_RECT_GRID_SHIFT) + 2;
    const int32_t iNodesY = ((h - 1) >> FCU_RECT_GRID_SHIFT) + 2;
    const int64_t i64Work = (int64_t)sizeof(double) * 3 * iNodesY * 2 * iNodesX;
    FCU_RECT_MAP_JOB_S stJob;
    int32_t iRet;

    if (memcmp(&pstSlot->stKey, &pstView->stKey, sizeof(FCU_RECT_KEY_S)) == 0 && pstMap->pstMapY != NULL &&
        pstMap->pstMapC != NULL) {
        return 0;
    }
    pstSlot->stKey.iValid = 0;
    if (FCU_EnsureMapBlocks(pstMap, w, h) != 0 || i64Work > INT32_MAX) {
        return FCU_ERR_NOMEM;
    }
    stJob.pstView = pstView;
    stJob.pstMap = pstMap;
    stJob.pdWork = (double *)FCU_Malloc(FCU_PTZ_CACHE_SEG, (int32_t)i64Work);
    stJob.iNodesX = iNodesX;
    stJob.iNodesY = iNodesY;
    if (stJob.pdWork == NULL) {
        return FCU_ERR_NOMEM;
    }
    /* Bands of whole cell rows: a band's cells have their nodes to themselves. */
    iRet = FCU_RunBands(&pstCtx->stExec, h, FCU_RECT_GRID, FCU_RectMapBand, &stJob);
    FCU_Free(stJob.pdWork);
    if (iRet != 0) {
        return iRet;
    }
    pstMap->iWidth = w;
    pstMap->iHeight = h;
    pstSlot->stKey = pstView->stKey;
    return 0;
}

int32_t FCU_ProduceRect(FCU_CONTEXT_S *pstCtx, const FCU_RECT_VIEW_S *pstView, const FCU_PLANES_S *pstSrc,
                        FCU_PLANES_S *pstDst)
{
    const int32_t iRet = FCU_BuildRectMap(pstCtx, pstView);

    if (iRet != 0) {
        return iRet;
    }
    return FCU_RemapPTZFrame(pstCtx, &pstCtx->astRectSlot[pstView->iSlot].stMap, pstSrc, pstDst);
}
