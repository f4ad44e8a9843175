/*
 * Per-frame cost of the views of a configured handle, measured through
 * QmAlgo_FCU_Process, beside two floors over the same bytes: a block copy of
 * the view's output byte count, and a plain gather through one flat offset
 * array that holds the view's own table entries in output order. Also the
 * cost of configuring a handle. Speed is only reported here, never checked.
 *
 * Families (per configuration, e.g. 1080x1080):
 *   View/<view>/<cfg>          one frame through QmAlgo_FCU_Process
 *   Floor/gather/<view>/<cfg>  the plain gather of the same output bytes
 *   Floor/memcpy/<view>/<cfg>  memcpy of the view's output byte count
 *   Ratio/<view>/<cfg>         view and floor alternated in one loop; the
 *                              time is the view's, x_floor is view / floor
 *   Init/<cfg>, Init/notables/<cfg>
 *                              Creat + Init + Release, with and without tables
 *
 * The setup of a configuration (handle, frame, offset arrays) is built on
 * first use, outside every timed loop, and kept until the program ends;
 * the sizes each configuration ended up with are printed then.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fcu_context.h"
#include "base/fcu_numeric.h"
#include "core/fcu_lut.h"
#include "kernels/fcu_kernels.h"
#include "fcu_bench_util.h"
#include "qm_algo_fcu.h"

#include "fcu_bench_floor.h"
#include "fcu_bench_peers.h"

/* What the two floors of a view are: the table views are gathers, the source
 * copy is block copies. */
enum { FCU_BENCH_KIND_SOURCE = 0, FCU_BENCH_KIND_PANO360, FCU_BENCH_KIND_PANO180, FCU_BENCH_KIND_LOOKUP };

typedef struct FCU_BENCH_VIEW_DEF_S {
    const char *pcName;
    int32_t iKind;
    int32_t iViewMode;
    int32_t iMountType;
    float f32Angle;
} FCU_BENCH_VIEW_DEF_S;

/* The views measured on every configuration. At angle 0 a 360-degree row
 * is one run of its table row; the turned panorama, and the two-half
 * ceiling view (half a turn on), read every table row in two runs. */
static const FCU_BENCH_VIEW_DEF_S g_astBenchViews[] = {
    {"source", FCU_BENCH_KIND_SOURCE, FCU_MODE_SOURCE, FCU_MOUNT_CEILING, 0.0f},
    {"pano360", FCU_BENCH_KIND_PANO360, FCU_MODE_PANO360, FCU_MOUNT_CEILING, 0.0f},
    {"pano360_a37", FCU_BENCH_KIND_PANO360, FCU_MODE_PANO360, FCU_MOUNT_CEILING, 37.0f},
    {"pano180", FCU_BENCH_KIND_PANO180, FCU_MODE_PANO180, FCU_MOUNT_CEILING, 0.0f},
    {"lookup", FCU_BENCH_KIND_LOOKUP, FCU_MODE_REMAP, FCU_MOUNT_WALL, 0.0f},
};
#define FCU_BENCH_VIEW_NUM ((int32_t)(sizeof(g_astBenchViews) / sizeof(g_astBenchViews[0])))

typedef struct FCU_BENCH_CFG_DEF_S {
    const char *pcName;
    int32_t iWidth;
    int32_t iHeight;
} FCU_BENCH_CFG_DEF_S;

/* A circle of radius 536 with full-size panoramas; a circle large enough for
 * the panoramas to be sampled at half size; an elliptic frame whose tables
 * stretch an anamorphic working frame over the source. */
static const FCU_BENCH_CFG_DEF_S g_astBenchCfgs[] = {
    {"1080x1080", 1080, 1080},
    {"2048x2048", 2048, 2048},
    {"1920x1080", 1920, 1080},
    {"2992x2992", 2992, 2992},
};
#define FCU_BENCH_CFG_NUM ((int32_t)(sizeof(g_astBenchCfgs) / sizeof(g_astBenchCfgs[0])))

/* Buffers start on a cache line so that runs of one build compare. */

typedef struct FCU_BENCH_VIEW_S {
    size_t uOutBytes;                      /* bytes of the view's three planes */
    std::vector<int32_t> aiOff;            /* gather floor: frame offsets in output order */
    std::string strError;                  /* empty when the view and its floor are usable */
    std::vector<FCU_PEER_PLANE_S> astPeer; /* the floor's offsets as source coordinates, per plane */
    void *pvPeerNearest;                   /* cv::remap nearest over them, null without OpenCV */
    std::string strPeerError;
} FCU_BENCH_VIEW_S;

