#pragma once

#include <cstdint>

#include "Hash.h"

namespace kelvane {

// RIPEMD-160 (Dobbertin, Bosselaers, Preneel).
class RipeMd160Hash : public Hash {
public:
    RipeMd160Hash();
    ~RipeMd160Hash() override;

protected:
    void doUpdate(const char* data, unsigned length) override;
    unsigned char* doFinal() override;
    void doInit() override;

private:
    std::uint32_t chainingValue[5]; // h0 to h4
    std::uint32_t byteCount[2];     // low word first
    unsigned char blockBuffer[64];
};

} // namespace kelvane
