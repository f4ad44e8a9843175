// The memory service: block headers, alignment, refused requests and
// releases, the log and the statistics.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "base/fcu_alloc.h"
#include "core/fcu_context.h"
#include "mem/qm_mem.h"
#include "mem/qm_mem_internal.h"
#include "qm_algo_fcu.h"
#include "test_util.h"

namespace {

// Steps back from the user pointer to the header stored directly in front of it. The reference
// reads the live block, so it may be used only before the release and with a pointer that
// Public_Malloc_API or Public_Calloc_API returned.
const QM_MEM_HEAD_S &HeadOf(const void *p)
{
    return *reinterpret_cast<const QM_MEM_HEAD_S *>(static_cast<const uint8_t *>(p) - QM_MEM_HEAD_SIZE);
}

// Reads a header word by its byte offset from the header's start, for words the tests check by
// position rather than by field name. Copying with memcpy avoids any alignment or aliasing demand
// on the address.
int32_t Word(const void *p, int iOffsetFromHead)
{
    int32_t iV;
    std::memcpy(&iV, static_cast<const uint8_t *>(p) - QM_MEM_HEAD_SIZE + iOffsetFromHead, sizeof(iV));
    return iV;
}

using fcu_test::ReadFile;
using fcu_test::Stats;

// Every test leaves the process-wide settings as it found them.
class MemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test name and process id keep the file unique, so tests run in parallel processes do
        // not write into each other's log.
        logPath_ = ::testing::TempDir() + "fcu_mem_log_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                   std::to_string(getpid()) + ".txt";
        // Messages accumulate in the file and the tests compare its whole text, so a leftover from
        // an earlier run would make them fail.
        std::remove(logPath_.c_str());
    }
    void TearDown() override
    {
        QM_MEM_SetLogLevel(0);
        QM_MEM_SetLogPath(nullptr);
        QM_MEM_SetPoolMode(0);
        QM_MEM_TestFailAfter(0);
        std::remove(logPath_.c_str());
    }
    // ASSERT_EQ here returns from this helper only; a refused path marks the test as failed, but
    // the calling test still runs on.
    void LogTo(int32_t iLevel)
    {
        ASSERT_EQ(0, QM_MEM_SetLogPath(logPath_.c_str()));
        QM_MEM_SetLogLevel(iLevel);
    }
    // Returns everything logged since the file was last removed, not just the latest message.
    std::string Log() const { return ReadFile(logPath_); }

    std::string logPath_;
};

TEST_F(MemTest, MallocHeaderOfOneByte)
{
    void *p = Public_Malloc_API(3, 1, "t", 1);
    ASSERT_NE(nullptr, p);
    const QM_MEM_HEAD_S &h = HeadOf(p);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
    EXPECT_EQ(3, h.iSeg);
    EXPECT_EQ(1, h.iSize);
    EXPECT_EQ(16, h.iAlign);
    EXPECT_EQ(p, h.pPtr);
    // The raw size is the request plus the alignment plus 128: 1 + 16 + 128 = 145.
    EXPECT_EQ(145, h.iAllocSize);
    EXPECT_EQ(QM_MEM_HEAP_BLKID, h.iBlkID);
    EXPECT_EQ(0, h.iPoolID);
    EXPECT_EQ(0, h.eType);
    EXPECT_EQ(0, Word(p, 36));
    // iOffset is the distance from the raw block to P. At least 129 and at most 128 + 16 = 144
    // means the header fits in front and the one user byte still ends within the 145 raw bytes.
    EXPECT_GE(h.iOffset, 129);
    EXPECT_LE(h.iOffset, 144);
    uintptr_t uRaw = reinterpret_cast<uintptr_t>(p) - static_cast<uintptr_t>(h.iOffset);
    // The stored address is P cut to its low 32 bits; adding the offset back to the raw start in
    // 32-bit arithmetic gives the same value even when the sum wraps.
    EXPECT_EQ(static_cast<uint32_t>(uRaw) + static_cast<uint32_t>(h.iOffset), h.u32PhyAddr);
    Public_Free_API(3, p, 1, "t", 2);
}

