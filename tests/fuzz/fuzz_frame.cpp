// The frame entry point on configured handles kept alive across inputs:
// sources and results of any stride in I420 or NV12, every plane in an
// exact-size block. The size query gives the view's size beforehand; a
// refusal writes nothing; a result leaves its rows' padding alone and holds
// the bytes of the contiguous view QmAlgo_FCU_Process makes.
#include "fuzz_common.h"

using namespace fcu_fuzz;

namespace {

constexpr uint8_t kMark = 0xA7;
constexpr int64_t kMaxPlane = 8 << 20;

// One frame's planes, each in a block of exactly its extent.
struct Frame {
    FCU_FRAME_S f{};
    std::vector<uint8_t> planes[3];
    int32_t aiRowBytes[3] = {};
    int32_t aiRows[3] = {};
    int iPlanes = 0;
};

// Planes of a w x h frame of the format; false when an extent would be too large.
bool Layout(Input &in, Frame &fr, int32_t iFormat, int32_t w, int32_t h, bool bStrideOk)
{
    const int32_t wc = (w + 1) >> 1;
    const int32_t hc = (h + 1) >> 1;
    fr.f.iFormat = iFormat;
    fr.f.iWidth = w;
    fr.f.iHeight = h;
    fr.iPlanes = iFormat == FCU_FORMAT_NV12 ? 2 : 3;
    fr.aiRowBytes[0] = w;
    fr.aiRows[0] = h;
    fr.aiRowBytes[1] = iFormat == FCU_FORMAT_NV12 ? 2 * wc : wc;
    fr.aiRows[1] = hc;
    fr.aiRowBytes[2] = wc;
    fr.aiRows[2] = hc;
    for (int p = 0; p < fr.iPlanes; p++) {
        const uint8_t u8Pad = in.U8();
        int32_t iStride = fr.aiRowBytes[p] + ((u8Pad & 3) == 0 ? 0 : u8Pad % 48);
        if (!bStrideOk && p == 0) {
            iStride = fr.aiRowBytes[p] - 1 - (u8Pad & 3);
        }
        fr.f.aiStride[p] = iStride;
        const int64_t i64Extent = static_cast<int64_t>(fr.aiRows[p] - 1) * std::max(iStride, 0) + fr.aiRowBytes[p];
        if (i64Extent > kMaxPlane || i64Extent < 1) {
            return false;
        }
        fr.planes[p].assign(static_cast<size_t>(i64Extent), kMark);
        fr.f.apu8Plane[p] = fr.planes[p].data();
    }
    return true;
}

// Row r of plane p of a contiguous I420 image of w x h: U right after Y, V
// after U, either (w * h) / 4 bytes on (a contiguous source, a source copy)
// or a whole chroma plane on (every other view).
const uint8_t *ContigRow(const uint8_t *pu8Y, int32_t w, int32_t h, int p, int32_t r, bool bQuarterApart)
{
    const size_t uLuma = static_cast<size_t>(w) * h;
    const size_t wc = static_cast<size_t>((w + 1) >> 1);
    const size_t hc = static_cast<size_t>((h + 1) >> 1);
    if (p == 0) {
        return pu8Y + static_cast<size_t>(r) * w;
    }
    const size_t uChroma = bQuarterApart ? uLuma / 4 : wc * hc;
    return pu8Y + uLuma + (p == 2 ? uChroma : 0) + static_cast<size_t>(r) * wc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t uSize)
{
    Input in(pData, uSize);
    FrameCase fc = ReadFrameCase(in);
    auto &[iCfg, g, pv, q, u8Shape] = fc;
    const bool bOutline = (u8Shape & 0x07) == 0x07;
    if (bOutline) {
        q.iOutline = 1;
    }
    const int32_t iFlag = ViewFlagOf(q.iViewMode);
    const bool bTableView = iFlag == FCU_VIEW_PANO180 || iFlag == FCU_VIEW_PANO360 || iFlag == FCU_VIEW_REMAP;

    // The size query: what it refuses, the frame call refuses with the same code.
    FCU_VIEW_SIZE_S vs;
    std::memset(&vs, 0x5A, sizeof vs);
    const FCU_VIEW_SIZE_S vsMark = vs;
    const int32_t iSizeRet = QmAlgo_FCU_GetViewSize(pv, &q, &vs);
    FCU_PROMISE(IsOneOf(iSizeRet, {0, FCU_ERR_PARAM, FCU_ERR_NULLPTR}));
    if (bOutline) {
        FCU_PROMISE(iSizeRet == FCU_ERR_PARAM);
    }
    if (iSizeRet != 0) {
        FCU_PROMISE(SameBits(&vs, &vsMark, sizeof vs));
    } else {
        FCU_PROMISE(vs.iWidth > 0 && vs.iHeight > 0);
        FCU_PROMISE(vs.iWidthC == (vs.iWidth + 1) >> 1 && vs.iHeightC == (vs.iHeight + 1) >> 1);
    }

    // The source: the configured frame, mostly, in a fuzzed layout.
    const int32_t iSrcFormat = (u8Shape & 0x08) ? FCU_FORMAT_NV12 : FCU_FORMAT_I420;
    const bool bSrcStrideOk = (u8Shape & 0x30) != 0x30;
    const bool bSrcSizeOk = (u8Shape & 0xC0) != 0xC0;
    const int32_t w = g.iSrcWidth;
    const int32_t h = g.iSrcHeight + (bSrcSizeOk ? 0 : 1);
    Frame src;
    if (!Layout(in, src, iSrcFormat, w, h, bSrcStrideOk)) {
        return 0;
    }
    // Its pixels: those of the pristine contiguous frame of the configuration.
    static Source *apPristine[kConfigNum];
    if (apPristine[iCfg] == nullptr) {
        apPristine[iCfg] = new Source(g.iSrcWidth, g.iSrcHeight, static_cast<uint8_t>(iCfg));
    }
    const Source &pristine = *apPristine[iCfg];
    const int32_t wc = (w + 1) >> 1;
    for (int32_t r = 0; r < h && bSrcStrideOk && bSrcSizeOk; r++) {
        std::memcpy(src.f.apu8Plane[0] + static_cast<size_t>(r) * src.f.aiStride[0],
                    ContigRow(pristine.buf.data(), w, h, 0, r, true), static_cast<size_t>(w));
    }
    for (int32_t r = 0; r < ((h + 1) >> 1) && bSrcStrideOk && bSrcSizeOk; r++) {
        const uint8_t *pu8U = ContigRow(pristine.buf.data(), w, h, 1, r, true);
        const uint8_t *pu8V = ContigRow(pristine.buf.data(), w, h, 2, r, true);
        if (iSrcFormat == FCU_FORMAT_NV12) {
            uint8_t *pu8UV = src.f.apu8Plane[1] + static_cast<size_t>(r) * src.f.aiStride[1];
            for (int32_t x = 0; x < wc; x++) {
                pu8UV[2 * x] = pu8U[x];
                pu8UV[2 * x + 1] = pu8V[x];
            }
        } else {
            std::memcpy(src.f.apu8Plane[1] + static_cast<size_t>(r) * src.f.aiStride[1], pu8U, static_cast<size_t>(wc));
            std::memcpy(src.f.apu8Plane[2] + static_cast<size_t>(r) * src.f.aiStride[2], pu8V, static_cast<size_t>(wc));
        }
    }
    const bool bUnequalUV = iSrcFormat == FCU_FORMAT_I420 && src.f.aiStride[1] != src.f.aiStride[2];
    Frame srcCopy = src;

    // The result: room for the view, a little more, or too little.
    const int32_t iDstFormat = (in.U8() & 1) ? FCU_FORMAT_NV12 : FCU_FORMAT_I420;
    const uint8_t u8Room = in.U8();
    const bool bRoomOk = (u8Room & 0xC0) != 0xC0;
    int32_t iCapW = (iSizeRet == 0 ? vs.iWidth : 64) + (u8Room & 7);
    int32_t iCapH = (iSizeRet == 0 ? vs.iHeight : 64) + ((u8Room >> 3) & 7);
    if (!bRoomOk) {
        iCapW = std::max(1, iSizeRet == 0 ? vs.iWidth - 1 : 1);
    }
    Frame dst;
    if (!Layout(in, dst, iDstFormat, iCapW, iCapH, true)) {
        return 0;
    }
    const Frame dstBefore = dst;
    const bool bBadFormat = (in.U8() & 0x1F) == 0x1F;
    if (bBadFormat) {
        src.f.iFormat = 2;
    }

    const int32_t iRet = QmAlgo_FCU_ProcessFrame(pv, &src.f, &q, &dst.f);

    FCU_PROMISE(IsOneOf(iRet, {0, FCU_ERR_PARAM, FCU_ERR_NULLPTR, FCU_ERR_NOMEM}));
    for (int p = 0; p < 3; p++) {
        FCU_PROMISE(src.planes[p] == srcCopy.planes[p]);
    }
    const bool bBytesUntouched = dst.planes[0] == dstBefore.planes[0] && dst.planes[1] == dstBefore.planes[1] &&
                                 dst.planes[2] == dstBefore.planes[2];
    const bool bSizeUntouched = dst.f.iWidth == iCapW && dst.f.iHeight == iCapH;
    const bool bLayoutRefused =
        bOutline || bBadFormat || !bSrcStrideOk || !bSrcSizeOk || (iSizeRet == 0 && !bRoomOk && iCapW < vs.iWidth);
    // Unequal U and V strides matter only to a view that has its tables; a
    // handle without them refuses the view itself first.
    const bool bStridesRefused = bTableView && bUnequalUV;
    if (bLayoutRefused || bStridesRefused) {
        FCU_PROMISE(iRet == FCU_ERR_PARAM || (!bLayoutRefused && iSizeRet != 0 && iRet == iSizeRet));
        FCU_PROMISE(bBytesUntouched && bSizeUntouched);
        return 0;
    }
    if (iSizeRet != 0) {
        FCU_PROMISE(iRet == iSizeRet);
        FCU_PROMISE(bBytesUntouched && bSizeUntouched);
        return 0;
    }
    if (iRet != 0 && bBytesUntouched) {
        // Refused without rendering: nothing written (a capacity of exactly
        // the view's size cannot tell a written size from an unwritten one).
        FCU_PROMISE(bSizeUntouched);
        return 0;
    }
    // Rendered (0, or a pulled-in PTZ window with FCU_ERR_PARAM).
    FCU_PROMISE(iRet == 0 || (iRet == FCU_ERR_PARAM && iFlag == FCU_VIEW_PTZ));
    FCU_PROMISE(dst.f.iWidth == vs.iWidth && dst.f.iHeight == vs.iHeight);
    // Only the view's rows' bytes are written.
    const int32_t vw[3] = {vs.iWidth, iDstFormat == FCU_FORMAT_NV12 ? 2 * vs.iWidthC : vs.iWidthC, vs.iWidthC};
    const int32_t vh[3] = {vs.iHeight, vs.iHeightC, vs.iHeightC};
    for (int p = 0; p < dst.iPlanes; p++) {
        for (size_t i = 0; i < dst.planes[p].size(); i++) {
            const int64_t r = static_cast<int64_t>(i) / dst.f.aiStride[p];
            const int64_t c = static_cast<int64_t>(i) % dst.f.aiStride[p];
            if (r >= vh[p] || c >= vw[p]) {
                FCU_PROMISE(dst.planes[p][i] == kMark);
            }
        }
    }
    // The same bytes as the contiguous view of QmAlgo_FCU_Process.
    FCU_IMAGE_S stSrc = {w, h, const_cast<uint8_t *>(pristine.buf.data()), nullptr, nullptr};
    std::vector<uint8_t> ref(fcu_tools::I420Bytes(vs.iWidth, vs.iHeight) + 16);
    FCU_IMAGE_S stRef = {0, 0, ref.data(), nullptr, nullptr};
    FCU_PROC_OUT_S out = {0, &stRef, nullptr};
    const int32_t iRefRet = QmAlgo_FCU_Process(pv, &stSrc, &q, &out);
    FCU_PROMISE(iRefRet == iRet);
    FCU_PROMISE(stRef.iWidth == vs.iWidth && stRef.iHeight == vs.iHeight);
    const bool bOddCopy = iFlag == FCU_VIEW_SOURCE && ((w & 1) || (h & 1));
    for (int32_t r = 0; r < vs.iHeight; r++) {
        FCU_PROMISE(std::memcmp(dst.f.apu8Plane[0] + static_cast<size_t>(r) * dst.f.aiStride[0],
                                stRef.pu8Y + static_cast<size_t>(r) * vs.iWidth, static_cast<size_t>(vs.iWidth)) == 0);
    }
    for (int32_t r = 0; r < vs.iHeightC && !bOddCopy; r++) {
        const uint8_t *pu8U = stRef.pu8U + static_cast<size_t>(r) * vs.iWidthC;
        const uint8_t *pu8V = stRef.pu8V + static_cast<size_t>(r) * vs.iWidthC;
        if (iDstFormat == FCU_FORMAT_NV12) {
            const uint8_t *pu8UV = dst.f.apu8Plane[1] + static_cast<size_t>(r) * dst.f.aiStride[1];
            for (int32_t x = 0; x < vs.iWidthC; x++) {
                FCU_PROMISE(pu8UV[2 * x] == pu8U[x] && pu8UV[2 * x + 1] == pu8V[x]);
            }
        } else {
            FCU_PROMISE(std::memcmp(dst.f.apu8Plane[1] + static_cast<size_t>(r) * dst.f.aiStride[1], pu8U,
                                    static_cast<size_t>(vs.iWidthC)) == 0);
            FCU_PROMISE(std::memcmp(dst.f.apu8Plane[2] + static_cast<size_t>(r) * dst.f.aiStride[2], pu8V,
                                    static_cast<size_t>(vs.iWidthC)) == 0);
        }
    }
    return 0;
}
