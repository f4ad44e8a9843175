/*
 * One frame on several threads: the views and the table builds with the
 * handle's executor set to a std::thread pool of 2, 4 or 8 threads, beside
 * the same call with no executor, in one loop. Each iteration times a run
 * of four single-threaded calls and a run of four banded ones back to back
 * (the order alternating), so that both see the same machine; the reported
 * time is the banded call's mean, `t1_us` the single-threaded one's and
 * `speedup` their ratio: calls one after another, as a video stream makes
 * them. `speedup_first` is the ratio for the first banded call of each run
 * alone: the pool's threads have slept through the single-threaded run
 * (they spin for 200 us only) and their cores come back cold, which is
 * what a caller with long pauses between calls sees.
 *
 *   Threads/<what>/<cfg>/<threads>
 *     pano360, pano180, lookup     table views through QmAlgo_FCU_Process
 *     ptz                          ceiling PTZ, largest window, cached tables
 *     ptz_wall_scaled              wall PTZ at zoom 1.5 scaled to 1280x960
 *     ptz_build                    FCU_BuildPTZMap, polar and table passes
 *                                  (two targets 10 pixels apart alternately)
 *     init                         Creat + SetExecutor + Init (tables) + Release
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "../tools/common/thread_pool.h"
#include "core/fcu_context.h"
#include "fcu_bench_util.h"
#include "ptz/fcu_ptz_map.h"
#include "ptz/fcu_ptz_place.h"
#include "qm_algo_fcu.h"

namespace {

enum What { kPano360, kPano180, kLookup, kPtz, kPtzWallScaled, kPtzBuild, kInit, kWhatNum };
const char *const kWhatName[kWhatNum] = {"pano360", "pano180", "lookup", "ptz", "ptz_wall_scaled", "ptz_build", "init"};

struct Cfg {
    const char *pcName;
    int32_t iSide;
};
const Cfg kCfgs[] = {{"1080x1080", 1080}, {"2992x2992", 2992}};
const int32_t kThreads[] = {1, 2, 4, 8};
/* Calls in a run of one kind (see BenchThreads). */
constexpr int32_t kRun = 4;

fcu::ThreadPool *PoolOf(int32_t iThreads)
{
    static std::map<int32_t, std::unique_ptr<fcu::ThreadPool>> s_pools;
    std::unique_ptr<fcu::ThreadPool> &p = s_pools[iThreads];
    if (!p) {
        p = std::make_unique<fcu::ThreadPool>(iThreads);
    }
    return p.get();
}

FCU_INIT_PARAM_S InitParam(int32_t iSide)
{
    FCU_INIT_PARAM_S st{};
    st.iSrcWidth = iSide;
    st.iSrcHeight = iSide;
    st.iTableMode = 1;
    st.f32Right = 1.0f;
    st.f32Bottom = 1.0f;
    return st;
}

/* A configured handle, a seeded source frame and a result buffer, kept until
 * the program ends. */
struct Setup {
    void *pvHandle = nullptr;
    uint8_t *pu8Src = nullptr;
    uint8_t *pu8Dst = nullptr;
    int32_t iSide = 0;
};

Setup *SetupOf(int32_t iCfg)
{
    static Setup s_setup[sizeof(kCfgs) / sizeof(kCfgs[0])];
    Setup *p = &s_setup[iCfg];
    if (p->pvHandle == nullptr) {
        const int32_t n = kCfgs[iCfg].iSide;
        const FCU_INIT_PARAM_S st = InitParam(n);
        const size_t uFrame = static_cast<size_t>(n) * n * 3 / 2;
        p->iSide = n;
        p->pvHandle = QmAlgo_FCU_Creat(1);
        if (p->pvHandle == nullptr || QmAlgo_FCU_Init(p->pvHandle, &st) != 0) {
            return nullptr;
        }
        p->pu8Src = FCU_BenchAlloc(uFrame);
        p->pu8Dst = FCU_BenchAlloc(uFrame * 4);
        FCU_BenchFillRandom(p->pu8Src, uFrame, 0x5eed + static_cast<uint64_t>(n));
    }
    return p;
}

