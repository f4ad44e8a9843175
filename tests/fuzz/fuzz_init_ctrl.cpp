// Init and Ctrl records on a fresh handle per input: source sizes, table
// modes and rectangles from the fuzzer, applied one after another. Each call
// must return a documented code; a refused record leaves the geometry as it
// was; an accepted one gives a crop window inside the frame; and points
// mapped on the result are finite or refused.
#include "fuzz_common.h"

using namespace fcu_fuzz;

namespace {

constexpr int32_t kTableSideMax = 2048;

bool Finite4(const FCU_INIT_PARAM_S &p)
{
    return std::isfinite(p.f32Left) && std::isfinite(p.f32Right) && std::isfinite(p.f32Top) &&
           std::isfinite(p.f32Bottom);
}

// The rectangle rule of the header, written out independently: true when
// the call must refuse the record for its rectangle alone.
bool RectMeaningless(const FCU_INIT_PARAM_S &p, bool bInit)
{
    if (!Finite4(p)) {
        return true;
    }
    if (bInit && (p.f32Left == p.f32Right || p.f32Top == p.f32Bottom)) {
        return false;
    }
    auto bad = [](float lo, float hi) {
        if (hi < lo) {
            return true;
        }
        if (hi == lo) {
            return !(lo >= 0.0f && lo < 1.0f);
        }
        return !(lo < 1.0f && hi > 0.0f);
    };
    return bad(p.f32Left, p.f32Right) || bad(p.f32Top, p.f32Bottom);
}

// A record whose working frame may reach thousands of pixels: a table build
// for it takes seconds under the sanitizers, long enough to count as a hang.
bool MayBeLarge(const FCU_INIT_PARAM_S &st)
{
    const double d64W = std::fabs(static_cast<double>(st.f32Right) - static_cast<double>(st.f32Left));
    const double d64H = std::fabs(static_cast<double>(st.f32Bottom) - static_cast<double>(st.f32Top));
    return st.iSrcWidth > kTableSideMax || st.iSrcHeight > kTableSideMax || !(d64W * st.iSrcWidth <= kTableSideMax) ||
           !(d64H * st.iSrcHeight <= kTableSideMax);
}

FCU_INIT_PARAM_S ReadRecord(Input &in, const FCU_INIT_PARAM_S &prev)
{
    FCU_INIT_PARAM_S st = prev;
    const uint8_t u8Keep = in.U8();
    st.iReserved = in.U8();
    if (!(u8Keep & 1)) {
        // Mostly small frames, so that a table build stays cheap.
        st.iSrcWidth = in.Small(1, 128);
        st.iSrcHeight = (u8Keep & 2) ? st.iSrcWidth : in.Small(1, 128);
    }
    // Tables in a quarter of the records: each build costs far more than a check.
    st.iTableMode = (u8Keep & 4) ? in.Small(-1, 3) : ((u8Keep & 0x18) == 0x18 ? 1 : 2);
    st.f32Left = in.Fraction();
    st.f32Right = in.Fraction();
    st.f32Top = in.Fraction();
    st.f32Bottom = in.Fraction();
    st.aiReserved[in.U8() % 25] = in.I32();
    return st;
}

void CheckGeometry(void *pv, const FCU_INIT_PARAM_S &st)
{
    FCU_GEOMETRY_S g;
    FCU_PROMISE(QmAlgo_FCU_GetGeometry(pv, &g) == 0);
    FCU_PROMISE(g.iSrcWidth == st.iSrcWidth && g.iSrcHeight == st.iSrcHeight);
    FCU_PROMISE(g.iWorkWidth >= 1 && g.iWorkWidth <= 10240 && g.iWorkHeight >= 1 && g.iWorkHeight <= 10240);
    FCU_PROMISE(g.iCropX >= 0 && g.iCropX < g.iSrcWidth && g.iCropY >= 0 && g.iCropY < g.iSrcHeight);
    FCU_PROMISE(g.iCropW > 0 && g.iCropH > 0);
    FCU_PROMISE(g.iRadius > 0 && g.iRadiusUse > 0);
}

// Points on the handle as it now stands.
void MapPoints(Input &in, void *pv)
{
    const int n = in.U8() % 4;
    for (int i = 0; i < n; i++) {
        FCU_PROC_PARAM_S q{};
        q.iMountType = in.OneOf(kMounts);
        q.iViewMode = in.OneOf(kViewModes);
        q.f32Zoom = in.Fraction() * 4.0f;
        q.iSizeMode = in.U8() & 1 ? FCU_SIZE_MODE_MAX : 0;
        const FCU_POINTF_S stIn = {in.Fraction(), in.Fraction()};
        FCU_POINTF_S stOut = {-7.0f, -7.0f};
        FCU_PROMISE(QmAlgo_FCU_CorrectPoint(pv, &q, &stIn, &stOut) == 0);
        if (std::isfinite(stIn.f32X) && std::isfinite(stIn.f32Y)) {
            FCU_PROMISE(std::isfinite(stOut.f32X) && std::isfinite(stOut.f32Y));
        }

        FCU_POINT_PARAM_S r{};
        r.iMountType = q.iMountType;
        r.f32PosX = stIn.f32X;
        r.f32PosY = stIn.f32Y;
        r.iSrcMode = in.OneOf(kViewModes);
        r.iDstMode = in.OneOf(kViewModes);
        r.iZoom = in.Small(0, 40000);
        r.iSizeMode = q.iSizeMode;
        FCU_POINTF_S stPt = {-7.0f, -7.0f};
        const int32_t iRet = QmAlgo_FCU_Point_Transform(pv, &r, &stPt);
        FCU_PROMISE(iRet == 0 || iRet == FCU_ERR_PARAM);
        if (iRet == 0) {
            FCU_PROMISE(std::isfinite(stPt.f32X) && std::isfinite(stPt.f32Y));
        } else {
            FCU_PROMISE(stPt.f32X == -7.0f && stPt.f32Y == -7.0f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t uSize)
{
    Input in(pData, uSize);
    void *pv = QmAlgo_FCU_Creat(in.U8());
    FCU_PROMISE(pv != nullptr);
    FCU_INIT_PARAM_S prev{};
    prev.iSrcWidth = 64;
    prev.iSrcHeight = 64;
    bool bHasTables = false;

    const int iCalls = 1 + in.U8() % 4;
    for (int c = 0; c < iCalls && in.Left() > 0; c++) {
        const bool bInit = c == 0 || (in.U8() & 1);
        FCU_INIT_PARAM_S st = ReadRecord(in, prev);
        // Large working frames are fuzzed without tables (Ctrl: without a
        // rebuild, which would build them for a handle that has them).
        if (MayBeLarge(st)) {
            if (bInit && st.iTableMode == 1) {
                st.iTableMode = 0;
            }
            if (!bInit && st.iTableMode == 2 && bHasTables) {
                st.iTableMode = 0;
            }
        }
        FCU_GEOMETRY_S before;
        FCU_PROMISE(QmAlgo_FCU_GetGeometry(pv, &before) == 0);
        const FCU_INIT_PARAM_S stCopy = st;

        const int32_t iRet = bInit ? QmAlgo_FCU_Init(pv, &st) : QmAlgo_FCU_Ctrl(pv, &st);

        FCU_PROMISE(SameBits(&st, &stCopy, sizeof st));
        FCU_PROMISE(IsOneOf(iRet, {0, FCU_ERR_PARAM, FCU_ERR_NOMEM}));
        if (RectMeaningless(st, bInit)) {
            FCU_PROMISE(iRet == FCU_ERR_PARAM);
        }
        if (iRet == FCU_ERR_PARAM) {
            FCU_GEOMETRY_S after;
            FCU_PROMISE(QmAlgo_FCU_GetGeometry(pv, &after) == 0);
            FCU_PROMISE(SameBits(&before, &after, sizeof after));
            continue;
        }
        // Ctrl succeeds on an unconfigured handle only when it rebuilds
        // everything, which configures it.
        FCU_PROMISE(iRet == 0);
        if (bInit) {
            bHasTables = st.iTableMode == 1;
        }
        CheckGeometry(pv, st);
        MapPoints(in, pv);
        prev = st;
    }
    FCU_PROMISE(QmAlgo_FCU_Init(nullptr, &prev) == FCU_ERR_NULLPTR);
    FCU_PROMISE(QmAlgo_FCU_Ctrl(pv, nullptr) == FCU_ERR_NULLPTR);
    FCU_PROMISE(QmAlgo_FCU_Release(pv) == 0);
    return 0;
}
