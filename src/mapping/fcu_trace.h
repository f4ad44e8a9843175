/*
 * Tracing of PTZ window outlines onto other views: one straight segment of
 * a plane, the four edges of a window, and the outline record a caller
 * draws from.
 */
#ifndef FCU_TRACE_H
#define FCU_TRACE_H

#include "core/fcu_context.h"
#include "mapping/fcu_coord_map.h"
#include "ptz/fcu_ptz_geometry.h"

/* Returned by the line tracer when the point array is full: the outline
 * ends there with what it traced. */
#define FCU_TRACE_FULL 8

typedef struct FCU_SEGMENT_S {
    QM_ALG_POINT_S stStart;
    QM_ALG_POINT_S stEnd;
} FCU_SEGMENT_S;

/* One plane pixel along the major axis; FCU_TRACE_END once the end is reached. */
int32_t FCU_StepX(float f32X, float f32Y, float *pf32NextX, float *pf32NextY, float f32Step,
                  const FCU_SEGMENT_S *pstSeg);
int32_t FCU_StepY(float f32X, float f32Y, float *pf32NextX, float *pf32NextY, float f32Step,
                  const FCU_SEGMENT_S *pstSeg);

/* Maps the segment from stStart to stEnd pixel by pixel into at most
 * iCapacity points of the target view; *piCount receives the points stored.
 * 0, FCU_TRACE_BREAK (the segment left the view or jumped), FCU_TRACE_FULL
 * or FCU_ERR_NULLPTR. */
int32_t FCU_TraceLine(QM_ALG_POINT_S *pstPoints, int32_t *piCount, int32_t iCapacity, FCU_COORD_MAP_PFN pfnMap,
                      const void *pvParam, const QM_ALG_POINT_S *pstStart, const QM_ALG_POINT_S *pstEnd,
                      const FCU_TRACE_S *pstTrace);

/* The four edges of a window as up to eight polylines (an edge that breaks
 * is traced back from its other end). 0 or FCU_ERR_NULLPTR. */
int32_t FCU_TraceWindow(const FCU_COORD_ENTRY_S *pstEntry, const QM_ALG_POINT_S astCorner[4],
                        QM_ALG_POINT_S *pstPoints, int32_t aiCount[FCU_OUTLINE_MAX_LINES], FCU_TRACE_S *pstTrace);

/* The outline of a window onto the source view, a 360-degree panorama or
 * the lookup-table view, written into the caller's record as fractions of
 * that view. 0, FCU_ERR_PARAM (no such target, or a window of another
 * plane than the view's), or the tracer's error. */
int32_t FCU_GetPTZOutline(const FCU_CONTEXT_S *pstCtx, const FCU_PTZ_WINDOW_S *pstWin, FCU_OUTLINE_S *pstOutline,
                          int32_t iMountIdx, int32_t iViewFlag, int32_t iDirX, int32_t iDirY);

#endif /* FCU_TRACE_H */
