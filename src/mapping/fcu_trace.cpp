/*
 * The outline tracer. It walks each edge of a window in steps of one plane
 * pixel, maps every step into the target view, joins the pixels into
 * polylines and delivers them as fractions of the view. It allocates
 * nothing (the scratch arrays live for one call) and changes nothing in the
 * handle; it writes only the caller's outline record and point buffer.
 */
#include "mapping/fcu_trace.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/fcu_numeric.h"

/* Largest jump between two traced pixels before the line is cut. */
#define FCU_TRACE_MAX_JUMP 100

int32_t FCU_StepX(float f32X, float f32Y, float *pf32NextX, float *pf32NextY, float f32Step,
                  const FCU_SEGMENT_S *pstSeg)
{
    const QM_ALG_POINT_S *S = &pstSeg->stStart;
    const QM_ALG_POINT_S *E = &pstSeg->stEnd;
    const float f32Dist = fabsf(f32X - (float)E->iX);
    float nx;

    (void)f32Y;
    if (fabsf(f32Step) > f32Dist) {
        return FCU_TRACE_END;
    }
    /* The minor coordinate is recomputed from the line at every step, never accumulated. */
    nx = f32X + f32Step;
    *pf32NextX = nx;
    *pf32NextY = ((float)(S->iY - E->iY) * (nx - (float)E->iX)) / (float)(S->iX - E->iX) + (float)E->iY;
    return 0;
}

int32_t FCU_StepY(float f32X, float f32Y, float *pf32NextX, float *pf32NextY, float f32Step,
                  const FCU_SEGMENT_S *pstSeg)
{
    const QM_ALG_POINT_S *S = &pstSeg->stStart;
    const QM_ALG_POINT_S *E = &pstSeg->stEnd;
    const float f32Dist = fabsf(f32Y - (float)E->iY);
    float ny;

    (void)f32X;
    if (fabsf(f32Step) > f32Dist) {
        return FCU_TRACE_END;
    }
    ny = f32Y + f32Step;
    *pf32NextY = ny;
    *pf32NextX = ((ny - (float)E->iY) * (float)(S->iX - E->iX)) / (float)(S->iY - E->iY) + (float)E->iX;
    return 0;
}

/* Whether two traced pixels are more than 100 pixels apart. The squared
 * distance is formed only for small differences, so it cannot overflow. */
static int32_t FCU_IsJump(const QM_ALG_POINT_S *pstA, int32_t iX, int32_t iY, int64_t *pi64D2)
{
    const int64_t dx = (int64_t)pstA->iX - iX;
    const int64_t dy = (int64_t)pstA->iY - iY;

    if (dx > FCU_TRACE_MAX_JUMP || dx < -FCU_TRACE_MAX_JUMP || dy > FCU_TRACE_MAX_JUMP ||
        dy < -FCU_TRACE_MAX_JUMP) {
        *pi64D2 = (int64_t)FCU_TRACE_MAX_JUMP * FCU_TRACE_MAX_JUMP + 1;
        return 1;
    }
    *pi64D2 = dx * dx + dy * dy;
    return *pi64D2 > (int64_t)FCU_TRACE_MAX_JUMP * FCU_TRACE_MAX_JUMP;
}

