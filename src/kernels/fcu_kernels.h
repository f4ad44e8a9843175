/*
 * Every row kernel of the library: its prototype, its function-pointer type,
 * and the kernel table through which the plane loops call them. A row kernel
 * owns one inner loop over one output row (or one run); it checks nothing and
 * allocates nothing. Names carry the algorithm; the suffix names the
 * instruction set (_C is the portable reference every faster variant must
 * match byte for byte).
 */
#ifndef FCU_KERNELS_H
#define FCU_KERNELS_H

#include <stdint.h>

/* Source position of one view pixel in 1/8 pixel (a PTZ table entry). */
typedef struct FCU_SUBPIX_S {
    uint16_t u16X;
    uint16_t u16Y;
} FCU_SUBPIX_S;

/* Where a plane lies and how PTZ table positions map into it. A packed
 * plane has iWidth == iStride and iStep 1; a padded plane has a stride above
 * its width; an interleaved chroma plane (one of U and V of an NV12 frame)
 * has iStep 2 and starts at its first sample. */
typedef struct FCU_SAMPLE_PLANE_S {
    const uint8_t *pu8Plane; /* first byte of the plane */
    int32_t iStride;         /* bytes from one row to the next */
    int32_t iRows;
    int32_t iRow0; /* plane row of table row 0 (the crop offset) */
    float f32Sx;   /* stretch of table positions (elliptic sources) */
    float f32Sy;
    float f32Ox;             /* plane column of table column 0 (the crop offset) */
    int32_t iWidth;          /* samples per row: the clamp's last column is iWidth - 1 (0: iStride) */
    int32_t iStep;           /* bytes from one sample of a row to the next, 1 or 2 (0: 1) */
} FCU_SAMPLE_PLANE_S;

/* Fisheye distance and angle of one view pixel before the turn towards the target. */
typedef struct FCU_POLAR_S {
    float f32Rho;
    float f32Theta;
} FCU_POLAR_S;

/* --- Table remaps (panoramas, wall view) ----------------------------------- */

/* pu8Dst[i] = pu8Src[piLut[i]] for i in 0..iCount-1. Every entry already
 * points inside its plane (the builders clamp). */
typedef void (*FCU_GATHER_ROW_PFN)(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount);
void FCU_GatherRow_C(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount);
/* The same bytes with one 8-byte store per eight entries (plain C++): the
 * byte-by-byte loop is bound by its stores, and on the machines measured a
 * vector gather instruction is slower than both. */
void FCU_GatherRow_Pack8(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount);

/* The same bytes as FCU_GatherRow_C over piLut[0 .. iCount), for runs read
 * in table order (the panoramas' rows): while it gathers, the kernel asks
 * for the source lines of entries further on, those after the run taken
 * from piNext[0 .. iNextCount) (the table's next run; null or 0 when there
 * is none); one entry in two, or with iDense every entry (for rows whose
 * lines do not all stay in the cache until the next row reads them again:
 * FCU_GATHER_DENSE_WIDTH). A prefetch changes no byte and reads nothing,
 * so the portable form is the plain gather. */
typedef void (*FCU_GATHER_ROW_AHEAD_PFN)(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount,
                                         const int32_t *piNext, int32_t iNextCount, int32_t iDense);
void FCU_GatherRowAhead_C(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount,
                          const int32_t *piNext, int32_t iNextCount, int32_t iDense);
/* Pack8's loop with the prefetches (fcu_gather_row_pack.cpp). */
void FCU_GatherRowAhead_Pack8(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount,
                              const int32_t *piNext, int32_t iNextCount, int32_t iDense);
/* Table rows at least this long take the dense prefetch: a panorama row
 * reads up to one new cache line an entry, and 4096 lines are 256 KiB, half
 * of a 512 KiB second-level cache. */
#define FCU_GATHER_DENSE_WIDTH 4096

/* The same gather for both chroma planes at once into one interleaved row:
 * pu8Dst[2i] = pu8SrcU[piLut[i]], pu8Dst[2i + 1] = pu8SrcV[piLut[i]] (the
 * chroma plane of an NV12 result). */
