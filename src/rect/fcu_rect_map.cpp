/*
 * The rectilinear view's per-channel table and its producer. The table
 * holds, for every view pixel, its working-frame position in 1/8 pixel,
 * the form of the PTZ cache, so that the PTZ plane loop and its kernels
 * sample it (clamped neighbourhoods, elliptic stretch, any layout).
 *
 * The exact transform runs on a grid of nodes every 1, 2, 4 or 8 view
 * pixels; the pixels between take the bilinear blend of their four nodes.
 * The map from the view to the fisheye is smooth wherever the lens sees, so
 * the blend stays close to the exact position, by an error that grows as
 * the square of the spacing over the view's focal length in pixels: a
 * fixed grid of 8 strays 1.3 view pixels in a 160-pixel orthographic view
 * at a 100-degree field. So each view takes the widest spacing whose blend
 * stays within 0.1 view pixel (a fifth of the half pixel a straight edge
 * may wander; the entries' own rounding to 1/8 working-frame pixel comes on
 * top), checked on a sample of cells before the build. At a 100-degree
 * field (a ceiling camera, tilt 45, 4:3 views, a circle of 400 pixels),
 * within 82 degrees of the axis, the spacing and the blend's worst
 * departure in view pixels:
 *
 *   view width     160          320          640          1280
 *   equidistant    4  0.067     4  0.033     8  0.067     8  0.034
 *   equisolid      2  0.021     4  0.042     4  0.021     8  0.043
 *   stereographic  4  0.042     4  0.021     8  0.042     8  0.021
 *   orthographic   1  0        2  0.046     4  0.093     4  0.046
 *
 * A 1280 x 720 view of a 180-degree equidistant lens at a 90-degree field
 * keeps the spacing of 8 and its build a sixty-fourth of the exact
 * transform; a spacing of 1 makes every luma entry exact and computes the
 * chroma entries exactly too.
 */
#include "rect/fcu_rect_view.h"

#include <math.h>
#include <string.h>

#include <atomic>

#include "base/fcu_alloc.h"
#include "base/fcu_mem_tags.h"
#include "core/fcu_bands.h"
#include "ptz/fcu_ptz_map.h"
#include "ptz/fcu_ptz_render.h"

/* The node spacing in view pixels: a power of two up to FCU_RECT_GRID_MAX,
 * chosen per view so that the blend stays within FCU_RECT_BLEND_BOUND view
 * pixels. The check samples FCU_RECT_CHECK_CELLS x FCU_RECT_CHECK_CELLS
 * cells spread evenly over the view (corners included) and accepts a
 * spacing whose worst sampled departure is at most FCU_RECT_CHECK_SHARE of
 * the bound: the departure varies smoothly from cell to cell, and the share
 * covers the cells between the samples. Points further than
 * FCU_RECT_CHECK_COS from the axis (82 degrees), or outside the lens's
 * circle, are not checked: beyond them the lens squeezes the scene so that
 * a view pixel spans a sliver of a source pixel. */
#define FCU_RECT_GRID_MAX 8
#define FCU_RECT_BLEND_BOUND 0.1
#define FCU_RECT_CHECK_SHARE 0.75
#define FCU_RECT_CHECK_CELLS 9
#define FCU_RECT_CHECK_COS 0.13917310096006544 /* cos 82 degrees */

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

/* The exact working-frame position of view position (x, y); *piChecked 1
 * when the point lies within the checked part of the lens's field. */
static void FCU_RectExact(const FCU_RECT_VIEW_S *pstView, double dX, double dY, double adPos[2], int32_t *piChecked)
{
    double adRay[3];
    double u;
    double v;

    FCU_RectViewToRay(&pstView->stBasis, dX, dY, adRay);
    FCU_RectRayToFish(&pstView->stLens, adRay, &u, &v);
    adPos[0] = pstView->dCx + u * pstView->dRadius;
    adPos[1] = pstView->dCy + v * pstView->dRadius;
    *piChecked =
        adRay[2] >= FCU_RECT_CHECK_COS * sqrt(adRay[0] * adRay[0] + adRay[1] * adRay[1] + adRay[2] * adRay[2]) &&
        u * u + v * v <= 1.0;
}