TEST_F(MemTest, CallocAlignment)
{
    struct Case {
        int32_t iAlign;
        int32_t iUsed;
    };
    // Requests of 8, 0 and -5 are raised to the minimum of 16. Larger values are kept as given,
    // including 24, which is not a power of two.
    const Case aCases[] = {{8, 16}, {0, 16}, {-5, 16}, {16, 16}, {64, 64}, {24, 24}};
    for (const Case &c : aCases) {
        SCOPED_TRACE(c.iAlign);
        const int32_t iSize = 100;
        auto *pu8 = static_cast<uint8_t *>(Public_Calloc_API(1, iSize, c.iAlign, "t", 1));
        ASSERT_NE(nullptr, pu8);
        const QM_MEM_HEAD_S &h = HeadOf(pu8);
        EXPECT_EQ(c.iUsed, h.iAlign);
        // With an alignment of 64 this is 100 + 64 + 128 = 292. The largest offset, 128 + 64 =
        // 192, plus the 100 user bytes reaches exactly that end.
        EXPECT_EQ(iSize + c.iUsed + 128, h.iAllocSize);
        EXPECT_EQ(iSize, h.iSize);
        EXPECT_GE(h.iOffset, 129);
        EXPECT_LE(h.iOffset, 128 + c.iUsed);
        // The low 32 bits of P are a multiple of the alignment, so P itself is
        // for powers of two.
        EXPECT_EQ(0u, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pu8)) % static_cast<uint32_t>(c.iUsed));
        // Truncating to 32 bits keeps the remainder only for divisors of 2^32. For 24 the full
        // 64-bit address may leave a remainder although its low half does not, so that case is
        // left out.
        if ((c.iUsed & (c.iUsed - 1)) == 0) {
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pu8) % static_cast<uint32_t>(c.iUsed));
        }
        // The whole raw block is zeroed first, so the reserved words read 0.
        EXPECT_EQ(0, Word(pu8, 12));
        EXPECT_EQ(0, Word(pu8, 36));
        EXPECT_EQ(0, Word(pu8, 52));
        for (int32_t i = 0; i < iSize; i++) {
            ASSERT_EQ(0, pu8[i]);
        }
        Public_Free_API(1, pu8, iSize, "t", 2);
    }
}

TEST_F(MemTest, BadSizesRefusedWithTheirMessage)
{
    LogTo(7);
    struct Case {
        bool bCalloc;
        int32_t iSize;
        const char *pcExpected;
    };
    const Case aCases[] = {
        {false, 0, "Public_Malloc_API para error _iMemSize 0,tagM,11\n"},
        {false, -5, "Public_Malloc_API para error _iMemSize -5,tagM,11\n"},
        {true, 0, "Public_Calloc_API para error _iMemSize 0,tagC,12\n"},
        {true, -5, "Public_Calloc_API para error _iMemSize -5,tagC,12\n"},
    };
    const QM_MEM_STATS_S stBefore = Stats();
    for (const Case &c : aCases) {
        // Starts each case with an empty log while the path stays set. This relies on the service
        // opening the file by its path for each message; a handle kept open would go on writing to
        // the removed file.
        std::remove(logPath_.c_str());
        ::testing::internal::CaptureStdout();
        void *p = c.bCalloc ? Public_Calloc_API(1, c.iSize, 16, "tagC", 12) : Public_Malloc_API(1, c.iSize, "tagM", 11);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(nullptr, p);
        EXPECT_EQ(c.pcExpected, Log());
        EXPECT_EQ(c.pcExpected, out);
    }
    // A refused request must not be counted, so the total stays where it was before the loop.
    EXPECT_EQ(stBefore.iTotal, Stats().iTotal);
}

