/* The benchmarks' peers; see fcu_bench_peers.h. */
#include "fcu_bench_peers.h"

#ifdef FCU_BENCH_HAVE_OPENCV
#    include <opencv2/core/utility.hpp>
#    include <opencv2/imgproc.hpp>
#endif
#ifdef FCU_BENCH_HAVE_LIBYUV
#    include <libyuv/scale.h>
#endif

// Puts OpenCV's remap and libyuv's scaler behind plain functions, each with a second body for
// builds that lack the library. A remap is made once, run as often as needed and then freed. It
// refers to the caller's pixel planes without copying them, so they must outlive it, while the
// coordinate vectors are needed only during the make call. Scaling keeps no state between calls.
bool FCU_PeerHaveOpenCV(void)
{
#ifdef FCU_BENCH_HAVE_OPENCV
    return true;
#else
    return false;
#endif
}

bool FCU_PeerHaveLibyuv(void)
{
#ifdef FCU_BENCH_HAVE_LIBYUV
    return true;
#else
    return false;
#endif
}

#ifdef FCU_BENCH_HAVE_OPENCV
namespace {
// The four vectors run in parallel: index k is the same plane in each.
struct Remap {
    std::vector<cv::Mat> src, dst, map1, map2;
    int interpolation;
};
} // namespace
#endif

void *FCU_PeerRemapMake(std::vector<FCU_PEER_PLANE_S> &astPlane, bool bLinear, std::string *pstrError)
{
#ifdef FCU_BENCH_HAVE_OPENCV
    /* One thread, like the library: OpenCV would otherwise spread a remap
     * over every core. */
    cv::setNumThreads(0);
    Remap *pst = new Remap;
    pst->interpolation = bLinear ? cv::INTER_LINEAR : cv::INTER_NEAREST;
    for (FCU_PEER_PLANE_S &p : astPlane) {
        const size_t n = (size_t)p.iDstW * (size_t)p.iDstH;
        // cv::Mat takes a bare pointer and cannot tell how long the vector is, so a short map
        // would be read past its end. A 640 x 360 plane needs 230400 entries in each vector.
        if (p.af32X.size() != n || p.af32Y.size() != n) {
            *pstrError = "peer maps do not cover the output plane";
            delete pst;
            return nullptr;
        }
        cv::Mat mx(p.iDstH, p.iDstW, CV_32FC1, p.af32X.data());
        cv::Mat my(p.iDstH, p.iDstW, CV_32FC1, p.af32Y.data());
        // Declared inside the loop so that each plane gets its own map buffers. Mats share data
        // when copied, and an output Mat of the right size and type is reused, so V would
        // otherwise overwrite the maps of the equally large U.
        cv::Mat m1, m2;
        /* Fixed-point maps, the form cv::remap runs fastest on. */
        cv::convertMaps(mx, my, m1, m2, CV_16SC2, !bLinear);
        pst->map1.push_back(m1);
        pst->map2.push_back(m2);
        // No row step is given, so rows are taken as packed, iSrcW bytes apart.
        pst->src.push_back(cv::Mat(p.iSrcH, p.iSrcW, CV_8UC1, const_cast<uint8_t *>(p.pu8Src)));
        pst->dst.push_back(cv::Mat(p.iDstH, p.iDstW, CV_8UC1, p.pu8Dst));
    }
    return pst;
#else
    (void)astPlane;
    (void)bLinear;
    *pstrError = "built without OpenCV";
    return nullptr;
#endif
}

void FCU_PeerRemapRun(void *pvRemap)
{
#ifdef FCU_BENCH_HAVE_OPENCV
    Remap *pst = static_cast<Remap *>(pvRemap);
    for (size_t k = 0; k < pst->src.size(); k++) {
        // The destination already has the map's size and the source's type, so remap keeps its
        // buffer and writes straight into the caller's plane.
        cv::remap(pst->src[k], pst->dst[k], pst->map1[k], pst->map2[k], pst->interpolation, cv::BORDER_REPLICATE);
    }
#else
    (void)pvRemap;
#endif
}

// Accepts null, as left by a failed make, and leaves the caller's planes alone.
void FCU_PeerRemapFree(void *pvRemap)
{
#ifdef FCU_BENCH_HAVE_OPENCV
    delete static_cast<Remap *>(pvRemap);
#else
    (void)pvRemap;
#endif
}

int32_t FCU_PeerScaleI420(const uint8_t *pu8Src, int32_t iSrcW, int32_t iSrcH, uint8_t *pu8Dst, int32_t iDstW,
                          int32_t iDstH)
{
#ifdef FCU_BENCH_HAVE_LIBYUV
    // Chroma sizes round up for odd dimensions. A 744 x 428 source has 372 x 214 chroma, so U
    // starts at byte 318432 and V at 398040.
    const int32_t iSrcWC = (iSrcW + 1) >> 1, iSrcHC = (iSrcH + 1) >> 1;
    const int32_t iDstWC = (iDstW + 1) >> 1, iDstHC = (iDstH + 1) >> 1;
    const uint8_t *pu8SrcU = pu8Src + (size_t)iSrcW * iSrcH;
    const uint8_t *pu8SrcV = pu8SrcU + (size_t)iSrcWC * iSrcHC;
    uint8_t *pu8DstU = pu8Dst + (size_t)iDstW * iDstH;
    uint8_t *pu8DstV = pu8DstU + (size_t)iDstWC * iDstHC;
    libyuv::ScalePlane(pu8Src, iSrcW, iSrcW, iSrcH, pu8Dst, iDstW, iDstW, iDstH, libyuv::kFilterBilinear);
    libyuv::ScalePlane(pu8SrcU, iSrcWC, iSrcWC, iSrcHC, pu8DstU, iDstWC, iDstWC, iDstHC, libyuv::kFilterBilinear);
    libyuv::ScalePlane(pu8SrcV, iSrcWC, iSrcWC, iSrcHC, pu8DstV, iDstWC, iDstWC, iDstHC, libyuv::kFilterBilinear);
    return 0;
#else
    (void)pu8Src;
    (void)iSrcW;
    (void)iSrcH;
    (void)pu8Dst;
    (void)iDstW;
    (void)iDstH;
    return -1;
#endif
}