/* The blend's worst departure, in view pixels, over one cell of side s at
 * (x, y): at its centre and at the middles of its upper and left sides
 * (a lens's curvature along rows and columns can cancel at the centre, not
 * at the sides). The working-frame error is taken to view pixels through
 * the cell's own slopes. */
static double FCU_RectCellError(const FCU_RECT_VIEW_S *pstView, double dX, double dY, double s)
{
    double adN[4][2];
    double adP[3][2];
    double adBlend[3][2];
    int32_t aiChecked[3];
    int32_t iDummy;
    double dWorst = 0.0;
    double ax;
    double ay;
    double bx;
    double by;
    double det;
    int32_t k;

    FCU_RectExact(pstView, dX, dY, adN[0], &iDummy);
    FCU_RectExact(pstView, dX + s, dY, adN[1], &iDummy);
    FCU_RectExact(pstView, dX, dY + s, adN[2], &iDummy);
    FCU_RectExact(pstView, dX + s, dY + s, adN[3], &iDummy);
    FCU_RectExact(pstView, dX + 0.5 * s, dY + 0.5 * s, adP[0], &aiChecked[0]);
    FCU_RectExact(pstView, dX + 0.5 * s, dY, adP[1], &aiChecked[1]);
    FCU_RectExact(pstView, dX, dY + 0.5 * s, adP[2], &aiChecked[2]);
    for (k = 0; k < 2; k++) {
        adBlend[0][k] = 0.25 * (adN[0][k] + adN[1][k] + adN[2][k] + adN[3][k]);
        adBlend[1][k] = 0.5 * (adN[0][k] + adN[1][k]);
        adBlend[2][k] = 0.5 * (adN[0][k] + adN[2][k]);
    }
    ax = (adN[1][0] - adN[0][0] + adN[3][0] - adN[2][0]) / (2.0 * s);
    ay = (adN[1][1] - adN[0][1] + adN[3][1] - adN[2][1]) / (2.0 * s);
    bx = (adN[2][0] - adN[0][0] + adN[3][0] - adN[1][0]) / (2.0 * s);
    by = (adN[2][1] - adN[0][1] + adN[3][1] - adN[1][1]) / (2.0 * s);
    det = ax * by - ay * bx;
    for (k = 0; k < 3; k++) {
        const double ex = adP[k][0] - adBlend[k][0];
        const double ey = adP[k][1] - adBlend[k][1];
        double dx;
        double dy;
        double e;
        if (!aiChecked[k]) {
            continue;
        }
        if (!(fabs(det) > 0.0)) {
            return HUGE_VAL;
        }
        dx = (by * ex - bx * ey) / det;
        dy = (ax * ey - ay * ex) / det;
        e = sqrt(dx * dx + dy * dy);
        dWorst = e > dWorst ? e : dWorst;
    }
    return dWorst;
}

/* The blend's worst departure over the sampled cells of spacing s. */
static double FCU_RectSampledError(const FCU_RECT_VIEW_S *pstView, int32_t s)
{
    const int32_t iCellsX = (pstView->stKey.iWidth + s - 1) / s;
    const int32_t iCellsY = (pstView->stKey.iHeight + s - 1) / s;
    double dWorst = 0.0;
    int32_t i;
    int32_t j;

    for (i = 0; i < FCU_RECT_CHECK_CELLS; i++) {
        const int32_t cy = (int32_t)((int64_t)i * (iCellsY - 1) / (FCU_RECT_CHECK_CELLS - 1));
        for (j = 0; j < FCU_RECT_CHECK_CELLS; j++) {
            const int32_t cx = (int32_t)((int64_t)j * (iCellsX - 1) / (FCU_RECT_CHECK_CELLS - 1));
            const double e = FCU_RectCellError(pstView, (double)(cx * s), (double)(cy * s), (double)s);
            dWorst = e > dWorst ? e : dWorst;
        }
    }
    return dWorst;
}

