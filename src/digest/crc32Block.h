#pragma once

#include "CpuFeatures.h"
#include "Platform.h"

#include <cstddef>
#include <cstdint>

namespace kelvane {

// Builds the byte-wise table of the reflected polynomial 0xEDB88320 by doubling.
void buildCrc32Table(std::uint32_t table[256]);

// The portable path: absorbs `length` bytes into the CRC register (reflected,
// not complemented) one at a time through the table.
std::uint32_t crc32Bytes(const std::uint32_t table[256], std::uint32_t crc,
                         const unsigned char* data, std::size_t length);

// Carry-less-multiply folding for the reflected CRC-32 (polynomial P =
// 0x104C11DB7, 0xEDB88320 reflected): each takes the CRC register (reflected,
// not complemented) and returns it after absorbing `blocks` 16-byte blocks
// (blocks >= 1).
using Crc32FoldFunction = std::uint32_t (*)(std::uint32_t crc, const unsigned char* data,
                                            std::size_t blocks);

// The fastest folding path that a processor with these features runs, or
// null where only the table serves.
Crc32FoldFunction crc32FoldFor(const CpuFeatures& features);

#if KELVANE_CRC32_FOLD

// The folding constants, in the bit order of the reflected data: a 64-bit
// operand whose bit j stands for x^(63-j), so that rev64(f) is polynomial f
// bit-reversed into 64 bits. A carry-less product of two such operands is
// the polynomial product times x, which is why each constant is one power of
// x short. Folding 128 bits forward by D bits multiplies their high 64-bit
// half by x^(64+D) and their low half by x^D, modulo P:
//   fold<D>[0] = rev64(x^(63+D) mod P), fold<D>[1] = rev64(x^(D-1) mod P).
// The test of this file derives every value again from P.
namespace crc32fold {
constexpr std::uint64_t fold128[2] = {0x65673b4600000000, 0x9ba54c6f00000000};
constexpr std::uint64_t fold256[2] = {0x9570d49500000000, 0x01b5fd1d00000000};
constexpr std::uint64_t fold512[2] = {0x653d982200000000, 0xcad38e8f00000000};
constexpr std::uint64_t fold1024[2] = {0x7d657a1000000000, 0x7406fa9500000000};
// Reducing 128 bits to the 32-bit CRC: rev64(x^95 mod P), rev64(x^63 mod P),
// then Barrett with mu = floor(x^64 / P) and P itself, both times x^31:
// rev64(mu x^31) and rev64(P x^31).
constexpr std::uint64_t reduce[2] = {0xccaa009e00000000, 0xb8bc676500000000};
constexpr std::uint64_t barrett[2] = {0x00000001f7011641, 0x00000001db710641};
} // namespace crc32fold

std::uint32_t crc32FoldPclmul(std::uint32_t crc, const unsigned char* data, std::size_t blocks);
std::uint32_t crc32FoldVpclmul(std::uint32_t crc, const unsigned char* data, std::size_t blocks);

#endif

} // namespace kelvane
