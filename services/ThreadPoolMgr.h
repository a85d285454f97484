#pragma once

// A fixed set of worker threads. Only the worker array is shared between
// threads (guarded here); jobs belong to whoever posts them.

#include <atomic>
#include <mutex>
#include <vector>

class CJob;
class CWorkerThread;

class CThreadPoolMgr {
public:
    CThreadPoolMgr() = default;
    // Stops every worker: returns only after all their threads ended.
    virtual ~CThreadPoolMgr();
    CThreadPoolMgr(const CThreadPoolMgr&) = delete;
    CThreadPoolMgr& operator=(const CThreadPoolMgr&) = delete;

    // Starts count workers. When one cannot be made, the ones made so far
    // are stopped again, the failure is reported and false returned.
    bool start(int count);
    // Stops and frees every worker; queued jobs run first.
    void stop();

    // Hands a job to a worker (in turn); false when there is none.
    bool post(CJob* job);
    // Jobs posted and not finished yet.
    int pendingJobs() const { return pending_.load(); }
    int workerCount();

private:
    std::mutex mutex_;
    std::vector<CWorkerThread*> workers_;
    std::atomic<int> pending_{0};
    unsigned next_ = 0;
};
