// The pool back-end of the memory service: hand-out and release of pool
// blocks, growth, the two lists of a pool, fill modes, statistics-only
// blocks, missing or incomplete configurations, the checks of
// QM_MEM_SetConfig, the pool locks, threads sharing pools and a whole handle
// cycle served by pools.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "mem/qm_mem.h"
#include "mem/qm_mem_internal.h"
#include "mem/qm_mem_pool.h"
#include "qm_algo_fcu.h"
#include "test_util.h"

namespace {

using fcu_test::ReadFile;
using fcu_test::Stats;

// Bytes and blocks of every row equal: peaks may differ.
void ExpectSameHoldings(const QM_MEM_STATS_S &a, const QM_MEM_STATS_S &b)
{
    // EXPECT rather than ASSERT lets the comparison go on after a mismatch, so one call reports
    // all the rows that differ, each with its type and class number.
    EXPECT_EQ(a.iTotal, b.iTotal);
    for (int t = 0; t < QM_MEM_TYPE_NUM; t++) {
        for (int k = 0; k < QM_MEM_POOL_TYPE_MAX; k++) {
            EXPECT_EQ(a.astPool[t][k].iBytes, b.astPool[t][k].iBytes) << t << " " << k;
            EXPECT_EQ(a.astPool[t][k].iBlocks, b.astPool[t][k].iBlocks) << t << " " << k;
        }
    }
    for (int k = 0; k < QM_MEM_POOL_TYPE_MAX; k++) {
        EXPECT_EQ(a.astDynamic[k].iBytes, b.astDynamic[k].iBytes) << k;
        EXPECT_EQ(a.astDynamic[k].iBlocks, b.astDynamic[k].iBlocks) << k;
    }
}

// The embedding program's side: memory from the system heap, counted.
struct Backing {
    // Counts only the calls that returned from BackingAlloc through malloc; a refused call leaves
    // before the increment. Tests can therefore compare it with the number of blocks the pools
    // really created.
    std::atomic<int32_t> iAllocs{0};
    std::atomic<int32_t> iReleases{0};
    std::atomic<bool> bFail{false};
    // The lock a growth must happen under, when set.
    std::atomic<const std::atomic<int32_t> *> piMustHold{nullptr};
    std::atomic<int32_t> iGrewUnlocked{0};
    // What the last call saw; pools grow on several threads at once.
    std::mutex stParamLock;
    // A copy of the parameter block, so a test can still read the size and user values after the
    // callback has returned.
    QM_MEM_DYN_PARAM_S stLastParam{};
    void Seen(const QM_MEM_DYN_PARAM_S &st)
    {
        std::lock_guard<std::mutex> stGuard(stParamLock);
        stLastParam = st;
    }
    // Starts at 1 to mean that no attempt has been made. The test puts the 1 back between its two
    // checks, so the second one cannot pass on the result left by the first.
    std::atomic<int32_t> iSetConfigFromInside{1};
    bool bTrySetConfig = false;
    // Calls so far, and the call that is refused (0: none).
    std::atomic<int32_t> iCalls{0};
    // Compared with iCalls after that has been incremented, so the lowest number it can meet is 1
    // and 0 disables it. iCalls runs on between operations; a test that wants the n-th call from
    // now to fail stores iCalls + n.
    std::atomic<int32_t> iFailAt{0};
};

// The pfnAlloc of the test configuration. It finds its Backing through pvUser, which Cfg() points
// at the fixture's backing_, so no global state is needed. The size comes from iMemSize, and the
// result is plain malloc memory that BackingRelease hands to free.
void *BackingAlloc(QM_MEM_DYN_PARAM_S *pstParam)
{
    auto *pb = static_cast<Backing *>(pstParam->pvUser);
    const std::atomic<int32_t> *piHeld = pb->piMustHold.load();
    // A wrong lock state is only counted here and asserted by the test afterwards; the allocation
    // itself goes on as usual.
    if (piHeld != nullptr && piHeld->load() != 1) {
        pb->iGrewUnlocked++;
    }
    if (pb->bTrySetConfig) {
        pb->iSetConfigFromInside = QM_MEM_SetConfig(nullptr);
    }
    // The order matters twice. With bFail set the short circuit leaves iCalls alone, and a refusal
    // returns before Seen and iAllocs. Just one call is refused per iFailAt: with iCalls at 7 and
    // iFailAt at 8, this call becomes number 8 and fails, and the next is number 9 and is served.
    if (pb->bFail || ++pb->iCalls == pb->iFailAt.load()) {
        return nullptr;
    }
    pb->Seen(*pstParam);
    pb->iAllocs++;
    return std::malloc(static_cast<size_t>(pstParam->iMemSize));
}

// The counterpart for pfnRelease. Parameters are recorded before the memory is freed, so a test
// can check that the pool passes the block's size back in iMemSize.
void BackingRelease(QM_MEM_DYN_PARAM_S *pstParam, void *pvAddr)
{
    auto *pb = static_cast<Backing *>(pstParam->pvUser);
    if (pb->bTrySetConfig) {
        pb->iSetConfigFromInside = QM_MEM_SetConfig(nullptr);
    }
    pb->Seen(*pstParam);
    pb->iReleases++;
    std::free(pvAddr);
}

// A caller's lock that counts and knows whether it is held.
struct CountingLock {
    // The mutex is not recursive, so the code under test must not lock a pool again on a thread
    // that already holds it.
    std::mutex m;
    // Changed only while m is held, so it is 1 for the holder and 0 when nobody has the lock.
    // BackingAlloc reads it through piMustHold to tell whether a growth is covered.
    std::atomic<int32_t> iHeld{0};
    std::atomic<int32_t> iLocks{0};
    std::atomic<int32_t> iUnlocks{0};
};

void CountingLockFn(void *pv)
{
    auto *pl = static_cast<CountingLock *>(pv);
    pl->m.lock();
    // Raised after the mutex is taken and lowered before it is given up. In the other order two
    // threads could be counted at once and the value could reach 2 or drop to 0 under a holder.
    pl->iHeld++;
    pl->iLocks++;
}

void CountingUnlockFn(void *pv)
{
    auto *pl = static_cast<CountingLock *>(pv);
    pl->iHeld--;
    pl->iUnlocks++;
    pl->m.unlock();
}

// Value initialisation leaves the lock object and both lock functions null, so a pool described
// this way does not use a caller's lock unless the test fills those fields in afterwards.
QM_MEM_POOL_DESC_S Desc(int32_t eType, int32_t iPoolID, int32_t iBlkSize)
{
    QM_MEM_POOL_DESC_S st{};
    st.eType = eType;
    st.iPoolID = iPoolID;
    st.iBlkSize = iBlkSize;
    return st;
}

// Block size of class k, doubling from 4096: class 1 has 8192 bytes, class 3 has 32768 and class
// 14 has 67108864. The shift is done in 64 bits; the result fits int32_t up to k = 18.
int32_t ClassSize(int32_t k)
{
    return static_cast<int32_t>(int64_t{4096} << k);
}

// Walks both lists of a pool and checks that every created block is on
// exactly one of them, that the links agree in both directions and that the
// counts are those of the lists. Returns the number of blocks handed out, or
// -1 with the reason in *pWhy.
int32_t CheckPool(const QM_MEM_POOL_INFO_S &p, std::string *pWhy)
{
    std::ostringstream why;
    // Checked before anything else because iBlkNum sizes the vector below and bounds the links; a
    // negative value would turn into a huge size.
    if (p.iBlkNum < 0 || p.iBlkNum > QM_MEM_POOL_BLK_MAX) {
        why << "iBlkNum " << p.iBlkNum;
        *pWhy = why.str();
        return -1;
    }
    // One vector serves both walks. A block that sits on both lists is found during the second
    // walk, and a list that loops back on itself ends at the first block met twice instead of
    // running forever.
    std::vector<int> seen(static_cast<size_t>(p.iBlkNum), 0);
    // Follows iNextID from a head to -1 and counts the blocks. The previous index starts at -1, so
    // the head's own iPrevID has to be -1 and each later block has to point back at the one just
    // left.
    auto walk = [&](int32_t iHead, int32_t *piCount) {
        int32_t iPrev = -1;
        int32_t iCur = iHead;
        *piCount = 0;
        while (iCur != -1) {
            // The index is tested before it is used, since a damaged link would otherwise read
            // outside both the vector and stBlkArry.
            if (iCur < 0 || iCur >= p.iBlkNum) {
                why << "link to " << iCur;
                return false;
            }
            if (seen[static_cast<size_t>(iCur)]++ != 0) {
                why << "block " << iCur << " twice";
                return false;
            }
            if (p.stBlkArry[iCur].iPrevID != iPrev) {
                why << "block " << iCur << " iPrevID " << p.stBlkArry[iCur].iPrevID << " want " << iPrev;
                return false;
            }
            iPrev = iCur;
            iCur = p.stBlkArry[iCur].iNextID;
            ++*piCount;
        }
        return true;
    };
    int32_t iValid = 0;
    int32_t iOut = 0;
    // An empty available list must have -1 as its head. If either walk fails, the reason is
    // already in the stream and the count comparisons are skipped, as the counts would be
    // incomplete.
    if (p.ui32ValidBlkNum == 0 && p.iValidHeadID != -1) {
        why << "empty available list with head " << p.iValidHeadID;
    } else if (walk(p.iValidHeadID, &iValid) && walk(p.iFreeHeadID, &iOut)) {
        if (static_cast<uint32_t>(iValid) != p.ui32ValidBlkNum) {
            // Two conditions tie lists and counters together. For a pool with three created blocks
            // and one handed out, the available list must hold 2, ui32ValidBlkNum must be 2, and 2
            // + 1 must equal iBlkNum.
            why << "available list " << iValid << " ui32ValidBlkNum " << p.ui32ValidBlkNum;
        } else if (iValid + iOut != p.iBlkNum) {
            why << iValid << " + " << iOut << " blocks on the lists, iBlkNum " << p.iBlkNum;
        }
    }
    // Runs over the whole array, not just the created part, and stops at the first reason found. A
    // created record must carry its own index, an address and that address's low 32 bits; a record
    // beyond iBlkNum must have no address.
    for (int32_t n = 0; n < QM_MEM_POOL_BLK_MAX && why.str().empty(); n++) {
        const QM_MEM_BLK_S &b = p.stBlkArry[n];
        if (n < p.iBlkNum) {
            if (b.iBlkID != n || b.ptrVirAddr == nullptr ||
                b.u32PhyAddr != static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b.ptrVirAddr))) {
                why << "created block " << n << " record";
            }
        } else if (b.ptrVirAddr != nullptr) {
            why << "block " << n << " beyond iBlkNum has an address";
        }
    }
    *pWhy = why.str();
    // Zero is a valid answer meaning that all blocks are back, so callers have to compare with 0
    // or look at pWhy rather than treat the result as a truth value.
    return pWhy->empty() ? iOut : -1;
}

