#pragma once

#include "CpuFeatures.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The compression functions of SHA-1, SHA-256 and SHA-512 (SHA-384 shares the
// last). Each absorbs `blocks` whole blocks of `data` into `hash`. The portable
// functions run everywhere; the others only where cpuFeatures() reports their
// extensions. The digest classes take theirs from the ...For() selectors; tests
// call every variant directly.
namespace kelvane::sha {

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define KELVANE_SHA_X86 1
#else
#define KELVANE_SHA_X86 0
#endif

// Marks a function compiled for extensions beyond the baseline. MSVC needs no
// mark to use their intrinsics.
#if defined(__GNUC__)
#define KELVANE_SHA_TARGET(features) __attribute__((target(features)))
#else
#define KELVANE_SHA_TARGET(features)
#endif

inline std::uint32_t loadBig32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

inline std::uint64_t loadBig64(const unsigned char* p) {
    return std::uint64_t(loadBig32(p)) << 32 | loadBig32(p + 4);
}

inline void storeBig32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline void storeBig64(unsigned char* p, std::uint64_t v) {
    storeBig32(p, static_cast<std::uint32_t>(v >> 32));
    storeBig32(p + 4, static_cast<std::uint32_t>(v));
}

using Sha1Blocks = void (*)(std::uint32_t* hash, const unsigned char* data, std::size_t blocks);
using Sha256Blocks = void (*)(std::uint32_t* hash, const unsigned char* data, std::size_t blocks);
using Sha512Blocks = void (*)(std::uint64_t* hash, const unsigned char* data, std::size_t blocks);

// FIPS 180-4, 4.2.2 and 4.2.3.
extern const std::uint32_t sha256RoundConstants[64];
extern const std::uint64_t sha512RoundConstants[80];

void sha1BlocksPortable(std::uint32_t* hash, const unsigned char* data, std::size_t blocks);
void sha256BlocksPortable(std::uint32_t* hash, const unsigned char* data, std::size_t blocks);
void sha512BlocksPortable(std::uint64_t* hash, const unsigned char* data, std::size_t blocks);

#if KELVANE_SHA_X86
// SHA extensions with SSSE3 and SSE4.1.
void sha1BlocksShaNi(std::uint32_t* hash, const unsigned char* data, std::size_t blocks);
void sha256BlocksShaNi(std::uint32_t* hash, const unsigned char* data, std::size_t blocks);
// AVX2 message schedule for two blocks at a time, BMI2 rotates in the rounds.
void sha512BlocksAvx2(std::uint64_t* hash, const unsigned char* data, std::size_t blocks);
#endif

// The fastest variant that a processor with these features runs.
Sha1Blocks sha1BlocksFor(const CpuFeatures& features);
Sha256Blocks sha256BlocksFor(const CpuFeatures& features);
Sha512Blocks sha512BlocksFor(const CpuFeatures& features);

} // namespace kelvane::sha
