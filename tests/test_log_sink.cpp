// The memory service's log sink: it receives exactly the messages the log
// file would, while neither the file nor standard output is written; null
// gives the file and standard output back; it is safe against concurrent
// logging and against a sink that calls back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

#include "mem/qm_mem.h"
#include "qm_algo_fcu.h"
#include "test_util.h"

namespace {

using fcu_test::ReadFile;

struct Received {
    std::vector<std::pair<int32_t, std::string>> messages;
    std::string Text() const
    {
        std::string s;
        for (const auto &m : messages) {
            s += m.second;
        }
        return s;
    }
};

void Collect(void *pvCtx, int32_t iLevel, const char *pcMsg)
{
    static_cast<Received *>(pvCtx)->messages.emplace_back(iLevel, pcMsg);
}

bool FileExists(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f != nullptr) {
        std::fclose(f);
    }
    return f != nullptr;
}

// Every test leaves the process-wide settings as it found them.
class LogSinkTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        logPath_ = ::testing::TempDir() + "fcu_sink_log_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                   std::to_string(getpid()) + ".txt";
        std::remove(logPath_.c_str());
        ASSERT_EQ(0, QM_MEM_SetLogPath(logPath_.c_str()));
    }
    void TearDown() override
    {
        QM_MEM_SetLogSink(nullptr, nullptr);
        QM_MEM_SetLogLevel(0);
        QM_MEM_SetLogPath(nullptr);
        QM_MEM_SetPoolMode(0);
        std::remove(logPath_.c_str());
    }

    std::string logPath_;
};

// Messages of both levels, from the service's own failures (a refused size, a
// refused release, an allocation in pool mode without pools, which also
// fails QmAlgo_FCU_Creat) and a message longer than the log buffer.
void LogEverything()
{
    EXPECT_EQ(nullptr, Public_Malloc_API(1, 0, "tagM", 11));
    Public_Free_API(1, nullptr, 4, "f", 9);
    QM_MEM_SetPoolMode(1);
    EXPECT_EQ(nullptr, QmAlgo_FCU_Creat(1));
    QM_MEM_SetPoolMode(0);
    Public_Log(nullptr, 8, "eight %s\n", "x");
    Public_Log(nullptr, 6, "six\n");
    Public_Log(nullptr, 7, "%s", std::string(3000, 'm').c_str());
}

TEST_F(LogSinkTest, ReceivesWhatTheFileWouldAndNothingElseIsWritten)
{
    for (int32_t iThreshold : {0, 7, 8}) {
        SCOPED_TRACE(iThreshold);
        QM_MEM_SetLogLevel(iThreshold);

        std::remove(logPath_.c_str());
        ::testing::internal::CaptureStdout();
        LogEverything();
        const std::string stdoutWithoutSink = ::testing::internal::GetCapturedStdout();
        const std::string fileText = ReadFile(logPath_);
        EXPECT_EQ(fileText, stdoutWithoutSink);
        if (iThreshold != 0) {
            EXPECT_NE(std::string::npos, fileText.find("Public_Malloc_API para error _iMemSize 0,tagM,11\n"));
        }

        std::remove(logPath_.c_str());
        Received got;
        QM_MEM_SetLogSink(Collect, &got);
        ::testing::internal::CaptureStdout();
        LogEverything();
        EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
        QM_MEM_SetLogSink(nullptr, nullptr);
        EXPECT_FALSE(FileExists(logPath_));
        EXPECT_EQ(fileText, got.Text());
        // One call per message, with its level, and no message above the threshold.
        for (const auto &m : got.messages) {
            EXPECT_TRUE(m.first == 7 || m.first == 8) << m.first;
            EXPECT_LE(m.first, iThreshold);
            EXPECT_LE(m.second.size(), 1023u);
        }
        if (iThreshold == 8) {
            ASSERT_FALSE(got.messages.empty());
            EXPECT_EQ(std::make_pair(8, std::string("eight x\n")), got.messages[got.messages.size() - 2]);
            EXPECT_EQ(std::make_pair(7, std::string(1023, 'm')), got.messages.back());
        }
    }
}

TEST_F(LogSinkTest, NullGivesTheFileAndStandardOutputBack)
{
    QM_MEM_SetLogLevel(7);
    Received got;
    QM_MEM_SetLogSink(Collect, &got);
    QM_MEM_SetLogSink(nullptr, &got);
    ::testing::internal::CaptureStdout();
    Public_Log(nullptr, 7, "back %d\n", 1);
    EXPECT_EQ("back 1\n", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ("back 1\n", ReadFile(logPath_));
    EXPECT_TRUE(got.messages.empty());
}

// A sink may not call back into the library; if it does, it neither waits
// for itself nor recurses: its own messages are dropped and it stays set.
TEST_F(LogSinkTest, SinkThatCallsBackNeitherHangsNorRecurses)
{
    struct Ctx {
        int calls = 0;
    } ctx;
    QM_MEM_SetLogLevel(8);
    QM_MEM_SetLogSink(
        [](void *pv, int32_t, const char *) {
            auto *c = static_cast<Ctx *>(pv);
            c->calls++;
            EXPECT_EQ(nullptr, Public_Malloc_API(1, -1, "inner", 1));
            QM_MEM_SetLogSink(nullptr, nullptr);
        },
        &ctx);
    Public_Log(nullptr, 7, "outer\n");
    Public_Log(nullptr, 7, "outer again\n");
    EXPECT_EQ(2, ctx.calls);
    EXPECT_FALSE(FileExists(logPath_));
}

// Threads log while the sink is switched between two; every message reaches
// exactly one sink, a sink is never called by two threads at once, and a
// replaced sink is not called again once the switch has returned.
TEST_F(LogSinkTest, ConcurrentLoggingWhileTheSinkIsSwitched)
{
    struct Counter {
        std::atomic<int> calls{0};
        std::atomic<int> *inside;
    };
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    Counter a, b;
    a.inside = &inside;
    b.inside = &inside;
    static std::atomic<int> *s_overlaps;
    s_overlaps = &overlaps;
    const QM_MEM_LOG_SINK_PFN pfn = [](void *pv, int32_t, const char *) {
        auto *c = static_cast<Counter *>(pv);
        if (c->inside->fetch_add(1) != 0) {
            s_overlaps->fetch_add(1);
        }
        c->calls.fetch_add(1);
        c->inside->fetch_sub(1);
    };

    QM_MEM_SetLogLevel(7);
    QM_MEM_SetLogSink(pfn, &a);
    const int kThreads = 4;
    const int kMessages = 2000;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&running] {
            for (int i = 0; i < kMessages; i++) {
                Public_Free_API(1, nullptr, i, "thr", i);
            }
            running.fetch_sub(1);
        });
    }
    int iSwitches = 0;
    while (running.load() != 0 || iSwitches < 2) {
        QM_MEM_SetLogSink(pfn, (iSwitches & 1) ? &a : &b);
        iSwitches++;
    }
    for (auto &th : threads) {
        th.join();
    }
    QM_MEM_SetLogSink(pfn, &b);
    const int iCallsOfA = a.calls.load();
    Public_Log(nullptr, 7, "after\n");
    EXPECT_EQ(iCallsOfA, a.calls.load());
    EXPECT_EQ(kThreads * kMessages + 1, a.calls.load() + b.calls.load());
    EXPECT_EQ(0, overlaps.load());
    EXPECT_FALSE(FileExists(logPath_));
}

} // namespace
