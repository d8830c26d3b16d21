#pragma once

#include "FeedLimits.h"
#include "Queue.h"

#include <atomic>
#include <cstddef>
#include <memory>

namespace kelvane::feed {

// Bytes that start at a page boundary: a read into a buffer that starts a
// few bytes past a cache line copies at a fraction of the speed of memory.
class PageAlignedBytes {
public:
    explicit PageAlignedBytes(std::size_t size);

    char* data() const { return bytes.get(); }

private:
    struct Free {
        void operator()(char* bytes) const;
    };
    std::unique_ptr<char, Free> bytes;
};

class BlockPool;
class BlockRef;

// One block of a pool: BlockSize page-aligned bytes, filled by the stage
// that took it, then only read, by as many holders as it has.
class Block {
public:
    char* data() const { return bytes.data(); }

    std::size_t length = 0; // bytes in use

private:
    friend class BlockPool;
    friend class BlockRef;

    PageAlignedBytes bytes{BlockSize};
    std::atomic<unsigned> holders{0};
};

// A hold on a block of a pool. Copies share the block; it goes back to its
// pool, to be filled again, when the last one lets go. A block being filled
// has one holder, its filler.
class BlockRef {
public:
    BlockRef() = default;
    BlockRef(const BlockRef& other);
    BlockRef(BlockRef&& other) noexcept;
    BlockRef& operator=(BlockRef other) noexcept;
    ~BlockRef();

    Block* get() const { return block; }
    Block* operator->() const { return block; }
    Block& operator*() const { return *block; }
    explicit operator bool() const { return block != nullptr; }

private:
    friend class BlockPool;
    struct Shelf;
    BlockRef(Block* block, std::shared_ptr<Shelf> shelf) : block(block), shelf(std::move(shelf)) {}
    void release() noexcept;

    Block* block = nullptr;
    std::shared_ptr<Shelf> shelf; // outlives the pool while blocks are held
};

// Bytes within a block, and the hold that keeps them: a stage that keeps
// them past the call that hands them over copies the hold, not the bytes.
struct Piece {
    const char* data;
    std::size_t length;
    const BlockRef& block;
};

// At most a fixed number of blocks, each made when first needed and then
// used again: the bound on the memory of a stage's reading. A holder may
// keep its block after the pool ends; the block is then freed when it lets go.
class BlockPool {
public:
    explicit BlockPool(std::size_t blocks);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A free block for the caller to fill; when all are held, waits until
    // half of them are given back (so that a filler faster than the readers
    // is woken once per half). Empty once the pool is cancelled.
    BlockRef take();
    // A free block if there is one now, else empty.
    BlockRef tryTake();
    // Wakes every waiting take, and every later one returns empty.
    void cancel();

    // The most blocks ever held at once: what a test of a stage's bounds reads.
    std::size_t highWater() const;

private:
    BlockRef take(bool wait);

    std::shared_ptr<BlockRef::Shelf> shelf;
};

} // namespace kelvane::feed
