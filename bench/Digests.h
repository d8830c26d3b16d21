#pragma once

// The seven digests as the benchmarks measure them: fed in updates of
// ChunkSize bytes, as the hashing job feeds them.
#include "Algorithms.h"
#include "FeedLimits.h"
#include "Hash.h"

#include <cstddef>
#include <memory>

namespace bench {

using kelvane::digests::TestedAlgorithm;
using kelvane::feed::ChunkSize;

// Digests the buffer with a new object; returns the digest's first byte so
// that the work cannot be optimised away.
inline unsigned char digestInChunks(const TestedAlgorithm& algorithm, const char* data,
                                    std::size_t size) {
    const std::unique_ptr<kelvane::Hash> hash = algorithm.make();
    for (std::size_t done = 0; done < size; done += ChunkSize) {
        const std::size_t piece = size - done < ChunkSize ? size - done : ChunkSize;
        hash->update(data + done, static_cast<unsigned>(piece));
    }
    return hash->digest()[0];
}

} // namespace bench
