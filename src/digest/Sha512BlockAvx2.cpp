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

// Rotating by a whole byte is one byte shuffle.
AVX2_BMI2 inline __m256i rotr8(__m256i x) {
    const __m256i bytes = _mm256_set_epi64x(0x080f0e0d0c0b0a09ll, 0x0007060504030201ll,
                                            0x080f0e0d0c0b0a09ll, 0x0007060504030201ll);
    return _mm256_shuffle_epi8(x, bytes);
}

AVX2_BMI2 inline __m256i smallSigma0(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(rotr<1>(x), rotr8(x)), _mm256_srli_epi64(x, 7));
}

AVX2_BMI2 inline __m256i smallSigma1(__m256i x) {
    return _mm256_xor_si256(_mm256_xor_si256(rotr<19>(x), rotr<61>(x)), _mm256_srli_epi64(x, 6));
}

// Two blocks at once: each 128-bit lane of a schedule register holds two
// consecutive words W[2k], W[2k+1], of the first block in the low lane and of
// the second in the high one. K + W goes to kw[0] and kw[1]; the rounds read
// it from there.
struct Schedule {
    __m256i x[8]; // pairs k - 8 to k - 1, pair k - 8 + i in x[i]
    std::uint64_t* kw[2];
};

AVX2_BMI2 inline void store(Schedule& s, int k, __m256i words) {
    const __m256i k2 = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(sha512RoundConstants + 2 * k)));
    const __m256i kw = _mm256_add_epi64(words, k2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s.kw[0] + 2 * k), _mm256_castsi256_si128(kw));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s.kw[1] + 2 * k), _mm256_extracti128_si256(kw, 1));
}

// Pairs 0 to 7: the message words.
AVX2_BMI2 inline void load(Schedule& s, const unsigned char* first, const unsigned char* second) {
    const __m256i byteSwap = _mm256_set_epi64x(0x08090a0b0c0d0e0fll, 0x0001020304050607ll,
                                               0x08090a0b0c0d0e0fll, 0x0001020304050607ll);
    for (int k = 0; k < 8; ++k) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * k));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * k));
        s.x[k] = _mm256_shuffle_epi8(_mm256_set_m128i(high, low), byteSwap);
        store(s, k, s.x[k]);
    }
}

// Pair k (k >= 8, i = k mod 8): W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) +
// W[t-16] for t = 2k and 2k + 1. I is a constant so that the ring of pairs
// stays in registers.
template <int I> AVX2_BMI2 inline void next(Schedule& s, int k) {
    __m256i* x = s.x;
    const __m256i w16 = x[I];
    const __m256i w15 = _mm256_alignr_epi8(x[(I + 1) & 7], w16, 8);
    const __m256i w7 = _mm256_alignr_epi8(x[(I + 5) & 7], x[(I + 4) & 7], 8);
    const __m256i w2 = x[(I + 7) & 7];
    x[I] = _mm256_add_epi64(_mm256_add_epi64(w16, smallSigma0(w15)),
                            _mm256_add_epi64(w7, smallSigma1(w2)));
    store(s, k, x[I]);
}

// Sixteen rounds of the first block from kw[0][t] on, with pairs k to k + 7
// of the schedule (k = t / 2 + 8) placed between them, so that vector and
// scalar instructions reach the processor mixed.
AVX2_BMI2 inline void rounds16(Sha512Working& w, Schedule& s, int t, bool schedule) {
    std::uint64_t(&v)[8] = w.v;
    const std::uint64_t* kw = s.kw[0] + t;
    const int k = t / 2 + 8;
    sha512Round(v[0], v[1], v[3], v[4], v[5], v[6], v[7], kw[0], w.bc);
    sha512Round(v[7], v[0], v[2], v[3], v[4], v[5], v[6], kw[1], w.bc);
    if (schedule)
        next<0>(s, k);
    sha512Round(v[6], v[7], v[1], v[2], v[3], v[4], v[5], kw[2], w.bc);
    sha512Round(v[5], v[6], v[0], v[1], v[2], v[3], v[4], kw[3], w.bc);
    if (schedule)
        next<1>(s, k + 1);
    sha512Round(v[4], v[5], v[7], v[0], v[1], v[2], v[3], kw[4], w.bc);
    sha512Round(v[3], v[4], v[6], v[7], v[0], v[1], v[2], kw[5], w.bc);
    if (schedule)
        next<2>(s, k + 2);
    sha512Round(v[2], v[3], v[5], v[6], v[7], v[0], v[1], kw[6], w.bc);
    sha512Round(v[1], v[2], v[4], v[5], v[6], v[7], v[0], kw[7], w.bc);
    if (schedule)
        next<3>(s, k + 3);
    sha512Round(v[0], v[1], v[3], v[4], v[5], v[6], v[7], kw[8], w.bc);
    sha512Round(v[7], v[0], v[2], v[3], v[4], v[5], v[6], kw[9], w.bc);
    if (schedule)
        next<4>(s, k + 4);
    sha512Round(v[6], v[7], v[1], v[2], v[3], v[4], v[5], kw[10], w.bc);
    sha512Round(v[5], v[6], v[0], v[1], v[2], v[3], v[4], kw[11], w.bc);
    if (schedule)
        next<5>(s, k + 5);
    sha512Round(v[4], v[5], v[7], v[0], v[1], v[2], v[3], kw[12], w.bc);
    sha512Round(v[3], v[4], v[6], v[7], v[0], v[1], v[2], kw[13], w.bc);
    if (schedule)
        next<6>(s, k + 6);
    sha512Round(v[2], v[3], v[5], v[6], v[7], v[0], v[1], kw[14], w.bc);
    sha512Round(v[1], v[2], v[4], v[5], v[6], v[7], v[0], kw[15], w.bc);
    if (schedule)
        next<7>(s, k + 7);
}

} // namespace

// The schedule of both blocks runs among the first block's rounds, sixteen
// words ahead of them, so that vector and scalar units work side by side; the
// second block's rounds then only read their words.
AVX2_BMI2 void sha512BlocksAvx2(std::uint64_t* hash, const unsigned char* data,
                                std::size_t blocks) {
    std::uint64_t kw[2][80];
    Schedule s;
    s.kw[0] = kw[0];
    s.kw[1] = kw[1];
    while (blocks != 0) {
        // A lone last block is scheduled twice and its copy left unused.
        const bool pair = blocks >= 2;
        load(s, data, pair ? data + 128 : data);
        Sha512Working w = sha512Start(hash);
        for (int t = 0; t < 64; t += 16)
            rounds16(w, s, t, true);
        rounds16(w, s, 64, false);
        sha512End(hash, w);
        if (pair)
            sha512Rounds(hash, kw[1]);
        const std::size_t done = pair ? 2 : 1;
        blocks -= done;
        data += 128 * done;
    }
}

} // namespace kelvane::sha

#endif
