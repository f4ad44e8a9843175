// A small fixed pool of std::threads with a parallel-for in the shape the
// library's executor takes (QmAlgo_FCU_SetExecutor): the calling thread works
// too, every index runs exactly once, and ParallelFor returns when all have
// returned. Jobs from several threads at once run one after another.
// Shared by the programs built on the library (fcu, the Python package) and
// by the tests and benchmarks that lend a handle threads.
#ifndef FCU_TOOL_THREAD_POOL_H
#define FCU_TOOL_THREAD_POOL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "qm_algo_fcu.h"

namespace fcu {

// The CPUs this process may run on (its affinity: under taskset or a
// container's CPU set fewer than the machine has), 1 to FCU_EXEC_THREADS_MAX:
// the widest pool worth lending a handle, since threads beyond those cores
// would wait for each other's.
int32_t AvailableCores();

class ThreadPool {
  public:
    // iThreads in all, the caller of ParallelFor included (1: no worker);
    // fewer when the system lends no more threads (Threads() says how many).
    explicit ThreadPool(int32_t iThreads);
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    int32_t Threads() const { return iThreads_; }
    void ParallelFor(FCU_TASK_PFN pfnTask, void *pvArg, int32_t iCount);
    // The executor function to hand the library, with the pool as its context.
    static void Run(void *pvPool, FCU_TASK_PFN pfnTask, void *pvArg, int32_t iCount);

  private:
    struct Job {
        FCU_TASK_PFN pfnTask;
        void *pvArg;
        int32_t iCount;
        std::atomic<int32_t> iNext{0};
    };
    static void Work(Job *pstJob);
    void Worker();

    int32_t iThreads_;
    std::mutex runMutex_;                    // one job at a time
    std::atomic<Job *> pstJob_{nullptr};     // the current job, null between jobs
    std::atomic<uint64_t> u64Generation_{0}; // one more for every job
    std::atomic<int32_t> iBusy_{0};          // workers inside a job
    std::atomic<int32_t> iSleeping_{0};      // workers waiting on wake_
    std::atomic<bool> bStop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> workers_;
};

} // namespace fcu

#endif // FCU_TOOL_THREAD_POOL_H
