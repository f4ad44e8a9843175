/*
 * Per-frame cost of the PTZ views and of their channel tables, beside the
 * plain gather of the same output bytes. Speed is only reported here, never
 * checked.
 *
 * Families (per configuration, e.g. 1080x1080):
 *   View/ptz_<mount>/<cfg>        a repeated identical PTZ request through
 *                                 QmAlgo_FCU_Process (tables of the channel
 *                                 reused); builds_per_req counts the table
 *                                 builds it did, which should be none
 *   Floor/gather/ptz_<mount>/<cfg>
 *                                 the plain gather of the view's output bytes
 *                                 through an int32 offset array: one source
 *                                 byte per output byte, the top-left
 *                                 neighbour of each bilinear sample
 *   Ratio/ptz_<mount>/<cfg>       view and floor alternated in one loop; the
 *                                 time is the view's, x_floor is view / floor
 *   Ratio/ptz_remap/ptz_<mount>/<cfg>
 *                                 the request and FCU_RemapPTZ on the same
 *                                 tables alternated; x_remap is request /
 *                                 remap, what the request adds to the render
 *   Build/ptz_full/<cfg>          FCU_BuildPTZMap, polar pass and table pass:
 *                                 the target distance alternates between two
 *                                 values 10 pixels apart
 *   Build/ptz_turn/<cfg>          FCU_BuildPTZMap, table pass only: two
 *                                 directions of the same length alternate
 *   Build/wall/<cfg>              FCU_BuildWallMap, two window centres alternate
 *   Ratio/ptz_turn/<cfg>          turn and full build alternated in one loop;
 *                                 the time is the turn's, x_full is turn / full
 *   Resize/<from>_<to>            FCU_ResizeImage alone
 *
 * Every configuration has its own handle, built on first use outside every
 * timed loop and kept until the program ends.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/fcu_context.h"
#include "kernels/fcu_kernels.h"
#include "base/fcu_numeric.h"
#include "ptz/fcu_ptz_place.h"
#include "core/fcu_geometry.h"
#include "ptz/fcu_ptz_geometry.h"
#include "ptz/fcu_ptz_map.h"
#include "ptz/fcu_ptz_render.h"
#include "scale/fcu_resize.h"
#include "fcu_bench_util.h"
#include "qm_algo_fcu.h"

#include "fcu_bench_floor.h"
#include "fcu_bench_peers.h"

/* The request of every PTZ view: 640 x 480 asked for, three quarters of the
 * height used, zoom 1, so the window and the result are 640 x 360. */
#define FCU_PTZB_OUT_W 640
#define FCU_PTZB_OUT_H 480
#define FCU_PTZB_VIEW_W 640
#define FCU_PTZB_VIEW_H 360
/* Target distance of the ceiling and desktop views, and the second distance
 * of the full build (more than 2 pixels away, so the polar cache goes). */
#define FCU_PTZB_DIST 300
#define FCU_PTZB_DIST2 310
/* Slots of the build benchmarks; the views use channels 0 to 2. */
#define FCU_PTZB_SLOT_TURN 6
#define FCU_PTZB_SLOT_FULL 7
#define FCU_PTZB_SLOT_WALL 8

typedef struct FCU_PTZB_VIEW_DEF_S {
    const char *pcName;
    int32_t iMountType;
    int32_t iChannel;
} FCU_PTZB_VIEW_DEF_S;

static const FCU_PTZB_VIEW_DEF_S g_astPtzViews[] = {
    {"ptz_ceiling", FCU_MOUNT_CEILING, 0},
    {"ptz_desktop", FCU_MOUNT_DESKTOP, 1},
    {"ptz_wall", FCU_MOUNT_WALL, 2},
};
#define FCU_PTZB_VIEW_NUM ((int32_t)(sizeof(g_astPtzViews) / sizeof(g_astPtzViews[0])))

typedef struct FCU_PTZB_CFG_DEF_S {
    const char *pcName;
    int32_t iWidth;
    int32_t iHeight;
} FCU_PTZB_CFG_DEF_S;

static const FCU_PTZB_CFG_DEF_S g_astPtzCfgs[] = {
    {"1080x1080", 1080, 1080},
    {"2048x2048", 2048, 2048},
    {"1920x1080", 1920, 1080}, /* elliptic: the float sampler */
    {"2992x2992", 2992, 2992},
};
#define FCU_PTZB_CFG_NUM ((int32_t)(sizeof(g_astPtzCfgs) / sizeof(g_astPtzCfgs[0])))

typedef struct FCU_PTZB_VIEW_S {
    FCU_PROC_PARAM_S stReq;
    size_t uOutBytes;
    std::vector<int32_t> aiOff; /* gather floor: frame offsets in output order */
    std::string strError;
    std::vector<FCU_PEER_PLANE_S> astPeer; /* the tables' positions in source pixels, per plane */
    void *pvPeerLinear;                    /* cv::remap INTER_LINEAR over them, null without OpenCV */
    std::string strPeerError;
} FCU_PTZB_VIEW_S;

typedef struct FCU_PTZB_SETUP_S {
    int32_t iReady;
    void *pvHandle;
    uint8_t *pu8Src;
    uint8_t *pu8Dst;
    size_t uSrcBytes;
    size_t uDstBytes;
    std::string strError;
    FCU_PTZB_VIEW_S astView[FCU_PTZB_VIEW_NUM];
    /* Windows of the build benchmarks, as the request path places them. */
    FCU_PTZ_WINDOW_S stWinNear; /* ceiling, distance FCU_PTZB_DIST */
    FCU_PTZ_WINDOW_S stWinFar;  /* ceiling, distance FCU_PTZB_DIST2 */
    FCU_PTZ_WINDOW_S astWinWall[2];
    std::string strBuildError;
} FCU_PTZB_SETUP_S;

static FCU_PTZB_SETUP_S g_astPtzSetup[FCU_PTZB_CFG_NUM];

static size_t FCU_PtzbImageBytes(int32_t w, int32_t h)
{
    return (size_t)w * (size_t)h + 2 * (size_t)((w + 1) >> 1) * (size_t)((h + 1) >> 1);
}

/* The target fraction that the placement turns into offset iOff from the
 * working frame's centre (it rounds half a pixel up, then truncates). */
static float FCU_PtzbPos(int32_t iWork, int32_t iHalf, int32_t iOff)
{
    return ((float)(iHalf + iOff) + 0.25f) / (float)iWork;
}

