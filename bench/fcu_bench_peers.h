/*
 * The peers the benchmarks set beside the library when they are found at
 * build time: OpenCV's cv::remap over maps made from the library's own
 * tables (so that both do the same work), and libyuv's bilinear ScalePlane.
 * Without a peer its functions report that it is missing.
 */
#ifndef FCU_BENCH_PEERS_H
#define FCU_BENCH_PEERS_H

#include <stdint.h>

#include <string>
#include <vector>

/* One plane of a remap: the source plane and the output plane's shape. */
typedef struct FCU_PEER_PLANE_S {
    const uint8_t *pu8Src;
    int32_t iSrcW;
    int32_t iSrcH;
    uint8_t *pu8Dst;
    int32_t iDstW;
    int32_t iDstH;
    std::vector<float> af32X; /* source column of every output pixel, in output order */
    std::vector<float> af32Y; /* source row */
} FCU_PEER_PLANE_S;

/* Whether the peers were built in. */
bool FCU_PeerHaveOpenCV(void);
bool FCU_PeerHaveLibyuv(void);

/* cv::remap of the three planes with CV_16SC2 maps converted from the
 * coordinates (and, for INTER_LINEAR, the 1/32-pixel interpolation table
 * indices), edges replicated, on one thread (cv::setNumThreads(0)). Returns null, with the reason in *pstrError,
 * without OpenCV. */
void *FCU_PeerRemapMake(std::vector<FCU_PEER_PLANE_S> &astPlane, bool bLinear, std::string *pstrError);
void FCU_PeerRemapRun(void *pvRemap);
void FCU_PeerRemapFree(void *pvRemap);

/* libyuv::ScalePlane with kFilterBilinear on the three planes of contiguous
 * I420 frames; -1 without libyuv. */
int32_t FCU_PeerScaleI420(const uint8_t *pu8Src, int32_t iSrcW, int32_t iSrcH, uint8_t *pu8Dst, int32_t iDstW,
                          int32_t iDstH);

#endif /* FCU_BENCH_PEERS_H */
