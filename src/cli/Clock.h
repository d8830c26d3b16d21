#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace kelvane::cli {

// The time that the status line goes by; tests replace it.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
};

// The time that the progress line goes by, and its waits.
class ProgressClock : public Clock {
public:
    // Waits on wake, under lock, until deadline or until stop() holds, and
    // says whether it holds.
    virtual bool waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                           TimePoint deadline, const std::function<bool()>& stop) = 0;
};

// The system's steady clock.
ProgressClock& steadyClock();

} // namespace kelvane::cli