/* A ceiling or desktop request whose target lies iDirX, iDirY from the
 * circle centre; a wall request at the given fractions. */
static FCU_PROC_PARAM_S FCU_PtzbReq(const FCU_CONTEXT_S *pstCtx, int32_t iMountType, int32_t iChannel, int32_t iDirX,
                                    int32_t iDirY, float f32WallX, float f32WallY)
{
    FCU_PROC_PARAM_S stReq = {};

    stReq.iMountType = iMountType;
    stReq.iViewMode = FCU_MODE_PTZ;
    stReq.iPtzChannel = iChannel;
    stReq.f32Zoom = 1.0f;
    stReq.iOutWidth = FCU_PTZB_OUT_W;
    stReq.iOutHeight = FCU_PTZB_OUT_H;
    if (iMountType == FCU_MOUNT_WALL) {
        stReq.f32PosX = f32WallX;
        stReq.f32PosY = f32WallY;
    } else {
        stReq.f32PosX = FCU_PtzbPos(pstCtx->iWorkWidth, pstCtx->iHalfWidth, iDirX);
        stReq.f32PosY = FCU_PtzbPos(pstCtx->iWorkHeight, pstCtx->iHalfHeight, iDirY);
    }
    return stReq;
}

/* The window the request path gives a request, or an error text. The window
 * must fit as placed: the benchmarks time the placed window, not a pulled-in one. */
static std::string FCU_PtzbPlace(FCU_CONTEXT_S *pstCtx, const FCU_PROC_PARAM_S *pstReq, FCU_PTZ_WINDOW_S *pstWin,
                                 int32_t *piDirX, int32_t *piDirY)
{
    const int32_t iMountIdx = FCU_MountIndexOf(pstReq->iMountType);
    FCU_WINDOW_SIZE_S stSize;
    FCU_VIEW_REQ_S stView = {};

    FCU_CalcWindowSizes(pstCtx, pstReq, &stSize);
    if (FCU_PlacePTZWindow(pstCtx, pstReq, &stSize, &stView) != 0) {
        return "window not placed";
    }
    pstWin->iX = stView.iPtzX;
    pstWin->iY = stView.iPtzY;
    pstWin->iW = stView.iPtzW;
    pstWin->iH = stView.iPtzH;
    if (piDirX != NULL) {
        *piDirX = stView.iDirX;
        *piDirY = stView.iDirY;
    }
    if (pstWin->iW != FCU_PTZB_VIEW_W || pstWin->iH != FCU_PTZB_VIEW_H) {
        return "window is not 640 x 360";
    }
    const int32_t iFit = stView.pstPtzMount->pfnFit(pstCtx, pstWin, iMountIdx);
    return iFit == 0 ? "" : "window does not fit the circle";
}

/* One PTZ frame as a caller hands it: a fresh contiguous source record. */
static int32_t FCU_PtzbProcess(const FCU_PTZB_SETUP_S *pstSetup, const FCU_PTZB_CFG_DEF_S *pstCfg,
                               const FCU_PROC_PARAM_S *pstReq)
{
    FCU_IMAGE_S stSrc = {pstCfg->iWidth, pstCfg->iHeight, pstSetup->pu8Src, NULL, NULL};
    FCU_IMAGE_S stDst = {0, 0, pstSetup->pu8Dst, NULL, NULL};
    FCU_PROC_OUT_S stOut = {0, &stDst, NULL};

    return QmAlgo_FCU_Process(pstSetup->pvHandle, &stSrc, pstReq, &stOut);
}

/* Where one plane of the contiguous source lies and how table positions map
 * into it, as the renderer sets it up. */
typedef struct FCU_PTZB_PLANE_S {
    int32_t iBase;
    int32_t iStride;
    int32_t iRows;
    int32_t iRow0;
    float f32Sx;
    float f32Sy;
    float f32Ox;
} FCU_PTZB_PLANE_S;

static int32_t FCU_PtzbClamp(int64_t i64V, int32_t iMax)
{
    return i64V < 0 ? 0 : (i64V > iMax ? iMax : (int32_t)i64V);
}

/* The gather offsets of one plane: the top-left neighbour of every sample,
 * located with the kernel's own arithmetic. Also checks that every byte the
 * view wrote lies within the 2 x 2 neighbourhood found (one below its
 * minimum allowed for rounding); returns the count of bytes that do not. */
static int64_t FCU_PtzbAppendPlane(std::vector<int32_t> &aiOff, const FCU_PTZB_PLANE_S *pstPlane,
                                   const FCU_SUBPIX_S *pstMap, int32_t iCount, const uint8_t *pu8Src,
                                   const uint8_t *pu8View)
{
    const int32_t iLastCol = pstPlane->iStride - 1;
    const int32_t iLastRow = pstPlane->iRows - 1;
    int64_t i64Bad = 0;
    int32_t i;

    for (i = 0; i < iCount; i++) {
        const float x = ((float)pstMap[i].u16X * pstPlane->f32Sx) * 0.125f + pstPlane->f32Ox;
        const float y = ((float)pstMap[i].u16Y * pstPlane->f32Sy) * 0.125f;
        const int32_t xi = FCU_TruncF(x);
        const int32_t yi = FCU_TruncF(y);
        const int64_t i64Row = (int64_t)pstPlane->iRow0 + yi;
        const int32_t iCol0 = FCU_PtzbClamp(xi, iLastCol);
        const int32_t iCol1 = FCU_PtzbClamp((int64_t)xi + 1, iLastCol);
        const int32_t iOff0 = pstPlane->iBase + FCU_PtzbClamp(i64Row, iLastRow) * pstPlane->iStride;
        const int32_t iOff1 = pstPlane->iBase + FCU_PtzbClamp(i64Row + 1, iLastRow) * pstPlane->iStride;
        const uint8_t au8P[4] = {pu8Src[iOff0 + iCol0], pu8Src[iOff0 + iCol1], pu8Src[iOff1 + iCol0],
                                 pu8Src[iOff1 + iCol1]};
        int32_t iMin = 255;
        int32_t iMax = 0;
        int32_t k;

        for (k = 0; k < 4; k++) {
            iMin = au8P[k] < iMin ? au8P[k] : iMin;
            iMax = au8P[k] > iMax ? au8P[k] : iMax;
        }
        if ((int32_t)pu8View[aiOff.size()] < iMin - 1 || (int32_t)pu8View[aiOff.size()] > iMax) {
            i64Bad++;
        }
        aiOff.push_back(iOff0 + iCol0);
    }
    return i64Bad;
}