TEST_F(MemTest, LogThresholds)
{
    struct Case {
        int32_t iThreshold;
        bool bLevel7;
        bool bLevel8;
    };
    // The threshold is the highest level that still passes: 7 lets level 7 through and holds back
    // level 8, while 0 silences both.
    const Case aCases[] = {{0, false, false}, {7, true, false}, {8, true, true}};
    for (const Case &c : aCases) {
        SCOPED_TRACE(c.iThreshold);
        std::remove(logPath_.c_str());
        LogTo(c.iThreshold);
        ::testing::internal::CaptureStdout();
        Public_Log(nullptr, 7, "seven %d\n", 7);
        Public_Log(nullptr, 8, "eight %s\n", "x");
        // Never part of the expected text: level 6 is dropped even at threshold 8, so levels below
        // 7 do not pass just by being lower.
        Public_Log(nullptr, 6, "six\n");
        // Releasing a null pointer only logs, and at level 7: the message shows up at thresholds 7
        // and 8. Its text carries the size 4, the tag and the number 9.
        Public_Free_API(1, nullptr, 4, "f", 9);
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string expected;
        if (c.bLevel7) {
            expected += "seven 7\n";
        }
        if (c.bLevel8) {
            expected += "eight x\n";
        }
        if (c.bLevel7) {
            expected += "Public_Free_API error _pPtr = 0,4 ,f,9\n";
        }
        EXPECT_EQ(expected, Log());
        EXPECT_EQ(expected, out);
    }
}

TEST_F(MemTest, UnopenableLogFileSilencesTheMessage)
{
    // Setting the path succeeds although the directory does not exist; the failure appears only
    // when a message is to be written.
    ASSERT_EQ(0, QM_MEM_SetLogPath((::testing::TempDir() + "no-such-dir/x/log.txt").c_str()));
    QM_MEM_SetLogLevel(8);
    ::testing::internal::CaptureStdout();
    Public_Log(nullptr, 7, "lost\n");
    // Level 7 is under the threshold of 8, so the message would normally be echoed. Without a
    // usable file it is missing from standard output as well.
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
}

TEST_F(MemTest, LogPathSetting)
{
    // A path of 5000 characters is refused with an error, whereas a null path is a valid setting,
    // the one TearDown uses to restore the default.
    EXPECT_EQ(FCU_ERR_PARAM, QM_MEM_SetLogPath(std::string(5000, 'a').c_str()));
    EXPECT_EQ(0, QM_MEM_SetLogPath(nullptr));
    // A long message is cut to the buffer, not overrun.
    LogTo(7);
    Public_Log(nullptr, 7, "%s", std::string(3000, 'm').c_str());
    // Of 3000 characters 1023 arrive, which is a buffer of 1024 bytes less the terminating zero.
    EXPECT_EQ(std::string(1023, 'm'), Log());
}