// Every test starts without a configuration and leaves the process-wide
// settings as they were at load.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test name and process number are both part of the file name, so tests run in parallel
        // processes do not write into each other's log.
        logPath_ = ::testing::TempDir() + "fcu_pool_log_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                   std::to_string(getpid()) + ".txt";
        std::remove(logPath_.c_str());
        ASSERT_EQ(0, QM_MEM_SetConfig(nullptr));
    }
    void TearDown() override
    {
        // Dropping the configuration makes the pools give their blocks to BackingRelease, which
        // follows pvUser to backing_. This has to happen here, while the fixture's members still
        // exist, and not after the fixture is destroyed.
        QM_MEM_SetPoolMode(0);
        EXPECT_EQ(0, QM_MEM_SetConfig(nullptr)) << "a pool block is still handed out";
        QM_MEM_SetLogLevel(0);
        QM_MEM_SetLogPath(nullptr);
        std::remove(logPath_.c_str());
    }

    // Logs at a level into this test's file, from empty; stdout is captured
    // until Log() so that the messages do not clutter the output.
    void LogTo(int32_t iLevel)
    {
        // GoogleTest allows one stdout capture at a time, so a capture left open by an earlier
        // LogTo is closed and its text dropped before a new one starts.
        if (capturing_) {
            ::testing::internal::GetCapturedStdout();
        }
        // With the old file gone, Log() returns just the messages written since this call, which
        // lets tests compare whole strings.
        std::remove(logPath_.c_str());
        ASSERT_EQ(0, QM_MEM_SetLogPath(logPath_.c_str()));
        QM_MEM_SetLogLevel(iLevel);
        ::testing::internal::CaptureStdout();
        capturing_ = true;
    }
    // The file's messages, which must equal what went to stdout; logging
    // stops until the next LogTo.
    std::string Log()
    {
        // Every message is expected in both places, so the captured stdout is compared with the
        // file before the text is returned. Capture ends here; a second Log() without LogTo would
        // only read the file again.
        std::string file = ReadFile(logPath_);
        if (capturing_) {
            EXPECT_EQ(file, ::testing::internal::GetCapturedStdout());
            capturing_ = false;
        }
        QM_MEM_SetLogLevel(0);
        return file;
    }
    void Quiet()
    {
        // Ends the capture without comparing or returning anything, for stretches whose messages a
        // test does not check.
        if (capturing_) {
            ::testing::internal::GetCapturedStdout();
            capturing_ = false;
        }
        QM_MEM_SetLogLevel(0);
    }

    // Pools of QM_MEM_MALLOC for every size class, plus extra descriptions,
    // grown from the heap through backing_.
    void Install(std::vector<QM_MEM_POOL_DESC_S> extra = {}, bool bAllClasses = true)
    {
        // Describes one QM_MEM_MALLOC pool per class and then appends the extras. An extra must
        // not name a pool already in the list, because QM_MEM_SetConfig refuses a pool described
        // twice; with bAllClasses set, extras therefore belong to other types.
        pools_.clear();
        if (bAllClasses) {
            for (int32_t k = 0; k < QM_MEM_POOL_CLASSES; k++) {
                pools_.push_back(Desc(QM_MEM_MALLOC, k, ClassSize(k)));
            }
        }
        pools_.insert(pools_.end(), extra.begin(), extra.end());
        ASSERT_EQ(0, QM_MEM_SetConfig(Cfg()));
    }
    const QM_MEM_CFG_S *Cfg()
    {
        // Rebuilt from zero on each call, so nothing a former call left in cfg_ survives. Tests
        // that need an unusual configuration copy the result and change the copy. The pointer to
        // pools_ holds only until that vector is changed again.
        cfg_ = QM_MEM_CFG_S{};
        cfg_.pstPools = pools_.data();
        cfg_.iPoolNum = static_cast<int32_t>(pools_.size());
        cfg_.pfnAlloc = BackingAlloc;
        cfg_.pfnRelease = BackingRelease;
        cfg_.stParam.pvUser = &backing_;
        return &cfg_;
    }
    // Needs an installed configuration: without one QM_MEM_TestGetPool returns null and there is
    // no record to refer to. CheckAllPools has the same precondition.
    static const QM_MEM_POOL_INFO_S &Pool(int32_t eType, int32_t k)
    {
        const QM_MEM_POOL_INFO_S *p = QM_MEM_TestGetPool(eType, k);
        EXPECT_NE(nullptr, p);
        return *p;
    }
    // Checks every pool; returns the number of blocks handed out in all.
    static int32_t CheckAllPools()
    {
        int32_t iOut = 0;
        for (int32_t t = 0; t < QM_MEM_TYPE_NUM; t++) {
            for (int32_t k = 0; k < QM_MEM_POOL_TYPE_MAX; k++) {
                std::string why;
                int32_t n = CheckPool(Pool(t, k), &why);
                EXPECT_GE(n, 0) << "type " << t << " pool " << k << ": " << why;
                // A pool that fails its check returns -1. That is reported as a failure above and
                // left out of the sum, so it cannot hide a block that another pool still has out.
                iOut += n > 0 ? n : 0;
            }
        }
        return iOut;
    }

    std::string logPath_;
    bool capturing_ = false;
    Backing backing_;
    std::vector<QM_MEM_POOL_DESC_S> pools_;
    QM_MEM_CFG_S cfg_{};
};

// Logged when a request finds no available block in its pool, which is also the normal case for
// the first request. The 100 is the size asked for, not the block size of the pool.
const char kEmpty100[] = " warning t(): _iMemSize (100) ui32ValidBlkNum < 1\n";

TEST_F(PoolTest, EmptyPoolWarnsThenHandsOutBlockZeroAgainAndAgain)
{
    Install();
    const QM_MEM_STATS_S stBefore = Stats();
    LogTo(8);
    QM_MEM_INFO_S st;
    // The request falls into class 0, whose list is still empty. The expected order is the
    // warning, one growth through BackingAlloc, and then the hand-out of the new block 0.
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 100, &st, 0, 0, "t", 5));
    EXPECT_EQ(kEmpty100, Log());
    EXPECT_EQ(QM_MEM_MALLOC, st.eType);
    EXPECT_EQ(0, st.iPoolID);
    EXPECT_EQ(0, st.iBlkID);
    EXPECT_EQ(100, st.iMemSize);
    ASSERT_NE(nullptr, st.ptrVirAddr);
    EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(st.ptrVirAddr)), st.u32PhyAddr);
    EXPECT_EQ(1, Pool(0, 0).iBlkNum);
    EXPECT_EQ(1, backing_.iAllocs.load());
    // Growth asks for the full 4096 bytes of the class, while the statistics below are charged
    // with the 100 bytes requested.
    EXPECT_EQ(ClassSize(0), backing_.stLastParam.iMemSize);
    EXPECT_EQ(100, Stats().astPool[0][0].iBytes - stBefore.astPool[0][0].iBytes);

    void *pvFirst = st.ptrVirAddr;
    // After the release one block is available, so each round must take it back without a warning
    // and without another growth. Logging starts before the release, which puts both calls under
    // the check for silence.
    for (int i = 0; i < 3; i++) {
        LogTo(8);
        ASSERT_EQ(0, QM_MEM_Free(&st));
        ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 100, &st, 0, 0, "t", 6));
        EXPECT_EQ("", Log());
        EXPECT_EQ(0, st.iBlkID);
        EXPECT_EQ(pvFirst, st.ptrVirAddr);
    }
    ASSERT_EQ(0, QM_MEM_Free(&st));
    EXPECT_EQ(1, backing_.iAllocs.load());
    EXPECT_EQ(0, CheckAllPools());
    ExpectSameHoldings(stBefore, Stats());
}

TEST_F(PoolTest, BlocksZeroAndOneThenZeroAgain)
{
    Install();
    QM_MEM_INFO_S a, b, c;
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 64, &a, 0, 0, "t", 1));
    // 4096 is the largest size class 0 takes, so both requests share pool 0. Block 0 is still out,
    // which forces a growth and makes this one block 1.
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 4096, &b, 0, 0, "t", 2));
    EXPECT_EQ(0, a.iBlkID);
    EXPECT_EQ(1, b.iBlkID);
    EXPECT_NE(a.ptrVirAddr, b.ptrVirAddr);
    // iFreeHeadID heads the list of blocks that are handed out and iValidHeadID the list of those
    // available. The block handed out last stands in front.
    EXPECT_EQ(1, Pool(0, 0).iFreeHeadID);
    ASSERT_EQ(0, QM_MEM_Free(&a));
    EXPECT_EQ(0, Pool(0, 0).iValidHeadID);
    EXPECT_EQ(1u, Pool(0, 0).ui32ValidBlkNum);
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 10, &c, 0, 0, "t", 3));
    EXPECT_EQ(0, c.iBlkID);
    EXPECT_EQ(a.ptrVirAddr, c.ptrVirAddr);
    EXPECT_EQ(2, CheckAllPools());
    ASSERT_EQ(0, QM_MEM_Free(&b));
    ASSERT_EQ(0, QM_MEM_Free(&c));
    EXPECT_EQ(0, CheckAllPools());
    EXPECT_EQ(2, Pool(0, 0).iBlkNum);

    // A block added to a pool that still has free ones goes in front of them.
    const int32_t iOldHead = Pool(0, 0).iValidHeadID;
    EXPECT_EQ(0, iOldHead); // released last
    ASSERT_EQ(0, QM_Pool_AllocBlk(QM_MEM_TestGetPool(0, 0)));
    // The available list was 0, 1 and becomes 2, 0, 1. The links are checked from both sides
    // because the old head must also learn of its new predecessor.
    EXPECT_EQ(2, Pool(0, 0).iValidHeadID);
    EXPECT_EQ(3u, Pool(0, 0).ui32ValidBlkNum);
    EXPECT_EQ(iOldHead, Pool(0, 0).stBlkArry[2].iNextID);
    EXPECT_EQ(2, Pool(0, 0).stBlkArry[iOldHead].iPrevID);
    EXPECT_EQ(0, CheckAllPools());
}