/* First request of a view (its tables are built), then the floor's offsets
 * from the channel's tables. */
static void FCU_PtzbSetupView(FCU_PTZB_SETUP_S *pstSetup, const FCU_PTZB_CFG_DEF_S *pstCfg, int32_t iView)
{
    const FCU_PTZB_VIEW_DEF_S *pstDef = &g_astPtzViews[iView];
    FCU_PTZB_VIEW_S *pstView = &pstSetup->astView[iView];
    FCU_CONTEXT_S *pstCtx = (FCU_CONTEXT_S *)pstSetup->pvHandle;
    const FCU_PTZ_SLOT_S *pstSlot = &pstCtx->astPtzSlot[pstDef->iChannel % FCU_PTZ_SLOT_NUM];
    const int32_t iLuma = pstCfg->iWidth * pstCfg->iHeight;
    const int32_t w = FCU_PTZB_VIEW_W;
    const int32_t h = FCU_PTZB_VIEW_H;
    FCU_PTZ_WINDOW_S stWin;
    FCU_PTZB_PLANE_S stY;
    FCU_PTZB_PLANE_S stC;
    std::vector<uint8_t> au8View;
    int64_t i64Bad = 0;
    int32_t iDirX = 0;
    int32_t iDirY = 0;
    int32_t iRet;
    int32_t i;

    pstView->stReq = FCU_PtzbReq(pstCtx, pstDef->iMountType, pstDef->iChannel, FCU_PTZB_DIST, 0, 0.5f, 0.5f);
    pstView->uOutBytes = FCU_PtzbImageBytes(w, h);
    pstView->strError = FCU_PtzbPlace(pstCtx, &pstView->stReq, &stWin, &iDirX, &iDirY);
    if (!pstView->strError.empty()) {
        return;
    }
    if (pstDef->iMountType != FCU_MOUNT_WALL && (iDirX != FCU_PTZB_DIST || iDirY != 0)) {
        pstView->strError = "target not placed at the intended direction";
        return;
    }
    std::memset(pstSetup->pu8Dst, 0, pstSetup->uDstBytes);
    iRet = FCU_PtzbProcess(pstSetup, pstCfg, &pstView->stReq);
    if (iRet != 0) {
        pstView->strError = "QmAlgo_FCU_Process returned " + std::to_string(iRet);
        return;
    }
    if (pstSlot->pstMapY == NULL || pstSlot->iWidth != w || pstSlot->iHeight != h) {
        pstView->strError = "the channel holds no 640 x 360 tables";
        return;
    }
    au8View.assign(pstSetup->pu8Dst, pstSetup->pu8Dst + pstView->uOutBytes);

    float f32Sx;
    float f32Sy;
    FCU_CropScale(pstCtx, &f32Sx, &f32Sy);
    stY.iBase = 0;
    stY.iStride = pstCfg->iWidth;
    stY.iRows = pstCfg->iHeight;
    stY.iRow0 = pstCtx->iCropY;
    stY.f32Sx = f32Sx;
    stY.f32Sy = f32Sy;
    stY.f32Ox = (float)pstCtx->iCropX;
    stC = stY;
    stC.iStride = (pstCfg->iWidth + 1) >> 1;
    stC.iRows = (pstCfg->iHeight + 1) >> 1;
    stC.iRow0 = pstCtx->iCropY / 2;
    stC.f32Ox = (float)(pstCtx->iCropX >> 1);

    pstView->aiOff.reserve(pstView->uOutBytes);
    i64Bad += FCU_PtzbAppendPlane(pstView->aiOff, &stY, pstSlot->pstMapY, w * h, pstSetup->pu8Src, au8View.data());
    for (i = 0; i < 2; i++) {
        /* U, then V: the contiguous frame's planes, the same chroma table. */
        stC.iBase = i == 0 ? iLuma : iLuma + iLuma / 4;
        i64Bad += FCU_PtzbAppendPlane(pstView->aiOff, &stC, pstSlot->pstMapC, (w >> 1) * (h >> 1), pstSetup->pu8Src,
                                      au8View.data());
    }
    if (pstView->aiOff.size() != pstView->uOutBytes) {
        pstView->strError = "floor offsets do not cover the output";
    } else if (i64Bad != 0) {
        pstView->strError = std::to_string(i64Bad) + " view bytes lie outside the neighbourhood the floor reads";
    }

    /* The peer: the sampler's own source positions as float maps (cv::remap
     * quantises them to 1/32 pixel), one plane each, the same output. */
    pstView->astPeer.assign(3, FCU_PEER_PLANE_S());
    for (i = 0; i < 3; i++) {
        FCU_PEER_PLANE_S &p = pstView->astPeer[i];
        const FCU_PTZB_PLANE_S *pstP = i == 0 ? &stY : &stC;
        const FCU_SUBPIX_S *pstMap = i == 0 ? pstSlot->pstMapY : pstSlot->pstMapC;
        const int32_t iN = i == 0 ? w * h : (w >> 1) * (h >> 1);
        const size_t uBase = i == 0 ? 0 : (size_t)iLuma + (size_t)(i - 1) * (size_t)(iLuma / 4);
        p.pu8Src = pstSetup->pu8Src + uBase;
        p.iSrcW = pstP->iStride;
        p.iSrcH = pstP->iRows;
        p.pu8Dst = pstSetup->pu8Dst + (i == 0 ? 0 : (size_t)w * h + (size_t)(i - 1) * (size_t)((w >> 1) * (h >> 1)));
        p.iDstW = i == 0 ? w : w >> 1;
        p.iDstH = i == 0 ? h : h >> 1;
        for (int32_t k = 0; k < iN; k++) {
            p.af32X.push_back(((float)pstMap[k].u16X * pstP->f32Sx) * 0.125f + pstP->f32Ox);
            p.af32Y.push_back(((float)pstMap[k].u16Y * pstP->f32Sy) * 0.125f + (float)pstP->iRow0);
        }
    }
    pstView->pvPeerLinear = FCU_PeerRemapMake(pstView->astPeer, true, &pstView->strPeerError);
}