TEST_F(MemTest, MismatchedReleasesAreRefusedAndTheBlockKept)
{
    LogTo(7);
    const QM_MEM_STATS_S stBefore = Stats();
    void *p = Public_Malloc_API(4, 100, "t", 1);
    ASSERT_NE(nullptr, p);
    // The total with the block held. It must not move through all the refused releases below,
    // which shows that none of them gave the block back.
    const int32_t iHeld = Stats().iTotal;

    struct Case {
        int32_t iSeg;
        int32_t iSize;
        int32_t iDelta;
    };
    // Each case spoils one argument: size one too large, wrong segment, size one too small, and a
    // pointer 16 bytes into the block. Segment, size and address must all match for a release to
    // go through.
    const Case aCases[] = {{4, 101, 0}, {5, 100, 0}, {4, 99, 0}, {4, 100, 16}};
    for (const Case &c : aCases) {
        std::remove(logPath_.c_str());
        ::testing::internal::CaptureStdout();
        Public_Free_API(c.iSeg, static_cast<uint8_t *>(p) + c.iDelta, c.iSize, "rel", 77);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(iHeld, Stats().iTotal);
        EXPECT_NE(std::string::npos, Log().find("Public_Free error _iSeg=")) << Log();
        EXPECT_NE(std::string::npos, Log().find("rel:77\n"));
    }
    // The mismatch message shows the given and the stored values in order.
    std::remove(logPath_.c_str());
    ::testing::internal::CaptureStdout();
    // Segment and size are both wrong but the pointer is right, so the pairs read 5:4 and 101:100
    // while the two addresses are equal.
    Public_Free_API(5, p, 101, "rel", 78);
    ::testing::internal::GetCapturedStdout();
    char acExpected[256];
    // The message prints addresses with %x, so only the low 32 bits appear; the casts cut the
    // expected values in the same way.
    std::snprintf(acExpected, sizeof(acExpected), "Public_Free error _iSeg=5:4, _pPtr=%x:%x, _iSize=101:100, rel:78\n",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
    EXPECT_EQ(acExpected, Log());

    // After all the refusals the matching arguments still release the block, so a refused attempt
    // leaves its records usable.
    Public_Free_API(4, p, 100, "rel", 79);
    EXPECT_EQ(stBefore.iTotal, Stats().iTotal);
}

TEST_F(MemTest, SecondReleaseIsRefused)
{
    const int32_t iLive = QM_MEM_TestLiveBlocks();
    const QM_MEM_STATS_S stBefore = Stats();
    // Large enough to be served by its own mapping, which the system gives
    // back at once: a second release must not touch it.
    for (int32_t iSize : {64, 1 << 20}) {
        void *p = Public_Malloc_API(2, iSize, "t", 1);
        ASSERT_NE(nullptr, p);
        Public_Free_API(2, p, iSize, "t", 2);
        EXPECT_EQ(stBefore.iTotal, Stats().iTotal);
        // Logging is switched on only for the second release and off again at the end of the pass,
        // which keeps the valid calls out of the log.
        LogTo(7);
        std::remove(logPath_.c_str());
        ::testing::internal::CaptureStdout();
        Public_Free_API(2, p, iSize, "again", 3);
        ::testing::internal::GetCapturedStdout();
        // The stored side of the pair reads 0 instead of segment 2, since no live block is known
        // at that address any more.
        EXPECT_NE(std::string::npos, Log().find("Public_Free error _iSeg=2:0")) << Log();
        EXPECT_EQ(stBefore.iTotal, Stats().iTotal);
        QM_MEM_SetLogLevel(0);
    }
    EXPECT_EQ(iLive, QM_MEM_TestLiveBlocks());
}

TEST_F(MemTest, StatisticsCountRawSizes)
{
    // The figures below are absolute, so the counters must start at zero.
    QM_MEM_TestResetStats();
    void *p100 = Public_Malloc_API(1, 100, "t", 1);
    void *p200 = Public_Malloc_API(1, 200, "t", 1);
    ASSERT_NE(nullptr, p100);
    ASSERT_NE(nullptr, p200);
    // Raw sizes are counted, not requested ones: 100 + 144 = 244 and 200 + 144 = 344, together
    // 588.
    EXPECT_EQ(588, Stats().iTotal);
    EXPECT_EQ(2, Stats().astDynamic[0].iBlocks);
    Public_Free_API(1, p100, 100, "t", 2);
    QM_MEM_STATS_S st = Stats();
    // Releasing the first block takes off its 244 bytes and leaves 344. The peaks stay at 588
    // bytes and 2 blocks, as a release never lowers them.
    EXPECT_EQ(344, st.iTotal);
    EXPECT_EQ(588, st.iPeak);
    EXPECT_EQ(344, st.astDynamic[0].iBytes);
    EXPECT_EQ(588, st.astDynamic[0].iPeakBytes);
    EXPECT_EQ(1, st.astDynamic[0].iBlocks);
    EXPECT_EQ(2, st.astDynamic[0].iPeakBlocks);
    Public_Free_API(1, p200, 200, "t", 2);

    // A block of 5000 bytes has raw size 5144, size class 1; calloc of 100
    // aligned to 64 counts 292.
    void *pBig = Public_Malloc_API(1, 5000, "t", 1);
    void *pAl = Public_Calloc_API(1, 100, 64, "t", 1);
    EXPECT_EQ(5144 + 292, Stats().iTotal);
    EXPECT_EQ(5144, Stats().astDynamic[1].iBytes);
    Public_Free_API(1, pBig, 5000, "t", 2);
    Public_Free_API(1, pAl, 100, "t", 2);
    EXPECT_EQ(0, Stats().iTotal);
}

TEST_F(MemTest, SizeClasses)
{
    // Class 0 reaches up to 4096 and each following class doubles the limit, so class 14 ends at
    // 4096 * 2^14 = 67108864. One byte more, zero and negative sizes give -1.
    const struct {
        int32_t iSize;
        int32_t iClass;
    } aCases[] = {{0, -1}, {-1, -1}, {1, 0}, {4096, 0}, {4097, 1}, {8192, 1}, {33554433, 14}, {67108864, 14},
                  {67108865, -1}, {INT32_MAX, -1}};
    for (const auto &c : aCases) {
        EXPECT_EQ(c.iClass, QM_MEM_GetPoolID(c.iSize)) << c.iSize;
    }
}

TEST_F(MemTest, RawSizeBeyondInt32IsRefused)
{
    const QM_MEM_STATS_S stBefore = Stats();
    // The request itself fits an int32_t but the raw size does not: adding 144 passes INT32_MAX by
    // 44. In the calloc call the large alignment causes the excess, and in FCU_Malloc its own
    // 16-byte prefix already does.
    EXPECT_EQ(nullptr, Public_Malloc_API(1, INT32_MAX - 100, "t", 1));
    EXPECT_EQ(nullptr, Public_Calloc_API(1, 100, INT32_MAX - 100, "t", 1));
    EXPECT_EQ(nullptr, FCU_Malloc(1, INT32_MAX - 8));
    EXPECT_EQ(stBefore.iTotal, Stats().iTotal);
}

TEST_F(MemTest, PoolModeWithoutPools)
{
    const QM_MEM_STATS_S stBefore = Stats();
    // Taken from the heap before the mode changes, so that a block of one mode can be released in
    // the other.
    void *pHeap = Public_Malloc_API(1, 100, "t", 1);
    ASSERT_NE(nullptr, pHeap);
    QM_MEM_SetPoolMode(1);
    EXPECT_EQ(nullptr, Public_Malloc_API(1, 100, "t", 1));
    EXPECT_EQ(nullptr, Public_Calloc_API(1, 100, 16, "t", 1));
    // Creating a handle needs memory from the same service, so it fails too.
    EXPECT_EQ(nullptr, QmAlgo_FCU_Creat(1));
    // A heap block released in pool mode is refused by the pools and kept.
    LogTo(7);
    ::testing::internal::CaptureStdout();
    Public_Free_API(1, pHeap, 100, "t", 2);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ("Public_Free_API error iPoolID 0,iBlkID 2048,eType 0\n", Log());
    EXPECT_EQ(pHeap, HeadOf(pHeap).pPtr);
    // The mode must return to 0 before the next release; in pool mode the heap block would be
    // refused again and stay counted.
    QM_MEM_SetPoolMode(0);
    Public_Free_API(1, pHeap, 100, "t", 3);
    EXPECT_EQ(stBefore.iTotal, Stats().iTotal);
}

TEST_F(MemTest, FcuMallocPrefix)
{
    std::vector<QM_MEM_TEST_EVENT_S> events;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector reaches
    // it through the user argument instead.
    QM_MEM_TestSetObserver(
        [](const QM_MEM_TEST_EVENT_S *e, void *u) { static_cast<std::vector<QM_MEM_TEST_EVENT_S> *>(u)->push_back(*e); },
        &events);
    auto *pu8 = static_cast<uint8_t *>(FCU_Malloc(6, 100));
    ASSERT_NE(nullptr, pu8);
    int32_t aiPrefix[2];
    // FCU_Malloc puts 16 bytes in front of its result and stores the enlarged size, 100 + 16 =
    // 116, and the segment there. FCU_Free takes no size or segment, and the release event below
    // shows these same two values.
    std::memcpy(aiPrefix, pu8 - 16, sizeof(aiPrefix));
    EXPECT_EQ(116, aiPrefix[0]);
    EXPECT_EQ(6, aiPrefix[1]);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pu8) % 16);
    EXPECT_EQ(pu8 - 16, HeadOf(pu8 - 16).pPtr);
    FCU_Free(pu8);
    FCU_Free(nullptr);
    // The observer holds the address of a local vector, so it must be removed before the test
    // ends.
    QM_MEM_TestSetObserver(nullptr, nullptr);
    // One allocation and one release: FCU_Free on null produced no event.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(1, events[0].iOp);
    EXPECT_EQ(116, events[0].iSize);
    EXPECT_EQ(6, events[0].iSeg);
    EXPECT_STREQ("FCU_Malloc", events[0].pcTag);
    EXPECT_EQ(73, events[0].iLine);
    EXPECT_EQ(0, events[1].iOp);
    EXPECT_EQ(116, events[1].iSize);
    EXPECT_EQ(6, events[1].iSeg);
    EXPECT_STREQ("FCU_Free", events[1].pcTag);
    EXPECT_EQ(91, events[1].iLine);
    EXPECT_EQ(pu8 - 16, events[1].pPtr);
}