// Through the allocation API the header records the pool and block number.
TEST_F(PoolTest, ApiBlocksCarryTheirPoolAndBlockNumber)
{
    Install();
    // Sends the allocation API to the pools; in mode 0 it serves blocks from the heap instead. A
    // block has to be released in the mode that handed it out.
    QM_MEM_SetPoolMode(1);
    const QM_MEM_STATS_S stBefore = Stats();
    void *p = Public_Malloc_API(2, 100, "t", 1);
    void *q = Public_Calloc_API(2, 5000, 64, "t", 2);
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, q);
    QM_MEM_HEAD_S hp, hq;
    // The header ends directly in front of the pointer the caller receives. It is copied out with
    // memcpy, so the read does not depend on how the header is aligned.
    std::memcpy(&hp, static_cast<uint8_t *>(p) - QM_MEM_HEAD_SIZE, sizeof(hp));
    std::memcpy(&hq, static_cast<uint8_t *>(q) - QM_MEM_HEAD_SIZE, sizeof(hq));
    EXPECT_EQ(0, hp.iPoolID);
    EXPECT_EQ(0, hp.iBlkID);
    EXPECT_EQ(0, hp.eType);
    // Public_Malloc_API adds 144 bytes to the request, so 100 becomes 244. This raw size, not the
    // caller's 100, selects the class and is counted in the statistics.
    EXPECT_EQ(244, hp.iAllocSize);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
    // iOffset is the distance from the start of the pool block to the caller's pointer, so
    // subtracting it must lead back to the block's recorded address. The same offset applies to
    // u32PhyAddr.
    EXPECT_EQ(Pool(0, 0).stBlkArry[0].ptrVirAddr, static_cast<uint8_t *>(p) - hp.iOffset);
    EXPECT_EQ(Pool(0, 0).stBlkArry[0].u32PhyAddr + static_cast<uint32_t>(hp.iOffset), hp.u32PhyAddr);
    EXPECT_STREQ("t", Pool(0, 0).stBlkArry[0].acName);
    // The aligned request needs 5000 + 64 + 128 = 5192 bytes. That is more than the 4096 of class
    // 0, so it comes from pool 1.
    EXPECT_EQ(1, hq.iPoolID);
    EXPECT_EQ(0, hq.iBlkID);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % 64);
    EXPECT_EQ(244 + 5000 + 64 + 128, Stats().iTotal - stBefore.iTotal);
    EXPECT_EQ(244, Stats().astPool[0][0].iBytes - stBefore.astPool[0][0].iBytes);
    EXPECT_EQ(1, Stats().astPool[0][1].iBlocks - stBefore.astPool[0][1].iBlocks);
    Public_Free_API(2, p, 100, "t", 3);
    Public_Free_API(2, q, 5000, "t", 4);
    EXPECT_EQ(0, CheckAllPools());
    ExpectSameHoldings(stBefore, Stats());
}

TEST_F(PoolTest, The2049thSimultaneousAllocationFails)
{
    Install();
    const QM_MEM_STATS_S stBefore = Stats();
    std::vector<QM_MEM_INFO_S> held(QM_MEM_POOL_BLK_MAX);
    for (int32_t i = 0; i < QM_MEM_POOL_BLK_MAX; i++) {
        ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 100, &held[static_cast<size_t>(i)], 0, 0, "t", i));
        // Nothing is released in between, so each request has to create a block and the numbers
        // must rise from 0 without gaps. This also fills the pool for the refusal below.
        ASSERT_EQ(i, held[static_cast<size_t>(i)].iBlkID);
    }
    EXPECT_EQ(QM_MEM_POOL_BLK_MAX, Stats().astPool[0][0].iBlocks - stBefore.astPool[0][0].iBlocks);

    // The full pool refuses to grow without a message of its own.
    LogTo(8);
    QM_MEM_INFO_S st;
    EXPECT_EQ(-1, QM_MEM_Alloc_API(QM_MEM_MALLOC, 100, &st, 0, 0, "t", 1));
    EXPECT_EQ(std::string(kEmpty100) + "QM_MEM_Alloc_API no statistics \n", Log());
    EXPECT_EQ(nullptr, st.ptrVirAddr);
    EXPECT_EQ(0, st.eType);
    EXPECT_EQ(0, st.iPoolID);
    EXPECT_EQ(100, st.iMemSize);
    // The refused request did not reach the allocation function: the block limit is tested before
    // memory is asked for. Otherwise the count would be one higher.
    EXPECT_EQ(QM_MEM_POOL_BLK_MAX, backing_.iAllocs.load());
    EXPECT_EQ(QM_MEM_POOL_BLK_MAX, Stats().astPool[0][0].iBlocks - stBefore.astPool[0][0].iBlocks);
    EXPECT_EQ(-1, QM_Pool_AllocBlk(QM_MEM_TestGetPool(0, 0)));

    // A block given back is the next one handed out.
    ASSERT_EQ(0, QM_MEM_Free(&held[777]));
    // Block 777 lies in the middle of the handed-out list, between 778 and 776, so its release has
    // to join two neighbours and not just move a head. The list check that follows would show a
    // link left behind.
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 100, &held[777], 0, 0, "t", 2));
    EXPECT_EQ(777, held[777].iBlkID);
    EXPECT_EQ(QM_MEM_POOL_BLK_MAX, CheckAllPools());
    for (QM_MEM_INFO_S &h : held) {
        ASSERT_EQ(0, QM_MEM_Free(&h));
    }
    EXPECT_EQ(0, CheckAllPools());
    EXPECT_EQ(QM_MEM_POOL_BLK_MAX, static_cast<int32_t>(Pool(0, 0).ui32ValidBlkNum));
    ExpectSameHoldings(stBefore, Stats());
}

TEST_F(PoolTest, StatisticsOnlyBlocksAreCountedWithoutMemory)
{
    Install();
    const struct {
        int32_t iSize;
        // The sizes probe the class borders: 5000 is above 4096 and goes to class 1, 67108864 is
        // the last size class 14 takes, and one byte more has no class. Zero and negative sizes
        // are refused as well.
        int32_t iClass; // -1: refused
    } aCases[] = {{1, 0}, {100, 0}, {5000, 1}, {67108864, 14}, {0, -1}, {-4, -1}, {67108865, -1}};
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.iSize);
        const QM_MEM_STATS_S stBefore = Stats();
        QM_MEM_INFO_S st;
        LogTo(8);
        // Fill mode 1 is requested on purpose. A statistics-only block has no address, so the fill
        // has to be skipped for it.
        const int32_t iRet = QM_MEM_Alloc_API(QM_MEM_STAT_ONLY, c.iSize, &st, 1, 0, "t", 1);
        if (c.iClass < 0) {
            EXPECT_EQ(-1, iRet);
            EXPECT_EQ("QM_MEM_Alloc_API no statistics \n", Log());
            ExpectSameHoldings(stBefore, Stats());
            continue;
        }
        ASSERT_EQ(0, iRet);
        EXPECT_EQ("", Log());
        EXPECT_EQ(QM_MEM_STAT_ONLY, st.eType);
        EXPECT_EQ(c.iClass, st.iPoolID);
        EXPECT_EQ(c.iSize, st.iMemSize);
        EXPECT_EQ(nullptr, st.ptrVirAddr);
        EXPECT_EQ(0u, st.u32PhyAddr);
        QM_MEM_STATS_S stHeld = Stats();
        EXPECT_EQ(c.iSize, stHeld.iTotal - stBefore.iTotal);
        EXPECT_EQ(c.iSize, stHeld.astPool[3][c.iClass].iBytes - stBefore.astPool[3][c.iClass].iBytes);
        EXPECT_EQ(1, stHeld.astPool[3][c.iClass].iBlocks - stBefore.astPool[3][c.iClass].iBlocks);
        // Row 3 of the statistics changes, but the pool itself creates no block. That is why
        // CheckAllPools finds nothing handed out for this type even while such a block is held.
        EXPECT_EQ(0, Pool(3, c.iClass).iBlkNum);
        EXPECT_EQ(0, QM_MEM_Free(&st));
        ExpectSameHoldings(stBefore, Stats());
    }
    EXPECT_EQ(0, backing_.iAllocs.load());

    // Memory types that do not exist.
    for (int32_t eType : {4, -1, 100}) {
        QM_MEM_INFO_S st;
        LogTo(8);
        EXPECT_EQ(-1, QM_MEM_Alloc_API(eType, 100, &st, 0, 0, "t", 1));
        EXPECT_EQ("QM_MEM_Alloc_API no statistics \n", Log());
        st.eType = eType;
        LogTo(8);
        EXPECT_EQ(-1, QM_MEM_Free(&st));
        EXPECT_EQ("QM_MEM_Free no statistics \n", Log());
    }
}