static FCU_PTZB_SETUP_S *FCU_PtzbSetup(int32_t iCfg)
{
    FCU_PTZB_SETUP_S *pstSetup = &g_astPtzSetup[iCfg];
    const FCU_PTZB_CFG_DEF_S *pstCfg = &g_astPtzCfgs[iCfg];
    FCU_INIT_PARAM_S stParam = {};
    FCU_CONTEXT_S *pstCtx;
    const size_t uLuma = (size_t)pstCfg->iWidth * (size_t)pstCfg->iHeight;
    int32_t iRet;
    int32_t v;

    if (pstSetup->iReady) {
        return pstSetup;
    }
    pstSetup->iReady = 1;
    stParam.iSrcWidth = pstCfg->iWidth;
    stParam.iSrcHeight = pstCfg->iHeight;
    stParam.iTableMode = 1;
    stParam.f32Left = 0.0f;
    stParam.f32Right = 1.0f;
    stParam.f32Top = 0.0f;
    stParam.f32Bottom = 1.0f;
    pstSetup->pvHandle = QmAlgo_FCU_Creat(1);
    if (pstSetup->pvHandle == NULL) {
        pstSetup->strError = "QmAlgo_FCU_Creat failed";
        return pstSetup;
    }
    iRet = QmAlgo_FCU_Init(pstSetup->pvHandle, &stParam);
    if (iRet != 0) {
        pstSetup->strError = "QmAlgo_FCU_Init returned " + std::to_string(iRet);
        return pstSetup;
    }
    pstCtx = (FCU_CONTEXT_S *)pstSetup->pvHandle;
    pstSetup->uSrcBytes = uLuma + 2 * (uLuma / 4);
    pstSetup->uDstBytes = FCU_PtzbImageBytes(FCU_PTZB_VIEW_W, FCU_PTZB_VIEW_H);
    pstSetup->pu8Src = FCU_BenchAlloc(pstSetup->uSrcBytes);
    pstSetup->pu8Dst = FCU_BenchAlloc(pstSetup->uDstBytes);
    if (pstSetup->pu8Src == NULL || pstSetup->pu8Dst == NULL) {
        pstSetup->strError = "out of memory";
        return pstSetup;
    }
    FCU_BenchFillRandom(pstSetup->pu8Src, pstSetup->uSrcBytes, 0x50545a00u + (uint64_t)iCfg);
    for (v = 0; v < FCU_PTZB_VIEW_NUM; v++) {
        FCU_PtzbSetupView(pstSetup, pstCfg, v);
    }

    /* The windows the builds alternate between. */
    const FCU_PROC_PARAM_S stNear = FCU_PtzbReq(pstCtx, FCU_MOUNT_CEILING, 0, FCU_PTZB_DIST, 0, 0.0f, 0.0f);
    const FCU_PROC_PARAM_S stFar = FCU_PtzbReq(pstCtx, FCU_MOUNT_CEILING, 0, FCU_PTZB_DIST2, 0, 0.0f, 0.0f);
    const FCU_PROC_PARAM_S stTurned = FCU_PtzbReq(pstCtx, FCU_MOUNT_CEILING, 0, 0, FCU_PTZB_DIST, 0.0f, 0.0f);
    const FCU_PROC_PARAM_S stWall0 = FCU_PtzbReq(pstCtx, FCU_MOUNT_WALL, 0, 0, 0, 0.45f, 0.5f);
    const FCU_PROC_PARAM_S stWall1 = FCU_PtzbReq(pstCtx, FCU_MOUNT_WALL, 0, 0, 0, 0.55f, 0.5f);
    FCU_PTZ_WINDOW_S stWinTurned;
    std::string strErr = FCU_PtzbPlace(pstCtx, &stNear, &pstSetup->stWinNear, NULL, NULL);
    if (strErr.empty()) {
        strErr = FCU_PtzbPlace(pstCtx, &stFar, &pstSetup->stWinFar, NULL, NULL);
    }
    if (strErr.empty()) {
        strErr = FCU_PtzbPlace(pstCtx, &stTurned, &stWinTurned, NULL, NULL);
        if (strErr.empty() && std::memcmp(&stWinTurned, &pstSetup->stWinNear, sizeof(stWinTurned)) != 0) {
            strErr = "a turned target is placed in another window";
        }
    }
    if (strErr.empty()) {
        strErr = FCU_PtzbPlace(pstCtx, &stWall0, &pstSetup->astWinWall[0], NULL, NULL);
    }
    if (strErr.empty()) {
        strErr = FCU_PtzbPlace(pstCtx, &stWall1, &pstSetup->astWinWall[1], NULL, NULL);
        if (strErr.empty() && pstSetup->astWinWall[0].iX == pstSetup->astWinWall[1].iX &&
            pstSetup->astWinWall[0].iY == pstSetup->astWinWall[1].iY) {
            strErr = "the two wall windows have one centre";
        }
    }
    pstSetup->strBuildError = strErr;
    return pstSetup;
}

static void FCU_PtzbRelease(void)
{
    int32_t c;

    for (c = 0; c < FCU_PTZB_CFG_NUM; c++) {
        FCU_PTZB_SETUP_S *pstSetup = &g_astPtzSetup[c];
        if (pstSetup->pvHandle != NULL) {
            QmAlgo_FCU_Release(pstSetup->pvHandle);
        }
        std::free(pstSetup->pu8Src);
        std::free(pstSetup->pu8Dst);
        for (FCU_PTZB_VIEW_S &stView : pstSetup->astView) {
            FCU_PeerRemapFree(stView.pvPeerLinear);
            stView.pvPeerLinear = NULL;
        }
        pstSetup->pvHandle = NULL;
        pstSetup->pu8Src = NULL;
        pstSetup->pu8Dst = NULL;
    }
}

static FCU_PTZB_SETUP_S *FCU_PtzbPrepareView(benchmark::State &state, int32_t iCfg, int32_t iView)
{
    FCU_PTZB_SETUP_S *pstSetup = FCU_PtzbSetup(iCfg);

    if (!pstSetup->strError.empty()) {
        state.SkipWithError(pstSetup->strError.c_str());
        return NULL;
    }
    if (iView >= 0 && !pstSetup->astView[iView].strError.empty()) {
        state.SkipWithError(pstSetup->astView[iView].strError.c_str());
        return NULL;
    }
    return pstSetup;
}