FCU_PROC_PARAM_S RequestOf(int32_t iWhat)
{
    FCU_PROC_PARAM_S q{};
    q.iMountType = FCU_MOUNT_CEILING;
    q.f32Zoom = 1.0f;
    switch (iWhat) {
    case kPano360:
        q.iViewMode = FCU_MODE_PANO360;
        break;
    case kPano180:
        q.iViewMode = FCU_MODE_PANO180;
        break;
    case kLookup:
        q.iMountType = FCU_MOUNT_WALL;
        q.iViewMode = FCU_MODE_REMAP;
        break;
    case kPtz:
        q.iViewMode = FCU_MODE_PTZ;
        q.f32PosX = 0.7f;
        q.f32PosY = 0.45f;
        q.iSizeMode = FCU_SIZE_MODE_MAX;
        break;
    default:
        q.iMountType = FCU_MOUNT_WALL;
        q.iViewMode = FCU_MODE_PTZ;
        q.iPtzChannel = 2;
        q.f32PosX = 0.5f;
        q.f32PosY = 0.5f;
        q.f32Zoom = 1.5f;
        q.iOutWidth = 1280;
        q.iOutHeight = 960;
        break;
    }
    return q;
}

/* One call of the measured work on the handle as its executor stands. */
struct Work {
    Setup *pstSetup;
    int32_t iWhat;
    FCU_PROC_PARAM_S stReq;
    FCU_PTZ_WINDOW_S astWin[2];
    int32_t aiDirX[2];
    int32_t aiDirY[2];
    int64_t i64Calls = 0;
};

/* The windows of two ceiling targets at distances 10 pixels apart: every
 * build runs the polar pass and the table pass. */
bool PrepareBuild(Work *pstW)
{
    FCU_CONTEXT_S *pstCtx = static_cast<FCU_CONTEXT_S *>(pstW->pstSetup->pvHandle);
    for (int32_t k = 0; k < 2; k++) {
        FCU_PROC_PARAM_S q = RequestOf(kPtz);
        q.f32PosX = 0.7f + 0.004f * static_cast<float>(k);
        FCU_WINDOW_SIZE_S stSize;
        FCU_VIEW_REQ_S stView{};
        FCU_CalcWindowSizes(pstCtx, &q, &stSize);
        if (FCU_PlacePTZWindow(pstCtx, &q, &stSize, &stView) != 0) {
            return false;
        }
        pstW->astWin[k] = FCU_PTZ_WINDOW_S{stView.iPtzX, stView.iPtzY, stView.iPtzW, stView.iPtzH};
        pstW->aiDirX[k] = stView.iDirX;
        pstW->aiDirY[k] = stView.iDirY;
    }
    return true;
}

int32_t RunOnce(Work *pstW, int32_t iThreads)
{
    Setup *p = pstW->pstSetup;
    if (pstW->iWhat == kInit) {
        const FCU_INIT_PARAM_S st = InitParam(p->iSide);
        void *pvH = QmAlgo_FCU_Creat(1);
        int32_t iRet = pvH == nullptr ? FCU_ERR_NOMEM : 0;
        if (iRet == 0 && iThreads > 1) {
            iRet = QmAlgo_FCU_SetExecutor(pvH, fcu::ThreadPool::Run, PoolOf(iThreads), iThreads);
        }
        if (iRet == 0) {
            iRet = QmAlgo_FCU_Init(pvH, &st);
        }
        if (pvH != nullptr) {
            QmAlgo_FCU_Release(pvH);
        }
        return iRet;
    }
    int32_t iRet = iThreads > 1 ? QmAlgo_FCU_SetExecutor(p->pvHandle, fcu::ThreadPool::Run, PoolOf(iThreads), iThreads)
                                : QmAlgo_FCU_SetExecutor(p->pvHandle, nullptr, nullptr, 1);
    if (iRet != 0) {
        return iRet;
    }
    if (pstW->iWhat == kPtzBuild) {
        const int32_t k = static_cast<int32_t>(pstW->i64Calls++ & 1);
        return FCU_BuildPTZMap(static_cast<FCU_CONTEXT_S *>(p->pvHandle), 3, &pstW->astWin[k], FCU_MOUNT_IDX_CEILING,
                               pstW->aiDirX[k], pstW->aiDirY[k]);
    }
    FCU_IMAGE_S stSrc{p->iSide, p->iSide, p->pu8Src, nullptr, nullptr};
    FCU_IMAGE_S stDst{0, 0, p->pu8Dst, nullptr, nullptr};
    FCU_PROC_OUT_S stOut{0, &stDst, nullptr};
    return QmAlgo_FCU_Process(p->pvHandle, &stSrc, &pstW->stReq, &stOut);
}

