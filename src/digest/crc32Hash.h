#pragma once

#include <cstdint>

#include "Hash.h"
#include "crc32Block.h"

namespace kelvane {

// CRC-32 of ISO 3309 / ITU-T V.42 / IEEE 802.3, as zlib's crc32 computes it.
// The digest is the value most significant byte first.
class crc32Hash : public Hash {
public:
    crc32Hash();
    ~crc32Hash() override;

protected:
    void doUpdate(const char* data, unsigned length) override;
    unsigned char* doFinal() override;
    void doInit() override;

private:
    std::uint32_t table[256]; // byte-wise table of the reflected polynomial 0xEDB88320
    std::uint32_t value;      // CRC of the bytes so far, complemented; 0 before any byte
    Crc32FoldFunction fold;   // for the whole 16-byte blocks; null where only the table serves
};

} // namespace kelvane