typedef void (*FCU_GATHER_ROW_UV_PFN)(const uint8_t *pu8SrcU, const uint8_t *pu8SrcV, const int32_t *piLut,
                                      uint8_t *pu8Dst, int32_t iCount);
void FCU_GatherRowUV_C(const uint8_t *pu8SrcU, const uint8_t *pu8SrcV, const int32_t *piLut, uint8_t *pu8Dst,
                       int32_t iCount);

/* --- Chroma interleave ------------------------------------------------------ */

/* pu8Dst[2i] = pu8U[i], pu8Dst[2i + 1] = pu8V[i] for i in 0..iCount-1. */
typedef void (*FCU_INTERLEAVE_ROW_PFN)(const uint8_t *pu8U, const uint8_t *pu8V, uint8_t *pu8Dst, int32_t iCount);
void FCU_InterleaveRowUV_C(const uint8_t *pu8U, const uint8_t *pu8V, uint8_t *pu8Dst, int32_t iCount);
/* pu8U[i] = pu8Src[2i], pu8V[i] = pu8Src[2i + 1] for i in 0..iCount-1. */
typedef void (*FCU_DEINTERLEAVE_ROW_PFN)(const uint8_t *pu8Src, uint8_t *pu8U, uint8_t *pu8V, int32_t iCount);
void FCU_DeinterleaveRowUV_C(const uint8_t *pu8Src, uint8_t *pu8U, uint8_t *pu8V, int32_t iCount);

/* --- PTZ sampler ------------------------------------------------------------ */

/* pu8Dst[i] = the bilinear sample at table entry pstMap[i], truncated. The 2 x 2
 * neighbourhood is clamped to the plane (iWidth columns, iRows rows), which
 * changes no sample inside it. The _C kernels take any layout of
 * FCU_SAMPLE_PLANE_S; see the kernel table for which entry serves which. */
typedef void (*FCU_SAMPLE_ROW_PFN)(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                                   int32_t iCount);
void FCU_SampleRowBilinear_C(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                             int32_t iCount);
/* The same samples for a plane whose table positions are not stretched
 * (f32Sx and f32Sy 1, f32Ox a whole number): positions are then whole
 * eighths and every float step of the reference kernel is exact, so integer
 * arithmetic in eighths gives the same bytes. */
void FCU_SampleRowBilinearQ3_C(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, uint8_t *pu8Dst,
                               int32_t iCount);
/* Whether a plane's positions are unstretched, so that the Q3 kernel applies. */
int32_t FCU_SamplePlaneIsUnstretched(const FCU_SAMPLE_PLANE_S *pstPlane);

/* FCU_SAMPLE_BLOCK_ROWS consecutive view rows of iCount samples each with
 * the Q3 kernel: row r from the entries at pstMap + r * iMapStride into
 * pu8Dst + r * iDstStride; the bytes of the row kernel on each row. A
 * vector variant may walk the block by columns: where view rows run down
 * source columns, a view column runs along a source row. */
#define FCU_SAMPLE_BLOCK_ROWS 8
typedef void (*FCU_SAMPLE_BLOCK_PFN)(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap,
                                     int32_t iMapStride, uint8_t *pu8Dst, int32_t iDstStride, int32_t iCount);
void FCU_SampleBlockQ3_C(const FCU_SAMPLE_PLANE_S *pstPlane, const FCU_SUBPIX_S *pstMap, int32_t iMapStride,
                         uint8_t *pu8Dst, int32_t iDstStride, int32_t iCount);

/* --- Plane scaler (11-bit fixed point, 2048 is one pixel) ------------------ */

#define FCU_RESIZE_SHIFT 11
#define FCU_RESIZE_FRAC_MASK 2047
#define FCU_RESIZE_HALF 1024

/* The truncating linear step of the last row and the last column: between p
 * and q at fraction f, in the order the result depends on. */
static inline int32_t FCU_LerpTrunc(int32_t iP, int32_t iQ, int32_t iF)
{
    return ((iQ - iP) * iF + (iP << FCU_RESIZE_SHIFT)) >> FCU_RESIZE_SHIFT;
}