typedef struct FCU_BENCH_SETUP_S {
    int32_t iReady;
    void *pvHandle;
    uint8_t *pu8Src;  /* contiguous I420 frame */
    uint8_t *pu8Dst;  /* result buffer, as large as the largest view */
    uint8_t *pu8Copy; /* source of the memcpy floor, as large as the largest view */
    size_t uSrcBytes;
    size_t uMaxBytes;
    std::string strError;
    FCU_BENCH_VIEW_S astView[FCU_BENCH_VIEW_NUM];
} FCU_BENCH_SETUP_S;

static FCU_BENCH_SETUP_S g_astBenchSetup[FCU_BENCH_CFG_NUM];

static FCU_INIT_PARAM_S FCU_BenchInitParam(const FCU_BENCH_CFG_DEF_S *pstCfg, int32_t iTableMode)
{
    FCU_INIT_PARAM_S stParam = {};

    stParam.iSrcWidth = pstCfg->iWidth;
    stParam.iSrcHeight = pstCfg->iHeight;
    stParam.iTableMode = iTableMode;
    stParam.f32Left = 0.0f;
    stParam.f32Right = 1.0f;
    stParam.f32Top = 0.0f;
    stParam.f32Bottom = 1.0f;
    return stParam;
}

static FCU_PROC_PARAM_S FCU_BenchProcParam(const FCU_BENCH_VIEW_DEF_S *pstDef)
{
    FCU_PROC_PARAM_S stReq = {};

    stReq.iMountType = pstDef->iMountType;
    stReq.iViewMode = pstDef->iViewMode;
    stReq.f32Zoom = 1.0f;
    stReq.f32Angle = pstDef->f32Angle;
    return stReq;
}

/* One frame as a caller hands it: a fresh record with null chroma pointers,
 * so that the library places the planes of the contiguous frame itself. */
static int32_t FCU_BenchProcess(const FCU_BENCH_SETUP_S *pstSetup, const FCU_BENCH_CFG_DEF_S *pstCfg,
                                const FCU_PROC_PARAM_S *pstReq, FCU_IMAGE_S *pstDst)
{
    FCU_IMAGE_S stSrc = {pstCfg->iWidth, pstCfg->iHeight, pstSetup->pu8Src, NULL, NULL};
    FCU_PROC_OUT_S stOut = {0, pstDst, NULL};

    pstDst->pu8Y = pstSetup->pu8Dst;
    return QmAlgo_FCU_Process(pstSetup->pvHandle, &stSrc, pstReq, &stOut);
}

static size_t FCU_BenchPlaneBytes(const FCU_MAP_PLANE_S *pstPlane)
{
    return (size_t)pstPlane->iWidth * (size_t)pstPlane->iHeight +
           2 * (size_t)pstPlane->iWidthC * (size_t)pstPlane->iHeightC;
}

/* First table column of an output row turned right by iShift columns: the
 * shift is taken modulo the width with the sign rule of the remap, and the
 * row starts with the last a columns. */
static int32_t FCU_BenchRunStart(int32_t iShift, int32_t iWidth)
{
    const int32_t iA = iShift >= 0 ? iShift % iWidth : iWidth + iShift % iWidth;

    return (iWidth - iA) % iWidth;
}

/* iCount entries of every table row from column iStart on, wrapping past the
 * last column, each moved into the frame by the offset of its plane. */
static void FCU_BenchAppendRows(std::vector<int32_t> &aiOff, const FCU_LUT_S *pstLut, int32_t iWidth, int32_t iHeight,
                                int32_t iStart, int32_t iCount, int32_t iPlaneBase)
{
    int32_t k;
    int32_t j;

    for (k = 0; k < iHeight; k++) {
        const int32_t *piRow = FCU_LutRow(pstLut, k, iWidth);
        int32_t iCol = iStart;
        for (j = 0; j < iCount; j++) {
            aiOff.push_back(piRow[iCol] + iPlaneBase);
            iCol = iCol + 1 == iWidth ? 0 : iCol + 1;
        }
    }
}

/* The gather floor's offsets of one plane of a table view, in the order the
 * view writes its output bytes. iShift is the plane's shift, already even
 * for luma and halved for chroma, as the remap takes it. */