static FCU_PTZB_SETUP_S *FCU_PtzbPrepareBuild(benchmark::State &state, int32_t iCfg)
{
    FCU_PTZB_SETUP_S *pstSetup = FCU_PtzbPrepareView(state, iCfg, -1);

    if (pstSetup != NULL && !pstSetup->strBuildError.empty()) {
        state.SkipWithError(pstSetup->strBuildError.c_str());
        return NULL;
    }
    return pstSetup;
}

/*
 * Counts the table builds of a channel while a request repeats. A marker
 * is planted in the channel's first luma entry (its x moved by 1/8 pixel,
 * which no build writes there, since a build rewrites every entry from the
 * geometry): a build of the tables, with or without the polar pass, wipes
 * it out, and so does a move of the tables. The check is one compare per
 * request; the marker is taken out again when the loop ends.
 */
typedef struct FCU_PTZB_BUILD_PROBE_S {
    FCU_PTZ_SLOT_S *pstSlot;
    const FCU_SUBPIX_S *pstMap;
    FCU_SUBPIX_S stMarker;
    int64_t i64Builds;
} FCU_PTZB_BUILD_PROBE_S;

static void FCU_PtzbProbePlant(FCU_PTZB_BUILD_PROBE_S *pstProbe)
{
    pstProbe->pstMap = pstProbe->pstSlot->pstMapY;
    pstProbe->pstSlot->pstMapY[0].u16X ^= 1;
    pstProbe->stMarker = pstProbe->pstSlot->pstMapY[0];
}

static void FCU_PtzbProbeStart(FCU_PTZB_BUILD_PROBE_S *pstProbe, FCU_PTZB_SETUP_S *pstSetup, int32_t iView)
{
    FCU_CONTEXT_S *pstCtx = (FCU_CONTEXT_S *)pstSetup->pvHandle;

    pstProbe->pstSlot = &pstCtx->astPtzSlot[g_astPtzViews[iView].iChannel % FCU_PTZ_SLOT_NUM];
    pstProbe->i64Builds = 0;
    FCU_PtzbProbePlant(pstProbe);
}

static inline void FCU_PtzbProbeCheck(FCU_PTZB_BUILD_PROBE_S *pstProbe)
{
    const FCU_SUBPIX_S *pstMap = pstProbe->pstSlot->pstMapY;

    if (pstMap != pstProbe->pstMap || pstMap[0].u16X != pstProbe->stMarker.u16X ||
        pstMap[0].u16Y != pstProbe->stMarker.u16Y) {
        pstProbe->i64Builds++;
        FCU_PtzbProbePlant(pstProbe);
    }
}

static void FCU_PtzbProbeEnd(benchmark::State &state, FCU_PTZB_BUILD_PROBE_S *pstProbe)
{
    FCU_PtzbProbeCheck(pstProbe);
    pstProbe->pstSlot->pstMapY[0].u16X ^= 1;
    state.counters["builds_per_req"] =
        benchmark::Counter((double)pstProbe->i64Builds, benchmark::Counter::kAvgIterations);
}

static void FCU_PtzbSetBytes(benchmark::State &state, size_t uBytes)
{
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)uBytes);
    state.counters["out_bytes"] = benchmark::Counter((double)uBytes);
}

/* The repeated identical request: the channel's tables are reused. */
static void FCU_PtzbView(benchmark::State &state, int32_t iCfg, int32_t iView)
{
    FCU_PTZB_SETUP_S *pstSetup = FCU_PtzbPrepareView(state, iCfg, iView);
    FCU_PTZB_BUILD_PROBE_S stProbe;
    int32_t iRet = 0;

    if (pstSetup == NULL) {
        return;
    }
    const FCU_PROC_PARAM_S *pstReq = &pstSetup->astView[iView].stReq;
    FCU_PtzbProbeStart(&stProbe, pstSetup, iView);
    for (auto _ : state) {
        iRet |= FCU_PtzbProcess(pstSetup, &g_astPtzCfgs[iCfg], pstReq);
        FCU_PtzbProbeCheck(&stProbe);
        benchmark::DoNotOptimize(iRet);
        benchmark::ClobberMemory();
    }
    FCU_PtzbProbeEnd(state, &stProbe);
    if (iRet != 0) {
        state.SkipWithError("QmAlgo_FCU_Process failed");
        return;
    }
    FCU_PtzbSetBytes(state, pstSetup->astView[iView].uOutBytes);
    state.SetLabel("repeated identical request, tables reused");
}

static void FCU_PtzbFloor(benchmark::State &state, int32_t iCfg, int32_t iView)
{
    FCU_PTZB_SETUP_S *pstSetup = FCU_PtzbPrepareView(state, iCfg, iView);

    if (pstSetup == NULL) {
        return;
    }
    const std::vector<int32_t> &aiOff = pstSetup->astView[iView].aiOff;
    for (auto _ : state) {
        FCU_BenchGatherFloor(pstSetup->pu8Src, aiOff.data(), pstSetup->pu8Dst, (ptrdiff_t)aiOff.size());
        benchmark::DoNotOptimize(pstSetup->pu8Dst);
        benchmark::ClobberMemory();
    }
    FCU_PtzbSetBytes(state, aiOff.size());
    state.SetLabel("gather, one byte per output byte");
}

static void FCU_PtzbRatio(benchmark::State &state, int32_t iCfg, int32_t iView)
{
    FCU_PTZB_SETUP_S *pstSetup = FCU_PtzbPrepareView(state, iCfg, iView);
    FCU_PTZB_BUILD_PROBE_S stProbe;
    int32_t iRet = 0;

    if (pstSetup == NULL) {
        return;
    }
    const FCU_PTZB_VIEW_S *pstView = &pstSetup->astView[iView];
    FCU_PtzbProbeStart(&stProbe, pstSetup, iView);
    FCU_BenchPaired(
        state,
        [&]() {
            iRet |= FCU_PtzbProcess(pstSetup, &g_astPtzCfgs[iCfg], &pstView->stReq);
            FCU_PtzbProbeCheck(&stProbe);
            benchmark::DoNotOptimize(iRet);
            benchmark::ClobberMemory();
        },
        [&]() {
            FCU_BenchGatherFloor(pstSetup->pu8Src, pstView->aiOff.data(), pstSetup->pu8Dst,
                                 (ptrdiff_t)pstView->aiOff.size());
            benchmark::DoNotOptimize(pstSetup->pu8Dst);
            benchmark::ClobberMemory();
        },
        "floor");
    FCU_PtzbProbeEnd(state, &stProbe);
    if (iRet != 0) {
        state.SkipWithError("QmAlgo_FCU_Process failed");
        return;
    }
    FCU_PtzbSetBytes(state, pstView->uOutBytes);
    state.SetLabel("time: repeated request; floor: gather");
}

