// The parts that hand work between threads: a bounded queue, an ordered
// window and the budget of digest threads. Every item is handed over once,
// in order where order is promised, within the bounds, and a cancel wakes
// every waiting thread.
#include "OrderedWindow.h"
#include "Queue.h"
#include "ThreadBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace kelvane::feed {
namespace {

struct Item {
    int value;
};

std::unique_ptr<Item> item(int value) {
    return std::make_unique<Item>(Item{value});
}

TEST(Queue, EveryItemIsPoppedOnceWithinItsCapacity) {
    for (const unsigned threads : {1u, 2u, 4u, 16u}) {
        SCOPED_TRACE(threads);
        constexpr int PerProducer = 2000;
        constexpr std::size_t Capacity = 3;
        Queue<Item> queue(Capacity);
        std::vector<std::thread> producers;
        for (unsigned p = 0; p < threads; ++p) {
            producers.emplace_back([&, p] {
                for (int i = 0; i < PerProducer; ++i) {
                    auto next = item(static_cast<int>(p) * PerProducer + i);
                    ASSERT_TRUE(queue.push(next));
                    EXPECT_EQ(next, nullptr);
                }
            });
        }
        std::vector<std::vector<int>> seen(threads);
        std::vector<std::thread> consumers;
        for (unsigned c = 0; c < threads; ++c) {
            consumers.emplace_back([&, c] {
                while (auto taken = queue.pop())
                    seen[c].push_back(taken->value);
            });
        }
        for (std::thread& producer : producers)
            producer.join();
        queue.close();
        for (std::thread& consumer : consumers)
            consumer.join();
        std::vector<int> all;
        for (const std::vector<int>& values : seen) {
            // One consumer sees each producer's items in the order pushed.
            for (unsigned p = 0; p < threads; ++p) {
                std::vector<int> mine;
                std::copy_if(values.begin(), values.end(), std::back_inserter(mine),
                             [&](int v) { return v / PerProducer == static_cast<int>(p); });
                EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end()));
            }
            all.insert(all.end(), values.begin(), values.end());
        }
        std::sort(all.begin(), all.end());
        std::vector<int> expected(threads * PerProducer);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(all, expected);
        EXPECT_LE(queue.highWater(), Capacity);
    }
}

TEST(Queue, ClosingLetsThePopsTakeWhatIsLeftThenEndsThem) {
    Queue<Item> queue(4);
    for (int i = 0; i < 3; ++i) {
        auto next = item(i);
        ASSERT_TRUE(queue.push(next));
    }
    queue.close();
    auto refused = item(9);
    EXPECT_FALSE(queue.push(refused));
    ASSERT_NE(refused, nullptr) << "a refused item stays the caller's";
    for (int i = 0; i < 3; ++i) {
        auto taken = queue.pop();
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->value, i);
    }
    EXPECT_EQ(queue.pop(), nullptr);
}

TEST(Queue, CancelWakesAWaitingPushAndAWaitingPop) {
    Queue<Item> full(1);
    auto first = item(1);
    ASSERT_TRUE(full.push(first));
    Queue<Item> empty(1);
    bool pushed = true;
    std::unique_ptr<Item> popped = item(0);
    std::thread pusher([&] {
        auto second = item(2);
        pushed = full.push(second);
    });
    std::thread popper([&] { popped = empty.pop(); });
    full.cancel();
    empty.cancel();
    pusher.join();
    popper.join();
    EXPECT_FALSE(pushed);
    EXPECT_EQ(popped, nullptr);
    EXPECT_TRUE(full.cancelled());
    EXPECT_EQ(full.pop(), nullptr) << "what a cancelled queue held is dropped";
}

TEST(Queue, TryPopTakesWhatIsThereWithoutWaiting) {
    Queue<Item> queue(2);
    EXPECT_EQ(queue.tryPop(), nullptr);
    auto one = item(1);
    ASSERT_TRUE(queue.push(one));
    const auto taken = queue.tryPop();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->value, 1);
    EXPECT_EQ(queue.tryPop(), nullptr);
    auto two = item(2);
    ASSERT_TRUE(queue.push(two));
    queue.cancel();
    EXPECT_EQ(queue.tryPop(), nullptr);
}

// A waiting pop goes on once wakeAt items are there, or the queue ends,
// and takes them in order; one that finds any there takes it at once.
TEST(Queue, AWaitingPopIsWokenByWakeAtItemsOrTheEnd) {
    for (const bool closing : {false, true}) {
        Queue<Item> queue(4, 3);
        std::atomic<int> popped{-1};
        std::thread popper([&] {
            const auto taken = queue.pop();
            popped = taken ? taken->value : 0;
        });
        for (int i = 1; i <= 2; ++i) {
            auto next = item(i);
            ASSERT_TRUE(queue.push(next));
        }
        // That it waits past two cannot be told without a clock; what it
        // must do is go on once the third comes or the queue closes.
        if (closing) {
            queue.close();
        } else {
            auto third = item(3);
            ASSERT_TRUE(queue.push(third));
        }
        popper.join();
        EXPECT_EQ(popped.load(), 1) << closing;
        auto taken = queue.pop();
        ASSERT_NE(taken, nullptr) << "an item there is taken without waiting";
        EXPECT_EQ(taken->value, 2);
    }
}

