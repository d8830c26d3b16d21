#pragma once

#include "Hash.h"
#include "ShaBlocks.h"

#include <cstdint>

namespace kelvane {

// SHA-1, "Sha-1", 20 bytes.
class Sha1Hash : public Hash {
public:
    Sha1Hash();
    ~Sha1Hash() override;

protected:
    void doUpdate(const char* data, unsigned length) override;
    unsigned char* doFinal() override;
    void doInit() override;

private:
    std::uint32_t hashValue[5];
    std::uint32_t bitCount[2]; // low word first
    std::uint16_t blockFill;   // bytes in block, 0 to 63
    unsigned char block[64];
    sha::Sha1Blocks compress;
};

} // namespace kelvane