static void FCU_BenchAppendPlane(std::vector<int32_t> &aiOff, int32_t iKind, const FCU_LUT_S *pstLut, int32_t iWidth,
                                 int32_t iHeight, int32_t iShift, int32_t iPlaneBase)
{
    if (iKind == FCU_BENCH_KIND_PANO360) {
        FCU_BenchAppendRows(aiOff, pstLut, iWidth, iHeight, FCU_BenchRunStart(iShift, iWidth), iWidth, iPlaneBase);
    } else if (iKind == FCU_BENCH_KIND_PANO180) {
        /* Output order: the upper half of every row, then the lower half.
         * The remap reads both halves of a table row before the next row;
         * the floor reads the same entries, but in the order it writes. */
        const int32_t iHalf = iWidth >> 1;
        const int32_t iStartUp = FCU_BenchRunStart(iShift, iWidth);
        FCU_BenchAppendRows(aiOff, pstLut, iWidth, iHeight, iStartUp, iHalf, iPlaneBase);
        FCU_BenchAppendRows(aiOff, pstLut, iWidth, iHeight, (iStartUp + iHalf) % iWidth, iHalf, iPlaneBase);
    } else {
        FCU_BenchAppendRows(aiOff, pstLut, iWidth, iHeight, 0, iWidth, iPlaneBase);
    }
}

/* The luma shift of a panorama request: the angle in columns of the width the
 * panoramas are sampled at, half a turn more for the two-half ceiling view,
 * made even so that chroma turns by exactly half. */
static int32_t FCU_BenchPanoShift(const FCU_CONTEXT_S *pstCtx, const FCU_BENCH_VIEW_DEF_S *pstDef)
{
    const int32_t iWidth = pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING].stAux.iWidth;
    int32_t iShift;

    if (pstDef->iKind == FCU_BENCH_KIND_PANO360) {
        iShift = FCU_TruncF((float)iWidth * (pstDef->f32Angle / 360.0f));
    } else {
        iShift = FCU_TruncF((float)iWidth * (pstDef->f32Angle / 180.0f));
        iShift = iShift % iWidth + (iWidth >> 1);
    }
    return iShift & ~1;
}

/* The peer of a table view: the floor's frame offsets as coordinates in
 * their planes, cv::remap nearest over maps made from them, checked to write
 * the view's bytes (the same work as the view). */
static void FCU_BenchSetupPeer(FCU_BENCH_SETUP_S *pstSetup, const FCU_BENCH_CFG_DEF_S *pstCfg,
                               FCU_BENCH_VIEW_S *pstView, const std::vector<uint8_t> &au8View, int32_t iOutW,
                               int32_t iOutWC)
{
    const int32_t iW = pstCfg->iWidth;
    const int32_t iWC = (iW + 1) >> 1;
    const int32_t iHC = (pstCfg->iHeight + 1) >> 1;
    const int64_t aiBase[3] = {0, (int64_t)iW * pstCfg->iHeight, (int64_t)iW * pstCfg->iHeight + (int64_t)iWC * iHC};
    size_t uAt = 0;
    int32_t k;

    pstView->astPeer.assign(3, FCU_PEER_PLANE_S());
    for (k = 0; k < 3; k++) {
        FCU_PEER_PLANE_S &p = pstView->astPeer[k];
        const int32_t iPw = k == 0 ? iW : iWC;
        size_t uStop = uAt;
        while (uStop < pstView->aiOff.size() && (k == 2 || pstView->aiOff[uStop] < aiBase[k + 1])) {
            uStop++;
        }
        p.pu8Src = pstSetup->pu8Src + aiBase[k];
        p.iSrcW = iPw;
        p.iSrcH = k == 0 ? pstCfg->iHeight : iHC;
        p.pu8Dst = pstSetup->pu8Dst + uAt;
        p.iDstW = k == 0 ? iOutW : iOutWC;
        p.iDstH = p.iDstW > 0 ? (int32_t)((uStop - uAt) / (size_t)p.iDstW) : 0;
        for (size_t u = uAt; u < uStop; u++) {
            const int64_t i64In = pstView->aiOff[u] - aiBase[k];
            p.af32X.push_back((float)(i64In % iPw));
            p.af32Y.push_back((float)(i64In / iPw));
        }
        uAt = uStop;
    }
    pstView->pvPeerNearest = FCU_PeerRemapMake(pstView->astPeer, false, &pstView->strPeerError);
    if (pstView->pvPeerNearest == NULL) {
        return;
    }
    std::memset(pstSetup->pu8Dst, 0, pstSetup->uMaxBytes);
    FCU_PeerRemapRun(pstView->pvPeerNearest);
    if (std::memcmp(au8View.data(), pstSetup->pu8Dst, pstView->uOutBytes) != 0) {
        pstView->strPeerError = "cv::remap nearest does not write the view's bytes";
    }
}

/* Sizes and floor offsets of one view, then one frame through the view and
 * one through its floor: the floor only counts if it writes the same bytes. */
