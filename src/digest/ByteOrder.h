#pragma once

#include "Platform.h"

#include <cstdint>

namespace kelvane {

// Byte order and rotates for the digests: MD5 and RIPEMD-160 read and write
// little-endian words, the SHA family big-endian ones. The compilers turn
// these into single loads, stores and rotate instructions.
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

inline std::uint32_t load32be(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

inline std::uint64_t load64be(const unsigned char* p) {
    return std::uint64_t(load32be(p)) << 32 | load32be(p + 4);
}

inline void store32be(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline void store64be(unsigned char* p, std::uint64_t v) {
    store32be(p, static_cast<std::uint32_t>(v >> 32));
    store32be(p + 4, static_cast<std::uint32_t>(v));
}

inline std::uint32_t rotl32(std::uint32_t v, int s) {
    return (v << s) | (v >> (32 - s));
}

inline std::uint32_t rotr32(std::uint32_t v, int s) {
    return (v >> s) | (v << (32 - s));
}

// Always inlined, as the portable SHA-512 rounds were measured with it: only
// inline, it lets GCC order their rotates differently.
KELVANE_ALWAYS_INLINE std::uint64_t rotr64(std::uint64_t v, int s) {
    return (v >> s) | (v << (64 - s));
}

} // namespace kelvane