/*
 * The plane is scaled in strips of at most FCU_RESIZE_STRIP destination
 * columns. Each strip's column positions are computed once; then every
 * source row the strip needs is filtered horizontally once and kept while
 * consecutive destination rows share it, and each destination row is the
 * vertical blend of two filtered rows. In fixed point the value of an
 * interior pixel is the exact integer bilinear sum
 *   v = top * (2048 - fy) + bottom * fy,  top = p00 * (2048 - fx) + p01 * fx
 * (bottom alike), and ((v >> 11) + 1024) >> 11 == (v + 2^21) >> 22, so the
 * two passes give the bytes of the one-pass formula.
 */
/* 1025 = 1 + 32 x 32: after the first column of a strip (or none, for a strip
 * starting on an odd column) the rest is whole vectors of every kernel,
 * so the portable tails are at most one column. A 1280-column plane is
 * two strips: each strip costs its column set-up and, per destination row,
 * the row bookkeeping and kernel calls, which at 257 columns took about a
 * quarter of a 2 x upscale. */
#define FCU_RESIZE_STRIP 1025
#define FCU_RESIZE_WINDOW 16 /* bytes of source row a group of 4 columns may span */

/*
 * When every fraction of a plane is a multiple of 128 (1/16 pixel: the 2 x
 * and 4 x scales, halving), the sum divides by 2^14 without loss: with
 * weights w = f >> 7 in 0..16, h = p0 * (16 - wx) + p1 * wx <= 4080 and
 * v = h0 * (16 - wy) + h1 * wy + 128 <= 65408, so both passes run in 16
 * bits and the byte is v >> 8.
 */
#define FCU_RESIZE_GRID_SHIFT 7

/* One strip's columns: for column j, the source columns x0 and x1 (x1 = x0
 * on the last source column, which has no right neighbour), the fraction
 * and the weights (2048 - fx, fx) >> iWShift of p0 and p1. For vector
 * kernels, also per group of four columns a window of 16 source bytes that
 * holds all their x0 and x1, and per column the bytes x0 - window, 0x80,
 * x1 - window, 0x80 (a byte shuffle with these puts p0 and p1 in the 16-bit
 * halves of a 32-bit lane). iWindowed says whether every whole group has a
 * window (not for sources narrower than 16 bytes or steps wider than about
 * four pixels). */
typedef struct FCU_RESIZE_COLS_S {
    int32_t aiX0[FCU_RESIZE_STRIP];
    int32_t aiX1[FCU_RESIZE_STRIP];
    int32_t aiFx[FCU_RESIZE_STRIP];
    int16_t as16W[FCU_RESIZE_STRIP * 2];
    int32_t aiWin[FCU_RESIZE_STRIP / 4];
    uint8_t au8Idx[FCU_RESIZE_STRIP * 4];
    int32_t iWShift;
    int32_t iWindowed;
    /* A 2 x scale on the 1/16 grid (step 1024, iWShift 7): global column
     * 2k + 1 is 12 p[k] + 4 p[k + 1] and 2k + 2 is 4 p[k] + 12 p[k + 1], so a
     * vector kernel may read the row straight. iJ0 and iSrcW place the strip. */
    int32_t iTwice;
    int32_t iJ0;
    int32_t iSrcW;
} FCU_RESIZE_COLS_S;

/* The strip of interior columns iJ0 .. iJ0 + n - 1 (n at most
 * FCU_RESIZE_STRIP) of a plane iSrcW wide scaled with iXStep: centres half a
 * step in, half a source pixel back, clamped at 0; and their windows. */
void FCU_ResizeColumns(FCU_RESIZE_COLS_S *pstCols, int32_t iSrcW, int32_t iXStep, int32_t iJ0, int32_t n,
                       int32_t iWShift);

/* Horizontal pass: piH[j] = (row[x0] << 11) + (row[x1] - row[x0]) * fx for
 * the columns iFirst .. iCount - 1 of the strip (the _C kernel's tail form),
 * or all of the first iCount. */
