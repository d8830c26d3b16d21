#pragma once

#include "Threads.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace kelvane::feed {

// While it lasts, starting a stage's thread fails after allowed more, as
// in a system out of threads.
class FailingStarts {
public:
    explicit FailingStarts(int allowed) {
        left = allowed;
        startThread = [](std::function<void()> work) {
            if (left-- <= 0)
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
            return std::thread(std::move(work));
        };
    }
    ~FailingStarts() { startThread = saved; }
    FailingStarts(const FailingStarts&) = delete;
    FailingStarts& operator=(const FailingStarts&) = delete;

private:
    static inline std::atomic<int> left{0};
    const StartThread saved = startThread;
};

} // namespace kelvane::feed
