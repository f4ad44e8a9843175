// Point transforms and point correction on configured handles kept alive
// across inputs. A transform returns 0 with a finite point or refuses with
// FCU_ERR_PARAM and writes nothing; a correction returns 0, changes nothing
// of the request but the zoom, and gives a finite point for a finite one.
#include "fuzz_common.h"

using namespace fcu_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t uSize)
{
    Input in(pData, uSize);
    void *pv = ConfiguredHandle(PickConfig(in), nullptr);
    const uint8_t u8Op = in.U8();

    if (u8Op & 1) {
        FCU_POINT_PARAM_S r{};
        r.iReserved0 = in.U8();
        r.iMountType = in.OneOf(kMounts);
        r.iReserved1 = in.U8();
        r.f32PosX = in.Fraction();
        r.f32PosY = in.Fraction();
        r.iSrcMode = in.OneOf(kViewModes);
        r.iDstMode = in.OneOf(kViewModes);
        r.iZoom = in.Small(-100, 60000);
        r.iSizeMode = in.U8() & 1 ? FCU_SIZE_MODE_MAX : in.Small(-2, 6);
        const FCU_POINT_PARAM_S rCopy = r;
        FCU_POINTF_S stOut = {-7.0f, -7.0f};
        const int32_t iRet = QmAlgo_FCU_Point_Transform(pv, &r, &stOut);
        FCU_PROMISE(SameBits(&r, &rCopy, sizeof r));
        FCU_PROMISE(iRet == 0 || iRet == FCU_ERR_PARAM);
        if (iRet == 0) {
            FCU_PROMISE(std::isfinite(stOut.f32X) && std::isfinite(stOut.f32Y));
        } else {
            FCU_PROMISE(stOut.f32X == -7.0f && stOut.f32Y == -7.0f);
        }
        FCU_PROMISE(QmAlgo_FCU_Point_Transform(pv, &r, nullptr) == FCU_ERR_NULLPTR);
        return 0;
    }

    FCU_PROC_PARAM_S q{};
    q.iReserved0 = in.U8();
    q.iMountType = in.OneOf(kMounts);
    q.iViewMode = in.OneOf(kViewModes);
    q.iPtzChannel = in.Small(-20, 20);
    q.f32Zoom = in.Fraction() * 4.0f;
    q.iOutWidth = in.Small(-16, 2048);
    q.iOutHeight = in.Small(-16, 2048);
    q.f32Angle = in.Fraction();
    q.iSizeMode = in.U8() & 1 ? FCU_SIZE_MODE_MAX : in.Small(-2, 6);
    FCU_PROC_PARAM_S qCopy = q;
    FCU_POINTF_S stIn = {in.Fraction(), in.Fraction()};
    const FCU_POINTF_S stInCopy = stIn;
    FCU_POINTF_S stOut = {-7.0f, -7.0f};
    // The input and the result may be the same record.
    FCU_POINTF_S *pstOut = (u8Op & 2) ? &stIn : &stOut;
    FCU_PROMISE(QmAlgo_FCU_CorrectPoint(pv, &q, &stIn, pstOut) == 0);
    qCopy.f32Zoom = q.f32Zoom;
    FCU_PROMISE(SameBits(&q, &qCopy, sizeof q));
    if (std::isfinite(stInCopy.f32X) && std::isfinite(stInCopy.f32Y)) {
        FCU_PROMISE(std::isfinite(pstOut->f32X) && std::isfinite(pstOut->f32Y));
    }
    if (pstOut != &stIn) {
        FCU_PROMISE(SameBits(&stIn, &stInCopy, sizeof stIn));
    }
    FCU_PROMISE(QmAlgo_FCU_CorrectPoint(pv, &q, nullptr, pstOut) == FCU_ERR_NULLPTR);
    return 0;
}
