#include "crc32Block.h"

#if KELVANE_CRC32_FOLD

#include "crc32FoldKernels.h"

namespace kelvane {

using namespace crc32fold;

namespace {

KELVANE_TARGET("vpclmulqdq,avx2,pclmul,sse4.1")
inline __m256i constants256(const std::uint64_t (&k)[2]) {
    const auto lo = static_cast<long long>(k[0]), hi = static_cast<long long>(k[1]);
    return _mm256_set_epi64x(hi, lo, hi, lo);
}

KELVANE_TARGET("vpclmulqdq,avx2,pclmul,sse4.1") inline __m256i load256(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

KELVANE_TARGET("vpclmulqdq,avx2,pclmul,sse4.1")
inline __m256i foldWide(__m256i x, __m256i k, __m256i y) {
    return _mm256_xor_si256(_mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00), y),
                            _mm256_clmulepi64_epi128(x, k, 0x11));
}

} // namespace

// Four 256-bit registers of two 128-bit lanes each, folded 1024 bits forward
// per round; then the registers fold into one, its two lanes into one, and
// the 128-bit path finishes.
KELVANE_TARGET("vpclmulqdq,avx2,pclmul,sse4.1")
std::uint32_t crc32FoldVpclmul(std::uint32_t crc, const unsigned char* data, std::size_t blocks) {
    if (blocks < 16)
        return crc32FoldPclmul(crc, data, blocks);
    __m256i y0 = _mm256_xor_si256(load256(data),
                                  _mm256_set_epi32(0, 0, 0, 0, 0, 0, 0, static_cast<int>(crc)));
    __m256i y1 = load256(data + 32), y2 = load256(data + 64), y3 = load256(data + 96);
    data += 128;
    blocks -= 8;
    const __m256i k1024 = constants256(fold1024);
    for (; blocks >= 8; blocks -= 8, data += 128) {
        // At this speed the data comes from memory faster than the hardware
        // prefetcher asks for it; two cache lines 2 KiB ahead keep the stream
        // full (measured: 12-17 % more from memory, no change in the cache).
        // A prefetch never faults, also past the end of the data.
        _mm_prefetch(reinterpret_cast<const char*>(data) + 2048, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(data) + 2048 + 64, _MM_HINT_T0);
        y0 = foldWide(y0, k1024, load256(data));
        y1 = foldWide(y1, k1024, load256(data + 32));
        y2 = foldWide(y2, k1024, load256(data + 64));
        y3 = foldWide(y3, k1024, load256(data + 96));
    }
    const __m256i k256 = constants256(fold256);
    y3 = foldWide(foldWide(foldWide(y0, k256, y1), k256, y2), k256, y3);
    const __m128i x =
        fold(_mm256_castsi256_si128(y3), constants(fold128), _mm256_extracti128_si256(y3, 1));
    return finish(x, data, blocks);
}

} // namespace kelvane

#endif
