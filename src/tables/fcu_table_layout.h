/*
 * The source layout the lookup tables of a handle index. The tables are
 * built for rows back to back (luma stride = width, chroma stride =
 * (width + 1) >> 1, one byte per chroma sample); a frame of another layout
 * (padded rows, NV12 chroma with two bytes per sample and V one byte after U)
 * has them re-encoded in place, once, when the layout changes: one pass over
 * every table entry of the handle of the table set the view
 * reads (a panorama's mount, or the wall view's), some ten table views of
 * the frame (integer divisions per entry). A stream that keeps
 * its layout pays nothing per frame; a caller alternating two layouts pays
 * the pass at every change.
 */
#ifndef FCU_TABLE_LAYOUT_H
#define FCU_TABLE_LAYOUT_H

#include "core/fcu_context.h"

/* The layout: luma stride, chroma stride, chroma step (1 or 2). */
typedef struct FCU_TABLE_LAYOUT_S {
    int32_t iStrideY;
    int32_t iStrideC;
    int32_t iStepC;
} FCU_TABLE_LAYOUT_S;

/* The layout of the contiguous images of QmAlgo_FCU_Process. */
FCU_TABLE_LAYOUT_S FCU_ContiguousLayout(const FCU_CONTEXT_S *pstCtx);

/*
 * Re-encodes the table set of mount index iMountIdx (the set a view reads:
 * its mount's panorama tables, or the wall set for the lookup-table view)
 * for the layout, entry by entry (row y, column x) -> y * stride + x * step;
 * nothing when the set already indexes it. Each set keeps its own layout, so
 * a stream pays only for the sets its views use. FCU_ERR_PARAM, nothing
 * changed, for a mount index outside 0..2, a stride below its row's bytes,
 * a step other than 1 or 2, or an entry that would leave int32.
 */
int32_t FCU_SetTableLayout(FCU_CONTEXT_S *pstCtx, int32_t iMountIdx, const FCU_TABLE_LAYOUT_S *pstLayout);
/* The table set a table view reads (FCU_VIEW_PANO360, FCU_VIEW_PANO180 or the
 * lookup-table view), or -1 for a view without tables. */
int32_t FCU_TableSetOfView(int32_t iViewFlag, int32_t iMountIdx);

#endif /* FCU_TABLE_LAYOUT_H */