static void FCU_BenchSetupView(FCU_BENCH_SETUP_S *pstSetup, const FCU_BENCH_CFG_DEF_S *pstCfg, int32_t iView)
{
    const FCU_BENCH_VIEW_DEF_S *pstDef = &g_astBenchViews[iView];
    FCU_BENCH_VIEW_S *pstView = &pstSetup->astView[iView];
    const FCU_CONTEXT_S *pstCtx = (const FCU_CONTEXT_S *)pstSetup->pvHandle;
    const int32_t iBaseU = pstCfg->iWidth * pstCfg->iHeight;
    const int32_t iBaseV = iBaseU + iBaseU / 4;
    const FCU_PROC_PARAM_S stReq = FCU_BenchProcParam(pstDef);
    FCU_IMAGE_S stDst = {};
    std::vector<uint8_t> au8View;
    int32_t iRet;

    int32_t iOutW = 0;
    int32_t iOutWC = 0;

    if (pstDef->iKind == FCU_BENCH_KIND_SOURCE) {
        pstView->uOutBytes = (size_t)iBaseU + 2 * (size_t)(iBaseU / 4);
    } else if (pstDef->iKind == FCU_BENCH_KIND_LOOKUP) {
        const FCU_MAP_PLANE_S *pstMain = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
        iOutW = pstMain->iWidth;
        iOutWC = pstMain->iWidthC;
        pstView->uOutBytes = FCU_BenchPlaneBytes(pstMain);
        pstView->aiOff.reserve(pstView->uOutBytes);
        FCU_BenchAppendPlane(pstView->aiOff, pstDef->iKind, pstMain->pstLutY, pstMain->iWidth, pstMain->iHeight, 0, 0);
        FCU_BenchAppendPlane(pstView->aiOff, pstDef->iKind, pstMain->pstLutC, pstMain->iWidthC, pstMain->iHeightC, 0,
                             iBaseU);
        FCU_BenchAppendPlane(pstView->aiOff, pstDef->iKind, pstMain->pstLutC, pstMain->iWidthC, pstMain->iHeightC, 0,
                             iBaseV);
    } else {
        /* Ceiling mount: the tables of mount index 0, sampled at the stAux size. */
        const FCU_MAP_TABLE_S *pstTable = &pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING];
        const FCU_MAP_PLANE_S *pstAux = &pstTable->stAux;
        const int32_t iShift = FCU_BenchPanoShift(pstCtx, pstDef);
        /* The two-half view's planes are half as wide and twice as high. */
        iOutW = pstDef->iKind == FCU_BENCH_KIND_PANO180 ? pstAux->iWidth >> 1 : pstAux->iWidth;
        iOutWC = pstDef->iKind == FCU_BENCH_KIND_PANO180 ? pstAux->iWidthC >> 1 : pstAux->iWidthC;
        pstView->uOutBytes = FCU_BenchPlaneBytes(pstAux);
        pstView->aiOff.reserve(pstView->uOutBytes);
        FCU_BenchAppendPlane(pstView->aiOff, pstDef->iKind, pstTable->stMain.pstLutY, pstAux->iWidth, pstAux->iHeight,
                             iShift, 0);
        FCU_BenchAppendPlane(pstView->aiOff, pstDef->iKind, pstTable->stMain.pstLutC, pstAux->iWidthC, pstAux->iHeightC,
                             iShift / 2, iBaseU);
        FCU_BenchAppendPlane(pstView->aiOff, pstDef->iKind, pstTable->stMain.pstLutC, pstAux->iWidthC, pstAux->iHeightC,
                             iShift / 2, iBaseV);
    }
    if (pstView->uOutBytes > pstSetup->uMaxBytes) {
        pstView->strError = "result larger than the buffer";
        return;
    }
    if (pstDef->iKind != FCU_BENCH_KIND_SOURCE && pstView->aiOff.size() != pstView->uOutBytes) {
        pstView->strError = "floor offsets do not cover the output";
        return;
    }

    std::memset(pstSetup->pu8Dst, 0, pstSetup->uMaxBytes);
    iRet = FCU_BenchProcess(pstSetup, pstCfg, &stReq, &stDst);
    if (iRet != 0) {
        pstView->strError = "QmAlgo_FCU_Process returned " + std::to_string(iRet);
        return;
    }
    au8View.assign(pstSetup->pu8Dst, pstSetup->pu8Dst + pstView->uOutBytes);
    if (pstDef->iKind == FCU_BENCH_KIND_SOURCE) {
        return;
    }
    std::memset(pstSetup->pu8Dst, 0, pstSetup->uMaxBytes);
    FCU_BenchGatherFloor(pstSetup->pu8Src, pstView->aiOff.data(), pstSetup->pu8Dst, (ptrdiff_t)pstView->aiOff.size());
    if (std::memcmp(au8View.data(), pstSetup->pu8Dst, pstView->uOutBytes) != 0) {
        pstView->strError = "gather floor does not write the view's bytes";
        return;
    }
    FCU_BenchSetupPeer(pstSetup, pstCfg, pstView, au8View, iOutW, iOutWC);
}

