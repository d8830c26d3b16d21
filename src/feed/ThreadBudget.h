#pragma once

#include <atomic>

namespace kelvane::feed {

// The threads that may digest at once (kelvane-sum's -j), shared by every
// stage: the threads that take files and the extra ones that run a file's
// digests side by side. Taking never waits: a stage that finds none free
// does its work on the threads it has.
class ThreadBudget {
public:
    explicit ThreadBudget(unsigned threads) : free(threads) {}
    ThreadBudget(const ThreadBudget&) = delete;
    ThreadBudget& operator=(const ThreadBudget&) = delete;

    // Up to wanted threads, as many as are free now.
    unsigned take(unsigned wanted) {
        unsigned now = free.load();
        unsigned got = 0;
        do {
            got = now < wanted ? now : wanted;
        } while (got > 0 && !free.compare_exchange_weak(now, now - got));
        return got;
    }

    void giveBack(unsigned count) { free += count; }

private:
    std::atomic<unsigned> free;
};

// Threads taken from a budget, given back when it ends.
class ThreadLease {
public:
    ThreadLease(ThreadBudget& budget, unsigned wanted)
        : budget(budget), count(budget.take(wanted)) {}
    ~ThreadLease() { budget.giveBack(count); }
    ThreadLease(const ThreadLease&) = delete;
    ThreadLease& operator=(const ThreadLease&) = delete;

    unsigned threads() const { return count; }

private:
    ThreadBudget& budget;
    const unsigned count;
};

} // namespace kelvane::feed
