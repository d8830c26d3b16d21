#include "DigestSet.h"

#include "DigestHex.h"

namespace kelvane::cli {

DigestSet::DigestSet(const std::vector<const Algorithm*>& chosen, feed::ThreadBudget& budget)
    : algorithms(chosen), budget(budget) {
    for (const Algorithm* algorithm : chosen) {
        hashes.push_back(makeHash(*algorithm));
        fedHashes.push_back(hashes.back().get());
    }
}

// Tried once per stream, as it reaches LanesFrom: a set that finds no
// thread free then digests on the calling thread to its end.
bool DigestSet::lanesFor(std::size_t length) {
    const bool reached = fed + length >= LanesFrom;
    fed += length;
    if (!lease && hashes.size() > 1 && reached) {
        lease =
            std::make_unique<feed::ThreadLease>(budget, static_cast<unsigned>(hashes.size() - 1));
        if (lease->threads() > 0)
            lanes = std::make_unique<DigestLanes>(fedHashes, lease->threads());
    }
    return lanes != nullptr;
}

void DigestSet::update(const feed::Piece& piece) {
    if (lanesFor(piece.length))
        lanes->update(piece);
    else
        updateEach(fedHashes, piece.data, piece.length);
}

void DigestSet::update(const char* data, std::size_t length) {
    if (lanesFor(length))
        lanes->update(data, length);
    else
        updateEach(fedHashes, data, length);
}

std::vector<std::string> DigestSet::finish() {
    if (lanes) {
        lanes->finish();
        lanes.reset();
    }
    lease.reset();
    static const char nothing = 0;
    std::vector<std::string> hex;
    for (const auto& hash : hashes) {
        hash->update(&nothing, 0); // a digest of no bytes is still a digest
        hex.push_back(formatDigestHex(hash->digest(), hash->digestSize));
    }
    return hex;
}

} // namespace kelvane::cli
