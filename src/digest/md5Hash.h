#pragma once

#include <cstdint>

#include "Hash.h"

namespace kelvane {

// MD5 (RFC 1321).
class md5Hash : public Hash {
public:
    md5Hash();
    ~md5Hash() override;

protected:
    void doUpdate(const char* data, unsigned length) override;
    unsigned char* doFinal() override;
    void doInit() override;

private:
    std::uint32_t chainingValue[4]; // A, B, C, D
    std::uint32_t bitCount[2];      // low word first
    unsigned char blockBuffer[64];
};

} // namespace kelvane
