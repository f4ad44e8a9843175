/*
 * Circle detection: finds the fisheye circle (or the anamorphic ellipse) in
 * one luma plane from the edge of the image circle. A view-independent
 * service: it allocates nothing; the caller lends it a work area of
 * FCU_DetectWorkBytes bytes.
 *
 * Coordinates are continuous plane coordinates: the plane's top-left corner
 * is (0, 0) and pixel (i, j) covers [i, i + 1) x [j, j + 1), so its value
 * stands at (i + 0.5, j + 0.5).
 */
#ifndef FCU_DETECT_H
#define FCU_DETECT_H

#include <stdint.h>

#include "qm_algo_fcu.h"

#define FCU_DETECT_SIZE_MIN 16
#define FCU_DETECT_SIZE_MAX 10240
#define FCU_DETECT_FRAMES_MAX 16

/* Bytes of the work area FCU_DetectRun needs for a plane of this size
 * (sizes already checked). */
int32_t FCU_DetectWorkBytes(int32_t iWidth, int32_t iHeight);

/* Finds the circle. 0 and *pstOut written, or FCU_ERR_NOCIRCLE with
 * *pstOut untouched. The arguments are checked by the caller. */
int32_t FCU_DetectRun(const uint8_t *pu8Y, int32_t iWidth, int32_t iHeight, int32_t iStride, void *pvWork,
                      FCU_CIRCLE_S *pstOut);

/* Per-pixel median of iFrames planes of one size into a plane of iWidth
 * bytes per row. */
void FCU_DetectMedianPlanes(const uint8_t *const *ppu8Y, int32_t iFrames, int32_t iWidth, int32_t iHeight,
                            int32_t iStride, uint8_t *pu8Out);

#endif /* FCU_DETECT_H */
