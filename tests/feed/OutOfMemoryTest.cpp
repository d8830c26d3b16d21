// Stopping a stage when memory has run out: cancelling a queue or an ordered
// window allocates nothing, so a stage that failed for want of memory can
// still stop the others (their threads are stopped from a noexcept path,
// where an allocation that throws would end the program).
#include "OrderedWindow.h"
#include "Queue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// The sanitizers own the allocation functions; this program's cannot stand
// beside theirs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define REFUSES_ALLOCATIONS 0
#else
#define REFUSES_ALLOCATIONS 1
#endif

namespace {
// Set by a test on its own thread: every allocation there fails.
thread_local bool refusing = false;
} // namespace

#if REFUSES_ALLOCATIONS
#if defined(__GNUC__)
#define NOINLINE __attribute__((noinline))
#else
#define NOINLINE
#endif
NOINLINE void* operator new(std::size_t size) {
    if (refusing)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
NOINLINE void* operator new[](std::size_t size) {
    return operator new(size);
}
NOINLINE void operator delete(void* p) noexcept {
    std::free(p);
}
NOINLINE void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
NOINLINE void operator delete[](void* p) noexcept {
    std::free(p);
}
NOINLINE void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace kelvane::feed {
namespace {

struct Item {
    int value;
};

// Every allocation of the calling thread fails while it lives.
class NoMemory {
public:
    NoMemory() { refusing = true; }
    ~NoMemory() { refusing = false; }
    NoMemory(const NoMemory&) = delete;
    NoMemory& operator=(const NoMemory&) = delete;
};

TEST(OutOfMemory, CancellingAQueueOrAWindowAllocatesNothing) {
    if (!REFUSES_ALLOCATIONS)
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
        const NoMemory none;
        EXPECT_NO_THROW(queue.cancel());
        EXPECT_NO_THROW(window.cancel());
    }
    EXPECT_EQ(queue.pop(), nullptr);
    EXPECT_EQ(window.take(), nullptr);
}

} // namespace
} // namespace kelvane::feed
