#pragma once

// The seven digest classes as the benchmarks measure them: fed in 4096-byte
// updates, as the hashing job feeds them.
#include "Hash.h"
#include "RipeMd160Hash.h"
#include "Sha1Hash.h"
#include "Sha256Hash.h"
#include "Sha384Hash.h"
#include "Sha512Hash.h"
#include "crc32Hash.h"
#include "md5Hash.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

constexpr std::size_t chunkSize = 4096;

using MakeDigest = std::function<kelvane::Hash*()>;

inline std::vector<MakeDigest> ourDigests() {
    return {
        [] { return new kelvane::md5Hash; }, [] { return new kelvane::Sha1Hash; },
            [] { return new kelvane::Sha256Hash; }, [] { return new kelvane::Sha384Hash; },
            [] { return new kelvane::Sha512Hash; },
#if __has_include("RipeMd160Hash.h")
            [] { return new kelvane::RipeMd160Hash; },
#endif
#if __has_include("crc32Hash.h")
            [] { return new kelvane::crc32Hash; },
#endif
    };
}

// Digests the buffer with a new object; returns the digest's first byte so
// that the work cannot be optimised away.
inline unsigned char digestInChunks(const MakeDigest& make, const char* data, std::size_t size) {
    const std::unique_ptr<kelvane::Hash> hash(make());
    for (std::size_t done = 0; done < size; done += chunkSize) {
        const std::size_t piece = size - done < chunkSize ? size - done : chunkSize;
        hash->update(data + done, static_cast<unsigned>(piece));
    }
    return hash->digest()[0];
}

} // namespace bench