TEST(OrderedWindow, ResultsComeBackInSequenceWithinTheWidth) {
    for (const unsigned threads : {1u, 3u, 16u}) {
        SCOPED_TRACE(threads);
        constexpr int Results = 3000;
        constexpr std::size_t Width = 8;
        OrderedWindow<Item> window(Width);
        Queue<Item> work(Width);
        std::atomic<int> taken{0};
        std::atomic<bool> outsideTheWindow{false};
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                std::mt19937 random(t);
                while (auto job = work.pop()) {
                    if (random() % 4 == 0)
                        std::this_thread::yield();
                    const int sequence = job->value;
                    ASSERT_TRUE(window.put(static_cast<std::uint64_t>(sequence), job));
                    // Taken counts up only after the take: it may lag, never lead.
                    if (sequence >= taken.load() + static_cast<int>(Width) + 1)
                        outsideTheWindow = true;
                }
            });
        }
        std::thread source([&] {
            for (int i = 0; i < Results; ++i) {
                auto job = item(i);
                ASSERT_TRUE(work.push(job));
            }
            work.close();
        });
        for (int i = 0; i < Results; ++i) {
            auto result = window.take();
            ASSERT_NE(result, nullptr);
            ASSERT_EQ(result->value, i);
            ++taken;
        }
        source.join();
        for (std::thread& worker : workers)
            worker.join();
        window.close();
        EXPECT_EQ(window.take(), nullptr);
        EXPECT_FALSE(outsideTheWindow.load());
    }
}

TEST(OrderedWindow, HasRoomSaysWhatWaitForRoomWouldWaitFor) {
    OrderedWindow<Item> window(2);
    EXPECT_TRUE(window.hasRoom(1));
    EXPECT_FALSE(window.hasRoom(2));
    auto zero = item(0);
    ASSERT_TRUE(window.put(0, zero));
    EXPECT_FALSE(window.hasRoom(2)) << "room is made by a take, not a put";
    ASSERT_NE(window.take(), nullptr);
    EXPECT_TRUE(window.hasRoom(2));
    window.cancel();
    EXPECT_FALSE(window.hasRoom(0));
}

TEST(OrderedWindow, AClosedWindowWithAGapEndsAtTheGap) {
    OrderedWindow<Item> window(4);
    auto zero = item(0);
    auto two = item(2);
    ASSERT_TRUE(window.put(0, zero));
    ASSERT_TRUE(window.put(2, two));
    window.close();
    auto first = window.take();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, 0);
    EXPECT_EQ(window.take(), nullptr);
}

TEST(OrderedWindow, CancelWakesAPutBeyondTheWidthAndATake) {
    OrderedWindow<Item> window(2);
    bool put = true;
    std::unique_ptr<Item> result = item(0);
    std::thread putter([&] {
        auto far = item(5);
        put = window.put(5, far);
    });
    std::thread taker([&] { result = window.take(); });
    window.cancel();
    putter.join();
    taker.join();
    EXPECT_FALSE(put);
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(window.waitForRoom(0));
}

TEST(ThreadBudget, NeverGivesOutMoreThanItHas) {
    ThreadBudget budget(4);
    {
        const ThreadLease three(budget, 3);
        EXPECT_EQ(three.threads(), 3u);
        const ThreadLease two(budget, 2);
        EXPECT_EQ(two.threads(), 1u);
        const ThreadLease none(budget, 5);
        EXPECT_EQ(none.threads(), 0u);
    }
    const ThreadLease all(budget, 9);
    EXPECT_EQ(all.threads(), 4u) << "leases give their threads back";
}

TEST(ThreadBudget, ThreadsTakingAtOnceShareItExactly) {
    ThreadBudget budget(5);
    std::atomic<int> held{0};
    std::atomic<bool> over{false};
    std::vector<std::thread> takers;
    for (int t = 0; t < 8; ++t) {
        takers.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                const ThreadLease lease(budget, 2);
                if ((held += static_cast<int>(lease.threads())) > 5)
                    over = true;
                held -= static_cast<int>(lease.threads());
            }
        });
    }
    for (std::thread& taker : takers)
        taker.join();
    EXPECT_FALSE(over.load());
    EXPECT_EQ(ThreadLease(budget, 9).threads(), 5u);
}

} // namespace
} // namespace kelvane::feed
