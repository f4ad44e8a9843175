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

/* Where a plane lies and how PTZ table positions map into it. */
typedef struct FCU_SAMPLE_PLANE_S {
    const uint8_t *pu8Plane; /* first byte of the plane */
    int32_t iStride;         /* bytes per row, also the plane's width */
    int32_t iRows;
    int32_t iRow0;           /* plane row of table row 0 (the crop offset) */
    float f32Sx;             /* stretch of table positions (elliptic sources) */
    float f32Sy;
    float f32Ox;             /* plane column of table column 0 (the crop offset) */
} FCU_SAMPLE_PLANE_S;

/* --- Table remaps (panoramas, wall view) ----------------------------------- */

/* pu8Dst[i] = pu8Src[piLut[i]] for i in 0..iCount-1. Every entry already
 * points inside its plane (the builders clamp). */
typedef void (*FCU_GATHER_ROW_PFN)(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount);
void FCU_GatherRow_C(const uint8_t *pu8Src, const int32_t *piLut, uint8_t *pu8Dst, int32_t iCount);

/* --- PTZ sampler ------------------------------------------------------------ */

/* pu8Dst[i] = the bilinear sample at table entry pstMap[i], truncated. The 2 x 2
 * neighbourhood is clamped to the plane, which changes no sample inside it. */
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

/* Interior: iCount pixels of one destination row from the two source rows
 * pu8Row0 and pu8Row1 (equal on the last source row) with the vertical
 * fraction iFy. The column position starts at iXStart (may be negative, read
 * as 0) and grows by iXStep; a position on the last source column (iSrcW - 1)
 * takes no right neighbour. */
typedef void (*FCU_RESIZE_ROW_INTERIOR_PFN)(const uint8_t *pu8Row0, const uint8_t *pu8Row1, uint8_t *pu8Dst,
                                            int32_t iSrcW, int32_t iCount, int32_t iXStart, int32_t iXStep,
                                            int32_t iFy);
void FCU_ResizeRowInterior_C(const uint8_t *pu8Row0, const uint8_t *pu8Row1, uint8_t *pu8Dst, int32_t iSrcW,
                             int32_t iCount, int32_t iXStart, int32_t iXStep, int32_t iFy);
/* Last destination row: iCount pixels from the last source row pu8Row,
 * positions 0, iXStep, 2 * iXStep, ..., truncated. */
typedef void (*FCU_RESIZE_ROW_LAST_PFN)(const uint8_t *pu8Row, uint8_t *pu8Dst, int32_t iSrcW, int32_t iCount,
                                        int32_t iXStep);
void FCU_ResizeRowLast_C(const uint8_t *pu8Row, uint8_t *pu8Dst, int32_t iSrcW, int32_t iCount, int32_t iXStep);

/* --- The kernel table -------------------------------------------------------- */

/* One entry per row kernel. The plane loops reach a row kernel only through
 * this table; every entry of every table gives the bytes of its _C kernel. */
typedef struct FCU_KERNELS_S {
    FCU_GATHER_ROW_PFN pfnGatherRow;
    FCU_SAMPLE_ROW_PFN pfnSampleRowBilinear;
    FCU_SAMPLE_ROW_PFN pfnSampleRowBilinearQ3;
    FCU_RESIZE_ROW_INTERIOR_PFN pfnResizeRowInterior;
    FCU_RESIZE_ROW_LAST_PFN pfnResizeRowLast;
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
