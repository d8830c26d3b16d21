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
// the second in the high one. K + W goes to kw[4k..4k+3] in the same order,
// one store per pair; the rounds read it from there.
struct Schedule {
    __m256i x[8]; // pairs k - 8 to k - 1, pair k - 8 + i in x[i]
    std::uint64_t* kw;
};

AVX2_BMI2 inline void store(Schedule& s, int k, __m256i words) {
    const __m256i k2 = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(sha512RoundConstants + 2 * k)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s.kw + 4 * k), _mm256_add_epi64(words, k2));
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
// W[t-16] for t = 2k and 2k + 1, in two halves: the start gives W[t-16] +
// s0(W[t-15]), the finish adds the rest. I is a constant so that the ring of
// pairs stays in registers.
template <int I> AVX2_BMI2 inline __m256i nextStart(const Schedule& s) {
    const __m256i w16 = s.x[I];
    const __m256i w15 = _mm256_alignr_epi8(s.x[(I + 1) & 7], w16, 8);
    return _mm256_add_epi64(w16, smallSigma0(w15));
}

template <int I> AVX2_BMI2 inline void nextFinish(Schedule& s, int k, __m256i start) {
    __m256i* x = s.x;
    const __m256i w7 = _mm256_alignr_epi8(x[(I + 5) & 7], x[(I + 4) & 7], 8);
    x[I] = _mm256_add_epi64(start, _mm256_add_epi64(w7, smallSigma1(x[(I + 7) & 7])));
    store(s, k, x[I]);
}

// One round with the names rotated J places from a, b, ..., h = v[0..7].
template <int J> AVX2_BMI2 inline void round(Sha512Working& w, std::uint64_t kw) {
    std::uint64_t(&v)[8] = w.v;
    sha512Round(v[(8 - J) & 7], v[(9 - J) & 7], v[(11 - J) & 7], v[(12 - J) & 7], v[(13 - J) & 7],
                v[(14 - J) & 7], v[(15 - J) & 7], kw, w.bc);
}

// Rounds J and J + 1 of eight, with pair k of the schedule (I = k mod 8) split
// around the second: the rounds run fastest with the vector instructions
// mixed in finely, slower already with whole pairs between two rounds.
template <int J, int I>
AVX2_BMI2 inline void rounds2(Sha512Working& w, Schedule& s, const std::uint64_t* kw, int k,
                              bool schedule) {
    round<J>(w, kw[0]);
    const __m256i start = schedule ? nextStart<I>(s) : __m256i();
    round<J + 1>(w, kw[1]);
    if (schedule)
        nextFinish<I>(s, k, start);
}

// Sixteen rounds of the first block from round t on, with pairs k to k + 7
// of the schedule (k = t / 2 + 8) among them.
AVX2_BMI2 inline void rounds16(Sha512Working& w, Schedule& s, int t, bool schedule) {
    const std::uint64_t* kw = s.kw + 2 * t;
    const int k = t / 2 + 8;
    rounds2<0, 0>(w, s, kw, k, schedule);
    rounds2<2, 1>(w, s, kw + 4, k + 1, schedule);
    rounds2<4, 2>(w, s, kw + 8, k + 2, schedule);
    rounds2<6, 3>(w, s, kw + 12, k + 3, schedule);
    rounds2<0, 4>(w, s, kw + 16, k + 4, schedule);
    rounds2<2, 5>(w, s, kw + 20, k + 5, schedule);
    rounds2<4, 6>(w, s, kw + 24, k + 6, schedule);
    rounds2<6, 7>(w, s, kw + 28, k + 7, schedule);
}

// The second block's eighty rounds, from the high lanes of the prepared words.
AVX2_BMI2 inline void secondRounds(std::uint64_t* hash, const std::uint64_t* kw) {
    Sha512Working w = sha512Start(hash);
    for (int t = 0; t < 80; t += 8, kw += 16) {
        round<0>(w, kw[2]);
        round<1>(w, kw[3]);
        round<2>(w, kw[6]);
        round<3>(w, kw[7]);
        round<4>(w, kw[10]);
        round<5>(w, kw[11]);
        round<6>(w, kw[14]);
        round<7>(w, kw[15]);
    }
    sha512End(hash, w);
}

} // namespace

// The schedule of both blocks runs among the first block's rounds, sixteen
// words ahead of them, so that vector and scalar units work side by side; the
// second block's rounds then only read their words.
AVX2_BMI2 void sha512BlocksAvx2(std::uint64_t* hash, const unsigned char* data,
                                std::size_t blocks) {
    alignas(32) std::uint64_t kw[160];
    Schedule s;
    s.kw = kw;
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
            secondRounds(hash, kw);
        const std::size_t done = pair ? 2 : 1;
        blocks -= done;
        data += 128 * done;
    }
}

} // namespace kelvane::sha

#endif
