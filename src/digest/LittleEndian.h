#pragma once

#include <cstdint>

namespace kelvane {

// Byte-order helpers for the little-endian digests (MD5, RIPEMD-160); the
// compilers turn these into single loads and stores on little-endian machines.
inline std::uint32_t load32le(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void store32le(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline std::uint32_t rotl32(std::uint32_t v, int s) {
    return (v << s) | (v >> (32 - s));
}

} // namespace kelvane
