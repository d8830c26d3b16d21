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
//
// A pop that waits goes on once wakeAt items are there (or the queue ends):
// a stage that is faster than the one that feeds it is then woken once per
// so many items rather than for each, where waking a thread is dear (a
// system call under Wine).
template <class T> class Queue {
public:
    explicit Queue(std::size_t capacity, std::size_t wakeAt = 1)
        : capacity(capacity), wakeAt(std::clamp<std::size_t>(wakeAt, 1, capacity)) {}
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    // Waits for room, then takes item. False, item still the caller's, once
    // the queue is closed or cancelled.
    bool push(std::unique_ptr<T>& item) {
        std::unique_lock<std::mutex> lock(mutex);
        waitFor(roomMade, pushersWaiting, lock,
                [&] { return items.size() < capacity || closed || stopped; });
        if (closed || stopped)
            return false;
        items.push_back(std::move(item));
        mostHeld = std::max(mostHeld, items.size());
        const bool wake = poppersWaiting > 0 && items.size() >= wakeAt;
        lock.unlock();
        if (wake)
            itemAdded.notify_one();
        return true;
    }

    // Waits for an item; null once the queue is closed and empty, or cancelled.
    std::unique_ptr<T> pop() {
        std::unique_lock<std::mutex> lock(mutex);
        if (items.empty())
            waitFor(itemAdded, poppersWaiting, lock,
                    [&] { return items.size() >= wakeAt || closed || stopped; });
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
    //
    // Allocates nothing, so that a stage can be stopped when memory has run
    // out; the items are dropped one at a time outside the lock, since
    // dropping one may hand something back to another queue.
    void cancel() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        wakeAll();
        for (;;) {
            std::unique_ptr<T> dropped;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (items.empty())
                    return;
                dropped = std::move(items.front());
                items.pop_front();
            }
        }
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
        const bool wake = pushersWaiting > 0;
        lock.unlock();
        if (wake)
            roomMade.notify_one();
        return item;
    }

    // Waits on condition until ready, counted among its waiters: a stage
    // that hands over wakes another only when one waits.
    template <class Ready>
    static void waitFor(std::condition_variable& condition, std::size_t& waiting,
                        std::unique_lock<std::mutex>& lock, Ready ready) {
        if (ready())
            return;
        ++waiting;
        condition.wait(lock, ready);
        --waiting;
    }

    void wakeAll() {
        itemAdded.notify_all();
        roomMade.notify_all();
    }

    const std::size_t capacity;
    const std::size_t wakeAt;
    mutable std::mutex mutex;
    std::condition_variable itemAdded;
    std::condition_variable roomMade;
    std::deque<std::unique_ptr<T>> items;
    std::size_t mostHeld = 0;
    std::size_t poppersWaiting = 0;
    std::size_t pushersWaiting = 0;
    bool closed = false;
    bool stopped = false;
};

} // namespace kelvane::feed