typedef void (*FCU_RESIZE_ROW_H_PFN)(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iCount,
                                     int32_t *piH);
void FCU_ResizeRowH_C(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iCount, int32_t *piH);
void FCU_ResizeColsH_C(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iFirst, int32_t iCount,
                       int32_t *piH);
/* Vertical pass: iCount bytes from the filtered rows above and below,
 * ((h1 - h0) * fy + (h0 << 11) + 2^21) >> 22. */
typedef void (*FCU_RESIZE_ROW_V_PFN)(const int32_t *piH0, const int32_t *piH1, int32_t iFy, uint8_t *pu8Dst,
                                     int32_t iCount);
void FCU_ResizeRowV_C(const int32_t *piH0, const int32_t *piH1, int32_t iFy, uint8_t *pu8Dst, int32_t iCount);
/* The two passes on the 1/16 grid, in 16 bits (weights from a strip made
 * with iWShift 7): h = p0 * (16 - wx) + p1 * wx, and
 * (h0 * (16 - wy) + h1 * wy + 128) >> 8. */
typedef void (*FCU_RESIZE_ROW_H16_PFN)(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iCount,
                                       uint16_t *pu16H);
void FCU_ResizeRowH16_C(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iCount, uint16_t *pu16H);
void FCU_ResizeColsH16_C(const uint8_t *pu8Row, const FCU_RESIZE_COLS_S *pstCols, int32_t iFirst, int32_t iCount,
                         uint16_t *pu16H);
typedef void (*FCU_RESIZE_ROW_V16_PFN)(const uint16_t *pu16H0, const uint16_t *pu16H1, int32_t iWy, uint8_t *pu8Dst,
                                       int32_t iCount);
void FCU_ResizeRowV16_C(const uint16_t *pu16H0, const uint16_t *pu16H1, int32_t iWy, uint8_t *pu8Dst, int32_t iCount);
/* Two destination rows that blend the same two filtered rows (an upscale's
 * neighbouring rows), with weights iWyA and iWyB: the bytes of two
 * FCU_ResizeRowV16_C calls, each filtered value read once. */
typedef void (*FCU_RESIZE_ROW_V16X2_PFN)(const uint16_t *pu16H0, const uint16_t *pu16H1, int32_t iWyA, uint8_t *pu8DstA,
                                         int32_t iWyB, uint8_t *pu8DstB, int32_t iCount);
void FCU_ResizeRowV16x2_C(const uint16_t *pu16H0, const uint16_t *pu16H1, int32_t iWyA, uint8_t *pu8DstA, int32_t iWyB,
                          uint8_t *pu8DstB, int32_t iCount);

/* Last destination row: iCount pixels from the last source row pu8Row,
 * positions 0, iXStep, 2 * iXStep, ..., truncated. */
typedef void (*FCU_RESIZE_ROW_LAST_PFN)(const uint8_t *pu8Row, uint8_t *pu8Dst, int32_t iSrcW, int32_t iCount,
                                        int32_t iXStep);
void FCU_ResizeRowLast_C(const uint8_t *pu8Row, uint8_t *pu8Dst, int32_t iSrcW, int32_t iCount, int32_t iXStep);

/* --- PTZ table builders (ceiling and desktop) ------------------------------ */

/* What the polar pass of a window needs besides the row: the window's size,
 * its axis, its centre relative to the home point, the home point, the
 * plane centre, the radius and 1 / (signed axis length). */
typedef struct FCU_PTZ_POLAR_ROW_S {
    int32_t iW;
    int32_t iH;
    int32_t iAxisX;
    int32_t iAxisY;
    int32_t iDx;
    int32_t iDy;
    int32_t iHx;
    int32_t iHy;
    int32_t iCx0;
    int32_t iCy0;
    int32_t iRadius;
    float f32InvL;
} FCU_PTZ_POLAR_ROW_S;

/* Polar pass: fisheye distance and angle of the iW pixels of view row i
 * (or of its pixels iFirst .. iEnd - 1 only, the _C kernel's tail form). */
