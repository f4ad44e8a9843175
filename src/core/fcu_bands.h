/*
 * The band runner: the one place where work is split into bands of whole
 * rows (or whole columns of a table build) and handed to the caller's
 * executor. Every band function writes only its own rows and reads only
 * inputs no band writes, so the bytes do not depend on the band count, the
 * order in which bands run or the threads they run on.
 */
#ifndef FCU_BANDS_H
#define FCU_BANDS_H

#include <stdint.h>

#include "qm_algo_fcu.h"

/* The caller's executor of one handle; pfnRun null: everything inline. */
typedef struct FCU_EXEC_S {
    FCU_RUN_PFN pfnRun;
    void *pvCtx;
    int32_t iThreads;
} FCU_EXEC_S;

/* Writes rows (or columns) [iFirst, iFirst + iCount) of one job; 0 or an
 * internal error code. */
typedef int32_t (*FCU_BAND_PFN)(void *pvArg, int32_t iFirst, int32_t iCount);

/* Bands per thread: a few more bands than threads even out rows of unequal
 * cost and threads the machine lends late. */
#define FCU_BANDS_PER_THREAD 4
/* Most bands one run hands out (FCU_EXEC_THREADS_MAX threads). */
#define FCU_BANDS_MAX (FCU_EXEC_THREADS_MAX * FCU_BANDS_PER_THREAD)

/*
 * Runs pfnBand over [0, iRows) in bands: min(threads * bands per thread,
 * iRows / iAlign) bands, every bound a multiple of iAlign except the end of
 * the last (iAlign 2 keeps the chroma rows of 4:2:0 planes whole). Without an
 * executor, or with one band, pfnBand runs once over everything on the
 * calling thread. Returns 0, the first band's error in band order, or
 * FCU_ERR_EXEC when the executor returned without running every band exactly
 * once (nothing then says which rows were written).
 */
int32_t FCU_RunBands(const FCU_EXEC_S *pstExec, int32_t iRows, int32_t iAlign, FCU_BAND_PFN pfnBand, void *pvArg);

/* How many bands FCU_RunBands hands out for the same arguments (1 when it
 * runs everything inline), for jobs that size per-band work areas. */
int32_t FCU_BandCount(const FCU_EXEC_S *pstExec, int32_t iRows, int32_t iAlign);

/*
 * FCU_RunBands for a pass that changes its input in place, which must never
 * be left half done: a band the executor did not run runs on the calling
 * thread once the executor has returned, and the pass still returns
 * FCU_ERR_EXEC, so that the caller learns of the faulty executor while the
 * data stay whole.
 */
int32_t FCU_RunBandsWhole(const FCU_EXEC_S *pstExec, int32_t iRows, int32_t iAlign, FCU_BAND_PFN pfnBand, void *pvArg);

/* The chroma rows of the luma band [iFirst, iFirst + iCount) of a plane of
 * iRows luma and iRowsC chroma rows, for bands with even bounds: [iFirst / 2,
 * (iFirst + iCount) / 2), the last band taking the chroma rows up to iRowsC. */
void FCU_ChromaBand(int32_t iRows, int32_t iRowsC, int32_t iFirst, int32_t iCount, int32_t *piFirstC,
                    int32_t *piCountC);

/* Tests only: the bands per thread of every later run (1 .. FCU_BANDS_PER_THREAD;
 * anything else restores the default), so that a test picks the band count
 * through the thread count. Never read from the environment. */
void FCU_TestSetBandsPerThread(int32_t iBands);

#endif /* FCU_BANDS_H */
