// The pool of blocks: page-aligned, never more than its count held, a
// block filled again only once its last holder let go, however many
// threads hold it; and the threads of a stage, whose failures reach the
// caller.
#include "BlockPool.h"
#include "FailingStarts.h"
#include "Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace kelvane::feed {
namespace {

bool pageAligned(const BlockRef& block) {
    return reinterpret_cast<std::uintptr_t>(block->data()) % 4096 == 0;
}

TEST(BlockPool, GivesPageAlignedBlocksUpToItsCountAndReusesThem) {
    BlockPool pool(BlocksInFlight);
    std::vector<BlockRef> held;
    std::set<Block*> made;
    while (BlockRef block = pool.tryTake()) {
        EXPECT_TRUE(pageAligned(block));
        EXPECT_EQ(block->length, 0u);
        block->length = 7;
        made.insert(block.get());
        held.push_back(std::move(block));
    }
    EXPECT_EQ(held.size(), BlocksInFlight);
    EXPECT_EQ(pool.highWater(), BlocksInFlight);
    Block* const first = held.front().get();
    {
        const BlockRef copy = held.front();
        held.front() = {};
        EXPECT_FALSE(pool.tryTake()) << "a block goes back only when its last holder lets go";
    }
    const BlockRef again = pool.tryTake();
    ASSERT_TRUE(again);
    EXPECT_EQ(again.get(), first) << "the block given back is used again, not a new one";
    EXPECT_EQ(again->length, 0u);
    EXPECT_EQ(pool.highWater(), BlocksInFlight);
}

TEST(BlockPool, ATakeWaitsForTheLastHolderAndCancelWakesIt) {
    BlockPool pool(1);
    BlockRef only = pool.take();
    BlockRef second = only;
    std::atomic<bool> taken{false};
    std::thread taker([&] {
        const BlockRef block = pool.take();
        taken = static_cast<bool>(block);
    });
    only = {};
    second = {};
    taker.join();
    EXPECT_TRUE(taken.load());

    BlockRef held = pool.take();
    std::thread waiting([&] { EXPECT_FALSE(pool.take()); });
    pool.cancel();
    waiting.join();
    EXPECT_FALSE(pool.tryTake());
}

// The holder of a block outlives its pool: the block is freed when it
// lets go (which ASan sees if it is not).
TEST(BlockPool, AHoldOutlivesThePool) {
    BlockRef kept;
    {
        BlockPool pool(2);
        kept = pool.take();
        std::memset(kept->data(), 1, BlockSize);
    }
    EXPECT_EQ(kept->data()[BlockSize - 1], 1);
}

// Many holders on many threads: each block keeps its bytes until every
// holder is done, then the filler writes it again.
TEST(BlockPool, NoBlockIsFilledWhileAHolderReadsIt) {
    for (const unsigned readers : {1u, 2u, 4u, 16u}) {
        SCOPED_TRACE(readers);
        BlockPool pool(3);
        std::vector<std::unique_ptr<Queue<BlockRef>>> lanes;
        for (unsigned r = 0; r < readers; ++r)
            lanes.push_back(std::make_unique<Queue<BlockRef>>(4));
        std::atomic<bool> changed{false};
        std::vector<std::thread> threads;
        for (unsigned r = 0; r < readers; ++r) {
            threads.emplace_back([&, r] {
                std::mt19937 random(r);
                while (const std::unique_ptr<BlockRef> block = lanes[r]->pop()) {
                    const char mark = (*block)->data()[0];
                    if (random() % 3 == 0)
                        std::this_thread::yield();
                    for (std::size_t at = 0; at < BlockSize; at += 4096)
                        if ((*block)->data()[at] != mark)
                            changed = true;
                }
            });
        }
        for (int round = 0; round < 300; ++round) {
            BlockRef block = pool.take();
            std::memset(block->data(), round, BlockSize);
            for (const auto& lane : lanes) {
                auto hold = std::make_unique<BlockRef>(block);
                ASSERT_TRUE(lane->push(hold));
            }
        }
        for (const auto& lane : lanes)
            lane->close();
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_FALSE(changed.load());
        EXPECT_LE(pool.highWater(), 3u);
    }
}

TEST(Threads, AThreadThatCannotStartIsThrownToTheCallerAndTheOthersEnd) {
    const FailingStarts failing(2);
    Queue<int> work(1);
    Threads threads([&] { work.cancel(); });
    threads.start([&] { work.pop(); });
    threads.start([&] { work.pop(); });
    EXPECT_THROW(threads.start([] {}), std::system_error);
    // Leaving the scope stops the two waiting threads and joins them.
}

TEST(Threads, WhatAThreadThrowsStopsTheOthersAndReachesTheCaller) {
    Queue<int> work(1);
    Threads threads([&] { work.cancel(); });
    threads.start([&] { work.pop(); });
    threads.start([] { throw std::bad_alloc(); });
    EXPECT_THROW(threads.join(), std::bad_alloc);
    EXPECT_TRUE(work.cancelled());
}

} // namespace
} // namespace kelvane::feed
