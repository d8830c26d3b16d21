#pragma once

#include "Hash.h"
#include "ShaBlocks.h"

#include <cstdint>

namespace kelvane {

// SHA-256, "Sha256", 32 bytes.
class Sha256Hash : public Hash {
public:
    Sha256Hash();
    ~Sha256Hash() override;

protected:
    void doUpdate(const char* data, unsigned length) override;
    unsigned char* doFinal() override;
    void doInit() override;

private:
    std::uint32_t byteCount[2]; // low word first
    std::uint32_t hashValue[8];
    unsigned char block[64];
    sha::Sha256Blocks compress;
};

} // namespace kelvane