TEST_F(PoolTest, PoolsOfTypesOneAndTwoCannotGrow)
{
    // Both types get a valid description for pool 0, so the request passes the pool selection and
    // fails only at the growth. The three messages follow that path outwards: empty list, failed
    // growth, nothing to count.
    Install({Desc(1, 0, 4096), Desc(QM_MEM_NOCACHE, 0, 4096)});
    for (int32_t eType : {1, QM_MEM_NOCACHE}) {
        SCOPED_TRACE(eType);
        QM_MEM_INFO_S st;
        LogTo(8);
        EXPECT_EQ(-1, QM_MEM_Alloc_API(eType, 100, &st, 0, 0, "t", 1));
        EXPECT_EQ(std::string(kEmpty100) + "\terror @QM_Pool_AllocBlk():206 QM_Mem_DynamicAlloc() failed!\n" +
                      "QM_MEM_Alloc_API no statistics \n",
                  Log());
        EXPECT_EQ(eType, st.eType);
        EXPECT_EQ(0, Pool(eType, 0).iBlkNum);

        // The dynamic allocation refuses them without a message.
        QM_MEM_INFO_S stDyn{};
        // Called directly with a good size, so the type alone decides. Compare the next test,
        // where types 3 and -1 are refused with a message.
        stDyn.eType = eType;
        stDyn.iMemSize = 4096;
        LogTo(8);
        EXPECT_EQ(-1, QM_Mem_DynamicAlloc(&stDyn));
        EXPECT_EQ("", Log());
    }
    EXPECT_EQ(0, backing_.iAllocs.load());
}

TEST_F(PoolTest, DynamicAllocationRefusals)
{
    Install();
    const struct {
        int32_t eType;
        int32_t iSize;
        const char *pcLog;
    } aCases[] = {
        {0, 0, "QM_Mem_DynamicAlloc error iMemSize 0 \n"},
        {0, -3, "QM_Mem_DynamicAlloc error iMemSize -3 \n"},
        {3, 4096, "QM_Mem_DynamicAlloc eType error  \n"},
        {-1, 4096, "QM_Mem_DynamicAlloc eType error  \n"},
    };
    for (const auto &c : aCases) {
        QM_MEM_INFO_S st{};
        st.eType = c.eType;
        st.iMemSize = c.iSize;
        LogTo(8);
        EXPECT_EQ(-1, QM_Mem_DynamicAlloc(&st));
        EXPECT_EQ(c.pcLog, Log());
    }
    // The parameters are now valid and the program's function is reached, but returns null. This
    // gives a different message from the refusals above, which end before the call.
    backing_.bFail = true;
    QM_MEM_INFO_S st{};
    st.iMemSize = 4096;
    LogTo(8);
    EXPECT_EQ(-1, QM_Mem_DynamicAlloc(&st));
    EXPECT_EQ("malloc error  \n", Log());
    EXPECT_EQ(nullptr, st.ptrVirAddr);
}

// The function gets a copy of the parameter block with the size first and the
// next 8 bytes zero, and the caller's own values after them.
TEST_F(PoolTest, DynamicAllocationGetsACopyOfItsParameterBlock)
{
    pools_ = {Desc(QM_MEM_MALLOC, 0, 5000)};
    QM_MEM_CFG_S stCfg = *Cfg();
    // Recognisable values show which fields are replaced. iMemSize must become the real size and
    // both reserved words 0, while iUser and pvUser must arrive unchanged.
    stCfg.stParam.iMemSize = 99;
    stCfg.stParam.aiReserved[0] = 7;
    stCfg.stParam.aiReserved[1] = 8;
    stCfg.stParam.iUser = 42;
    ASSERT_EQ(0, QM_MEM_SetConfig(&stCfg));
    stCfg.stParam.pvUser = nullptr; // installed as a copy

    QM_MEM_INFO_S st{};
    st.eType = QM_MEM_MALLOC;
    st.iMemSize = 333;
    // Preset to a value that the call has to overwrite with QM_MEM_HEAP_BLKID; had it been left at
    // zero, a missing write could look like block 0.
    st.iBlkID = 5;
    ASSERT_EQ(0, QM_Mem_DynamicAlloc(&st));
    EXPECT_EQ(333, backing_.stLastParam.iMemSize);
    EXPECT_EQ(0, backing_.stLastParam.aiReserved[0]);
    EXPECT_EQ(0, backing_.stLastParam.aiReserved[1]);
    EXPECT_EQ(42, backing_.stLastParam.iUser);
    EXPECT_EQ(&backing_, backing_.stLastParam.pvUser);
    ASSERT_NE(nullptr, st.ptrVirAddr);
    EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(st.ptrVirAddr)), st.u32PhyAddr);
    EXPECT_EQ(QM_MEM_HEAP_BLKID, st.iBlkID);
    EXPECT_EQ(0, st.eType);
    EXPECT_EQ(333, st.iMemSize);
    // This memory came straight from the allocation function and belongs to no pool, so the test
    // frees it itself. It is therefore not part of the single release counted further down.
    std::free(st.ptrVirAddr);
    EXPECT_EQ(99, stCfg.stParam.iMemSize);

    // A pool grows by its block size; the release hands that size back.
    QM_MEM_INFO_S stBlk;
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 10, &stBlk, 0, 0, "t", 1));
    // The pool was described with 5000-byte blocks, more than the 4096 that class 0 requires.
    // Growth uses the described size, neither the 10 bytes requested nor the class minimum.
    EXPECT_EQ(5000, backing_.stLastParam.iMemSize);
    ASSERT_EQ(0, QM_MEM_Free(&stBlk));
    ASSERT_EQ(0, QM_MEM_SetConfig(nullptr));
    EXPECT_EQ(1, backing_.iReleases.load());
    EXPECT_EQ(5000, backing_.stLastParam.iMemSize);
    EXPECT_EQ(0, backing_.stLastParam.aiReserved[0]);
    EXPECT_EQ(42, backing_.stLastParam.iUser);
}

TEST_F(PoolTest, FillModesCoverTheRequestedSize)
{
    Install();
    const int32_t iSize = 1000;
    const struct {
        int32_t iMode;
        int32_t iByte;
        // Mode 1 ignores the byte and clears; mode 2 writes the low 8 bits of the byte, so 0x1FF
        // gives 0xFF; modes 0, 3 and -1 leave the memory alone.
        int iExpect; // -1: left as it was
    } aCases[] = {{0, 0x11, -1}, {1, 0x11, 0}, {2, 0x5C, 0x5C}, {2, 0x1FF, 0xFF}, {2, 0, 0}, {3, 0x11, -1},
                  {-1, 0x11, -1}};
    QM_MEM_INFO_S st;
    // Creates block 0 and gives it back, so the loop can paint the block through the pool record
    // before each request and knows which address it will receive.
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, iSize, &st, 0, 0, "t", 1));
    ASSERT_EQ(0, QM_MEM_Free(&st));
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.iMode);
        auto *pu8Blk = static_cast<uint8_t *>(Pool(0, 0).stBlkArry[0].ptrVirAddr);
        // The whole block is painted with a value that none of the fills produces. Stale bytes
        // inside the request and bytes written beyond it are then both visible.
        std::memset(pu8Blk, 0xA7, static_cast<size_t>(ClassSize(0)));
        ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, iSize, &st, c.iMode, c.iByte, "t", 2));
        ASSERT_EQ(pu8Blk, st.ptrVirAddr);
        const int iIn = c.iExpect < 0 ? 0xA7 : c.iExpect;
        int32_t iBad = 0;
        for (int32_t i = 0; i < ClassSize(0); i++) {
            // Bytes 0 to 999 must hold the expected value and bytes 1000 to 4095 still the paint.
            // Mismatches are summed first, so a broken fill yields one failure and not thousands.
            iBad += pu8Blk[i] != (i < iSize ? iIn : 0xA7);
        }
        EXPECT_EQ(0, iBad);
        ASSERT_EQ(0, QM_MEM_Free(&st));
    }

    // The allocation API zeroes a block it hands out from Public_Calloc_API.
    QM_MEM_SetPoolMode(1);
    // 3000 + 16 + 128 = 3144 bytes fit class 0, so this takes the same block 0. The last case left
    // it full of 0xA7, which means the zeros found below were written by this call.
    auto *pu8 = static_cast<uint8_t *>(Public_Calloc_API(1, 3000, 16, "t", 3));
    ASSERT_NE(nullptr, pu8);
    int32_t iNonZero = 0;
    for (int32_t i = 0; i < 3000; i++) {
        iNonZero += pu8[i] != 0;
    }
    EXPECT_EQ(0, iNonZero);
    Public_Free_API(1, pu8, 3000, "t", 4);
}

TEST_F(PoolTest, BlockRecordsTheTagAndLine)
{
    Install();
    const std::string sLong(40, 'x');
    QM_MEM_INFO_S st;
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 10, &st, 0, 0, sLong.c_str(), 70000));
    const QM_MEM_BLK_S &b = Pool(0, 0).stBlkArry[0];
    // The name field keeps 31 characters and a terminating zero; the remaining 9 of the 40 are cut
    // off.
    EXPECT_EQ(std::string(31, 'x'), std::string(b.acName));
    // The line is stored in 16 bits, so 70000 wraps to 70000 - 65536 = 4464. Recorded lines above
    // 32767 are therefore not the real ones.
    EXPECT_EQ(static_cast<int16_t>(70000), b.s16Line);
    ASSERT_EQ(0, QM_MEM_Free(&st));
    // Dirtied by hand while the block is available, to show that the next hand-out resets the
    // field to 0.
    QM_MEM_TestGetPool(0, 0)->stBlkArry[0].iReserved = 5;
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 10, &st, 0, 0, "short", 12));
    EXPECT_STREQ("short", b.acName);
    EXPECT_EQ(12, b.s16Line);
    EXPECT_EQ(0, b.iReserved);
    ASSERT_EQ(0, QM_MEM_Free(&st));
    // A null tag leaves the name as it was.
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 10, &st, 0, 0, nullptr, 13));
    EXPECT_STREQ("short", b.acName);
    EXPECT_EQ(13, b.s16Line);
    ASSERT_EQ(0, QM_MEM_Free(&st));
}

