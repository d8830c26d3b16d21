#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace kelvane::feed {

// A bounded hand-over between threads: what is pushed belongs to the queue
// until one thread pops it, and from then to that thread alone. Producers
// close it when they are done; anyone may cancel it, which every waiting
// push and pop sees at once.
template <class T> class Queue {
public:
    explicit Queue(std::size_t capacity) : capacity(capacity) {}
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    // Waits for room, then takes item. False, item still the caller's, once
    // the queue is closed or cancelled.
    bool push(std::unique_ptr<T>& item) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            roomMade.wait(lock, [&] { return items.size() < capacity || closed || stopped; });
            if (closed || stopped)
                return false;
            items.push_back(std::move(item));
            mostHeld = std::max(mostHeld, items.size());
        }
        itemAdded.notify_one();
        return true;
    }

    // Waits for an item; null once the queue is closed and empty, or cancelled.
    std::unique_ptr<T> pop() {
        std::unique_lock<std::mutex> lock(mutex);
        itemAdded.wait(lock, [&] { return !items.empty() || closed || stopped; });
        return takeFront(lock);
    }

    // An item if one is there now, else null; never waits.
    std::unique_ptr<T> tryPop() {
        std::unique_lock<std::mutex> lock(mutex);
        return takeFront(lock);
    }

    // No more pushes: pops take what is left, then get null.
    void close() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            closed = true;
        }
        wakeAll();
    }

    // Stops every stage that uses the queue: waiting calls return at once,
    // what it held is dropped.
    void cancel() {
        std::deque<std::unique_ptr<T>> dropped;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
            dropped.swap(items);
        }
        wakeAll();
    }

    // The most items it ever held at once: what a test of a stage's bounds reads.
    std::size_t highWater() const {
        const std::lock_guard<std::mutex> lock(mutex);
        return mostHeld;
    }

    bool cancelled() const {
        const std::lock_guard<std::mutex> lock(mutex);
        return stopped;
    }

private:
    // The first item, or null when there is none or the queue is cancelled;
    // the lock is let go before a waiting push is woken.
    std::unique_ptr<T> takeFront(std::unique_lock<std::mutex>& lock) {
        if (stopped || items.empty())
            return nullptr;
        std::unique_ptr<T> item = std::move(items.front());
        items.pop_front();
        lock.unlock();
        roomMade.notify_one();
        return item;
    }

    void wakeAll() {
        itemAdded.notify_all();
        roomMade.notify_all();
    }

    const std::size_t capacity;
    mutable std::mutex mutex;
    std::condition_variable itemAdded;
    std::condition_variable roomMade;
    std::deque<std::unique_ptr<T>> items;
    std::size_t mostHeld = 0;
    bool closed = false;
    bool stopped = false;
};

} // namespace kelvane::feed
