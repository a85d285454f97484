#pragma once

// An event that releases one waiter per signal and then resets itself.

#include <condition_variable>
#include <mutex>

class CAutoResetEvent {
public:
    void signal();
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};