/* Handle, frame and buffers of one configuration; every view's floor. */
static FCU_BENCH_SETUP_S *FCU_BenchSetup(int32_t iCfg)
{
    FCU_BENCH_SETUP_S *pstSetup = &g_astBenchSetup[iCfg];
    const FCU_BENCH_CFG_DEF_S *pstCfg = &g_astBenchCfgs[iCfg];
    const FCU_INIT_PARAM_S stParam = FCU_BenchInitParam(pstCfg, 1);
    const FCU_CONTEXT_S *pstCtx;
    const size_t uLuma = (size_t)pstCfg->iWidth * (size_t)pstCfg->iHeight;
    int32_t iRet;
    int32_t v;

    if (pstSetup->iReady) {
        return pstSetup;
    }
    pstSetup->iReady = 1;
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
    pstCtx = (const FCU_CONTEXT_S *)pstSetup->pvHandle;

    /* The largest result any view of this handle writes. */
    pstSetup->uSrcBytes = uLuma + 2 * (uLuma / 4);
    pstSetup->uMaxBytes = pstSetup->uSrcBytes;
    if (FCU_BenchPlaneBytes(&pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING].stAux) > pstSetup->uMaxBytes) {
        pstSetup->uMaxBytes = FCU_BenchPlaneBytes(&pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING].stAux);
    }
    if (FCU_BenchPlaneBytes(&pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain) > pstSetup->uMaxBytes) {
        pstSetup->uMaxBytes = FCU_BenchPlaneBytes(&pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain);
    }
    pstSetup->pu8Src = FCU_BenchAlloc(pstSetup->uSrcBytes);
    pstSetup->pu8Dst = FCU_BenchAlloc(pstSetup->uMaxBytes);
    pstSetup->pu8Copy = FCU_BenchAlloc(pstSetup->uMaxBytes);
    if (pstSetup->pu8Src == NULL || pstSetup->pu8Dst == NULL || pstSetup->pu8Copy == NULL) {
        pstSetup->strError = "out of memory";
        return pstSetup;
    }
    FCU_BenchFillRandom(pstSetup->pu8Src, pstSetup->uSrcBytes, 0x46435500u + (uint64_t)iCfg);
    FCU_BenchFillRandom(pstSetup->pu8Copy, pstSetup->uMaxBytes, 0x43505900u + (uint64_t)iCfg);
    for (v = 0; v < FCU_BENCH_VIEW_NUM; v++) {
        FCU_BenchSetupView(pstSetup, pstCfg, v);
    }
    return pstSetup;
}

static void FCU_BenchRelease(void)
{
    int32_t c;

    for (c = 0; c < FCU_BENCH_CFG_NUM; c++) {
        FCU_BENCH_SETUP_S *pstSetup = &g_astBenchSetup[c];
        if (pstSetup->pvHandle != NULL) {
            QmAlgo_FCU_Release(pstSetup->pvHandle);
        }
        std::free(pstSetup->pu8Src);
        std::free(pstSetup->pu8Dst);
        std::free(pstSetup->pu8Copy);
        for (FCU_BENCH_VIEW_S &stView : pstSetup->astView) {
            FCU_PeerRemapFree(stView.pvPeerNearest);
            stView.pvPeerNearest = NULL;
        }
        pstSetup->pvHandle = NULL;
        pstSetup->pu8Src = NULL;
        pstSetup->pu8Dst = NULL;
        pstSetup->pu8Copy = NULL;
    }
}

/* The setup and view of a benchmark, or null after the run is marked skipped. */
static FCU_BENCH_SETUP_S *FCU_BenchPrepare(benchmark::State &state, int32_t iCfg, int32_t iView)
{
    FCU_BENCH_SETUP_S *pstSetup = FCU_BenchSetup(iCfg);

    if (!pstSetup->strError.empty()) {
        state.SkipWithError(pstSetup->strError.c_str());
        return NULL;
    }
    if (!pstSetup->astView[iView].strError.empty()) {
        state.SkipWithError(pstSetup->astView[iView].strError.c_str());
        return NULL;
    }
    return pstSetup;
}

static void FCU_BenchSetBytes(benchmark::State &state, size_t uBytes)
{
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)uBytes);
    state.counters["out_bytes"] = benchmark::Counter((double)uBytes);
}