TEST_F(PoolTest, AllocationParameterErrors)
{
    Install();
    const char kBadParam[] =
        "QM_MEM_MALLOC > _eType || _eType > QM_MEM_NOCACHE || _iMemSize <= 0 || _pstMemInfo == NULL \n";
    const struct {
        int32_t eType;
        int32_t iSize;
        bool bNullInfo;
        const char *pcLog;
    } aCases[] = {
        {3, 100, false, kBadParam},
        {-1, 100, false, kBadParam},
        {0, 0, false, kBadParam},
        {0, -5, false, kBadParam},
        {0, 100, true, kBadParam},
        {0, 67108865, false, "QM_MEM_AlonePoolAlloc error  iPoolID < 0 || iPoolID > QM_MEM_POOL_TYPE_MAX - 1 \n"},
    };
    for (const auto &c : aCases) {
        QM_MEM_INFO_S st{};
        LogTo(8);
        EXPECT_EQ(-1, QM_MEM_AlonePoolAlloc(c.eType, c.iSize, c.bNullInfo ? nullptr : &st, 0, 0, "t", 1));
        EXPECT_EQ(c.pcLog, Log());
    }
    LogTo(8);
    EXPECT_EQ(-1, QM_Pool_AllocBlk(nullptr));
    EXPECT_EQ("QM_Pool_AllocBlk error !_pstPoolInfo || _iBlkNum < 1\n", Log());

    // A pool record whose number is not its index hands out nothing.
    QM_MEM_INFO_S st;
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 100, &st, 0, 0, "t", 1));
    ASSERT_EQ(0, QM_MEM_Free(&st));
    // The damage is done while block 0 is available, so the request is refused by the number check
    // and not by an empty list. The number is put back below, before the pools are checked again.
    QM_MEM_TestGetPool(0, 0)->iPoolID = 7;
    LogTo(8);
    EXPECT_EQ(-1, QM_MEM_Alloc_API(QM_MEM_MALLOC, 100, &st, 1, 0, "t", 1));
    EXPECT_EQ("QM_MEM_AlonePoolAlloc error  pstPoolInfo->iPoolID 7,!= iPoolID 0\nQM_MEM_Alloc_API no statistics \n",
              Log());
    EXPECT_EQ(0, st.iPoolID);
    EXPECT_EQ(100, st.iMemSize);
    EXPECT_EQ(nullptr, st.ptrVirAddr);
    QM_MEM_TestGetPool(0, 0)->iPoolID = 0;
    EXPECT_EQ(0, CheckAllPools());
}

TEST_F(PoolTest, PoolReleaseErrorsLeaveThePoolAsItWas)
{
    Install();
    QM_MEM_INFO_S stHeld;
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 100, &stHeld, 0, 0, "t", 1));
    const char kPara[] = "QM_MEM_AlonePoolFree  para error\n";
    const struct {
        int32_t eType, iPoolID, iBlkID;
        // The first five cases leave the valid ranges and are refused at once. The others are in
        // range but name a block that was not created, and the message shows the head of the
        // handed-out list: 0 in pool 0, and -1 in pools 1 and 20, which have nothing out.
        const char *pcLog;
    } aCases[] = {
        {-1, 0, 0, kPara},
        {0, 32, 0, kPara},
        {0, -1, 0, kPara},
        {0, 0, 2048, kPara},
        {0, 0, -1, kPara},
        {0, 0, 1, "QM_MEM_AlonePoolFree error  iFreeHeadID 0, ui32BlkID 1\n"},
        {0, 0, 2047, "QM_MEM_AlonePoolFree error  iFreeHeadID 0, ui32BlkID 2047\n"},
        {0, 1, 0, "QM_MEM_AlonePoolFree error  iFreeHeadID -1, ui32BlkID 0\n"},
        {0, 20, 0, "QM_MEM_AlonePoolFree error  iFreeHeadID -1, ui32BlkID 0\n"},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(::testing::Message() << c.eType << " " << c.iPoolID << " " << c.iBlkID);
        // Each case starts from the valid record of the held block and replaces only the three
        // numbers, so the address and size cannot be the cause of a refusal.
        QM_MEM_INFO_S st = stHeld;
        st.eType = c.eType;
        st.iPoolID = c.iPoolID;
        st.iBlkID = c.iBlkID;
        LogTo(8);
        EXPECT_EQ(-1, QM_MEM_AlonePoolFree(&st));
        EXPECT_EQ(c.pcLog, Log());
        // QM_MEM_Free reaches the pool only for the pool types 0..2.
        LogTo(8);
        EXPECT_EQ(-1, QM_MEM_Free(&st));
        EXPECT_EQ(std::string(c.eType >= 0 ? c.pcLog : "") + "QM_MEM_Free no statistics \n", Log());
        EXPECT_EQ(1, CheckAllPools());
    }
    LogTo(8);
    EXPECT_EQ(-1, QM_MEM_AlonePoolFree(nullptr));
    EXPECT_EQ(-1, QM_MEM_Free(nullptr));
    EXPECT_EQ(std::string(kPara) + "QM_MEM_Free no statistics \n", Log());

    // A created block without an address.
    QM_MEM_POOL_INFO_S *pstPool = QM_MEM_TestGetPool(0, 0);
    void *pvKeep = pstPool->stBlkArry[0].ptrVirAddr;
    // Simulates a damaged record. The address must be restored before the final release: without
    // it the block could not be given back and the TearDown would find it still handed out.
    pstPool->stBlkArry[0].ptrVirAddr = nullptr;
    LogTo(8);
    EXPECT_EQ(-1, QM_MEM_AlonePoolFree(&stHeld));
    EXPECT_EQ("QM_MEM_AlonePoolFree error  pstPoolInfo->stBlkArry[0].ptrVirAddr 0\n", Log());
    pstPool->stBlkArry[0].ptrVirAddr = pvKeep;
    EXPECT_EQ(1, CheckAllPools());
    EXPECT_EQ(0, QM_MEM_Free(&stHeld));
}

// A block released through the back-end that did not hand it out is refused
// and stays allocated; released through its own back-end it goes.
TEST_F(PoolTest, BlocksOfTheOtherBackEndAreRefusedAndKept)
{
    Install();
    const QM_MEM_STATS_S stBefore = Stats();
    // Taken before pool mode is switched on, so the block comes from the heap and its header
    // carries block number 2048. Pool blocks run from 0 to 2047, which is how the two kinds are
    // told apart.
    void *pHeap = Public_Malloc_API(1, 100, "t", 1);
    ASSERT_NE(nullptr, pHeap);
    QM_MEM_SetPoolMode(1);
    void *pPool = Public_Malloc_API(1, 100, "t", 2);
    ASSERT_NE(nullptr, pPool);

    LogTo(8);
    // The pool back-end finds 2048 outside its range and refuses, and each caller on the way out
    // adds its own message. At level 7 only the outermost one remains, as the other two belong to
    // level 8.
    Public_Free_API(1, pHeap, 100, "t", 3);
    EXPECT_EQ("QM_MEM_AlonePoolFree  para error\nQM_MEM_Free no statistics \n"
              "Public_Free_API error iPoolID 0,iBlkID 2048,eType 0\n",
              Log());
    LogTo(7);
    Public_Free_API(1, pHeap, 100, "t", 3);
    EXPECT_EQ("Public_Free_API error iPoolID 0,iBlkID 2048,eType 0\n", Log());

    QM_MEM_SetPoolMode(0);
    LogTo(7);
    // The reverse direction: in heap mode a header with block number 0 is not a heap block, so
    // nothing is freed and the pool still counts it as handed out.
    Public_Free_API(1, pPool, 100, "t", 4);
    EXPECT_EQ("Public_Free_API error iPoolID 0,iBlkID 0,eType 0\n", Log());
    EXPECT_EQ(1, CheckAllPools());
    EXPECT_EQ(FCU_ERR_PARAM, QM_MEM_SetConfig(nullptr));

    Quiet();
    Public_Free_API(1, pHeap, 100, "t", 5);
    // Each block now goes back in the mode it was allocated in, which is the only way that empties
    // both back-ends.
    QM_MEM_SetPoolMode(1);
    Public_Free_API(1, pPool, 100, "t", 6);
    EXPECT_EQ(0, CheckAllPools());
    ExpectSameHoldings(stBefore, Stats());
}

