/*
 * The vector row kernels, written once with Highway and compiled for every
 * instruction set Highway attains on the build's architecture (SSE4, AVX2,
 * AVX-512 on x86; NEON, SVE on Arm). Each has exactly the signature of its
 * portable kernel and gives the same bytes: it handles only whole vectors
 * whose work stays inside the plane and hands every other group of pixels,
 * and the tail of a row, to the portable kernel.
 */
#ifndef FCU_KERNELS_HWY_H
#define FCU_KERNELS_HWY_H

#include <stddef.h>
#include <stdint.h>

#include "kernels/fcu_kernels.h"

/* The compiled vector targets this CPU runs, as Highway's target bits (the
 * best has the lowest bit). The scalar fallbacks are not among them. */
int64_t FCU_HwyTargets(void);

/* Overwrites the entries of pstTable that one target of FCU_HwyTargets()
 * has vector kernels for (the others keep what they hold) and names the
 * target; 0, or -1 with nothing changed for a target not compiled or not
 * run by this CPU. */
int32_t FCU_HwyKernelsFor(int64_t i64Target, FCU_KERNELS_S *pstTable);

/* The bilinear samplers (fcu_bilinear_hwy.cpp) of the target at index uIdx
 * of Highway's dispatch tables, for packed planes and every other layout;
 * put in by FCU_HwyKernelsFor like the builders' rows below. */
void FCU_HwyBilinearAt(size_t uIdx, FCU_KERNELS_S *pstTable);

/* The PTZ builders' rows (fcu_ptz_build_hwy.cpp) of the target at index
 * uIdx of Highway's dispatch tables, put in by FCU_HwyKernelsFor; both
 * files are compiled for the same targets, so the index is the same. */
void FCU_HwyPtzRowsAt(size_t uIdx, FCU_KERNELS_S *pstTable);

/* The scaler's two-row vertical pass (fcu_resize_hwy.cpp) of the target at
 * index uIdx, put in by FCU_HwyKernelsFor in the same way. */
void FCU_HwyResizeRowsAt(size_t uIdx, FCU_KERNELS_S *pstTable);

#endif /* FCU_KERNELS_HWY_H */