typedef void (*FCU_PTZ_POLAR_ROW_PFN)(const FCU_PTZ_POLAR_ROW_S *pstRow, int32_t i, FCU_POLAR_S *pstOut);
void FCU_PtzPolarRow_C(const FCU_PTZ_POLAR_ROW_S *pstRow, int32_t i, FCU_POLAR_S *pstOut);
void FCU_PtzPolarRowFrom_C(const FCU_PTZ_POLAR_ROW_S *pstRow, int32_t i, int32_t iFirst, int32_t iEnd,
                           FCU_POLAR_S *pstOut);
/* Table pass: the luma entries of one view row turned by f32Phi about the
 * fisheye centre (f32Hw, f32Hh), and, with pstC not null (odd rows), the
 * chroma entries of its odd pixels (a 2 x 2 block's comes from its
 * bottom-right pixel). */
typedef void (*FCU_PTZ_TABLE_ROW_PFN)(const FCU_POLAR_S *pstPolar, int32_t iCount, float f32Phi, float f32Hw,
                                      float f32Hh, FCU_SUBPIX_S *pstY, FCU_SUBPIX_S *pstC);
void FCU_PtzTableRow_C(const FCU_POLAR_S *pstPolar, int32_t iCount, float f32Phi, float f32Hw, float f32Hh,
                       FCU_SUBPIX_S *pstY, FCU_SUBPIX_S *pstC);

/* A position scaled to 1/8 or 1/4 pixel as a table value: truncated, and
 * kept within the 16 bits of an entry (a position left of or above the
 * working frame samples its first column or row, not the far edge). */
uint16_t FCU_SubpixValue(float f32Scaled);

/* --- The kernel table -------------------------------------------------------- */

/* One entry per row kernel. The plane loops reach a row kernel only through
 * this table; every entry of every table gives the bytes of its _C kernel. */
typedef struct FCU_KERNELS_S {
    FCU_GATHER_ROW_PFN pfnGatherRow;
    /* Any layout: packed planes, padded rows, interleaved chroma. */
    FCU_SAMPLE_ROW_PFN pfnSampleRowBilinear;
    FCU_SAMPLE_ROW_PFN pfnSampleRowBilinearQ3;
    FCU_RESIZE_ROW_H_PFN pfnResizeRowH;
    FCU_RESIZE_ROW_V_PFN pfnResizeRowV;
    FCU_RESIZE_ROW_H16_PFN pfnResizeRowH16;
    FCU_RESIZE_ROW_V16_PFN pfnResizeRowV16;
    FCU_RESIZE_ROW_LAST_PFN pfnResizeRowLast;
    FCU_PTZ_POLAR_ROW_PFN pfnPtzPolarRow;
    FCU_PTZ_TABLE_ROW_PFN pfnPtzTableRow;
    FCU_GATHER_ROW_UV_PFN pfnGatherRowUV;
    FCU_INTERLEAVE_ROW_PFN pfnInterleaveRowUV;
    FCU_DEINTERLEAVE_ROW_PFN pfnDeinterleaveRowUV;
    FCU_RESIZE_ROW_V16X2_PFN pfnResizeRowV16x2;
    FCU_GATHER_ROW_AHEAD_PFN pfnGatherRowAhead;
    FCU_SAMPLE_BLOCK_PFN pfnSampleBlockQ3; /* any layout */
    const char *pcTarget; /* the instruction set of the vector entries, "portable" */
} FCU_KERNELS_S;

/* The table the plane loops use: filled once per process, on first use
 * (thread-safe), with the fastest kernel of each entry that this machine
 * runs; the portable table while FCU_ForcePortableKernels is on. Never null;
 * the table lives as long as the process. */
const FCU_KERNELS_S *FCU_GetKernels(void);

/* The portable _C kernels only, whatever the machine. */
const FCU_KERNELS_S *FCU_GetPortableKernels(void);

/* Tests only: with iForce non-zero, FCU_GetKernels returns the portable
 * table from the next plane loop on; 0 returns to the chosen table. Not
 * exported, read from no environment. */
void FCU_ForcePortableKernels(int iForce);

#endif /* FCU_KERNELS_H */
