#include "Sha512Round.h"
#include "ShaBlocks.h"

#if KELVANE_SHA_X86

#include <immintrin.h>

#define AVX2_BMI2 KELVANE_SHA_TARGET("avx2,bmi2")

namespace kelvane::sha {

namespace {

// 64-bit rotate right of each lane; AVX2 has shifts only.
template <int N> AVX2_BMI2 inline __m256i rotr(__m256i x) {
    return _mm256_or_si256(_mm256_srli_epi64(x, N), _mm256_slli_epi64(x, 64 - N));
}

AVX2_BMI2 inline __m256i smallSigma0(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(rotr<1>(x), rotr<8>(x)), _mm256_srli_epi64(x, 7));
}

AVX2_BMI2 inline __m256i smallSigma1(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(rotr<19>(x), rotr<61>(x)), _mm256_srli_epi64(x, 6));
}

// K[t] + W[t] for two blocks at once: each 128-bit lane holds two consecutive
// schedule words, of the first block in the low lane and of the second in
// the high one; x[k] holds W[2k] and W[2k+1] of both.
AVX2_BMI2 void scheduleTwo(const unsigned char* first, const unsigned char* second,
                           std::uint64_t* kwFirst, std::uint64_t* kwSecond) {
    const __m256i byteSwap = _mm256_set_epi64x(0x08090a0b0c0d0e0fll, 0x0001020304050607ll,
                                               0x08090a0b0c0d0e0fll, 0x0001020304050607ll);
    __m256i x[8];
    for (int k = 0; k < 40; ++k) {
        __m256i words;
        if (k < 8) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * k));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * k));
            words = _mm256_shuffle_epi8(_mm256_set_m128i(high, low), byteSwap);
        } else {
            // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16], for t = 2k and 2k+1.
            const __m256i w16 = x[k & 7];
            const __m256i w15 = _mm256_alignr_epi8(x[(k + 1) & 7], w16, 8);
            const __m256i w7 = _mm256_alignr_epi8(x[(k + 5) & 7], x[(k + 4) & 7], 8);
            const __m256i w2 = x[(k + 7) & 7];
            words = _mm256_add_epi64(_mm256_add_epi64(w16, smallSigma0(w15)),
                                     _mm256_add_epi64(w7, smallSigma1(w2)));
        }
        x[k & 7] = words;
        const __m256i k2 = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sha512RoundConstants + 2 * k)));
        const __m256i kw = _mm256_add_epi64(words, k2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kwFirst + 2 * k), _mm256_castsi256_si128(kw));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kwSecond + 2 * k),
                         _mm256_extracti128_si256(kw, 1));
    }
}

} // namespace

AVX2_BMI2 void sha512BlocksAvx2(std::uint64_t* hash, const unsigned char* data,
                                std::size_t blocks) {
    std::uint64_t kw[2][80];
    while (blocks != 0) {
        // A lone last block is scheduled twice and its copy left unused.
        const bool pair = blocks >= 2;
        scheduleTwo(data, pair ? data + 128 : data, kw[0], kw[1]);
        sha512Rounds(hash, kw[0]);
        if (pair)
            sha512Rounds(hash, kw[1]);
        const std::size_t done = pair ? 2 : 1;
        blocks -= done;
        data += 128 * done;
    }
}

} // namespace kelvane::sha

#endif