static void FCU_BenchView(benchmark::State &state, int32_t iCfg, int32_t iView)
{
    FCU_BENCH_SETUP_S *pstSetup = FCU_BenchPrepare(state, iCfg, iView);
    const FCU_PROC_PARAM_S stReq = FCU_BenchProcParam(&g_astBenchViews[iView]);
    FCU_IMAGE_S stDst = {};
    int32_t iRet = 0;

    if (pstSetup == NULL) {
        return;
    }
    for (auto _ : state) {
        iRet |= FCU_BenchProcess(pstSetup, &g_astBenchCfgs[iCfg], &stReq, &stDst);
        benchmark::DoNotOptimize(iRet);
        benchmark::ClobberMemory();
    }
    if (iRet != 0) {
        state.SkipWithError("QmAlgo_FCU_Process failed");
        return;
    }
    FCU_BenchSetBytes(state, pstSetup->astView[iView].uOutBytes);
}

static void FCU_BenchFloorGather(benchmark::State &state, int32_t iCfg, int32_t iView)
{
    FCU_BENCH_SETUP_S *pstSetup = FCU_BenchPrepare(state, iCfg, iView);

    if (pstSetup == NULL) {
        return;
    }
    const std::vector<int32_t> &aiOff = pstSetup->astView[iView].aiOff;
    for (auto _ : state) {
        FCU_BenchGatherFloor(pstSetup->pu8Src, aiOff.data(), pstSetup->pu8Dst, (ptrdiff_t)aiOff.size());
        benchmark::DoNotOptimize(pstSetup->pu8Dst);
        benchmark::ClobberMemory();
    }
    FCU_BenchSetBytes(state, aiOff.size());
}

static void FCU_BenchFloorMemcpy(benchmark::State &state, int32_t iCfg, int32_t iView)
{
    FCU_BENCH_SETUP_S *pstSetup = FCU_BenchPrepare(state, iCfg, iView);

    if (pstSetup == NULL) {
        return;
    }
    const size_t uBytes = pstSetup->astView[iView].uOutBytes;
    for (auto _ : state) {
        std::memcpy(pstSetup->pu8Dst, pstSetup->pu8Copy, uBytes);
        benchmark::DoNotOptimize(pstSetup->pu8Dst);
        benchmark::ClobberMemory();
    }
    FCU_BenchSetBytes(state, uBytes);
}

/* The view and its floor in one loop, in alternating order, into the same
 * result buffer: both see the same machine state, so their ratio holds even
 * when the machine drifts between separate benchmarks. The table views are
 * paired with the gather floor, the source copy with memcpy. */