// With pool mode on, a configuration that is missing or incomplete makes
// every allocation fail with the messages of the step that could not be
// done; nothing is counted and nothing crashes.
TEST_F(PoolTest, MissingOrIncompleteConfigurationFailsWithItsMessages)
{
    struct Line {
        // The lowest log level at which the text appears. The loop builds the expected output from
        // the lines whose level does not exceed the one set, so a single table serves levels 7 and
        // 8.
        int32_t iLevel;
        const char *pcText;
    };
    // 244 is the 100-byte request plus the 144 bytes added by Public_Malloc_API.
    const Line kWarn = {8, " warning tagM(): _iMemSize (244) ui32ValidBlkNum < 1\n"};
    const Line kFailed = {7, "\terror @QM_Pool_AllocBlk():206 QM_Mem_DynamicAlloc() failed!\n"};
    const Line kNoStat = {8, "QM_MEM_Alloc_API no statistics \n"};
    const Line kApi = {7, "Public_GetAllocMem_API  error\n"};
    enum Setup { kNone, kNoFunction, kNoPool, kFunctionFails, kNothingDescribed };
    const struct {
        Setup eSetup;
        std::vector<Line> lines;
    } aCases[] = {
        {kNone, {kWarn, {8, "QM_Pool_AllocBlk error !_pstPoolInfo || _iBlkNum < 1\n"}, kNoStat, kApi}},
        {kNoFunction,
         {kWarn, {7, "\terror @QM_Mem_DynamicAlloc():54 gstMemCfg[QM_MEM_MALLOC].stFunc!\n"}, kFailed, kNoStat, kApi}},
        {kNoPool, {kWarn, {8, "QM_Mem_DynamicAlloc error iMemSize 0 \n"}, kFailed, kNoStat, kApi}},
        {kFunctionFails, {kWarn, {8, "malloc error  \n"}, kFailed, kNoStat, kApi}},
        {kNothingDescribed, {kWarn, {8, "QM_Mem_DynamicAlloc error iMemSize 0 \n"}, kFailed, kNoStat, kApi}},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(static_cast<int>(c.eSetup));
        // Clears what the previous case installed. For kNone this is the whole setup, since no
        // branch below matches it.
        ASSERT_EQ(0, QM_MEM_SetConfig(nullptr));
        backing_.bFail = c.eSetup == kFunctionFails;
        if (c.eSetup == kNoFunction) {
            pools_ = {Desc(QM_MEM_MALLOC, 0, 4096)};
            QM_MEM_CFG_S stCfg = *Cfg();
            stCfg.pfnAlloc = nullptr;
            stCfg.pfnRelease = nullptr;
            ASSERT_EQ(0, QM_MEM_SetConfig(&stCfg));
        } else if (c.eSetup == kNoPool) {
            // Only pool 13 is described, while the request belongs to pool 0. That pool exists
            // with a block size of 0, so its growth asks for 0 bytes and is refused before the
            // allocation function is called.
            Install({Desc(QM_MEM_MALLOC, 13, ClassSize(13))}, false);
        } else if (c.eSetup == kFunctionFails) {
            Install();
        } else if (c.eSetup == kNothingDescribed) {
            pools_.clear();
            ASSERT_EQ(0, QM_MEM_SetConfig(Cfg()));
        }
        QM_MEM_SetPoolMode(1);
        const QM_MEM_STATS_S stBefore = Stats();
        for (int32_t iLevel : {7, 8}) {
            std::string expected;
            for (const Line &l : c.lines) {
                if (l.iLevel <= iLevel) {
                    expected += l.pcText;
                }
            }
            LogTo(iLevel);
            // The request is repeated at both levels on the same setup, which also shows that a
            // first failure leaves nothing behind that would change the second.
            EXPECT_EQ(nullptr, Public_Malloc_API(1, 100, "tagM", 11));
            EXPECT_EQ(expected, Log()) << iLevel;
        }
        Quiet();
        // 100 + 16 + 128 is again 244 bytes, so this meets the same pool 0. Creating a handle must
        // likewise return null instead of a half-built one.
        EXPECT_EQ(nullptr, Public_Calloc_API(1, 100, 16, "tagC", 12));
        EXPECT_EQ(nullptr, QmAlgo_FCU_Creat(1));
        ExpectSameHoldings(stBefore, Stats());
        QM_MEM_SetPoolMode(0);
    }
    backing_.bFail = false;
    // In four of the five setups the function is not reached, and where it is, BackingAlloc
    // refuses before counting.
    EXPECT_EQ(0, backing_.iAllocs.load());

    // Without a configuration, each step fails on its own too.
    ASSERT_EQ(0, QM_MEM_SetConfig(nullptr));
    EXPECT_EQ(nullptr, QM_MEM_TestGetPool(0, 0));
    QM_MEM_INFO_S st{};
    LogTo(8);
    EXPECT_EQ(-1, QM_MEM_Alloc_API(QM_MEM_STAT_ONLY, 100, &st, 0, 0, "t", 1));
    EXPECT_EQ("QM_MEM_Alloc_API no statistics \n", Log());
    st = QM_MEM_INFO_S{};
    st.iMemSize = 4096;
    LogTo(8);
    EXPECT_EQ(-1, QM_Mem_DynamicAlloc(&st));
    EXPECT_EQ("\terror @QM_Mem_DynamicAlloc():54 gstMemCfg[QM_MEM_MALLOC].stFunc!\n", Log());
    st = QM_MEM_INFO_S{};
    st.iMemSize = 244;
    // Any address other than null will do: it gets the record past the parameter checks, so the
    // refusal comes from the empty handed-out list of a pool that was not configured.
    st.ptrVirAddr = &st;
    LogTo(8);
    EXPECT_EQ(-1, QM_MEM_Free(&st));
    EXPECT_EQ("QM_MEM_AlonePoolFree error  iFreeHeadID -1, ui32BlkID 0\nQM_MEM_Free no statistics \n", Log());
}

TEST_F(PoolTest, SetConfigRefusesInconsistentConfigurations)
{
    static CountingLock s_stLock;
    enum Change {
        kNegativeCount,
        kTooMany,
        kNullPools,
        kTypeAbove,
        kTypeBelow,
        kNumberAbove,
        kNumberBelow,
        kTwice,
        kSmallBlock0,
        kSmallBlock1,
        kSmallBlock14,
        kSmallBlockType2,
        kLockOnly,
        kUnlockOnly,
        kObjectWithoutFunctions,
        kReleaseWithoutAlloc,
    };
    const struct {
        Change eChange;
        const char *pcName;
    } aCases[] = {
        {kNegativeCount, "negative count"},
        {kTooMany, "more descriptions than pools"},
        {kNullPools, "null descriptions"},
        {kTypeAbove, "type 4"},
        {kTypeBelow, "type -1"},
        {kNumberAbove, "pool 15"},
        {kNumberBelow, "pool -1"},
        {kTwice, "a pool twice"},
        {kSmallBlock0, "4095-byte blocks in pool 0"},
        {kSmallBlock1, "8191-byte blocks in pool 1"},
        {kSmallBlock14, "blocks below 64 MiB in pool 14"},
        {kSmallBlockType2, "small blocks of type 2"},
        {kLockOnly, "pfnLock alone"},
        {kUnlockOnly, "pfnUnlock alone"},
        {kObjectWithoutFunctions, "a lock object without functions"},
        {kReleaseWithoutAlloc, "pfnRelease without pfnAlloc"},
    };
    // What is installed stays as it was after every refusal.
    Install({Desc(QM_MEM_NOCACHE, 3, 40000)}, false);
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.pcName);
        // A consistent set to start from; each case then spoils it in its own way.
        std::vector<QM_MEM_POOL_DESC_S> pools = {Desc(0, 0, 4096), Desc(0, 1, 8192), Desc(0, 14, 67108864)};
        QM_MEM_CFG_S stCfg = *Cfg();
        switch (c.eChange) {
        case kNegativeCount: stCfg.iPoolNum = -1; break;
        // Types 0 to 3 with pools 0 to 14 make 60 possible descriptions, so 61 cannot all be
        // different.
        case kTooMany: pools.resize(61, Desc(0, 2, 16384)); break;
        case kNullPools: stCfg.pstPools = nullptr; stCfg.iPoolNum = 1; break;
        case kTypeAbove: pools[0].eType = 4; break;
        case kTypeBelow: pools[0].eType = -1; break;
        case kNumberAbove: pools[0].iPoolID = 15; break;
        case kNumberBelow: pools[0].iPoolID = -1; break;
        // 4096 is a valid block size for pool 0, so the size rule is met and the repeated number
        // remains as the reason for the refusal.
        case kTwice: pools[1].iPoolID = 0; pools[1].iBlkSize = 4096; break;
        case kSmallBlock0: pools[0].iBlkSize = 4095; break;
        case kSmallBlock1: pools[1].iBlkSize = 8191; break;
        case kSmallBlock14: pools[2].iBlkSize = 67108863; break;
        case kSmallBlockType2: pools.push_back(Desc(QM_MEM_NOCACHE, 1, 4096)); break;
        case kLockOnly: pools[0].pfnLock = CountingLockFn; break;
        case kUnlockOnly: pools[0].pfnUnlock = CountingUnlockFn; break;
        case kObjectWithoutFunctions: pools[0].pvLock = &s_stLock; break;
        case kReleaseWithoutAlloc: stCfg.pfnAlloc = nullptr; break;
        }
        // The pointer is taken only after the switch, because resize and push_back can move the
        // vector's storage. The cases that test a null pointer or a negative count have to keep
        // the values they set.
        if (c.eChange != kNullPools) {
            stCfg.pstPools = pools.data();
            if (c.eChange != kNegativeCount) {
                stCfg.iPoolNum = static_cast<int32_t>(pools.size());
            }
        }
        EXPECT_EQ(FCU_ERR_PARAM, QM_MEM_SetConfig(&stCfg));
        EXPECT_EQ(40000, Pool(QM_MEM_NOCACHE, 3).iBlkSize);
        EXPECT_EQ(0, Pool(0, 0).iBlkSize);
    }

    // Consistent ones: statistics-only pools take no block size, a lock
    // function pair needs no object, and no pools at all is a configuration.
    std::vector<QM_MEM_POOL_DESC_S> ok = {Desc(QM_MEM_STAT_ONLY, 0, 0), Desc(0, 14, 67108864), Desc(1, 0, 4096)};
    // pvLock stays null for this pool, and CountingLockFn would dereference it. The test only
    // installs the description and requests no block from it.
    ok[1].pfnLock = CountingLockFn;
    ok[1].pfnUnlock = CountingUnlockFn;
    ok[2].pvLock = &s_stLock;
    ok[2].pfnLock = CountingLockFn;
    ok[2].pfnUnlock = CountingUnlockFn;
    QM_MEM_CFG_S stOk = *Cfg();
    stOk.pstPools = ok.data();
    stOk.iPoolNum = 3;
    EXPECT_EQ(0, QM_MEM_SetConfig(&stOk));
    EXPECT_EQ(67108864, Pool(0, 14).iBlkSize);
    // A new configuration replaces the old one completely; pools that it does not describe fall
    // back to a block size of 0.
    EXPECT_EQ(0, Pool(QM_MEM_NOCACHE, 3).iBlkSize);
    stOk.iPoolNum = 0;
    stOk.pstPools = nullptr;
    // Here an allocation function without a release function is accepted, the opposite of the
    // refused case above.
    stOk.pfnRelease = nullptr;
    EXPECT_EQ(0, QM_MEM_SetConfig(&stOk));
    EXPECT_EQ(0, Pool(0, 14).iBlkSize);
}

