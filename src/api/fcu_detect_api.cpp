/*
 * QmAlgo_FCU_DetectCircle and QmAlgo_FCU_DetectCircleFrames: argument checks,
 * the detector's work area (and the median plane) from the memory service,
 * and error codes for every failure. Nothing is written on failure.
 */
#include <stddef.h>
#include <stdint.h>

#include "base/fcu_alloc.h"
#include "detect/fcu_detect.h"

// Both entry points call this before any buffer size is computed from the width and height. The
// stride is bounded only from below: a 640-pixel row with a stride of 600 is refused, as its rows
// would overlap, while 640 or more passes.
static int32_t FCU_DetectCheckSize(int32_t iWidth, int32_t iHeight, int32_t iStride)
{
    if (iWidth < FCU_DETECT_SIZE_MIN || iWidth > FCU_DETECT_SIZE_MAX || iHeight < FCU_DETECT_SIZE_MIN ||
        iHeight > FCU_DETECT_SIZE_MAX || iStride < iWidth) {
        return FCU_ERR_PARAM;
    }
    return 0;
}

/* Runs the detector on a checked plane with a work area of its own. */
static int32_t FCU_DetectPlane(const uint8_t *pu8Y, int32_t iWidth, int32_t iHeight, int32_t iStride,
                               FCU_CIRCLE_S *pstOut)
{
    // The detector fills a local result, copied out only when it returns 0, so the caller's circle
    // keeps its old value on an error.
    FCU_CIRCLE_S stResult;
    void *pvWork = FCU_Malloc(0, FCU_DetectWorkBytes(iWidth, iHeight));
    int32_t iRet;

    if (pvWork == NULL) {
        return FCU_ERR_NOMEM;
    }
    iRet = FCU_DetectRun(pu8Y, iWidth, iHeight, iStride, pvWork, &stResult);
    // Released before the return code is looked at, so success and a detector error share one
    // release.
    FCU_Free(pvWork);
    if (iRet == 0) {
        *pstOut = stResult;
    }
    return iRet;
}

int32_t QmAlgo_FCU_DetectCircle(const uint8_t *pu8Y, int32_t iWidth, int32_t iHeight, int32_t iStride,
                                FCU_CIRCLE_S *pstOut)
{
    if (pu8Y == NULL || pstOut == NULL) {
        return FCU_ERR_NULLPTR;
    }
    if (FCU_DetectCheckSize(iWidth, iHeight, iStride) != 0) {
        return FCU_ERR_PARAM;
    }
    try {
        return FCU_DetectPlane(pu8Y, iWidth, iHeight, iStride, pstOut);
    } catch (...) {
        return FCU_ERR_NOMEM;
    }
}

int32_t QmAlgo_FCU_DetectCircleFrames(const uint8_t *const *ppu8Y, int32_t iFrames, int32_t iWidth, int32_t iHeight,
                                      int32_t iStride, FCU_CIRCLE_S *pstOut)
{
    uint8_t *pu8Median;
    int32_t iRet;
    int32_t i;

    if (ppu8Y == NULL || pstOut == NULL) {
        return FCU_ERR_NULLPTR;
    }
    // The frame count must be checked before the loop below, which reads that many pointers from
    // the array.
    if (iFrames < 1 || iFrames > FCU_DETECT_FRAMES_MAX || FCU_DetectCheckSize(iWidth, iHeight, iStride) != 0) {
        return FCU_ERR_PARAM;
    }
    for (i = 0; i < iFrames; i++) {
        if (ppu8Y[i] == NULL) {
            return FCU_ERR_NULLPTR;
        }
    }
    // One frame needs no median, so it is read in place with the caller's stride.
    if (iFrames == 1) {
        return QmAlgo_FCU_DetectCircle(ppu8Y[0], iWidth, iHeight, iStride, pstOut);
    }
    try {
        pu8Median = (uint8_t *)FCU_Malloc(0, iWidth * iHeight);
        if (pu8Median == NULL) {
            return FCU_ERR_NOMEM;
        }
        FCU_DetectMedianPlanes(ppu8Y, iFrames, iWidth, iHeight, iStride, pu8Median);
        // The median plane was allocated as width x height bytes without row padding, so its
        // stride is iWidth; passing iStride would read past its end whenever the source rows are
        // padded.
        iRet = FCU_DetectPlane(pu8Median, iWidth, iHeight, iWidth, pstOut);
        FCU_Free(pu8Median);
        return iRet;
    } catch (...) {
        return FCU_ERR_NOMEM;
    }
}
