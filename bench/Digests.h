#pragma once

// The seven digests as the benchmarks measure them: fed in 4096-byte
// updates, as the hashing job feeds them.
#include "Algorithms.h"
#include "Hash.h"

#include <cstddef>
#include <memory>

namespace bench {

constexpr std::size_t chunkSize = 4096;

using kelvane::digests::Algorithm;

// Digests the buffer with a new object; returns the digest's first byte so
// that the work cannot be optimised away.
inline unsigned char digestInChunks(const Algorithm& algorithm, const char* data,
                                    std::size_t size) {
    const std::unique_ptr<kelvane::Hash> hash = algorithm.make();
    for (std::size_t done = 0; done < size; done += chunkSize) {
        const std::size_t piece = size - done < chunkSize ? size - done : chunkSize;
        hash->update(data + done, static_cast<unsigned>(piece));
    }
    return hash->digest()[0];
}

} // namespace bench
