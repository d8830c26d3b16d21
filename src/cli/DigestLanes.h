#pragma once

#include "FeedLimits.h"
#include "Hash.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvane::cli {

// Several digests of one stream, each on a thread of its own, all fed the
// same blocks: the stream then costs the time of the slowest digest rather
// than the sum of all. With fewer threads than digests, each thread takes
// a share of them. A block is filled by update(), then handed over: from
// then on the digest threads only read it, and it is filled again only once
// every one of them is done with it.
class DigestLanes {
public:
    // The hashes stay the caller's, but must not be touched until finish().
    DigestLanes(const std::vector<Hash*>& hashes, unsigned threads);
    ~DigestLanes();
    DigestLanes(const DigestLanes&) = delete;
    DigestLanes& operator=(const DigestLanes&) = delete;

    void update(const char* data, std::size_t length);
    // Waits until every digest has had every byte; the hashes are the
    // caller's again.
    void finish();

    // The blocks of the reading code, as many as it may have in flight.
    static constexpr std::size_t BlockSize = feed::BlockSize;
    // Blocks handed over and not yet digested by every thread.
    static constexpr std::size_t BlocksInFlight = feed::BlocksInFlight;

private:
    struct Block {
        std::unique_ptr<char[]> bytes{new char[BlockSize]};
        std::size_t used = 0;
    };

    void handOver();
    void digest(std::vector<Hash*> share, std::size_t lane);
    void dropDigested();

    std::mutex mutex;
    std::condition_variable blockAdded; // the digest threads wait for a block
    std::condition_variable blockDone;  // update waits for room
    // Read by every digest thread, dropped once all are past it.
    std::deque<std::unique_ptr<Block>> handedOver;
    std::uint64_t firstHandedOver = 0; // the sequence number of handedOver.front()
    std::uint64_t handedOverCount = 0;
    std::vector<std::uint64_t> digested; // per lane: blocks done
    std::vector<std::unique_ptr<Block>> spare;
    std::unique_ptr<Block> filling; // update's own until handed over
    bool closed = false;
    std::vector<std::thread> workers;
};

} // namespace kelvane::cli