static void FCU_BenchRatio(benchmark::State &state, int32_t iCfg, int32_t iView)
{
    typedef std::chrono::steady_clock FCU_CLOCK;
    FCU_BENCH_SETUP_S *pstSetup = FCU_BenchPrepare(state, iCfg, iView);
    const FCU_PROC_PARAM_S stReq = FCU_BenchProcParam(&g_astBenchViews[iView]);
    const int32_t iGather = g_astBenchViews[iView].iKind != FCU_BENCH_KIND_SOURCE;
    FCU_IMAGE_S stDst = {};
    double d64View = 0.0;
    double d64Floor = 0.0;
    int64_t i64Iter = 0;
    int32_t iRet = 0;

    if (pstSetup == NULL) {
        return;
    }
    const FCU_BENCH_VIEW_S *pstView = &pstSetup->astView[iView];
    auto fnFloor = [&]() {
        if (iGather) {
            FCU_BenchGatherFloor(pstSetup->pu8Src, pstView->aiOff.data(), pstSetup->pu8Dst,
                                 (ptrdiff_t)pstView->aiOff.size());
        } else {
            std::memcpy(pstSetup->pu8Dst, pstSetup->pu8Copy, pstView->uOutBytes);
        }
        benchmark::DoNotOptimize(pstSetup->pu8Dst);
        benchmark::ClobberMemory();
    };
    auto fnView = [&]() {
        iRet |= FCU_BenchProcess(pstSetup, &g_astBenchCfgs[iCfg], &stReq, &stDst);
        benchmark::DoNotOptimize(iRet);
        benchmark::ClobberMemory();
    };
    for (auto _ : state) {
        const FCU_CLOCK::time_point t0 = FCU_CLOCK::now();
        if ((i64Iter & 1) == 0) {
            fnView();
        } else {
            fnFloor();
        }
        const FCU_CLOCK::time_point t1 = FCU_CLOCK::now();
        if ((i64Iter & 1) == 0) {
            fnFloor();
        } else {
            fnView();
        }
        const FCU_CLOCK::time_point t2 = FCU_CLOCK::now();
        const double d64First = std::chrono::duration<double>(t1 - t0).count();
        const double d64Second = std::chrono::duration<double>(t2 - t1).count();
        const double d64ThisView = (i64Iter & 1) == 0 ? d64First : d64Second;
        d64View += d64ThisView;
        d64Floor += (i64Iter & 1) == 0 ? d64Second : d64First;
        state.SetIterationTime(d64ThisView);
        i64Iter++;
    }
    if (iRet != 0) {
        state.SkipWithError("QmAlgo_FCU_Process failed");
        return;
    }
    FCU_BenchSetBytes(state, pstView->uOutBytes);
    state.counters["floor_us"] = benchmark::Counter(d64Floor * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["x_floor"] = benchmark::Counter(d64Floor > 0.0 ? d64View / d64Floor : 0.0);
    state.SetLabel(iGather ? "time: view; floor: gather" : "time: view; floor: memcpy");
}

/* The view beside cv::remap nearest over the same tables (x_cv_nearest is
 * view / peer), or beside itself with the portable kernels forced
 * (x_portable is view / portable view). */
static void FCU_BenchPeer(benchmark::State &state, int32_t iCfg, int32_t iView, int32_t iPortable)
{
    FCU_BENCH_SETUP_S *pstSetup = FCU_BenchPrepare(state, iCfg, iView);
    const FCU_PROC_PARAM_S stReq = FCU_BenchProcParam(&g_astBenchViews[iView]);
    FCU_IMAGE_S stDst = {};
    int32_t iRet = 0;

    if (pstSetup == NULL) {
        return;
    }
    const FCU_BENCH_VIEW_S *pstView = &pstSetup->astView[iView];
    if (!iPortable && pstView->pvPeerNearest == NULL) {
        state.SkipWithError(pstView->strPeerError.c_str());
        return;
    }
    auto fnView = [&]() {
        iRet |= FCU_BenchProcess(pstSetup, &g_astBenchCfgs[iCfg], &stReq, &stDst);
        benchmark::DoNotOptimize(iRet);
        benchmark::ClobberMemory();
    };
    auto fnOther = [&]() {
        if (iPortable) {
            FCU_ForcePortableKernels(1);
            iRet |= FCU_BenchProcess(pstSetup, &g_astBenchCfgs[iCfg], &stReq, &stDst);
            FCU_ForcePortableKernels(0);
        } else {
            FCU_PeerRemapRun(pstView->pvPeerNearest);
        }
        benchmark::DoNotOptimize(pstSetup->pu8Dst);
        benchmark::ClobberMemory();
    };
    FCU_BenchPaired(state, fnView, fnOther, iPortable ? "portable" : "cv_nearest");
    if (iRet != 0) {
        state.SkipWithError("QmAlgo_FCU_Process failed");
        return;
    }
    FCU_BenchSetBytes(state, pstView->uOutBytes);
    state.SetLabel(iPortable ? "time: view; other: view, portable kernels" : "time: view; other: cv::remap nearest");
}

/* Bytes of the tables a handle holds: both 360-degree records and the lookup
 * view, luma and chroma each. */
static size_t FCU_BenchTableBytes(const FCU_CONTEXT_S *pstCtx)
{
    size_t uBytes = 0;
    int32_t m;

    for (m = 0; m < FCU_MOUNT_IDX_NUM; m++) {
        const FCU_MAP_PLANE_S *pstSize =
            m == FCU_MOUNT_IDX_WALL ? &pstCtx->astMapTable[m].stMain : &pstCtx->astMapTable[m].stAux;
        if (pstCtx->astMapTable[m].stMain.pstLutY != NULL) {
            uBytes += 4 * (size_t)pstSize->iWidth * (size_t)pstSize->iHeight;
        }
        if (pstCtx->astMapTable[m].stMain.pstLutC != NULL) {
            uBytes += 4 * (size_t)pstSize->iWidthC * (size_t)pstSize->iHeightC;
        }
    }
    return uBytes;
}

/* A caller's whole configuration: Creat, Init with the whole-frame rectangle,
 * Release. With iTableMode 1 Init builds every table; with 0 it derives the
 * geometry only, so the difference of the two is the table building. */
static void FCU_BenchInit(benchmark::State &state, int32_t iCfg, int32_t iTableMode)
{
    const FCU_INIT_PARAM_S stParam = FCU_BenchInitParam(&g_astBenchCfgs[iCfg], iTableMode);
    size_t uTableBytes = 0;
    int32_t iRet = 0;

    for (auto _ : state) {
        void *pvHandle = QmAlgo_FCU_Creat(1);
        iRet |= pvHandle != NULL ? QmAlgo_FCU_Init(pvHandle, &stParam) : FCU_ERR_NOMEM;
        benchmark::DoNotOptimize(iRet);
        if (pvHandle != NULL) {
            uTableBytes = FCU_BenchTableBytes((const FCU_CONTEXT_S *)pvHandle);
        }
        QmAlgo_FCU_Release(pvHandle);
        benchmark::ClobberMemory();
    }
    if (iRet != 0) {
        state.SkipWithError("QmAlgo_FCU_Init failed");
        return;
    }
    if (uTableBytes > 0) {
        state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)uTableBytes);
        state.counters["table_bytes"] = benchmark::Counter((double)uTableBytes);
    }
    state.SetLabel(iTableMode == 1 ? "Creat + Init (tables built) + Release" : "Creat + Init (no tables) + Release");
}

