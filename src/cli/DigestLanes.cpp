#include "DigestLanes.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kelvane::cli {

DigestLanes::DigestLanes(const std::vector<Hash*>& hashes, unsigned threads) {
    const std::size_t lanes = std::clamp<std::size_t>(threads, 1, hashes.size());
    std::vector<std::vector<Hash*>> shares(lanes);
    for (std::size_t i = 0; i < hashes.size(); ++i)
        shares[i % lanes].push_back(hashes[i]);
    digested.assign(lanes, 0);
    for (std::size_t lane = 0; lane < lanes; ++lane)
        workers.emplace_back(
            [this, share = std::move(shares[lane]), lane] { digest(share, lane); });
}

DigestLanes::~DigestLanes() {
    finish();
}

void DigestLanes::update(const char* data, std::size_t length) {
    while (length > 0) {
        if (!filling) {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!spare.empty()) {
                filling = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (!filling)
            filling = std::make_unique<Block>();
        const std::size_t piece = std::min(length, BlockSize - filling->used);
        std::memcpy(filling->bytes.get() + filling->used, data, piece);
        filling->used += piece;
        data += piece;
        length -= piece;
        if (filling->used == BlockSize)
            handOver();
    }
}

void DigestLanes::handOver() {
    {
        std::unique_lock<std::mutex> lock(mutex);
        blockDone.wait(lock, [&] { return handedOver.size() < BlocksInFlight; });
        handedOver.push_back(std::move(filling));
        ++handedOverCount;
    }
    blockAdded.notify_all();
}

void DigestLanes::finish() {
    if (workers.empty())
        return;
    if (filling && filling->used > 0)
        handOver();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        closed = true;
    }
    blockAdded.notify_all();
    for (std::thread& thread : workers)
        thread.join();
    workers.clear();
}

// Called with the lock held: drops the blocks that every lane is done with.
void DigestLanes::dropDigested() {
    const std::uint64_t done = *std::min_element(digested.begin(), digested.end());
    bool dropped = false;
    while (firstHandedOver < done) {
        std::unique_ptr<Block> block = std::move(handedOver.front());
        handedOver.pop_front();
        ++firstHandedOver;
        block->used = 0;
        spare.push_back(std::move(block));
        dropped = true;
    }
    if (dropped)
        blockDone.notify_one();
}

void DigestLanes::digest(std::vector<Hash*> share, std::size_t lane) {
    std::unique_lock<std::mutex> lock(mutex);
    for (std::uint64_t next = 0;; ++next) {
        blockAdded.wait(lock, [&] { return closed || next < handedOverCount; });
        if (next >= handedOverCount)
            return;
        const Block* block = handedOver[static_cast<std::size_t>(next - firstHandedOver)].get();
        lock.unlock();
        for (Hash* hash : share)
            hash->update(block->bytes.get(), static_cast<unsigned>(block->used));
        lock.lock();
        digested[lane] = next + 1;
        dropDigested();
    }
}

} // namespace kelvane::cli