/* The request beside cv::remap INTER_LINEAR over the same positions
 * (x_cv_linear is request / peer), or beside itself with the portable
 * kernels forced (x_portable). */
static void FCU_PtzbPeer(benchmark::State &state, int32_t iCfg, int32_t iView, int32_t iPortable)
{
    FCU_PTZB_SETUP_S *pstSetup = FCU_PtzbPrepareView(state, iCfg, iView);
    int32_t iRet = 0;

    if (pstSetup == NULL) {
        return;
    }
    const FCU_PTZB_VIEW_S *pstView = &pstSetup->astView[iView];
    if (!iPortable && pstView->pvPeerLinear == NULL) {
        state.SkipWithError(pstView->strPeerError.c_str());
        return;
    }
    FCU_BenchPaired(
        state,
        [&]() {
            iRet |= FCU_PtzbProcess(pstSetup, &g_astPtzCfgs[iCfg], &pstView->stReq);
            benchmark::DoNotOptimize(iRet);
            benchmark::ClobberMemory();
        },
        [&]() {
            if (iPortable) {
                FCU_ForcePortableKernels(1);
                iRet |= FCU_PtzbProcess(pstSetup, &g_astPtzCfgs[iCfg], &pstView->stReq);
                FCU_ForcePortableKernels(0);
            } else {
                FCU_PeerRemapRun(pstView->pvPeerLinear);
            }
            benchmark::DoNotOptimize(pstSetup->pu8Dst);
            benchmark::ClobberMemory();
        },
        iPortable ? "portable" : "cv_linear");
    if (iRet != 0) {
        state.SkipWithError("QmAlgo_FCU_Process failed");
        return;
    }
    FCU_PtzbSetBytes(state, pstView->uOutBytes);
    state.SetLabel(iPortable ? "time: request; other: request, portable kernels"
                             : "time: request; other: cv::remap INTER_LINEAR 16SC2");
}

/* The request against the bare render through the same tables. */
static void FCU_PtzbRatioRemap(benchmark::State &state, int32_t iCfg, int32_t iView)
{
    FCU_PTZB_SETUP_S *pstSetup = FCU_PtzbPrepareView(state, iCfg, iView);
    const FCU_PTZB_CFG_DEF_S *pstCfg = &g_astPtzCfgs[iCfg];
    FCU_PTZB_BUILD_PROBE_S stProbe;
    int32_t iRet = 0;

    if (pstSetup == NULL) {
        return;
    }
    const FCU_PTZB_VIEW_S *pstView = &pstSetup->astView[iView];
    const FCU_CONTEXT_S *pstCtx = (const FCU_CONTEXT_S *)pstSetup->pvHandle;
    const int32_t iLuma = pstCfg->iWidth * pstCfg->iHeight;
    const FCU_IMAGE_S stSrc = {pstCfg->iWidth, pstCfg->iHeight, pstSetup->pu8Src, pstSetup->pu8Src + iLuma,
                               pstSetup->pu8Src + iLuma + iLuma / 4};
    uint8_t *pu8U = pstSetup->pu8Dst + FCU_PTZB_VIEW_W * FCU_PTZB_VIEW_H;
    FCU_IMAGE_S stTarget = {0, 0, pstSetup->pu8Dst, pu8U, pu8U + (FCU_PTZB_VIEW_W / 2) * (FCU_PTZB_VIEW_H / 2)};
    FCU_PtzbProbeStart(&stProbe, pstSetup, iView);
    const FCU_PTZ_SLOT_S *pstSlot = stProbe.pstSlot;
    FCU_BenchPaired(
        state,
        [&]() {
            iRet |= FCU_PtzbProcess(pstSetup, pstCfg, &pstView->stReq);
            FCU_PtzbProbeCheck(&stProbe);
            benchmark::DoNotOptimize(iRet);
            benchmark::ClobberMemory();
        },
        [&]() {
            iRet |= FCU_RemapPTZ(pstCtx, pstSlot, &stSrc, &stTarget);
            benchmark::DoNotOptimize(iRet);
            benchmark::ClobberMemory();
        },
        "remap");
    FCU_PtzbProbeEnd(state, &stProbe);
    if (iRet != 0) {
        state.SkipWithError("QmAlgo_FCU_Process or FCU_RemapPTZ failed");
        return;
    }
    FCU_PtzbSetBytes(state, pstView->uOutBytes);
    state.SetLabel("time: repeated request; remap: FCU_RemapPTZ on the same tables");
}

/* The build benchmarks: each call is one build, the key alternating between
 * two requests so that no call can return at once. */
typedef struct FCU_PTZB_BUILDER_S {
    FCU_CONTEXT_S *pstCtx;
    int32_t iSlot;
    FCU_PTZ_WINDOW_S astWin[2];
    int32_t aiDirX[2];
    int32_t aiDirY[2];
    int32_t iWall;
    int64_t i64Calls;
} FCU_PTZB_BUILDER_S;

enum { FCU_PTZB_BUILD_FULL = 0, FCU_PTZB_BUILD_TURN, FCU_PTZB_BUILD_WALL };

static FCU_PTZB_BUILDER_S FCU_PtzbBuilder(FCU_PTZB_SETUP_S *pstSetup, int32_t iKind)
{
    FCU_PTZB_BUILDER_S stB = {};

    stB.pstCtx = (FCU_CONTEXT_S *)pstSetup->pvHandle;
    if (iKind == FCU_PTZB_BUILD_WALL) {
        stB.iSlot = FCU_PTZB_SLOT_WALL;
        stB.iWall = 1;
        stB.astWin[0] = pstSetup->astWinWall[0];
        stB.astWin[1] = pstSetup->astWinWall[1];
    } else if (iKind == FCU_PTZB_BUILD_TURN) {
        /* One window, two directions of one length: the polar cache holds. */
        stB.iSlot = FCU_PTZB_SLOT_TURN;
        stB.astWin[0] = pstSetup->stWinNear;
        stB.astWin[1] = pstSetup->stWinNear;
        stB.aiDirX[0] = FCU_PTZB_DIST;
        stB.aiDirY[1] = FCU_PTZB_DIST;
    } else {
        /* Two distances 10 pixels apart: the polar cache is recomputed. */
        stB.iSlot = FCU_PTZB_SLOT_FULL;
        stB.astWin[0] = pstSetup->stWinNear;
        stB.astWin[1] = pstSetup->stWinFar;
        stB.aiDirX[0] = FCU_PTZB_DIST;
        stB.aiDirX[1] = FCU_PTZB_DIST2;
    }
    return stB;
}

