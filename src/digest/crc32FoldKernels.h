#pragma once

// Shared by the 128-bit and the 256-bit folding paths; include only from
// their sources, which are compiled for processors that have PCLMULQDQ.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "Platform.h"
#include "crc32Block.h"

namespace kelvane {
namespace crc32fold {

inline __m128i constants(const std::uint64_t (&k)[2]) {
    return _mm_set_epi64x(static_cast<long long>(k[1]), static_cast<long long>(k[0]));
}

inline __m128i load128(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x moved forward by the distance of k and added to y.
KELVANE_TARGET("pclmul,sse4.1") inline __m128i fold(__m128i x, __m128i k, __m128i y) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), y),
                         _mm_clmulepi64_si128(x, k, 0x11));
}

// Folds x through the remaining blocks one at a time and reduces it to the
// CRC register: x * x^32 mod P.
KELVANE_TARGET("pclmul,sse4.1")
inline std::uint32_t finish(__m128i x, const unsigned char* data, std::size_t blocks) {
    const __m128i k128 = constants(fold128);
    for (; blocks != 0; --blocks, data += 16)
        x = fold(x, k128, load128(data));

    // x = H x^64 + L: H x^96 + L x^32 keeps at most 96 bits...
    const __m128i k = constants(reduce);
    __m128i t = _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00),
                              _mm_srli_si128(_mm_unpackhi_epi64(_mm_setzero_si128(), x), 4));
    // ...and folding its upper 32 of them leaves 64, U, in the high half.
    t = _mm_xor_si128(_mm_clmulepi64_si128(t, k, 0x10), t);
    const __m128i u = _mm_srli_si128(t, 8);

    // Barrett: q = floor(floor(U / x^32) mu / x^32), CRC = low 32 bits of U + q P.
    const __m128i b = constants(barrett);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(u, low32), b, 0x00);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), b, 0x10);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(q, u), 1));
}

} // namespace crc32fold
} // namespace kelvane
