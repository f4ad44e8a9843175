// The memory service's pool configuration: fuzzed pool descriptions go to
// QM_MEM_SetConfig, whose answer must follow the header's rules; a valid
// configuration then serves a whole handle cycle in pool mode while the
// configuration's allocation function fails on a fuzzed schedule. Every
// block the pools took must come back through pfnRelease with its size, the
// locks must balance, and removing the configuration at the end must work.
#include <map>

#include "fuzz_common.h"

using namespace fcu_fuzz;

namespace {

constexpr int kMaxDesc = 64;
constexpr int32_t kLargestBlock = 16 << 20;

struct State {
    std::map<void *, int32_t> blocks; // handed out by Alloc, not yet released
    uint64_t u64FailMask = 0;         // call k fails when bit k % 64 is set
    int32_t iCalls = 0;
    int32_t iUser = 0;
    bool bReenter = false; // Alloc tries to replace the configuration
    bool bReenterRefused = true;
    int32_t aiLockDepth[kMaxDesc] = {};
    int32_t iNullLockDepth = 0; // pools with lock functions but no lock object
};
State g_st;

void *Alloc(QM_MEM_DYN_PARAM_S *p)
{
    FCU_PROMISE(p->pvUser == &g_st && p->iUser == g_st.iUser);
    FCU_PROMISE(p->aiReserved[0] == 0 && p->aiReserved[1] == 0);
    FCU_PROMISE(p->iMemSize > 0);
    if (g_st.bReenter) {
        g_st.bReenterRefused = g_st.bReenterRefused && QM_MEM_SetConfig(nullptr) == FCU_ERR_PARAM;
    }
    const int32_t k = g_st.iCalls++;
    if (((g_st.u64FailMask >> (k % 64)) & 1) || p->iMemSize > kLargestBlock) {
        return nullptr;
    }
    void *pv = std::malloc(static_cast<size_t>(p->iMemSize));
    if (pv != nullptr) {
        g_st.blocks[pv] = p->iMemSize;
    }
    return pv;
}

void Release(QM_MEM_DYN_PARAM_S *p, void *pv)
{
    FCU_PROMISE(p->pvUser == &g_st && p->iUser == g_st.iUser);
    auto it = g_st.blocks.find(pv);
    FCU_PROMISE(it != g_st.blocks.end());
    FCU_PROMISE(it->second == p->iMemSize);
    g_st.blocks.erase(it);
    std::free(pv);
}

int32_t *LockDepth(void *pv)
{
    return pv == nullptr ? &g_st.iNullLockDepth : static_cast<int32_t *>(pv);
}

void Lock(void *pv)
{
    int32_t *pi = LockDepth(pv);
    if (pi == &g_st.iNullLockDepth) {
        (*pi)++;
        return;
    }
    FCU_PROMISE(pi >= g_st.aiLockDepth && pi < g_st.aiLockDepth + kMaxDesc);
    (*pi)++;
}

void Unlock(void *pv)
{
    int32_t *pi = LockDepth(pv);
    FCU_PROMISE(pi == &g_st.iNullLockDepth || (pi >= g_st.aiLockDepth && pi < g_st.aiLockDepth + kMaxDesc));
    FCU_PROMISE(*pi > 0);
    (*pi)--;
}

// Messages of the memory service: each one string of at most 1023 bytes, at
// a level the log level lets through.
int32_t g_iLogLevel = 0;
void Sink(void *pvCtx, int32_t iLevel, const char *pcMsg)
{
    FCU_PROMISE(pvCtx == &g_st);
    FCU_PROMISE((iLevel == 7 || iLevel == 8) && iLevel <= g_iLogLevel);
    FCU_PROMISE(pcMsg != nullptr && std::strlen(pcMsg) <= 1023);
}

// The header's rules for a configuration, written out on their own.
bool Valid(const QM_MEM_CFG_S &c)
{
    if (c.iPoolNum < 0 || c.iPoolNum > QM_MEM_TYPE_NUM * QM_MEM_POOL_CLASSES) {
        return false;
    }
    if (c.pstPools == nullptr && c.iPoolNum > 0) {
        return false;
    }
    if (c.pfnRelease != nullptr && c.pfnAlloc == nullptr) {
        return false;
    }
    for (int i = 0; i < c.iPoolNum; i++) {
        const QM_MEM_POOL_DESC_S &d = c.pstPools[i];
        if (d.eType < 0 || d.eType > 3 || d.iPoolID < 0 || d.iPoolID > 14) {
            return false;
        }
        for (int j = 0; j < i; j++) {
            if (c.pstPools[j].eType == d.eType && c.pstPools[j].iPoolID == d.iPoolID) {
                return false;
            }
        }
        if (d.eType <= 2 && static_cast<int64_t>(d.iBlkSize) < (int64_t{4096} << d.iPoolID)) {
            return false;
        }
        if ((d.pfnLock == nullptr) != (d.pfnUnlock == nullptr)) {
            return false;
        }
        if (d.pvLock != nullptr && d.pfnLock == nullptr) {
            return false;
        }
    }
    return true;
}

QM_MEM_POOL_DESC_S ReadDesc(Input &in, int i)
{
    QM_MEM_POOL_DESC_S d{};
    const uint8_t b = in.U8();
    d.eType = (b & 0x80) ? in.Small(-1, 4) : QM_MEM_MALLOC;
    d.iPoolID = (b & 0x40) ? in.Small(-1, 15) : i % QM_MEM_POOL_CLASSES;
    const int64_t i64Min = d.iPoolID >= 0 && d.iPoolID <= 14 ? int64_t{4096} << d.iPoolID : 4096;
    switch (in.U8() % 5) {
    case 0:
        d.iBlkSize = static_cast<int32_t>(i64Min - 1);
        break;
    case 1:
        d.iBlkSize = static_cast<int32_t>(i64Min * 2 > INT32_MAX ? INT32_MAX : i64Min * 2);
        break;
    case 2:
        d.iBlkSize = in.I32();
        break;
    default:
        d.iBlkSize = static_cast<int32_t>(i64Min);
        break;
    }
    d.iReserved = in.U8();
    const uint8_t l = in.U8() % 6;
    d.pvLock = (l == 1 || l == 3 || l == 5) ? &g_st.aiLockDepth[i] : nullptr;
    d.pfnLock = (l == 2 || l == 3 || l == 4) ? Lock : nullptr;
    d.pfnUnlock = (l == 2 || l == 3 || l == 5) ? Unlock : nullptr;
    return d;
}

// A small handle cycle served by the pools.
void HandleCycle(Input &in)
{
    void *pv = QmAlgo_FCU_Creat(in.U8());
    if (pv == nullptr) {
        return;
    }
    FCU_INIT_PARAM_S st{};
    st.iSrcWidth = 48 + in.U8() % 64; // a circle large enough for tables
    st.iSrcHeight = st.iSrcWidth;
    st.iTableMode = in.U8() & 1;
    st.f32Right = 1.0f;
    st.f32Bottom = 1.0f;
    int32_t iRet = QmAlgo_FCU_Init(pv, &st);
    FCU_PROMISE(iRet == 0 || iRet == FCU_ERR_NOMEM);
    if (iRet == 0) {
        st.iTableMode = 2;
        iRet = QmAlgo_FCU_Ctrl(pv, &st);
        FCU_PROMISE(iRet == 0 || iRet == FCU_ERR_NOMEM);
    }
    if (iRet == 0) {
        Source src(st.iSrcWidth, st.iSrcHeight, 7);
        std::vector<uint8_t> dst(fcu_tools::I420Bytes(64, 48));
        FCU_IMAGE_S img = {0, 0, dst.data(), nullptr, nullptr};
        FCU_PROC_OUT_S out = {0, &img, nullptr};
        FCU_PROC_PARAM_S q{};
        q.iMountType = FCU_MOUNT_CEILING;
        q.iViewMode = FCU_MODE_PTZ;
        q.iPtzChannel = in.U8();
        q.f32PosX = 0.5f;
        q.f32PosY = 0.3f;
        q.f32Zoom = 1.0f;
        q.iOutWidth = 64;
        q.iOutHeight = 64;
        iRet = QmAlgo_FCU_Process(pv, &src.img, &q, &out);
        FCU_PROMISE(IsOneOf(iRet, {0, FCU_ERR_PARAM, FCU_ERR_NOMEM}));
    }
    FCU_PROMISE(QmAlgo_FCU_Release(pv) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t uSize)
{
    Input in(pData, uSize);
    g_st.iCalls = 0;
    g_st.u64FailMask = 0;
    for (int i = 0; i < 8; i++) {
        g_st.u64FailMask |= static_cast<uint64_t>(in.U8()) << (8 * i);
    }
    if (in.U8() & 1) {
        g_st.u64FailMask = 0;
    }
    g_st.iUser = in.I32();
    g_st.bReenter = (in.U8() & 0x0F) == 0x0F;
    g_st.bReenterRefused = true;

    // The log goes to the sink, never to a file.
    static const bool bSink = (QM_MEM_SetLogSink(Sink, &g_st), true);
    (void)bSink;
    const uint8_t u8Log = in.U8() % 3;
    g_iLogLevel = u8Log == 0 ? 0 : 6 + u8Log;
    QM_MEM_SetLogLevel(g_iLogLevel);

    const uint8_t u8Shape = in.U8();
    std::vector<QM_MEM_POOL_DESC_S> descs;
    if (u8Shape & 1) {
        // Every pool number of QM_MEM_MALLOC, at the smallest block size.
        for (int i = 0; i < QM_MEM_POOL_CLASSES; i++) {
            descs.push_back({QM_MEM_MALLOC, i, 4096 << i, 0, nullptr, nullptr, nullptr});
        }
    }
    const int n = in.U8() % 12;
    for (int i = 0; i < n && static_cast<int>(descs.size()) < kMaxDesc; i++) {
        descs.push_back(ReadDesc(in, static_cast<int>(descs.size())));
    }
    QM_MEM_CFG_S cfg{};
    cfg.iPoolNum = static_cast<int32_t>(descs.size());
    if (u8Shape & 2) {
        // A count that disagrees with the descriptions given: only a count
        // the header refuses is tried with fewer descriptions.
        const int32_t iNum = in.Small(-3, 70);
        if (iNum < 0 || iNum > QM_MEM_TYPE_NUM * QM_MEM_POOL_CLASSES || iNum <= cfg.iPoolNum) {
            cfg.iPoolNum = iNum;
        }
    }
    // Exactly as many descriptions as the count names, in a block of their
    // own (fewer only for a count the header refuses).
    const size_t uGiven = std::min(descs.size(), static_cast<size_t>(std::max(cfg.iPoolNum, 0)));
    std::vector<QM_MEM_POOL_DESC_S> exact(descs.begin(), descs.begin() + static_cast<std::ptrdiff_t>(uGiven));
    cfg.pstPools = (u8Shape & 4) ? nullptr : exact.data();
    cfg.pfnAlloc = (u8Shape & 0x10) ? nullptr : Alloc;
    cfg.pfnRelease = (u8Shape & 0x20) ? nullptr : Release;
    cfg.stParam.iUser = g_st.iUser;
    cfg.stParam.pvUser = &g_st;
    cfg.stParam.iMemSize = in.I32();
    cfg.stParam.aiReserved[0] = in.I32();

    const QM_MEM_CFG_S cfgCopy = cfg;
    const int32_t iRet = QM_MEM_SetConfig(&cfg);
    FCU_PROMISE(SameBits(&cfg, &cfgCopy, sizeof cfg));
    FCU_PROMISE(iRet == (Valid(cfg) ? 0 : FCU_ERR_PARAM));
    if (iRet == 0) {
        QM_MEM_SetPoolMode(1);
        const int iCycles = 1 + (u8Shape >> 6);
        for (int c = 0; c < iCycles; c++) {
            HandleCycle(in);
        }
        QM_MEM_SetPoolMode(0);
    }
    FCU_PROMISE(g_st.bReenterRefused);
    g_st.bReenter = false;
    FCU_PROMISE(QM_MEM_SetConfig(nullptr) == 0);
    for (int i = 0; i < kMaxDesc; i++) {
        FCU_PROMISE(g_st.aiLockDepth[i] == 0);
    }
    FCU_PROMISE(g_st.iNullLockDepth == 0);
    // With pfnRelease every block has come back; without it the memory
    // stays with the program, which frees it here.
    if (cfg.pfnRelease != nullptr && iRet == 0) {
        FCU_PROMISE(g_st.blocks.empty());
    }
    for (auto &b : g_st.blocks) {
        std::free(b.first);
    }
    g_st.blocks.clear();
    return 0;
}