static int32_t FCU_PtzbBuildOnce(FCU_PTZB_BUILDER_S *pstB)
{
    const int32_t k = (int32_t)(pstB->i64Calls++ & 1);

    if (pstB->iWall) {
        return FCU_BuildWallMap(pstB->pstCtx, pstB->iSlot, &pstB->astWin[k], FCU_MOUNT_IDX_WALL);
    }
    return FCU_BuildPTZMap(pstB->pstCtx, pstB->iSlot, &pstB->astWin[k], FCU_MOUNT_IDX_CEILING, pstB->aiDirX[k],
                           pstB->aiDirY[k]);
}

/* Polar passes of a run: the slot's cached distance changes only when one ran. */
typedef struct FCU_PTZB_POLAR_PROBE_S {
    const FCU_PTZ_SLOT_S *pstSlot;
    float f32Last;
    int64_t i64Passes;
} FCU_PTZB_POLAR_PROBE_S;

static inline void FCU_PtzbPolarCheck(FCU_PTZB_POLAR_PROBE_S *pstProbe)
{
    if (pstProbe->pstSlot->f32PolarDist != pstProbe->f32Last) {
        pstProbe->f32Last = pstProbe->pstSlot->f32PolarDist;
        pstProbe->i64Passes++;
    }
}

static const char *FCU_PtzbBuildLabel(int32_t iKind)
{
    switch (iKind) {
    case FCU_PTZB_BUILD_FULL:
        return "ceiling table build, polar pass + table pass (distance 300 / 310 alternately)";
    case FCU_PTZB_BUILD_TURN:
        return "ceiling table build, table pass only (direction (300,0) / (0,300) alternately)";
    default:
        return "wall table build (two window centres alternately)";
    }
}

static void FCU_PtzbBuild(benchmark::State &state, int32_t iCfg, int32_t iKind)
{
    FCU_PTZB_SETUP_S *pstSetup = FCU_PtzbPrepareBuild(state, iCfg);
    int32_t iRet = 0;

    if (pstSetup == NULL) {
        return;
    }
    FCU_PTZB_BUILDER_S stB = FCU_PtzbBuilder(pstSetup, iKind);
    /* The first build takes the slot's blocks; it is not timed. */
    iRet |= FCU_PtzbBuildOnce(&stB);
    FCU_PTZB_POLAR_PROBE_S stPolar = {&stB.pstCtx->astPtzSlot[stB.iSlot],
                                      stB.pstCtx->astPtzSlot[stB.iSlot].f32PolarDist, 0};
    for (auto _ : state) {
        iRet |= FCU_PtzbBuildOnce(&stB);
        FCU_PtzbPolarCheck(&stPolar);
        benchmark::DoNotOptimize(iRet);
        benchmark::ClobberMemory();
    }
    if (iRet != 0) {
        state.SkipWithError("table build failed");
        return;
    }
    if (!stB.iWall) {
        state.counters["polar_per_build"] =
            benchmark::Counter((double)stPolar.i64Passes, benchmark::Counter::kAvgIterations);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * FCU_PTZB_VIEW_W * FCU_PTZB_VIEW_H);
    state.SetLabel(FCU_PtzbBuildLabel(iKind));
}

/* Turn and full build in one loop: time the turn's, x_full turn / full. */
static void FCU_PtzbRatioTurn(benchmark::State &state, int32_t iCfg)
{
    FCU_PTZB_SETUP_S *pstSetup = FCU_PtzbPrepareBuild(state, iCfg);
    int32_t iRet = 0;

    if (pstSetup == NULL) {
        return;
    }
    FCU_PTZB_BUILDER_S stTurn = FCU_PtzbBuilder(pstSetup, FCU_PTZB_BUILD_TURN);
    FCU_PTZB_BUILDER_S stFull = FCU_PtzbBuilder(pstSetup, FCU_PTZB_BUILD_FULL);
    iRet |= FCU_PtzbBuildOnce(&stTurn);
    iRet |= FCU_PtzbBuildOnce(&stFull);
    FCU_BenchPaired(
        state,
        [&]() {
            iRet |= FCU_PtzbBuildOnce(&stTurn);
            benchmark::DoNotOptimize(iRet);
            benchmark::ClobberMemory();
        },
        [&]() {
            iRet |= FCU_PtzbBuildOnce(&stFull);
            benchmark::DoNotOptimize(iRet);
            benchmark::ClobberMemory();
        },
        "full");
    if (iRet != 0) {
        state.SkipWithError("table build failed");
        return;
    }
    state.SetLabel("time: turn (table pass); full: polar pass + table pass");
}

