#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace kelvane::feed {

// Results of several workers taken back in the order of their sequence
// numbers (0, 1, 2, ...), each as soon as it and every one before it are
// there. A worker whose result lies width or more ahead of the next one to
// be taken waits, so that the work in flight stays bounded; the worker with
// the next result never does.
template <class T> class OrderedWindow {
public:
    explicit OrderedWindow(std::size_t width) : width(width) {}
    OrderedWindow(const OrderedWindow&) = delete;
    OrderedWindow& operator=(const OrderedWindow&) = delete;

    // Waits until sequence is within the window, then takes item. False,
    // item still the caller's, once the window is cancelled.
    bool put(std::uint64_t sequence, std::unique_ptr<T>& item) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            moved.wait(lock, [&] { return sequence < next + width || stopped; });
            if (stopped)
                return false;
            held.emplace(sequence, std::move(item));
        }
        moved.notify_all();
        return true;
    }

    // Waits until sequence is within the window, without handing anything in:
    // for a stage that is about to start on it. False once cancelled.
    bool waitForRoom(std::uint64_t sequence) {
        std::unique_lock<std::mutex> lock(mutex);
        moved.wait(lock, [&] { return sequence < next + width || stopped; });
        return !stopped;
    }

    // Whether sequence is within the window now, without waiting.
    bool hasRoom(std::uint64_t sequence) const {
        const std::lock_guard<std::mutex> lock(mutex);
        return sequence < next + width && !stopped;
    }

    // Waits for the next result in sequence; null once the window is closed
    // without it, or cancelled.
    std::unique_ptr<T> take() {
        std::unique_ptr<T> item;
        {
            std::unique_lock<std::mutex> lock(mutex);
            moved.wait(lock, [&] { return held.count(next) || closed || stopped; });
            const auto found = held.find(next);
            if (stopped || found == held.end())
                return nullptr;
            item = std::move(found->second);
            held.erase(found);
            ++next;
        }
        moved.notify_all();
        return item;
    }

    // Every result is in: take gets what is left, then null.
    void close() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            closed = true;
        }
        moved.notify_all();
    }

    // Waiting calls return at once; what the window held is dropped.
    // Allocates nothing, so that a stage can be stopped when memory has run out.
    void cancel() {
        std::map<std::uint64_t, std::unique_ptr<T>> dropped;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
            dropped.swap(held);
        }
        moved.notify_all();
    }

private:
    const std::size_t width;
    mutable std::mutex mutex;
    std::condition_variable moved; // a result came in or was taken
    std::map<std::uint64_t, std::unique_ptr<T>> held;
    std::uint64_t next = 0;
    bool closed = false;
    bool stopped = false;
};

} // namespace kelvane::feed
