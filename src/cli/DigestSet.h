#pragma once

#include "AlgorithmTable.h"
#include "BlockPool.h"
#include "DigestLanes.h"
#include "ThreadBudget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvane::cli {

// Several digests of one stream, fed by one read of its bytes. Once a
// stream of two or more digests reaches LanesFrom bytes, they run side by
// side (DigestLanes) on the threads that the budget has free, up to one per
// digest beside the calling thread; with none free, one after another.
class DigestSet {
public:
    static constexpr std::uint64_t LanesFrom = 1 << 20;

    // The budget must outlive the set.
    DigestSet(const std::vector<const Algorithm*>& chosen, feed::ThreadBudget& budget);

    // A piece of a pool's block: the lanes read it there.
    void update(const feed::Piece& piece);
    void update(const char* data, std::size_t length);
    // Lowercase hex of each digest, in the order chosen; the empty stream
    // has one too.
    std::vector<std::string> finish();

    const std::vector<const Algorithm*>& chosen() const { return algorithms; }
    // The bytes fed so far.
    std::uint64_t bytes() const { return fed; }

private:
    // Whether the lanes feed the digests from now on.
    bool lanesFor(std::size_t length);

    std::vector<const Algorithm*> algorithms;
    std::vector<std::unique_ptr<Hash>> hashes;
    std::vector<Hash*> fedHashes; // the same, as the lanes take them
    feed::ThreadBudget& budget;
    std::uint64_t fed = 0;
    std::unique_ptr<feed::ThreadLease> lease; // the lanes' threads, given back after them
    std::unique_ptr<DigestLanes> lanes;       // ended before the hashes it feeds
};

} // namespace kelvane::cli