/* The scaler alone, on seeded planes. */
static void FCU_PtzbResize(benchmark::State &state, int32_t iSrcW, int32_t iSrcH, int32_t iDstW, int32_t iDstH,
                           int32_t iPeer)
{
    const size_t uSrcBytes = FCU_PtzbImageBytes(iSrcW, iSrcH);
    const size_t uDstBytes = FCU_PtzbImageBytes(iDstW, iDstH);
    const size_t uSrcC = (size_t)((iSrcW + 1) >> 1) * (size_t)((iSrcH + 1) >> 1);
    const size_t uDstC = (size_t)((iDstW + 1) >> 1) * (size_t)((iDstH + 1) >> 1);
    uint8_t *pu8Src = FCU_BenchAlloc(uSrcBytes);
    uint8_t *pu8Dst = FCU_BenchAlloc(uDstBytes);
    int32_t iRet = 0;

    if (pu8Src == NULL || pu8Dst == NULL) {
        std::free(pu8Src);
        std::free(pu8Dst);
        state.SkipWithError("out of memory");
        return;
    }
    FCU_BenchFillRandom(pu8Src, uSrcBytes, 0x52535a00u);
    std::memset(pu8Dst, 0, uDstBytes);
    const FCU_IMAGE_S stSrc = {iSrcW, iSrcH, pu8Src, pu8Src + (size_t)iSrcW * iSrcH,
                               pu8Src + (size_t)iSrcW * iSrcH + uSrcC};
    FCU_IMAGE_S stDst = {0, 0, pu8Dst, pu8Dst + (size_t)iDstW * iDstH, pu8Dst + (size_t)iDstW * iDstH + uDstC};
    auto fnOurs = [&]() {
        iRet |= FCU_ResizeImage(&stSrc, &stDst, iDstW, iDstH, nullptr);
        benchmark::DoNotOptimize(iRet);
        benchmark::ClobberMemory();
    };
    if (iPeer == 0) {
        for (auto _ : state) {
            fnOurs();
        }
    } else if (iPeer == 1 && !FCU_PeerHaveLibyuv()) {
        state.SkipWithError("built without libyuv");
    } else {
        FCU_BenchPaired(
            state, fnOurs,
            [&]() {
                if (iPeer == 1) {
                    iRet |= FCU_PeerScaleI420(pu8Src, iSrcW, iSrcH, pu8Dst, iDstW, iDstH);
                } else {
                    FCU_ForcePortableKernels(1);
                    iRet |= FCU_ResizeImage(&stSrc, &stDst, iDstW, iDstH, nullptr);
                    FCU_ForcePortableKernels(0);
                }
                benchmark::DoNotOptimize(pu8Dst);
                benchmark::ClobberMemory();
            },
            iPeer == 1 ? "libyuv" : "portable");
    }
    std::free(pu8Src);
    std::free(pu8Dst);
    if (iRet != 0) {
        state.SkipWithError("FCU_ResizeImage failed");
        return;
    }
    FCU_PtzbSetBytes(state, uDstBytes);
}

static void FCU_PtzbRegister(void)
{
    int32_t c;
    int32_t v;

    for (c = 0; c < FCU_PTZB_CFG_NUM; c++) {
        const std::string strCfg = g_astPtzCfgs[c].pcName;
        for (v = 0; v < FCU_PTZB_VIEW_NUM; v++) {
            const std::string strView = g_astPtzViews[v].pcName;
            benchmark::RegisterBenchmark(("View/" + strView + "/" + strCfg).c_str(), FCU_PtzbView, c, v)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("Floor/gather/" + strView + "/" + strCfg).c_str(), FCU_PtzbFloor, c, v)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("Peer/cv_linear/" + strView + "/" + strCfg).c_str(), FCU_PtzbPeer, c, v, 0)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("Peer/portable/" + strView + "/" + strCfg).c_str(), FCU_PtzbPeer, c, v, 1)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("Ratio/" + strView + "/" + strCfg).c_str(), FCU_PtzbRatio, c, v)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("Ratio/ptz_remap/" + strView + "/" + strCfg).c_str(), FCU_PtzbRatioRemap, c,
                                         v)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark(("Build/ptz_full/" + strCfg).c_str(), FCU_PtzbBuild, c,
                                     (int32_t)FCU_PTZB_BUILD_FULL)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Build/ptz_turn/" + strCfg).c_str(), FCU_PtzbBuild, c,
                                     (int32_t)FCU_PTZB_BUILD_TURN)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Build/wall/" + strCfg).c_str(), FCU_PtzbBuild, c, (int32_t)FCU_PTZB_BUILD_WALL)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Ratio/ptz_turn/" + strCfg).c_str(), FCU_PtzbRatioTurn, c)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    for (int32_t iPeer = 1; iPeer <= 2; iPeer++) {
        const std::string strPeer = iPeer == 1 ? "Peer/libyuv/" : "Peer/portable/";
        benchmark::RegisterBenchmark((strPeer + "Resize/744x428_640x360").c_str(), FCU_PtzbResize, 744, 428, 640, 360,
                                     iPeer)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((strPeer + "Resize/640x360_1280x720").c_str(), FCU_PtzbResize, 640, 360, 1280, 720,
                                     iPeer)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("Resize/744x428_640x360", FCU_PtzbResize, 744, 428, 640, 360, 0)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Resize/640x360_1280x720", FCU_PtzbResize, 640, 360, 1280, 720, 0)
        ->Unit(benchmark::kMicrosecond);
}

/* Prints the PTZ geometry each configuration ended up with. */
static void FCU_PtzbPrintSizes(void)
{
    int32_t c;

    for (c = 0; c < FCU_PTZB_CFG_NUM; c++) {
        const FCU_PTZB_SETUP_S *pstSetup = &g_astPtzSetup[c];
        if (!pstSetup->iReady || pstSetup->pvHandle == NULL || !pstSetup->strError.empty()) {
            continue;
        }
        const FCU_CONTEXT_S *pstCtx = (const FCU_CONTEXT_S *)pstSetup->pvHandle;
        std::fprintf(stderr,
                     "%s PTZ: radius %d, PTZ plane %dx%d, wall plane %dx%d, window %dx%d at (%d,%d) / (%d,%d), "
                     "wall windows at (%d,%d) / (%d,%d)\n",
                     g_astPtzCfgs[c].pcName, (int)pstCtx->iRadius, (int)pstCtx->stPtzPlane.stMain.iWidth,
                     (int)pstCtx->stPtzPlane.stMain.iHeight, (int)pstCtx->stPtzPlane.stAux.iWidth,
                     (int)pstCtx->stPtzPlane.stAux.iHeight, (int)pstSetup->stWinNear.iW, (int)pstSetup->stWinNear.iH,
                     (int)pstSetup->stWinNear.iX, (int)pstSetup->stWinNear.iY, (int)pstSetup->stWinFar.iX,
                     (int)pstSetup->stWinFar.iY, (int)pstSetup->astWinWall[0].iX, (int)pstSetup->astWinWall[0].iY,
                     (int)pstSetup->astWinWall[1].iX, (int)pstSetup->astWinWall[1].iY);
    }
}

static void FCU_PtzbFinish(void)
{
    FCU_PtzbPrintSizes();
    FCU_PtzbRelease();
}

/* Registered while the program starts, beside the table views of
 * fcu_bench.cpp; the handles are given back when it ends. */
[[maybe_unused]] static const int32_t g_iPtzbRegistered = (FCU_PtzbRegister(), std::atexit(FCU_PtzbFinish), 0);
