// Outline requests on configured handles kept alive across inputs. The
// caller's buffer holds FCU_OUTLINE_MAX_POINTS points in an exact-size
// block; every line the library reports must lie inside it, with finite
// points, and a refusal writes nothing.
#include "fuzz_common.h"

using namespace fcu_fuzz;

namespace {

// Sends one request decoded from the fuzz bytes to the process call with an outline record and no
// source frame, then checks what came back. The handle and the point buffer outlive the input,
// while the record and its marks are set afresh before the call. Copies of the request and of the
// record, taken before the call, show whether a refusal left them alone. A served outline is
// walked line by line, and a second call with a null buffer closes the input.
const FCU_POINTF_S kMarkPt = {-7.0f, -7.0f};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t uSize)
{
    Input in(pData, uSize);
    const int iCfg = PickConfig(in);
    void *pv = ConfiguredHandle(iCfg, nullptr);

    FCU_PROC_PARAM_S q = ReadRequest(in, 2048, true);
    const FCU_PROC_PARAM_S qCopy = q;

    // Allocated on the first input and kept through a static pointer, so later inputs pay just for
    // the refill with marks.
    static std::vector<FCU_POINTF_S> *pBuf = new std::vector<FCU_POINTF_S>(FCU_OUTLINE_MAX_POINTS);
    std::vector<FCU_POINTF_S> &buf = *pBuf;
    std::fill(buf.begin(), buf.end(), kMarkPt);
    FCU_OUTLINE_S stLine;
    std::memset(&stLine, 0x5A, sizeof stLine);
    stLine.astLine[0].pstPoints = buf.data();
    const FCU_OUTLINE_S stLineCopy = stLine;
    FCU_IMAGE_S img = {-1, -1, nullptr, nullptr, nullptr};
    FCU_PROC_OUT_S out = {0, &img, &stLine};

    const int32_t iRet = QmAlgo_FCU_Process(pv, nullptr, &q, &out);

    FCU_PROMISE(IsOneOf(iRet, {0, FCU_ERR_PARAM, FCU_ERR_NULLPTR, FCU_ERR_NOMEM}));
    FCU_PROMISE(SameBits(&q, &qCopy, sizeof q));
    FCU_PROMISE(img.iWidth == -1 && img.iHeight == -1 && img.pu8Y == nullptr);
    const bool bUntouched =
        SameBits(&stLine, &stLineCopy, sizeof stLine) &&
        std::all_of(buf.begin(), buf.end(), [](const FCU_POINTF_S &p) { return SameBits(&p, &kMarkPt, sizeof p); });
    if (iRet != 0 || !kConfigs[iCfg].bCtrl) {
        // Refused, or a handle never controlled (outlines not served yet).
        FCU_PROMISE(bUntouched);
        return 0;
    }
    FCU_PROMISE(stLine.iLineNum >= 0 && stLine.iLineNum <= FCU_OUTLINE_MAX_LINES);
    const FCU_POINTF_S *pBegin = buf.data();
    const FCU_POINTF_S *pEnd = buf.data() + buf.size();
    int64_t i64Total = 0;
    for (int32_t i = 0; i < stLine.iLineNum; i++) {
        const FCU_POLYLINE_S &l = stLine.astLine[i];
        FCU_PROMISE(l.iPointNum >= 0 && l.iPointNum <= FCU_OUTLINE_MAX_POINTS);
        const uintptr_t a = reinterpret_cast<uintptr_t>(l.pstPoints);
        FCU_PROMISE(a >= reinterpret_cast<uintptr_t>(pBegin) && a <= reinterpret_cast<uintptr_t>(pEnd));
        FCU_PROMISE((a - reinterpret_cast<uintptr_t>(pBegin)) % sizeof(FCU_POINTF_S) == 0);
        // The room left is worked out on integers before any point is read. A line that starts at
        // the very end of the buffer passes just with zero points.
        FCU_PROMISE(static_cast<int64_t>((reinterpret_cast<uintptr_t>(pEnd) - a) / sizeof(FCU_POINTF_S)) >=
                    l.iPointNum);
        for (int32_t k = 0; k < l.iPointNum; k++) {
            FCU_PROMISE(std::isfinite(l.pstPoints[k].f32X) && std::isfinite(l.pstPoints[k].f32Y));
        }
        i64Total += l.iPointNum;
    }
    // The checks above take each line alone, so two lines that both claim the full buffer would
    // pass them; the sum catches that.
    FCU_PROMISE(i64Total <= FCU_OUTLINE_MAX_POINTS);
    // A null buffer is refused.
    stLine.astLine[0].pstPoints = nullptr;
    FCU_PROMISE(QmAlgo_FCU_Process(pv, nullptr, &q, &out) == FCU_ERR_NULLPTR);
    return 0;
}
