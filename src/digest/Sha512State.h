#pragma once

#include "ShaBlocks.h"

#include <cstdint>

namespace kelvane {

// The working state, absorbing step and finalising routine that SHA-384 and
// SHA-512 share; they differ in the initial values and in how many words of
// the result they write.
class Sha512State {
public:
    Sha512State();

    void init(const std::uint64_t (&initialHash)[8]);
    void absorb(const char* data, unsigned length);
    // Pads, compresses the last block(s) and writes the first `words` 64-bit
    // words of the hash value, big-endian, to out.
    void finish(unsigned char* out, int words);

private:
    std::uint32_t byteCount[4]; // least significant first
    std::uint64_t hashValue[8];
    unsigned char block[128];
    sha::Sha512Blocks compress;
};

} // namespace kelvane