double Seconds(Work *pstW, int32_t iThreads, int32_t *piRet)
{
    const auto t0 = std::chrono::steady_clock::now();
    *piRet |= RunOnce(pstW, iThreads);
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BenchThreads(benchmark::State &state, int32_t iCfg, int32_t iWhat, int32_t iThreads)
{
    Work stW;
    stW.pstSetup = SetupOf(iCfg);
    stW.iWhat = iWhat;
    stW.stReq = RequestOf(iWhat);
    if (stW.pstSetup == nullptr || (iWhat == kPtzBuild && !PrepareBuild(&stW))) {
        state.SkipWithError("setup failed");
        return;
    }
    int32_t iRet = 0;
    /* Warm: the PTZ channel's blocks, the pool's threads. */
    Seconds(&stW, 1, &iRet);
    Seconds(&stW, iThreads, &iRet);
    double d64One = 0.0;
    double d64Many = 0.0;
    double d64First = 0.0;
    int64_t i64N = 0;
    for (auto _ : state) {
        /* A run of single-threaded calls and a run of banded ones, the order
         * alternating so that neither run always follows the other. */
        double d64A = 0.0;
        double d64B = 0.0;
        double d64B0 = 0.0;
        for (int32_t iPass = 0; iPass < 2; iPass++) {
            const bool bBanded = (iPass == 1) != ((i64N & 1) != 0);
            for (int32_t k = 0; k < kRun; k++) {
                const double d64T = Seconds(&stW, bBanded ? iThreads : 1, &iRet);
                if (bBanded) {
                    d64B += d64T;
                    d64B0 = k == 0 ? d64T : d64B0;
                } else {
                    d64A += d64T;
                }
            }
        }
        d64One += d64A / kRun;
        d64Many += d64B / kRun;
        d64First += d64B0;
        i64N++;
        state.SetIterationTime(d64B / kRun);
    }
    QmAlgo_FCU_SetExecutor(stW.pstSetup->pvHandle, nullptr, nullptr, 1);
    if (iRet != 0) {
        state.SkipWithError("a call failed");
        return;
    }
    state.counters["t1_us"] = benchmark::Counter(1e6 * d64One / static_cast<double>(i64N));
    state.counters["speedup"] = benchmark::Counter(d64Many > 0.0 ? d64One / d64Many : 0.0);
    state.counters["speedup_first"] = benchmark::Counter(d64First > 0.0 ? d64One / d64First : 0.0);
}

int RegisterAll()
{
    for (int32_t c = 0; c < static_cast<int32_t>(sizeof(kCfgs) / sizeof(kCfgs[0])); c++) {
        for (int32_t w = 0; w < kWhatNum; w++) {
            for (int32_t t : kThreads) {
                const std::string name =
                    std::string("Threads/") + kWhatName[w] + "/" + kCfgs[c].pcName + "/" + std::to_string(t);
                benchmark::RegisterBenchmark(name.c_str(), BenchThreads, c, w, t)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.3);
            }
        }
    }
    return 0;
}

const int g_iRegistered = RegisterAll();

} // namespace
