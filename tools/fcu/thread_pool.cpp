// The pool's job hand-over: a worker takes the job under the mutex and counts
// itself busy; the caller withdraws the job before it waits for the busy
// workers, so a worker that wakes late never sees a job whose stack frame is
// gone.
#include "thread_pool.h"

namespace fcu {

ThreadPool::ThreadPool(int32_t iThreads) : iThreads_(iThreads < 1 ? 1 : iThreads)
{
    for (int32_t i = 1; i < iThreads_; i++) {
        workers_.emplace_back([this] { Worker(); });
    }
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
    uint64_t u64Seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return bStop_ || (pstJob_ != nullptr && u64Generation_ != u64Seen); });
        if (bStop_) {
            return;
        }
        u64Seen = u64Generation_;
        Job *pstJob = pstJob_;
        iBusy_++;
        lock.unlock();
        Work(pstJob);
        lock.lock();
        if (--iBusy_ == 0) {
            idle_.notify_all();
        }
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pstJob_ = &stJob;
        u64Generation_++;
    }
    wake_.notify_all();
    Work(&stJob);
    // Every index is taken; wait for the workers still running theirs.
    std::unique_lock<std::mutex> lock(mutex_);
    pstJob_ = nullptr;
    idle_.wait(lock, [&] { return iBusy_ == 0; });
}

void ThreadPool::Run(void *pvPool, FCU_TASK_PFN pfnTask, void *pvArg, int32_t iCount)
{
    static_cast<ThreadPool *>(pvPool)->ParallelFor(pfnTask, pvArg, iCount);
}

} // namespace fcu