/* log2 of the view's node spacing: the widest that passes the check, the
 * error falling as the square of the spacing (a spacing of 1 makes every
 * luma entry a node). */
static int32_t FCU_RectGridShift(const FCU_RECT_VIEW_S *pstView)
{
    const double dAccept = FCU_RECT_BLEND_BOUND * FCU_RECT_CHECK_SHARE;
    const double dWidest = FCU_RectSampledError(pstView, FCU_RECT_GRID_MAX);
    int32_t iShift = 3;

    /* The square law's guess first, then checked, narrowing until it passes. */
    while (iShift > 0 && dWidest * (double)(1 << (2 * iShift)) / 64.0 > dAccept) {
        iShift--;
    }
    while (iShift > 0 && iShift < 3 && FCU_RectSampledError(pstView, 1 << iShift) > dAccept) {
        iShift--;
    }
    return iShift;
}

/* One row of nodes at view row y, every s pixels: working-frame x and y of every node. */
static void FCU_RectNodeRow(const FCU_RECT_VIEW_S *pstView, int32_t iNodes, int32_t s, double dY, double *pdRow)
{
    int32_t k;

    for (k = 0; k < iNodes; k++) {
        (void)FCU_RectViewToWork(pstView, (double)(k * s), dY, &pdRow[2 * k], &pdRow[2 * k + 1]);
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

/* Working-frame position at view column x of a blended node row of spacing
 * 1 << iShift (dInv its inverse, exact as a power of two). */
static void FCU_RectAlongRow(const double *pdRow, double dInv, double dX, double *pdWx, double *pdWy)
{
    const int32_t k = (int32_t)(dX * dInv);
    const double f = dX * dInv - (double)k;
    const double *pd = pdRow + 2 * k;

    *pdWx = pd[0] + (pd[2] - pd[0]) * f;
    *pdWy = pd[1] + (pd[3] - pd[1]) * f;
}

/* What the bands of a table build share. Each band claims one slot of the
 * work area (three node rows: the upper and lower rows of the cell row at
 * hand and the blend row); which slot a band gets does not matter, since a
 * band computes every node row it reads, and a node row computed by two
 * bands (the row between them) is the same row. */
typedef struct FCU_RECT_MAP_JOB_S {
    const FCU_RECT_VIEW_S *pstView;
    FCU_PTZ_SLOT_S *pstMap;
    double *pdWork;
    std::atomic<int32_t> iNextSlot;
    int32_t iSlots;
    int32_t iNodesX;
    int32_t iShift;
} FCU_RECT_MAP_JOB_S;

/* One cell row's luma entries: view rows [iRow0, iRow0 + s) below h. */
static inline void FCU_RectLumaCells(const FCU_RECT_MAP_JOB_S *pstJob, const double *pdTop, const double *pdBottom,
                                     double *pdBlend, int32_t iRow0, int32_t iShift)
{
    const FCU_RECT_VIEW_S *pstView = pstJob->pstView;
    const int32_t w = pstView->stKey.iWidth;
    const int32_t h = pstView->stKey.iHeight;
    const int32_t s = 1 << iShift;
    const double dInv = 1.0 / (double)s;
    int32_t i;
    int32_t j;

    for (i = iRow0; i < iRow0 + s && i < h; i++) {
        FCU_SUBPIX_S *pstRow = pstJob->pstMap->pstMapY + (ptrdiff_t)i * w;
        FCU_RectBlendRows(pdTop, pdBottom, pstJob->iNodesX, (double)(i - iRow0) * dInv, pdBlend);
        /* A cell's pixels step evenly from its left node. */
        for (j = 0; j < w; j += s) {
            const double *pd = pdBlend + 2 * (j >> iShift);
            const double dX = (pd[2] - pd[0]) * (8.0 * dInv);
            const double dY = (pd[3] - pd[1]) * (8.0 * dInv);
            const int32_t n = w - j < s ? w - j : s;
            const double dX0 = pd[0] * 8.0;
            const double dY0 = pd[1] * 8.0;
            FCU_SUBPIX_S *pstCell = pstRow + j;
            int32_t m;
            if (n == FCU_RECT_GRID_MAX) {
                /* A whole cell of the widest spacing: a loop of known length
                 * the compiler unrolls. */
                for (m = 0; m < FCU_RECT_GRID_MAX; m++) {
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
}

/* One cell row's chroma entries: the chroma rows whose centre (luma row
 * 2 ic + 0.5) lies in the cell row, [(iRow0 + 1) / 2, (iRow0 + s + 1) / 2)
 * (none for an odd cell row of spacing 1). A chroma sample's centre is the
 * centre of its 2 x 2 luma block, at chroma position (luma + 0.5) / 2 - 0.5. */
static inline void FCU_RectChromaCells(const FCU_RECT_MAP_JOB_S *pstJob, const double *pdTop, const double *pdBottom,
                                       double *pdBlend, int32_t iRow0, int32_t iShift)
{
    const FCU_RECT_VIEW_S *pstView = pstJob->pstView;
    const int32_t wc = pstView->stKey.iWidth >> 1;
    const int32_t hc = pstView->stKey.iHeight >> 1;
    const int32_t s = 1 << iShift;
    const double dInv = 1.0 / (double)s;
    int32_t i;
    int32_t j;

    for (i = (iRow0 + 1) >> 1; i < (iRow0 + s + 1) >> 1 && i < hc; i++) {
        FCU_SUBPIX_S *pstRow = pstJob->pstMap->pstMapC + (ptrdiff_t)i * wc;
        const double dLy = (double)(2 * i) + 0.5;
        if (iShift > 0) {
            FCU_RectBlendRows(pdTop, pdBottom, pstJob->iNodesX, (dLy - (double)iRow0) * dInv, pdBlend);
        }
        for (j = 0; j < wc; j++) {
            double x;
            double y;
            if (iShift == 0) {
                /* Every luma pixel a node: the chroma centres, between
                 * them, are worth their own exact transform. */
                double adPos[2];
                int32_t iChecked;
                FCU_RectExact(pstView, (double)(2 * j) + 0.5, dLy, adPos, &iChecked);
                x = adPos[0];
                y = adPos[1];
            } else {
                FCU_RectAlongRow(pdBlend, dInv, (double)(2 * j) + 0.5, &x, &y);
            }
            pstRow[j].u16X = FCU_RectSubpix((x * 0.5 - 0.25) * 8.0);
            pstRow[j].u16Y = FCU_RectSubpix((y * 0.5 - 0.25) * 8.0);
        }
    }
}

/* View rows [iFirst, iFirst + iCount), iFirst a multiple of the spacing
 * (and even): their cell rows' nodes, then their luma and chroma entries. */
static int32_t FCU_RectMapBand(void *pvArg, int32_t iFirst, int32_t iCount)
{
    FCU_RECT_MAP_JOB_S *pstJob = (FCU_RECT_MAP_JOB_S *)pvArg;
    const int32_t iShift = pstJob->iShift;
    const int32_t s = 1 << iShift;
    const ptrdiff_t iRowDoubles = 2 * (ptrdiff_t)pstJob->iNodesX;
    /* Cell rows [b0, b1): those holding the band's rows. */
    const int32_t b0 = iFirst >> iShift;
    const int32_t b1 = (iFirst + iCount + s - 1) >> iShift;
    const int32_t iSlot = pstJob->iNextSlot.fetch_add(1, std::memory_order_relaxed);
    double *pdTop;
    double *pdBottom;
    double *pdBlend;
    int32_t b;

    if (iSlot >= pstJob->iSlots) {
        /* More bands than the executor can have been handed: a band run twice. */
        return FCU_ERR_EXEC;
    }
    pdTop = pstJob->pdWork + (ptrdiff_t)iSlot * 3 * iRowDoubles;
    pdBottom = pdTop + iRowDoubles;
    pdBlend = pdBottom + iRowDoubles;
    FCU_RectNodeRow(pstJob->pstView, pstJob->iNodesX, s, (double)(b0 * s), pdTop);
    for (b = b0; b < b1; b++) {
        double *pdSwap;
        FCU_RectNodeRow(pstJob->pstView, pstJob->iNodesX, s, (double)((b + 1) * s), pdBottom);
        if (iShift == 3) {
            /* The usual spacing, with its shifts known to the compiler. */
            FCU_RectLumaCells(pstJob, pdTop, pdBottom, pdBlend, b * s, 3);
            FCU_RectChromaCells(pstJob, pdTop, pdBottom, pdBlend, b * s, 3);
        } else {
            FCU_RectLumaCells(pstJob, pdTop, pdBottom, pdBlend, b * s, iShift);
            FCU_RectChromaCells(pstJob, pdTop, pdBottom, pdBlend, b * s, iShift);
        }
        pdSwap = pdTop;
        pdTop = pdBottom;
        pdBottom = pdSwap;
    }
    return 0;
}

int32_t FCU_BuildRectMap(FCU_CONTEXT_S *pstCtx, const FCU_RECT_VIEW_S *pstView)
{
    FCU_RECT_SLOT_S *pstSlot = &pstCtx->astRectSlot[pstView->iSlot];
    FCU_PTZ_SLOT_S *pstMap = &pstSlot->stMap;
    const int32_t w = pstView->stKey.iWidth;
    const int32_t h = pstView->stKey.iHeight;
    FCU_RECT_MAP_JOB_S stJob;
    int32_t iAlign;
    int64_t i64Work;
    int32_t iRet;

    if (memcmp(&pstSlot->stKey, &pstView->stKey, sizeof(FCU_RECT_KEY_S)) == 0 && pstMap->pstMapY != NULL &&
        pstMap->pstMapC != NULL) {
        return 0;
    }
    pstSlot->stKey.iValid = 0;
    if (FCU_EnsureMapBlocks(pstMap, w, h) != 0) {
        return FCU_ERR_NOMEM;
    }
    /* Chosen once, before the bands, so that every band count builds the same table. */
    stJob.iShift = FCU_RectGridShift(pstView);
    /* Bands of whole cell rows, and of whole chroma rows. */
    iAlign = stJob.iShift > 0 ? 1 << stJob.iShift : 2;
    /* Nodes reach past the last pixel, so every pixel has a right and a lower node. */
    stJob.iNodesX = ((w - 1) >> stJob.iShift) + 2;
    /* A slot for every band the runner hands out: one without an executor. */
    stJob.iSlots = FCU_BandCount(&pstCtx->stExec, h, iAlign);
    i64Work = (int64_t)sizeof(double) * stJob.iSlots * 3 * 2 * stJob.iNodesX;
    if (i64Work > INT32_MAX) {
        return FCU_ERR_NOMEM;
    }
    stJob.pstView = pstView;
    stJob.pstMap = pstMap;
    stJob.iNextSlot.store(0, std::memory_order_relaxed);
    stJob.pdWork = (double *)FCU_Malloc(FCU_PTZ_CACHE_SEG, (int32_t)i64Work);
    if (stJob.pdWork == NULL) {
        return FCU_ERR_NOMEM;
    }
    iRet = FCU_RunBands(&pstCtx->stExec, h, iAlign, FCU_RectMapBand, &stJob);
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