TEST_F(PoolTest, SetConfigRefusedWhileABlockIsHandedOut)
{
    Install();
    QM_MEM_SetPoolMode(1);
    void *p = Public_Malloc_API(1, 100, "t", 1);
    // 10000 + 144 = 10144 bytes need class 2. Together with the two blocks of pool 0 that p and r
    // occupy at the same time, this makes the three allocations counted below.
    void *q = Public_Malloc_API(1, 10000, "t", 2);
    ASSERT_NE(nullptr, p);
    ASSERT_NE(nullptr, q);
    Public_Free_API(1, q, 10000, "t", 3);
    EXPECT_EQ(FCU_ERR_PARAM, QM_MEM_SetConfig(nullptr));
    // Neither removing the configuration nor installing the same one again is allowed while p is
    // out, and the refusal must come before any block has been returned to the program.
    EXPECT_EQ(FCU_ERR_PARAM, QM_MEM_SetConfig(Cfg()));
    EXPECT_EQ(0, backing_.iReleases.load());
    // The pools still serve.
    void *r = Public_Malloc_API(1, 100, "t", 4);
    ASSERT_NE(nullptr, r);
    Public_Free_API(1, r, 100, "t", 5);
    Public_Free_API(1, p, 100, "t", 6);
    QM_MEM_SetPoolMode(0);

    // Every block the pools created goes back to the embedding program.
    EXPECT_EQ(3, backing_.iAllocs.load());
    EXPECT_EQ(0, QM_MEM_SetConfig(Cfg()));
    // Replacing a configuration returns the old pools' blocks, even if the new one describes the
    // same pools; the new pools start without blocks.
    EXPECT_EQ(3, backing_.iReleases.load());
    EXPECT_EQ(0, Pool(0, 0).iBlkNum);
    EXPECT_EQ(0, CheckAllPools());

    // The configuration's own functions cannot replace it.
    backing_.bTrySetConfig = true;
    QM_MEM_INFO_S st;
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 100, &st, 0, 0, "t", 7));
    EXPECT_EQ(FCU_ERR_PARAM, backing_.iSetConfigFromInside.load());
    ASSERT_EQ(0, QM_MEM_Free(&st));
    backing_.iSetConfigFromInside = 1;
    // Runs BackingRelease for the one block created above, which calls QM_MEM_SetConfig again from
    // inside. The inner call has to return with an error and must not wait for the outer one.
    EXPECT_EQ(0, QM_MEM_SetConfig(nullptr));
    EXPECT_EQ(FCU_ERR_PARAM, backing_.iSetConfigFromInside.load());
    EXPECT_EQ(4, backing_.iReleases.load());
    backing_.bTrySetConfig = false;
}

// A pool with the caller's lock is locked once per hand-out and release,
// and grows while it is locked.
TEST_F(PoolTest, CallerLocksAreHeldAcrossSelectionAndGrowth)
{
    CountingLock stLock;
    QM_MEM_POOL_DESC_S stDesc = Desc(QM_MEM_MALLOC, 0, 4096);
    stDesc.pvLock = &stLock;
    stDesc.pfnLock = CountingLockFn;
    stDesc.pfnUnlock = CountingUnlockFn;
    pools_ = {stDesc, Desc(QM_MEM_MALLOC, 1, 8192)};
    ASSERT_EQ(0, QM_MEM_SetConfig(Cfg()));
    // From here on BackingAlloc counts a growth as unlocked unless this lock is held at that
    // moment.
    backing_.piMustHold = &stLock.iHeld;

    std::vector<QM_MEM_INFO_S> held(5);
    for (QM_MEM_INFO_S &h : held) {
        ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 100, &h, 0, 0, "t", 1));
    }
    EXPECT_EQ(5, stLock.iLocks.load());
    for (QM_MEM_INFO_S &h : held) {
        ASSERT_EQ(0, QM_MEM_Free(&h));
    }
    // A release refused once the pool is selected still unlocks it.
    QM_MEM_INFO_S st = held[0];
    st.iBlkID = 9;
    EXPECT_EQ(-1, QM_MEM_Free(&st));
    // Five hand-outs, five releases and one refused release make 11. Equal lock and unlock counts
    // show that the error path gives the lock up too.
    EXPECT_EQ(11, stLock.iLocks.load());
    EXPECT_EQ(11, stLock.iUnlocks.load());
    EXPECT_EQ(0, stLock.iHeld.load());
    EXPECT_EQ(0, backing_.iGrewUnlocked.load());
    EXPECT_EQ(5, backing_.iAllocs.load());
    // The other pool has a lock of its own; the caller's is not touched.
    backing_.piMustHold = nullptr;
    ASSERT_EQ(0, QM_MEM_Alloc_API(QM_MEM_MALLOC, 5000, &st, 0, 0, "t", 2));
    ASSERT_EQ(0, QM_MEM_Free(&st));
    EXPECT_EQ(11, stLock.iLocks.load());
}

// A seeded sequence of allocations and releases of several sizes through the
// allocation API keeps every created block on exactly one list.
TEST_F(PoolTest, RandomSequenceKeepsTheLists)
{
    Install();
    QM_MEM_SetPoolMode(1);
    const QM_MEM_STATS_S stBefore = Stats();
    // With a fixed seed std::mt19937 gives the same numbers on every platform, so a failure at
    // some step can be repeated.
    std::mt19937 rng(20240601u);
    struct Held {
        void *p;
        int32_t iSize;
        int32_t iClass;
    };
    std::vector<Held> held;
    std::map<int32_t, int32_t> perClass;
    for (int32_t iStep = 0; iStep < 4000; iStep++) {
        // Below 200 held blocks 55 of 100 steps allocate, above that 35, so the number held grows
        // to about 200 and then hovers there. With nothing held the step must allocate, because
        // the release branch takes a remainder by the number held.
        const bool bAlloc = held.empty() || (rng() % 100) < (held.size() < 200 ? 55u : 35u);
        if (bAlloc) {
            const int32_t iSize = 1 + static_cast<int32_t>(rng() % 30000);
            const bool bCalloc = (rng() & 1) != 0;
            void *p = bCalloc ? Public_Calloc_API(3, iSize, 32, "rnd", iStep) : Public_Malloc_API(3, iSize, "rnd", iStep);
            ASSERT_NE(nullptr, p);
            // Repeats the API's own size calculation to predict the class that serves the request.
            // The largest case, 30000 + 32 + 128 = 30160, belongs to class 3. If the added sizes
            // change in the API, they must change here as well.
            const int32_t iRaw = bCalloc ? iSize + 32 + 128 : iSize + 144;
            const int32_t iClass = QM_MEM_GetPoolID(iRaw);
            held.push_back({p, iSize, iClass});
            perClass[iClass]++;
        } else {
            const size_t i = rng() % held.size();
            Public_Free_API(3, held[i].p, held[i].iSize, "rnd", iStep);
            perClass[held[i].iClass]--;
            // Fills the gap with the last entry and shortens the vector, which avoids moving the
            // rest; order does not matter because the next victim is chosen at random.
            held[i] = held.back();
            held.pop_back();
        }
        if (iStep % 97 == 0) {
            for (int32_t k = 0; k < QM_MEM_POOL_CLASSES; k++) {
                std::string why;
                // The blocks found on each pool's handed-out list must match the count kept by the
                // test. Checking every 97th step keeps the cost of walking all pools down.
                ASSERT_EQ(perClass[k], CheckPool(Pool(0, k), &why)) << "pool " << k << " step " << iStep << ": " << why;
            }
        }
    }
    for (const Held &h : held) {
        Public_Free_API(3, h.p, h.iSize, "rnd", 0);
    }
    EXPECT_EQ(0, CheckAllPools());
    ExpectSameHoldings(stBefore, Stats());
}

// Threads allocating and releasing through the same pools at once, some
// locked by the caller's functions and some by the pools' own locks: no
// block is handed to two threads, and the lists and counts are consistent.
TEST_F(PoolTest, ThreadsShareThePools)
{
    CountingLock astLock[3];
    std::vector<QM_MEM_POOL_DESC_S> pools;
    for (int32_t k = 0; k < QM_MEM_POOL_CLASSES; k++) {
        QM_MEM_POOL_DESC_S st = Desc(QM_MEM_MALLOC, k, ClassSize(k));
        // Classes 0 to 2 use the caller's locks. Requests reach 20007 bytes, or 20151 with the
        // header, which needs class 3, so pools with their own locks are exercised in the same
        // run.
        if (k < 3) {
            st.pvLock = &astLock[k];
            st.pfnLock = CountingLockFn;
            st.pfnUnlock = CountingUnlockFn;
        }
        pools.push_back(st);
    }
    pools_ = pools;
    ASSERT_EQ(0, QM_MEM_SetConfig(Cfg()));
    QM_MEM_SetPoolMode(1);
    const QM_MEM_STATS_S stBefore = Stats();
    const int32_t iLive = QM_MEM_TestLiveBlocks();
    std::atomic<int32_t> iBad{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 8; t++) {
        // The thread number is captured by value because the loop variable changes while threads
        // are starting. Failures are gathered in the shared atomic and asserted after the join.
        threads.emplace_back([t, &iBad] {
            // Each thread has its own generator and seed, so they need no lock for random numbers
            // and follow different sequences.
            std::mt19937 rng(static_cast<uint32_t>(t) * 7919u + 1u);
            std::vector<std::pair<uint8_t *, int32_t>> held;
            for (int32_t i = 0; i < 1500; i++) {
                // Allocates in about three of four steps until 24 blocks are held, then has to
                // release one. An empty list leads to this branch, so the release below has
                // something to choose from.
                if (held.size() < 24 && (held.empty() || (rng() & 3) != 0)) {
                    const int32_t iSize = 8 + static_cast<int32_t>(rng() % 20000);
                    auto *p = static_cast<uint8_t *>(Public_Malloc_API(t, iSize, "thr", i));
                    if (p == nullptr) {
                        iBad++;
                        continue;
                    }
                    // Every thread writes its own byte, 0x30 to 0x37, over the full requested
                    // size. A block given to two threads would later hold the wrong one.
                    std::memset(p, 0x30 + t, static_cast<size_t>(iSize));
                    held.emplace_back(p, iSize);
                } else {
                    const size_t j = rng() % held.size();
                    const uint8_t *p = held[j].first;
                    // Another thread writing into the block would show here.
                    for (int32_t b = 0; b < held[j].second; b += 61) {
                        if (p[b] != 0x30 + t) {
                            iBad++;
                            break;
                        }
                    }
                    Public_Free_API(t, held[j].first, held[j].second, "thr", i);
                    held[j] = held.back();
                    held.pop_back();
                }
            }
            for (auto &h : held) {
                Public_Free_API(t, h.first, h.second, "thr", 0);
            }
        });
    }
    for (auto &th : threads) {
        th.join();
    }
    EXPECT_EQ(0, iBad.load());
    EXPECT_EQ(0, CheckAllPools());
    for (const CountingLock &l : astLock) {
        // Shows that the run really went through each of the three caller locks; without this, two
        // counts of 0 would also compare as equal.
        EXPECT_GT(l.iLocks.load(), 0);
        EXPECT_EQ(l.iLocks.load(), l.iUnlocks.load());
    }
    EXPECT_EQ(iLive, QM_MEM_TestLiveBlocks());
    ExpectSameHoldings(stBefore, Stats());
}

