#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace kelvane::feed {

// How a stage's thread is started; tests replace it to make starting fail
// as a system out of threads would (std::system_error).
using StartThread = std::thread (*)(std::function<void()> work);
extern StartThread startThread;

// The threads of one stage. What a thread throws does not escape it: the
// first such exception is kept, the stage is stopped, and join() rethrows
// it on the caller's thread. Declared after everything that its threads use,
// so that it ends, stopping and joining them, first.
class Threads {
public:
    // stop: wakes every thread of the stage from its waits, from any thread.
    explicit Threads(std::function<void()> stop);
    ~Threads();
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

    // Throws what starting a thread throws (std::system_error, std::bad_alloc).
    void start(std::function<void()> work);
    // Waits for every thread, then rethrows the first exception of any.
    void join();
    // Stops the stage, then joins it.
    void stopAndJoin();
    // The same, for a caller that has an exception of its own to pass on:
    // the stage's are dropped.
    void end() noexcept;

private:
    void joinAll() noexcept;

    const std::function<void()> stop;
    std::vector<std::thread> threads;
    std::deque<std::exception_ptr> failures; // one for each thread, its own to write
};

} // namespace kelvane::feed
