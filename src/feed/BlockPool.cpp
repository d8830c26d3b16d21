#include "BlockPool.h"

#include <new>
#include <utility>

namespace kelvane::feed {

namespace {

constexpr std::size_t PageSize = 4096;

} // namespace

PageAlignedBytes::PageAlignedBytes(std::size_t size)
    : bytes(static_cast<char*>(::operator new (size, std::align_val_t{PageSize}))) {}

void PageAlignedBytes::Free::operator()(char* bytes) const {
    ::operator delete (bytes, std::align_val_t{PageSize});
}

// The free blocks of a pool and its counts, shared with every hold.
struct BlockRef::Shelf {
    // A taker that waits is woken once half the blocks are free, not for each.
    explicit Shelf(std::size_t blocks) : capacity(blocks), free(blocks, blocks / 2) {}

    // One more block may be made.
    bool reserve() {
        std::size_t now = made.load();
        while (now < capacity)
            if (made.compare_exchange_weak(now, now + 1))
                return true;
        return false;
    }

    void heldOneMore() {
        const std::size_t now = ++held;
        std::size_t most = mostHeld.load();
        while (now > most && !mostHeld.compare_exchange_weak(most, now)) {
        }
    }

    // The last holder let go: the block is free again, or freed once the
    // pool is cancelled.
    void giveBack(std::unique_ptr<Block> block) noexcept {
        --held;
        try {
            if (free.push(block))
                return;
        } catch (const std::bad_alloc&) {
        }
        block.reset();
        --made;
    }

    const std::size_t capacity;
    Queue<Block> free;
    std::atomic<std::size_t> made{0};
    std::atomic<std::size_t> held{0};
    std::atomic<std::size_t> mostHeld{0};
};

BlockRef::BlockRef(const BlockRef& other) : block(other.block), shelf(other.shelf) {
    if (block)
        ++block->holders;
}

BlockRef::BlockRef(BlockRef&& other) noexcept
    : block(std::exchange(other.block, nullptr)), shelf(std::move(other.shelf)) {}

BlockRef& BlockRef::operator=(BlockRef other) noexcept {
    release();
    block = std::exchange(other.block, nullptr);
    shelf = std::move(other.shelf);
    return *this;
}

BlockRef::~BlockRef() {
    release();
}

void BlockRef::release() noexcept {
    if (block && --block->holders == 0)
        shelf->giveBack(std::unique_ptr<Block>(block));
    block = nullptr;
    shelf.reset();
}

BlockPool::BlockPool(std::size_t blocks) : shelf(std::make_shared<BlockRef::Shelf>(blocks)) {}

BlockPool::~BlockPool() {
    cancel();
}

BlockRef BlockPool::take() {
    return take(true);
}

BlockRef BlockPool::tryTake() {
    return take(false);
}

BlockRef BlockPool::take(bool wait) {
    std::unique_ptr<Block> block = shelf->free.tryPop();
    if (!block && !shelf->free.cancelled() && shelf->reserve()) {
        try {
            block = std::make_unique<Block>();
        } catch (...) {
            --shelf->made;
            throw;
        }
    }
    if (!block && wait)
        block = shelf->free.pop();
    if (!block)
        return {};
    block->length = 0;
    block->holders = 1;
    shelf->heldOneMore();
    return {block.release(), shelf};
}

void BlockPool::cancel() {
    shelf->free.cancel();
}

std::size_t BlockPool::highWater() const {
    return shelf->mostHeld;
}

} // namespace kelvane::feed