int32_t FCU_TraceLine(QM_ALG_POINT_S *pstPoints, int32_t *piCount, int32_t iCapacity, FCU_COORD_MAP_PFN pfnMap,
                      const void *pvParam, const QM_ALG_POINT_S *pstStart, const QM_ALG_POINT_S *pstEnd,
                      const FCU_TRACE_S *pstTrace)
{
    FCU_SEGMENT_S stSeg;
    int32_t iByY;
    float f32Step;
    float x;
    float y;
    int32_t n = 1;
    int32_t iRet = 0;

    if (pstPoints == NULL || piCount == NULL || pfnMap == NULL || pvParam == NULL || pstStart == NULL ||
        pstEnd == NULL) {
        return FCU_ERR_NULLPTR;
    }
    if (iCapacity < 1) {
        *piCount = 0;
        return FCU_TRACE_FULL;
    }
    stSeg.stStart = *pstStart;
    stSeg.stEnd = *pstEnd;
    /* Step along the longer axis; on a tie along x. */
    iByY = llabs((int64_t)pstStart->iX - pstEnd->iX) < llabs((int64_t)pstStart->iY - pstEnd->iY);
    if (iByY) {
        f32Step = pstStart->iY < pstEnd->iY ? 1.0f : -1.0f;
    } else {
        f32Step = pstStart->iX < pstEnd->iX ? 1.0f : -1.0f;
    }

    x = (float)pstStart->iX;
    y = (float)pstStart->iY;
    if (pfnMap(x, y, &pstPoints[0].iX, &pstPoints[0].iY, pvParam, pstTrace) & FCU_TRACE_BREAK) {
        return FCU_TRACE_BREAK;
    }
    for (;;) {
        float nx;
        float ny;
        int32_t mx;
        int32_t my;
        int64_t i64D2;

        if ((iByY ? FCU_StepY(x, y, &nx, &ny, f32Step, &stSeg) : FCU_StepX(x, y, &nx, &ny, f32Step, &stSeg)) != 0) {
            break;
        }
        if (pfnMap(nx, ny, &mx, &my, pvParam, pstTrace) & FCU_TRACE_BREAK) {
            iRet = FCU_TRACE_BREAK;
            break;
        }
        if (FCU_IsJump(&pstPoints[n - 1], mx, my, &i64D2)) {
            iRet = FCU_TRACE_BREAK;
            break;
        }
        /* A step whose image is the last stored pixel adds nothing. */
        if (i64D2 != 0) {
            if (n == iCapacity) {
                iRet = FCU_TRACE_FULL;
                break;
            }
            pstPoints[n].iX = mx;
            pstPoints[n].iY = my;
            n++;
        }
        x = nx;
        y = ny;
    }
    *piCount = n;
    return iRet;
}

int32_t FCU_TraceWindow(const FCU_COORD_ENTRY_S *pstEntry, const QM_ALG_POINT_S astCorner[4],
                        QM_ALG_POINT_S *pstPoints, int32_t aiCount[FCU_OUTLINE_MAX_LINES], FCU_TRACE_S *pstTrace)
{
    /* A closed loop about the window: P0 to P1, P1 to P3, P3 to P2, P2 to P0. */
    static const int32_t aiFrom[4] = {0, 1, 3, 2};
    static const int32_t aiTo[4] = {1, 3, 2, 0};
    const int64_t i64Dx = pstTrace->iDirX;
    const int64_t i64Dy = pstTrace->iDirY;
    int32_t iUsed = 0;
    int32_t j = 0;
    int32_t e;

    if (pstPoints == NULL || aiCount == NULL) {
        return FCU_ERR_NULLPTR;
    }
    memset(aiCount, 0, sizeof(int32_t) * FCU_OUTLINE_MAX_LINES);

    /* The angle of the target direction counter-clockwise on the screen from
     * +x; a target at the centre has none and traces unturned. */
    pstTrace->f32Rotation = 0.0f;
    if (i64Dx != 0 || i64Dy != 0) {
        const float f32Rho = sqrtf((float)(i64Dy * i64Dy + i64Dx * i64Dx));
        pstTrace->f32Rotation = acosf((float)i64Dx / f32Rho);
        if (i64Dy > 0) {
            pstTrace->f32Rotation = (float)(6.2831852 - (double)pstTrace->f32Rotation);
        }
    }

    for (e = 0; e < 4; e++) {
        const QM_ALG_POINT_S *pstA = &astCorner[aiFrom[e]];
        const QM_ALG_POINT_S *pstB = &astCorner[aiTo[e]];
        int32_t iRet = FCU_TraceLine(pstPoints + iUsed, &aiCount[j], FCU_OUTLINE_MAX_POINTS - iUsed, pstEntry->pfnMap,
                                     pstEntry->pvParam, pstA, pstB, pstTrace);
        iUsed += aiCount[j];
        j++;
        if (iRet == FCU_TRACE_FULL) {
            break;
        }
        /* An edge that breaks is traced back from its other end. */
        if (iRet >= 0 && (iRet & FCU_TRACE_BREAK)) {
            iRet = FCU_TraceLine(pstPoints + iUsed, &aiCount[j], FCU_OUTLINE_MAX_POINTS - iUsed, pstEntry->pfnMap,
                                 pstEntry->pvParam, pstB, pstA, pstTrace);
            iUsed += aiCount[j];
            j++;
            if (iRet == FCU_TRACE_FULL) {
                break;
            }
        }
    }
    return 0;
}

