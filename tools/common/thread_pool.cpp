// The pool's job hand-over. A call of the library hands out several passes
// in a row (a PTZ view: its table passes, the sampling, the scaling), so a
// worker that has finished a job spins a little while for the next one
// before it sleeps; the wake-up of a sleeping thread would cost more than a
// band of a small view. A worker counts itself busy before it looks at the
// job, and the caller withdraws the job before it waits for the busy
// workers (both sequentially consistent), so a worker never starts on a job
// whose stack frame is gone.
#include "thread_pool.h"

#include <chrono>
#include <system_error>
#if defined(__linux__)
#    include <sched.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#    include <immintrin.h>
#endif

namespace fcu {
namespace {

constexpr std::chrono::microseconds kSpin{200};

inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

int32_t AvailableCores()
{
    unsigned cores = 0;
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    if (cores < 1)
        cores = std::thread::hardware_concurrency();
    if (cores < 1)
        return 1;
    return cores > FCU_EXEC_THREADS_MAX ? FCU_EXEC_THREADS_MAX : static_cast<int32_t>(cores);
}

ThreadPool::ThreadPool(int32_t iThreads) : iThreads_(iThreads < 1 ? 1 : iThreads)
{
    for (int32_t i = 1; i < iThreads_; i++) {
        try {
            workers_.emplace_back([this] { Worker(); });
        } catch (const std::system_error &) {
            // The system lends no more threads: the pool works with those it
            // has (the caller's alone at worst) rather than ending the
            // process, and Threads() says how many that is.
            break;
        }
    }
    iThreads_ = static_cast<int32_t>(workers_.size()) + 1;
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bStop_ = true;
    }
    wake_.notify_all();
    for (std::thread &t : workers_) {
        t.join();
    }
}

void ThreadPool::Work(Job *pstJob)
{
    for (int32_t i = pstJob->iNext.fetch_add(1); i < pstJob->iCount; i = pstJob->iNext.fetch_add(1)) {
        pstJob->pfnTask(pstJob->pvArg, i);
    }
}

void ThreadPool::Worker()
{
    uint64_t u64Seen = u64Generation_.load();
    for (;;) {
        // Spin for a new job a little while, then sleep until one comes.
        const auto tEnd = std::chrono::steady_clock::now() + kSpin;
        uint32_t n = 0;
        while (!bStop_ && u64Generation_.load() == u64Seen) {
            if ((++n & 63) == 0 && std::chrono::steady_clock::now() > tEnd) {
                std::unique_lock<std::mutex> lock(mutex_);
                iSleeping_++;
                wake_.wait(lock, [&] { return bStop_ || u64Generation_.load() != u64Seen; });
                iSleeping_--;
                break;
            }
            Pause();
        }
        if (bStop_) {
            return;
        }
        u64Seen = u64Generation_.load();
        iBusy_++;
        Job *pstJob = pstJob_.load();
        if (pstJob != nullptr) {
            Work(pstJob);
        }
        iBusy_--;
    }
}

void ThreadPool::ParallelFor(FCU_TASK_PFN pfnTask, void *pvArg, int32_t iCount)
{
    if (iCount <= 0) {
        return;
    }
    std::lock_guard<std::mutex> run(runMutex_);
    Job stJob;
    stJob.pfnTask = pfnTask;
    stJob.pvArg = pvArg;
    stJob.iCount = iCount;
    if (workers_.empty() || iCount == 1) {
        Work(&stJob);
        return;
    }
    pstJob_ = &stJob;
    u64Generation_++;
    // A worker counts itself sleeping before it tests the generation, under
    // the mutex: one that is not counted yet will see the new generation.
    if (iSleeping_ > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_all();
    }
    Work(&stJob);
    // Every index is taken; withdraw the job and wait for the workers still
    // running theirs.
    pstJob_ = nullptr;
    // A busy worker may have lost its core to another process: spin a
    // little, then give the core away between looks.
    for (uint32_t n = 0; iBusy_ != 0; n++) {
        if (n < 4096) {
            Pause();
        } else {
            std::this_thread::yield();
        }
    }
}

void ThreadPool::Run(void *pvPool, FCU_TASK_PFN pfnTask, void *pvArg, int32_t iCount)
{
    static_cast<ThreadPool *>(pvPool)->ParallelFor(pfnTask, pvArg, iCount);
}

} // namespace fcu
