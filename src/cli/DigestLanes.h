#pragma once

#include "BlockPool.h"
#include "Hash.h"
#include "Queue.h"
#include "Threads.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kelvane::cli {

// Feeds length bytes to each hash, in pieces that its update takes.
void updateEach(const std::vector<Hash*>& hashes, const char* data, std::size_t length);

// Several digests of one stream side by side: the calling thread digests
// one share of them and each extra thread another, so that the stream costs
// the time of the slowest share rather than the sum of all. Every thread
// reads the same bytes: a piece of a pool's block is held, not copied, until
// the last thread is done with it, and the block is read into again only
// then; so reading costs no more memory for more digests.
class DigestLanes {
public:
    // The hashes stay the caller's, but must not be touched until finish().
    // Throws what starting a thread throws.
    DigestLanes(const std::vector<Hash*>& hashes, unsigned extraThreads);
    DigestLanes(const DigestLanes&) = delete;
    DigestLanes& operator=(const DigestLanes&) = delete;

    void update(const feed::Piece& piece);
    // Bytes outside any block: every thread is done with them on return.
    void update(const char* data, std::size_t length);
    // Waits until every digest has had every byte; the hashes are the
    // caller's again. Rethrows what a thread threw.
    void finish();

private:
    struct Work {
        feed::BlockRef block; // empty for bytes outside any block
        const char* data;
        std::size_t length;
    };
    struct Done {};
    struct Lane {
        std::vector<Hash*> share;
        feed::Queue<Work> work{feed::BlocksInFlight};
    };

    void handOver(const feed::BlockRef& block, const char* data, std::size_t length);
    void handOverPending();
    void digest(Lane& lane);
    void stop();

    std::vector<Hash*> own; // the calling thread's share
    std::vector<std::unique_ptr<Lane>> lanes;
    feed::Queue<Done> answered; // one for each lane, for bytes outside any block
    // Pieces that follow each other in one block go on as one.
    feed::BlockRef pendingBlock;
    const char* pendingData = nullptr;
    std::size_t pendingLength = 0;
    feed::Threads threads; // last: stopped and joined first
};

} // namespace kelvane::cli