int32_t FCU_GetPTZOutline(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_WINDOW_S *pstWin, FCU_OUTLINE_S *pstOutline,
                          int32_t iMountIdx, int32_t iViewFlag, int32_t iDirX, int32_t iDirY)
{
    /* The scratch points belong to this call (64 KiB of the caller's stack). */
    QM_ALG_POINT_S astPoint[FCU_OUTLINE_MAX_POINTS];
    QM_ALG_POINT_S astCorner[4] = {};
    int32_t aiCount[FCU_OUTLINE_MAX_LINES] = {};
    FCU_TRACE_S stTrace = {};
    const FCU_INIT_PARAM_S *pstP = &pstCtx->stParam;
    const FCU_COORD_ENTRY_S *pstEntry;
    const int32_t iWall = iMountIdx == FCU_MOUNT_IDX_WALL;
    int32_t iHomeX;
    int32_t iHomeY;
    int32_t c;
    int32_t d;
    int32_t iOx;
    int32_t iOy;
    int32_t iRet;
    int32_t k = 0;
    int32_t j;

    switch (iViewFlag) {
    case FCU_VIEW_SOURCE:
        pstEntry = &pstCtx->stCoordMap.stSource;
        c = pstP->iSrcWidth;
        d = pstP->iSrcHeight;
        break;
    case FCU_VIEW_PANO360:
        pstEntry = iMountIdx == FCU_MOUNT_IDX_CEILING ? &pstCtx->stCoordMap.stPanoCeiling
                                                      : &pstCtx->stCoordMap.stPanoDesktop;
        c = pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING].stMain.iWidth;
        d = pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING].stMain.iHeight;
        break;
    case FCU_VIEW_REMAP:
        pstEntry = &pstCtx->stCoordMap.stWallView;
        c = pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain.iWidth;
        d = pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain.iHeight;
        break;
    default:
        return FCU_ERR_PARAM;
    }
    /* The window's plane and the target view must agree: the wall plane maps
     * only to the lookup-table view, the PTZ plane only to the source view
     * and the panoramas; the corners of one plane mean nothing on the other. */
    if (iWall != (iViewFlag == FCU_VIEW_REMAP)) {
        return FCU_ERR_PARAM;
    }

    iHomeX = iWall ? pstCtx->iWallHomeX : pstCtx->iPtzHomeX;
    iHomeY = iWall ? pstCtx->iWallHomeY : pstCtx->iPtzHomeY;
    /* A window too close to the home point still has corners to trace. */
    FCU_GetPTZCorners(pstWin, astCorner, iHomeX, iHomeY, iMountIdx);
    stTrace.iDirX = iDirX;
    stTrace.iDirY = iDirY;
    stTrace.iWinDX = pstWin->iX - iHomeX;
    stTrace.iWinDY = pstWin->iY - iHomeY;
    stTrace.iWinW = pstWin->iW;
    stTrace.iWinH = pstWin->iH;
    stTrace.iRadius = pstCtx->iRadius;
    iRet = FCU_TraceWindow(pstEntry, astCorner, astPoint, aiCount, &stTrace);
    if (iRet != 0) {
        return iRet;
    }

    /* Source-view points are working-frame pixels relative to the circle's
     * square: stretched back for an elliptic crop and moved by the crop origin. */
    iOx = FCU_TruncF((float)pstP->iSrcWidth * pstP->f32Left);
    iOy = FCU_TruncF((float)pstP->iSrcHeight * pstP->f32Top);
    for (j = 0; j < FCU_OUTLINE_MAX_LINES; j++) {
        const int32_t n = aiCount[j];
        FCU_POINTF_S *pstOut = pstOutline->astLine[j].pstPoints;
        int32_t i;

        if (n == 0) {
            break;
        }
        pstOutline->astLine[j].iPointNum = n;
        for (i = 0; i < n; i++, k++) {
            int64_t X = astPoint[k].iX;
            int64_t Y = astPoint[k].iY;
            if (iViewFlag == FCU_VIEW_SOURCE) {
                if (pstCtx->iElliptic == 1) {
                    X = FCU_TruncF((float)X * ((float)pstCtx->iCropWidth / (float)pstCtx->iWorkWidth));
                    Y = FCU_TruncF((float)Y * ((float)pstCtx->iCropHeight / (float)pstCtx->iWorkHeight));
                }
                X += iOx;
                Y += iOy;
            }
            pstOut[i].f32X = (float)X / (float)c;
            pstOut[i].f32Y = (float)Y / (float)d;
        }
        if (j + 1 < FCU_OUTLINE_MAX_LINES) {
            pstOutline->astLine[j + 1].pstPoints = pstOut + n;
        }
    }
    pstOutline->iLineNum = j;
    return 0;
}
