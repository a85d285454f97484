#pragma once

// How many particle records a group of emitters may hold at once. The
// records themselves live in each emitter's arrays; the pool keeps the count,
// so that emitters sharing one pool share its limit and a full pool stops
// emission instead of growing without bound. Taking and giving are atomic:
// emitters of one pool move their particles on worker threads while others
// emit. Making and dropping users stays on the render thread.
#include <atomic>

class ParticlePool {
public:
    static constexpr int SHARED_CAPACITY = 0x40000;
    static constexpr int DEFAULT_PRIVATE_CAPACITY = 0x10000;
    // Larger requests come from damaged input; the pool is cut to this.
    static constexpr int MAX_PRIVATE_CAPACITY = 0x400000;

    // The shared pool, made on first use; each call adds a user.
    static ParticlePool* acquireShared();
    // Drops a user; the last one frees the pool.
    static void releaseShared(ParticlePool* pool);
    // Number of users of the shared pool, 0 when it does not exist.
    static int sharedUsers();

    explicit ParticlePool(int capacity, bool shared = false)
        : capacity_(capacity), shared_(shared) {}

    int capacity() const { return capacity_; }
    int free() const { return capacity_ - taken_.load(std::memory_order_relaxed); }
    bool shared() const { return shared_; }

    // Takes up to n records; returns how many were granted.
    int take(int n)
    {
        int taken = taken_.load(std::memory_order_relaxed);
        int granted;
        do {
            granted = n < capacity_ - taken ? n : capacity_ - taken;
            if (granted <= 0)
                return 0;
        } while (!taken_.compare_exchange_weak(taken, taken + granted, std::memory_order_relaxed));
        return granted;
    }
    void give(int n) { taken_.fetch_sub(n, std::memory_order_relaxed); }

private:
    int capacity_;
    std::atomic<int> taken_{0};
    int users_ = 0;
    bool shared_;
};
