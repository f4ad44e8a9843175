/*
 * Outlines of a rectilinear view: its four edges, walked in view pixels,
 * each position taken through the exact transform onto the source frame or
 * onto the 360-degree panorama. An edge is cut where it leaves the lens's
 * field (the view shows the rim there) and, on the panorama, where it
 * crosses the seam between the last column and the first.
 */
#include <math.h>

#include "rect/fcu_rect_view.h"

/* Points per edge: enough for a smooth curve, four edges well inside the buffer. */
#define FCU_RECT_EDGE_POINTS 512

static const double s_dTwoPi = 6.28318530717958647692;

typedef struct FCU_RECT_PANO_S {
    double dW;
    double dH;
    double dCx;
    double dCy;
    double dInner;
    double dOuter;
    int32_t iDesktop;
} FCU_RECT_PANO_S;

/* The panorama position of a working-frame point, as the panorama's point
 * mapping places it: column 0 straight below the centre, the ceiling
 * turning through the left first, the desktop through the right. */
static int32_t FCU_RectWorkToPano(const FCU_RECT_PANO_S *pstP, double x, double y, double *pdCol, double *pdRow)
{
    const double dx = x - pstP->dCx;
    const double dy = y - pstP->dCy;
    const double d = sqrt(dx * dx + dy * dy);
    double a;

    if (!(d > 0.0)) {
        return -1;
    }
    if (pstP->iDesktop) {
        a = dx > 0.0 ? acos(dy / d) : acos(-dy / d) + s_dTwoPi * 0.5;
        *pdRow = d - pstP->dInner;
    } else {
        a = dx < 0.0 ? acos(dy / d) : acos(-dy / d) + s_dTwoPi * 0.5;
        *pdRow = pstP->dOuter - d;
    }
    *pdCol = a * pstP->dW / s_dTwoPi;
    return (*pdRow >= 0.0 && *pdRow <= pstP->dH) ? 0 : -1;
}

/* View position of step k of edge e (0 top, 1 right, 2 bottom, 3 left, clockwise). */
static void FCU_RectEdgePoint(const FCU_RECT_VIEW_S *pstView, int32_t e, int32_t k, double *pdX, double *pdY)
{
    const double dW = (double)(pstView->stKey.iWidth - 1);
    const double dH = (double)(pstView->stKey.iHeight - 1);
    const double f = (double)k / (double)FCU_RECT_EDGE_POINTS;

    switch (e) {
    case 0:
        *pdX = f * dW;
        *pdY = 0.0;
        break;
    case 1:
        *pdX = dW;
        *pdY = f * dH;
        break;
    case 2:
        *pdX = (1.0 - f) * dW;
        *pdY = dH;
        break;
    default:
        *pdX = 0.0;
        *pdY = (1.0 - f) * dH;
        break;
    }
}

int32_t FCU_RectOutline(const FCU_CONTEXT_S *pstCtx, const FCU_RECT_VIEW_S *pstView, int32_t iTarget,
                        FCU_OUTLINE_S *pstOutline)
{
    const FCU_INIT_PARAM_S *pstP = &pstCtx->stParam;
    FCU_RECT_PANO_S stPano = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0};
    FCU_POINTF_S *pstBuf;
    FCU_OUTLINE_S stOut;
    int32_t iUsed = 0;
    int32_t iLines = 0;
    int32_t iOpen = 0; /* points of the open polyline */
    double dLastCol = 0.0;
    int32_t e;
    int32_t k;

    if (pstOutline == NULL || pstOutline->astLine[0].pstPoints == NULL) {
        return FCU_ERR_NULLPTR;
    }
    if (iTarget == FCU_RECT_OUTLINE_PANO360) {
        const FCU_COORD_ENTRY_S *pstEntry = pstView->stKey.iMountIdx == FCU_MOUNT_IDX_CEILING
                                                ? &pstCtx->stCoordMap.stPanoCeiling
                                                : &pstCtx->stCoordMap.stPanoDesktop;
        const FCU_COORD_PANO_S *pstPar = (const FCU_COORD_PANO_S *)pstEntry->pvParam;
        if (pstView->stKey.iMountIdx == FCU_MOUNT_IDX_WALL || pstPar == NULL || pstPar->iPanoWidth <= 0 ||
            pstPar->iPanoHeight <= 0) {
            return FCU_ERR_PARAM;
        }
        stPano.dW = (double)pstPar->iPanoWidth;
        stPano.dH = (double)pstPar->iPanoHeight;
        stPano.dCx = (double)pstPar->iCenterX;
        stPano.dCy = (double)pstPar->iCenterY;
        stPano.dInner = (double)pstPar->iInnerRadius;
        stPano.dOuter = (double)pstPar->iOuterRadius;
        stPano.iDesktop = pstView->stKey.iMountIdx == FCU_MOUNT_IDX_DESKTOP;
    } else if (iTarget != FCU_RECT_OUTLINE_SOURCE) {
        return FCU_ERR_PARAM;
    }

    pstBuf = pstOutline->astLine[0].pstPoints;
    stOut.iLineNum = 0;
    for (k = 0; k < FCU_OUTLINE_MAX_LINES; k++) {
        stOut.astLine[k].iPointNum = 0;
        stOut.astLine[k].pstPoints = pstBuf;
    }
    for (e = 0; e < 4; e++) {
        for (k = 0; k <= FCU_RECT_EDGE_POINTS; k++) {
            double x;
            double y;
            double wx;
            double wy;
            FCU_POINTF_S stPt;
            int32_t iSeen;
            FCU_RectEdgePoint(pstView, e, k, &x, &y);
            /* A ray the lens does not see ends the polyline. */
            iSeen = FCU_RectViewToWork(pstView, x, y, &wx, &wy);
            if (iSeen && iTarget == FCU_RECT_OUTLINE_PANO360) {
                double c;
                double r;
                iSeen = FCU_RectWorkToPano(&stPano, wx, wy, &c, &r) == 0;
                if (iSeen && iOpen > 0 && fabs(c - dLastCol) > stPano.dW * 0.5) {
                    iOpen = 0; /* the seam: a new polyline on the other side */
                }
                dLastCol = c;
                stPt.f32X = (float)(c / stPano.dW);
                stPt.f32Y = (float)(r / stPano.dH);
            } else {
                stPt.f32X = (float)((wx * pstView->dSx + pstView->dOx) / (double)(pstP->iSrcWidth - 1));
                stPt.f32Y = (float)((wy * pstView->dSy + pstView->dOy) / (double)(pstP->iSrcHeight - 1));
            }
            if (!iSeen) {
                iOpen = 0;
                continue;
            }
            if (iOpen == 0) {
                if (iLines == FCU_OUTLINE_MAX_LINES || iUsed >= FCU_OUTLINE_MAX_POINTS) {
                    continue;
                }
                stOut.astLine[iLines].pstPoints = pstBuf + iUsed;
                stOut.astLine[iLines].iPointNum = 0;
                iLines++;
            }
            if (iUsed >= FCU_OUTLINE_MAX_POINTS) {
                continue;
            }
            pstBuf[iUsed++] = stPt;
            stOut.astLine[iLines - 1].iPointNum++;
            iOpen++;
        }
    }
    stOut.iLineNum = iLines;
    *pstOutline = stOut;
    return 0;
}
