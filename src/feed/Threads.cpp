#include "Threads.h"

namespace kelvane::feed {

namespace {

std::thread startStandardThread(std::function<void()> work) {
    return std::thread(std::move(work));
}

} // namespace

StartThread startThread = startStandardThread;

Threads::Threads(std::function<void()> stop) : stop(std::move(stop)) {}

Threads::~Threads() {
    end();
}

void Threads::start(std::function<void()> work) {
    failures.emplace_back();
    std::exception_ptr& failure = failures.back();
    threads.reserve(threads.size() + 1);
    try {
        threads.push_back(startThread([this, &failure, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
                stop();
            }
        }));
    } catch (...) {
        failures.pop_back();
        throw;
    }
}

void Threads::joinAll() noexcept {
    for (std::thread& thread : threads)
        if (thread.joinable())
            thread.join();
}

void Threads::join() {
    joinAll();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

void Threads::stopAndJoin() {
    stop();
    join();
}

void Threads::end() noexcept {
    stop();
    joinAll();
}

} // namespace kelvane::feed
