// Frame requests of every view mode code on configured handles kept alive
// across inputs: one input costs a request, not a table build. Results go
// into exact-size blocks sized by the header's rules from the handle's
// geometry, so that AddressSanitizer sees any write past them.
#include "fuzz_common.h"

using namespace fcu_fuzz;

namespace {

constexpr uint8_t kMark = 0xA7;
constexpr size_t kMaxResult = 8u << 20;

// Size of a PTZ result: the window the request asks for, limited by the
// circle; the wall mount scales it to the requested (base) size.
void PtzSize(const FCU_GEOMETRY_S &g, const FCU_PROC_PARAM_S &q, int32_t *pW, int32_t *pH)
{
    const int32_t r = g.iRadius;
    const int32_t iMaxW = (((14 * r) / 10) / 8) * 8;
    const int32_t iMaxH = (((8 * r) / 10) / 4) * 4;
    int32_t iBaseW = (q.iOutWidth / 8) * 8;
    int32_t iBaseH = static_cast<int32_t>((((int64_t)75 * q.iOutHeight) / 100) / 4) * 4;
    float z = q.f32Zoom;
    if (q.iSizeMode == FCU_SIZE_MODE_MAX) {
        iBaseW = iMaxW;
        iBaseH = r >= 320 ? iMaxH : iMaxH - 8;
    }
    if (z < 0.5f) {
        z = 0.5f;
    }
    if (r < 320) {
        z = 1.0f;
    }
    if (q.iMountType == FCU_MOUNT_WALL) {
        *pW = iBaseW;
        *pH = iBaseH;
        return;
    }
    auto trunc = [](float f) { return (f >= -2147483648.0f && f < 2147483648.0f) ? (int32_t)f : INT32_MIN; };
    *pW = (std::min(trunc(static_cast<float>(iBaseW) * z), iMaxW) / 8) * 8;
    *pH = (std::min(trunc(static_cast<float>(iBaseH) * z), iMaxH) / 4) * 4;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t uSize)
{
    Input in(pData, uSize);
    FrameCase fc = ReadFrameCase(in);
    auto &[iCfg, g, pv, q, u8Shape] = fc;
    const FCU_PROC_PARAM_S qBefore = q;

    // The source: mostly the configured frame; sometimes absent, of another
    // size, or with separate chroma planes.
    int32_t iSrcW = g.iSrcWidth;
    int32_t iSrcH = g.iSrcHeight;
    if ((u8Shape & 0x30) == 0x30) {
        iSrcW += (u8Shape & 1) ? 1 : -1;
    }
    // One pristine frame per configuration and size, made once.
    // Plain arrays: what they point to stays reachable to the end of the run.
    static Source *apSrc[2 * kConfigNum];
    static std::vector<uint8_t> *apPristine[2 * kConfigNum];
    const int iSrcIdx = 2 * iCfg + (iSrcW != g.iSrcWidth);
    if (apSrc[iSrcIdx] == nullptr) {
        apSrc[iSrcIdx] = new Source(iSrcW, iSrcH, static_cast<uint8_t>(iSrcIdx));
        apPristine[iSrcIdx] = new std::vector<uint8_t>(apSrc[iSrcIdx]->buf);
    }
    Source &src = *apSrc[iSrcIdx];
    src.img = {iSrcW, iSrcH, src.buf.data(), nullptr, nullptr};
    std::vector<uint8_t> u, v;
    if (u8Shape & 0x40) {
        u.assign(src.chroma, 0x40);
        v.assign(src.chroma, 0xC0);
        src.img.pu8U = u.data();
        src.img.pu8V = v.data();
    }
    const bool bNoSource = (u8Shape & 0x0C) == 0x0C;
    const std::vector<uint8_t> &srcCopy = *apPristine[iSrcIdx];

    // The result block, exactly as large as the header says for this view.
    const int32_t iFlag = ViewFlagOf(q.iViewMode);
    int32_t w = 0;
    int32_t h = 0;
    size_t uBytes = 0;
    switch (iFlag) {
    case FCU_VIEW_SOURCE:
        w = g.iSrcWidth;
        h = g.iSrcHeight;
        uBytes = static_cast<size_t>(w) * h + 2 * ((static_cast<size_t>(w) * h) / 4);
        break;
    case FCU_VIEW_PANO180:
    case FCU_VIEW_PANO360:
        w = g.iPanoViewWidth;
        h = g.iPanoViewHeight;
        uBytes = fcu_tools::I420Bytes(w, h);
        break;
    case FCU_VIEW_REMAP:
        w = g.iLookupWidth;
        h = g.iLookupHeight;
        uBytes = fcu_tools::I420Bytes(w, h);
        break;
    default:
        PtzSize(g, q, &w, &h);
        uBytes = w > 0 && h > 0 ? fcu_tools::I420Bytes(w, h) : 1;
        break;
    }
    // A PTZ result larger than the fuzzer should hand out is asked for
    // without a source: only the window is placed and published.
    const bool bTooLarge = uBytes > kMaxResult || w > 1 << 14 || h > 1 << 14;
    std::vector<uint8_t> dst(bTooLarge ? 1 : std::max<size_t>(uBytes, 1), kMark);
    FCU_IMAGE_S img = {-1, -1, dst.data(), nullptr, nullptr};
    FCU_PROC_OUT_S out = {0, &img, nullptr};
    const bool bNullOut = (u8Shape & 0x80) && (u8Shape & 0x03) == 0x03;
    FCU_IMAGE_S *pstSrc = (bNoSource || bTooLarge) ? nullptr : &src.img;

    const int32_t iRet = QmAlgo_FCU_Process(pv, pstSrc, &q, bNullOut ? nullptr : &out);

    FCU_PROMISE(IsOneOf(iRet, {0, FCU_ERR_PARAM, FCU_ERR_NULLPTR, FCU_ERR_NOMEM}));
    FCU_PROMISE(SameBits(&q, &qBefore, sizeof q));
    FCU_PROMISE(src.buf == srcCopy);
    const bool bBytesUntouched = std::all_of(dst.begin(), dst.end(), [](uint8_t b) { return b == kMark; });
    const bool bUntouched = bBytesUntouched && img.iWidth == -1 && img.iHeight == -1 && img.pu8Y == dst.data() &&
                            img.pu8U == nullptr && img.pu8V == nullptr;
    // Where the view's planes go, as the header gives it (offsets from the
    // luma start, so that a refused size needs no pointer out of the block).
    const int64_t i64Luma = static_cast<int64_t>(w) * h;
    const int64_t i64OffU = i64Luma;
    const int64_t i64OffV =
        i64OffU + (iFlag == FCU_VIEW_SOURCE ? i64Luma / 4 : static_cast<int64_t>((w + 1) >> 1) * ((h + 1) >> 1));
    auto offset = [&](const uint8_t *p) {
        return p == nullptr
                   ? INT64_MIN
                   : static_cast<int64_t>(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(dst.data()));
    };
    const bool bPlaced = img.pu8Y == dst.data() && offset(img.pu8U) == i64OffU && offset(img.pu8V) == i64OffV;
    if (pstSrc == nullptr || bNullOut) {
        // Nothing to render from or into: no byte is written (a PTZ request
        // without a source places the record's planes all the same).
        FCU_PROMISE(bUntouched || (iFlag == FCU_VIEW_PTZ && !bNullOut && bBytesUntouched && bPlaced &&
                                   img.iWidth == -1 && img.iHeight == -1));
        if (pstSrc == nullptr && iFlag != FCU_VIEW_PTZ) {
            FCU_PROMISE(iRet == 0);
        }
        return 0;
    }
    if (iSrcW != g.iSrcWidth) {
        FCU_PROMISE(iRet == FCU_ERR_PARAM);
        FCU_PROMISE(bUntouched);
        return 0;
    }
    if (iRet != 0) {
        if (iFlag != FCU_VIEW_PTZ) {
            FCU_PROMISE(bUntouched);
            return 0;
        }
        // A PTZ window that does not fit is rendered from the nearest
        // position that does and reported with FCU_ERR_PARAM. Any other PTZ
        // refusal writes no byte; the record may already hold the view's
        // placement and size.
        if (bBytesUntouched) {
            FCU_PROMISE(bUntouched || (bPlaced && ((img.iWidth == -1 && img.iHeight == -1) ||
                                                   (img.iWidth == w && img.iHeight == h))));
            return 0;
        }
        FCU_PROMISE(iRet == FCU_ERR_PARAM);
    }
    FCU_PROMISE(bPlaced);
    if (iFlag == FCU_VIEW_PANO180) {
        // The two halves stacked: the 360-degree panorama's planes, reshaped.
        FCU_PROMISE(img.iWidth > 0 && img.iHeight > 0);
        FCU_PROMISE(static_cast<int64_t>(img.iWidth) * img.iHeight == static_cast<int64_t>(w) * h);
    } else {
        FCU_PROMISE(img.iWidth == w && img.iHeight == h);
    }
    return 0;
}
