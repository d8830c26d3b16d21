#include "Clock.h"

namespace kelvane::cli {

namespace {

class SteadyClock : public ProgressClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    bool waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                   TimePoint deadline, const std::function<bool()>& stop) override {
        return wake.wait_until(lock, deadline, stop);
    }
};

} // namespace

ProgressClock& steadyClock() {
    static SteadyClock clock;
    return clock;
}

} // namespace kelvane::cli
