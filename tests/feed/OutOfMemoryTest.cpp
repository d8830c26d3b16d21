// Stopping a stage when memory has run out: cancelling a queue or an ordered
// window allocates nothing, so a stage that failed for want of memory can
// still stop the others (their threads are stopped from a noexcept path,
// where an allocation that throws would end the program).
#include "Allocations.h"
#include "OrderedWindow.h"
#include "Queue.h"

#include <gtest/gtest.h>

namespace kelvane::feed {
namespace {

struct Item {
    int value;
};

TEST(OutOfMemory, CancellingAQueueOrAWindowAllocatesNothing) {
    if (!test::allocationsReplaced())
        GTEST_SKIP() << "the sanitizers own the allocation functions";
    Queue<Item> queue(4);
    OrderedWindow<Item> window(4);
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_unique<Item>(Item{i});
        ASSERT_TRUE(queue.push(item));
        auto result = std::make_unique<Item>(Item{i});
        ASSERT_TRUE(window.put(static_cast<std::uint64_t>(i + 1), result));
    }
    {
        const test::NoMemory none;
        EXPECT_NO_THROW(queue.cancel());
        EXPECT_NO_THROW(window.cancel());
    }
    EXPECT_EQ(queue.pop(), nullptr);
    EXPECT_EQ(window.take(), nullptr);
}

} // namespace
} // namespace kelvane::feed