static void FCU_BenchRegister(void)
{
    int32_t c;
    int32_t v;

    for (c = 0; c < FCU_BENCH_CFG_NUM; c++) {
        const std::string strCfg = g_astBenchCfgs[c].pcName;
        for (v = 0; v < FCU_BENCH_VIEW_NUM; v++) {
            const std::string strView = g_astBenchViews[v].pcName;
            const int32_t iGather = g_astBenchViews[v].iKind != FCU_BENCH_KIND_SOURCE;
            benchmark::RegisterBenchmark(("View/" + strView + "/" + strCfg).c_str(), FCU_BenchView, c, v)
                ->Unit(benchmark::kMicrosecond);
            if (iGather) {
                benchmark::RegisterBenchmark(("Floor/gather/" + strView + "/" + strCfg).c_str(), FCU_BenchFloorGather,
                                             c, v)
                    ->Unit(benchmark::kMicrosecond);
            }
            benchmark::RegisterBenchmark(("Floor/memcpy/" + strView + "/" + strCfg).c_str(), FCU_BenchFloorMemcpy, c, v)
                ->Unit(benchmark::kMicrosecond);
            if (g_astBenchViews[v].iKind != FCU_BENCH_KIND_SOURCE) {
                benchmark::RegisterBenchmark(("Peer/cv_nearest/" + strView + "/" + strCfg).c_str(), FCU_BenchPeer, c, v,
                                             0)
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(("Peer/portable/" + strView + "/" + strCfg).c_str(), FCU_BenchPeer, c, v,
                                             1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
            }
            benchmark::RegisterBenchmark(("Ratio/" + strView + "/" + strCfg).c_str(), FCU_BenchRatio, c, v)
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (c = 0; c < FCU_BENCH_CFG_NUM; c++) {
        const std::string strCfg = g_astBenchCfgs[c].pcName;
        benchmark::RegisterBenchmark(("Init/" + strCfg).c_str(), FCU_BenchInit, c, 1)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Init/notables/" + strCfg).c_str(), FCU_BenchInit, c, 0)
            ->Unit(benchmark::kMicrosecond);
    }
}

/* Prints the sizes each configuration ends up with, so that a report names
 * the views it measured. */
static void FCU_BenchPrintSizes(void)
{
    int32_t c;

    for (c = 0; c < FCU_BENCH_CFG_NUM; c++) {
        const FCU_BENCH_SETUP_S *pstSetup = &g_astBenchSetup[c];
        if (!pstSetup->iReady || pstSetup->pvHandle == NULL || !pstSetup->strError.empty()) {
            continue;
        }
        const FCU_CONTEXT_S *pstCtx = (const FCU_CONTEXT_S *)pstSetup->pvHandle;
        const FCU_MAP_TABLE_S *pstPano = &pstCtx->astMapTable[FCU_MOUNT_IDX_CEILING];
        const FCU_MAP_PLANE_S *pstWallView = &pstCtx->astMapTable[FCU_MOUNT_IDX_WALL].stMain;
        std::fprintf(stderr, "%s: usable radius %d, panorama %dx%d sampled %dx%d, lookup view %dx%d, elliptic %d\n",
                     g_astBenchCfgs[c].pcName, (int)pstCtx->iRadiusUse, (int)pstPano->stMain.iWidth,
                     (int)pstPano->stMain.iHeight, (int)pstPano->stAux.iWidth, (int)pstPano->stAux.iHeight,
                     (int)pstWallView->iWidth, (int)pstWallView->iHeight, (int)pstCtx->iElliptic);
    }
}

static void FCU_BenchFinish(void)
{
    FCU_BenchPrintSizes();
    FCU_BenchRelease();
}

/* Registered while the program starts, so that the stock benchmark main
 * serves; the handles are given back when it ends. */
[[maybe_unused]] static const int32_t g_iBenchRegistered = (FCU_BenchRegister(), std::atexit(FCU_BenchFinish), 0);

BENCHMARK_MAIN();
