#include "DigestLanes.h"

#include <algorithm>
#include <climits>

namespace kelvane::cli {

void updateEach(const std::vector<Hash*>& hashes, const char* data, std::size_t length) {
    while (length > 0) {
        const unsigned piece = length > UINT_MAX / 2 ? UINT_MAX / 2 : static_cast<unsigned>(length);
        for (Hash* hash : hashes)
            hash->update(data, piece);
        data += piece;
        length -= piece;
    }
}

DigestLanes::DigestLanes(const std::vector<Hash*>& hashes, unsigned extraThreads)
    : answered(std::max<std::size_t>(extraThreads, 1)), threads([this] { stop(); }) {
    const std::size_t shares = std::clamp<std::size_t>(std::size_t{extraThreads} + 1, 1,
                                                       std::max<std::size_t>(hashes.size(), 1));
    for (std::size_t i = 1; i < shares; ++i)
        lanes.push_back(std::make_unique<Lane>());
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        const std::size_t share = i % shares;
        (share == 0 ? own : lanes[share - 1]->share).push_back(hashes[i]);
    }
    for (const std::unique_ptr<Lane>& lane : lanes)
        threads.start([this, &lane = *lane] { digest(lane); });
}

void DigestLanes::stop() {
    for (const std::unique_ptr<Lane>& lane : lanes)
        lane->work.cancel();
    answered.cancel();
}

void DigestLanes::digest(Lane& lane) {
    while (std::unique_ptr<Work> work = lane.work.pop()) {
        updateEach(lane.share, work->data, work->length);
        const bool outsideBlocks = !work->block;
        work.reset(); // the block's hold goes first
        if (outsideBlocks) {
            auto done = std::make_unique<Done>();
            answered.push(done);
        }
    }
}

void DigestLanes::handOver(const feed::BlockRef& block, const char* data, std::size_t length) {
    for (const std::unique_ptr<Lane>& lane : lanes) {
        auto work = std::make_unique<Work>(Work{block, data, length});
        if (!lane->work.push(work))
            threads.join(); // stopped: a lane failed, and this rethrows why
    }
    updateEach(own, data, length);
}

void DigestLanes::handOverPending() {
    if (pendingLength == 0)
        return;
    handOver(pendingBlock, pendingData, pendingLength);
    pendingBlock = {};
    pendingLength = 0;
}

void DigestLanes::update(const feed::Piece& piece) {
    if (piece.length == 0)
        return;
    const bool follows =
        pendingBlock.get() == piece.block.get() && pendingData + pendingLength == piece.data;
    if (pendingLength > 0 && follows) {
        pendingLength += piece.length;
        return;
    }
    handOverPending();
    pendingBlock = piece.block;
    pendingData = piece.data;
    pendingLength = piece.length;
}

void DigestLanes::update(const char* data, std::size_t length) {
    if (length == 0)
        return;
    handOverPending();
    handOver({}, data, length);
    for (std::size_t i = 0; i < lanes.size(); ++i)
        if (!answered.pop())
            threads.join();
}

void DigestLanes::finish() {
    handOverPending();
    for (const std::unique_ptr<Lane>& lane : lanes)
        lane->work.close();
    threads.join();
}

} // namespace kelvane::cli