TEST_F(MemTest, FailHookFailsTheNthAllocation)
{
    const QM_MEM_STATS_S stBefore = Stats();
    // The countdown includes malloc and calloc alike and fires once: the third call fails and the
    // fourth succeeds again.
    QM_MEM_TestFailAfter(3);
    void *p1 = Public_Malloc_API(1, 10, "t", 1);
    void *p2 = Public_Calloc_API(1, 10, 16, "t", 1);
    void *p3 = Public_Malloc_API(1, 10, "t", 1);
    void *p4 = Public_Malloc_API(1, 10, "t", 1);
    EXPECT_NE(nullptr, p1);
    EXPECT_NE(nullptr, p2);
    EXPECT_EQ(nullptr, p3);
    EXPECT_NE(nullptr, p4);
    Public_Free_API(1, p1, 10, "t", 1);
    Public_Free_API(1, p2, 10, "t", 1);
    Public_Free_API(1, p4, 10, "t", 1);
    EXPECT_EQ(stBefore.iTotal, Stats().iTotal);
}

// Threads allocating and releasing at once, each making its first call into
// the statistics together, leave the counters where they started.
TEST_F(MemTest, ConcurrentAllocationsKeepCountsConsistent)
{
    const QM_MEM_STATS_S stBefore = Stats();
    const int32_t iLive = QM_MEM_TestLiveBlocks();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        // t is captured by value because the loop goes on changing it while the threads run; it
        // also serves as each thread's segment number.
        threads.emplace_back([t] {
            std::vector<void *> held;
            for (int i = 0; i < 500; i++) {
                // Sizes run from 16 to 9015, which spreads the blocks over several size classes.
                // The minimum of 16 leaves room for the int32_t size written at the start of each
                // block.
                int32_t iSize = 16 + (i * 37 + t) % 9000;
                void *p = (i & 1) ? Public_Calloc_API(t, iSize, 32, "thr", i) : Public_Malloc_API(t, iSize, "thr", i);
                ASSERT_NE(nullptr, p);
                *static_cast<int32_t *>(p) = iSize;
                held.push_back(p);
                // Keeps up to 20 blocks per thread and releases the oldest first, so allocations
                // and releases of different threads overlap.
                if (held.size() > 20) {
                    void *q = held.front();
                    held.erase(held.begin());
                    // The size must match the one allocated or the release is refused, so it is
                    // read back from the block itself.
                    Public_Free_API(t, q, *static_cast<int32_t *>(q), "thr", i);
                }
            }
            for (void *q : held) {
                Public_Free_API(t, q, *static_cast<int32_t *>(q), "thr", 0);
            }
        });
    }
    // All threads must have ended before the counters are read, or blocks still held would be
    // counted.
    for (auto &th : threads) {
        th.join();
    }
    const QM_MEM_STATS_S st = Stats();
    EXPECT_EQ(stBefore.iTotal, st.iTotal);
    for (int k = 0; k < QM_MEM_POOL_TYPE_MAX; k++) {
        EXPECT_EQ(stBefore.astDynamic[k].iBlocks, st.astDynamic[k].iBlocks) << k;
    }
    EXPECT_EQ(iLive, QM_MEM_TestLiveBlocks());
}

} // namespace