// A whole handle cycle served by pools: after the release every pool has
// taken its blocks back and the statistics are where they started.
TEST_F(PoolTest, HandleCycleEntirelyOnPools)
{
    Install();
    // Taken before the handle exists, so the final comparison covers everything from creation to
    // release.
    const QM_MEM_STATS_S stBefore = Stats();
    QM_MEM_SetPoolMode(1);
    void *pvHandle = QmAlgo_FCU_Creat(1);
    ASSERT_NE(nullptr, pvHandle);
    FCU_INIT_PARAM_S stInit{};
    stInit.iSrcWidth = 640;
    stInit.iSrcHeight = 480;
    stInit.iTableMode = 1;
    stInit.f32Left = 0.125f;
    stInit.f32Right = 0.875f;
    stInit.f32Top = 0.0f;
    stInit.f32Bottom = 1.0f;
    ASSERT_EQ(0, QmAlgo_FCU_Init(pvHandle, &stInit));
    EXPECT_GT(CheckAllPools(), 3);

    std::vector<uint8_t> src(640 * 480 * 3 / 2);
    for (size_t i = 0; i < src.size(); i++) {
        // The product is formed first and then bits 24 to 31 are kept. This gives varied but
        // repeatable picture content without a random generator.
        src[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    }
    std::vector<uint8_t> out(8 << 20);
    const struct {
        int32_t iMode, iMount;
    } aViews[] = {{0x500, 3}, {0x300, 3}, {0x300, 2}, {0x200, 3}, {0x700, 1}, {0x100, 3}, {0x100, 1}};
    for (const auto &v : aViews) {
        FCU_IMAGE_S stSrc{640, 480, src.data(), nullptr, nullptr};
        // The output size starts at 0 by 0, so a width above 0 after the call was filled in by the
        // processing. All views run on one handle without a new Init between them.
        FCU_IMAGE_S stDst{0, 0, out.data(), nullptr, nullptr};
        FCU_PROC_OUT_S stOut{0, &stDst, nullptr};
        FCU_PROC_PARAM_S stReq{};
        stReq.iViewMode = v.iMode;
        stReq.iMountType = v.iMount;
        stReq.f32PosX = 0.6f;
        stReq.f32PosY = 0.3f;
        stReq.f32Zoom = 1.3f;
        stReq.iOutWidth = 320;
        stReq.iOutHeight = 240;
        stReq.f32Angle = 30.0f;
        EXPECT_EQ(0, QmAlgo_FCU_Process(pvHandle, &stSrc, &stReq, &stOut)) << std::hex << v.iMode;
        EXPECT_GT(stDst.iWidth, 0);
    }
    EXPECT_EQ(0, QmAlgo_FCU_Release(pvHandle));
    QM_MEM_SetPoolMode(0);
    EXPECT_EQ(0, CheckAllPools());
    int32_t iCreated = 0;
    for (int32_t k = 0; k < QM_MEM_POOL_CLASSES; k++) {
        iCreated += Pool(0, k).iBlkNum;
    }
    // Each block the program supplied must be recorded in a pool. They stay there after the handle
    // is released and go back to the program only when the configuration is dropped in TearDown.
    EXPECT_EQ(backing_.iAllocs.load(), iCreated);
    EXPECT_GT(iCreated, 3);
    ExpectSameHoldings(stBefore, Stats());
}

// Allocation failures through the pools' own growth: for every operation,
// the n-th call of the program's allocation function fails, for n = 1, 2,
// ... until the operation succeeds. Each failing run reports
// FCU_ERR_NOMEM and leaves a handle that Release takes down; then no pool
// block is handed out and the statistics are where they started.
TEST_F(PoolTest, AllocationFailureSweep)
{
    enum Op { kInit, kInitElliptic, kPtzCeiling, kPtzDesktop, kPtzWall, kOutline, kRebuild };
    const Op aOps[] = {kInit, kInitElliptic, kPtzCeiling, kPtzDesktop, kPtzWall, kOutline, kRebuild};
    std::vector<uint8_t> src(1920 * 1080 * 3 / 2, 100);
    std::vector<uint8_t> out(4 << 20);
    std::vector<FCU_POINTF_S> points(FCU_OUTLINE_MAX_POINTS);
    for (Op eOp : aOps) {
        int32_t n = 1;
        // Has no upper bound of its own: it ends when an operation succeeds, or through an ASSERT
        // when something unexpected happens.
        for (;; n++) {
            // Every run needs fresh pools. Blocks left over from the previous run would satisfy
            // requests without calling the allocation function, and the n-th call would no longer
            // be the n-th allocation of the operation.
            Install();
            const QM_MEM_STATS_S stBefore = Stats();
            QM_MEM_SetPoolMode(1);
            void *pv = QmAlgo_FCU_Creat(1);
            ASSERT_NE(nullptr, pv);
            FCU_INIT_PARAM_S stInit{};
            // The rebuild grows a small configuration: a rebuild of the same
            // size would take back the blocks its release just gave the pools.
            stInit.iSrcWidth = eOp == kInitElliptic ? 1920 : (eOp == kRebuild ? 480 : 1080);
            stInit.iSrcHeight = eOp == kRebuild ? 480 : 1080;
            stInit.iTableMode = 1;
            stInit.f32Right = 1.0f;
            stInit.f32Bottom = 1.0f;
            const bool bInitOp = eOp == kInit || eOp == kInitElliptic;
            if (bInitOp) {
                // Armed after the handle was created, so only calls made by Init count. If iCalls
                // stands at 12 and n is 3, call 15 is refused.
                backing_.iFailAt = backing_.iCalls + n;
            }
            int32_t iRet = QmAlgo_FCU_Init(pv, &stInit);
            if (!bInitOp) {
                ASSERT_EQ(0, iRet);
                FCU_INIT_PARAM_S stCtrl = stInit;
                stCtrl.iTableMode = 0;
                // For the other operations Init and this Ctrl are preparation and must succeed, so
                // the failing call is armed only after them.
                ASSERT_EQ(0, QmAlgo_FCU_Ctrl(pv, &stCtrl));
                backing_.iFailAt = backing_.iCalls + n;
                if (eOp == kRebuild) {
                    stCtrl.iTableMode = 2;
                    stCtrl.iSrcWidth = 1080;
                    stCtrl.iSrcHeight = 1080;
                    iRet = QmAlgo_FCU_Ctrl(pv, &stCtrl);
                } else {
                    FCU_IMAGE_S stSrc{1080, 1080, src.data(), nullptr, nullptr};
                    FCU_IMAGE_S stDst{0, 0, out.data(), nullptr, nullptr};
                    FCU_OUTLINE_S stOutline{};
                    stOutline.astLine[0].pstPoints = points.data();
                    FCU_PROC_OUT_S stOut{0, &stDst, &stOutline};
                    FCU_PROC_PARAM_S stReq{};
                    stReq.iViewMode = eOp == kOutline ? 0x500 : 0x100;
                    stReq.iMountType = eOp == kPtzWall ? 1 : (eOp == kPtzDesktop ? 2 : 3);
                    stReq.iOutline = eOp == kOutline;
                    stReq.f32PosX = 0.6f;
                    stReq.f32PosY = 0.3f;
                    stReq.f32Zoom = 1.3f;
                    stReq.iOutWidth = 640;
                    stReq.iOutHeight = 480;
                    iRet = QmAlgo_FCU_Process(pv, &stSrc, &stReq, &stOut);
                }
            }
            // Disarmed before the clean-up, whether or not the failing call was reached, so no
            // later call can be refused by a leftover number.
            backing_.iFailAt = 0;
            EXPECT_EQ(0, QmAlgo_FCU_Release(pv));
            QM_MEM_SetPoolMode(0);
            // Has to come before the configuration is dropped, because afterwards there are no
            // pools left to inspect.
            ASSERT_EQ(0, CheckAllPools()) << eOp << " n=" << n;
            ExpectSameHoldings(stBefore, Stats());
            ASSERT_EQ(0, QM_MEM_SetConfig(nullptr));
            // Tested only after the clean-up checks, so the successful run has to leave the pools
            // and statistics in order just like the failing ones.
            if (iRet == 0) {
                break;
            }
            // Any other error code stops the test here. Without this, an operation failing for a
            // reason unrelated to memory would keep the loop going with ever larger n.
            ASSERT_EQ(FCU_ERR_NOMEM, iRet) << eOp << " n=" << n;
        }
        // Operations that build something must have failed along the way.
        if (eOp != kOutline) {
            // n is still 1 if the very first run succeeded, which would mean that the operation
            // asked for no new memory and the sweep tested nothing.
            EXPECT_GT(n, 1) << eOp;
        }
    }
}

} // namespace
