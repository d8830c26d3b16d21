#include "ShaBlocks.h"

#if KELVANE_X86

#include <immintrin.h>

#define SHA_NI KELVANE_TARGET("sha,sse4.1,ssse3")

namespace kelvane::sha {

namespace {

// Four rounds with function and constant F (0 to 3, one per 20 rounds).
// sha1nexte derives E from A of four rounds earlier and adds it to the
// message words; the first group adds the chaining value's E instead.
template <int F> SHA_NI inline void rounds4(__m128i& abcd, __m128i& previous, __m128i words) {
    const __m128i e = _mm_sha1nexte_epu32(previous, words);
    previous = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, e, F);
}

// The next four schedule words from the four groups before them.
SHA_NI inline __m128i schedule(__m128i w16, __m128i w12, __m128i w8, __m128i w4) {
    return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w16, w12), w8), w4);
}

} // namespace

SHA_NI void sha1BlocksShaNi(std::uint32_t* hash, const unsigned char* data, std::size_t blocks) {
    // The instructions keep A in the most significant lane and E alone in it.
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607ll, 0x08090a0b0c0d0e0fll);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hash)), 0x1b);
    __m128i e = _mm_set_epi32(static_cast<int>(hash[4]), 0, 0, 0);

    for (; blocks != 0; --blocks, data += 64) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e;
        const __m128i* in = reinterpret_cast<const __m128i*>(data);
        __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(in), byteSwap);
        __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byteSwap);
        __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byteSwap);
        __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byteSwap);

        // Rounds 0 to 3: E enters with the first words. Each group of four words
        // is made during the group of rounds before the one that takes it (about
        // 1 % faster than made right before it).
        __m128i previous = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e, w0), 0);
        rounds4<0>(abcd, previous, w1);
        rounds4<0>(abcd, previous, w2);
        w0 = schedule(w0, w1, w2, w3);
        rounds4<0>(abcd, previous, w3);
        w1 = schedule(w1, w2, w3, w0);
        rounds4<0>(abcd, previous, w0); // rounds 16 to 19
        w2 = schedule(w2, w3, w0, w1);
        rounds4<1>(abcd, previous, w1);
        w3 = schedule(w3, w0, w1, w2);
        rounds4<1>(abcd, previous, w2);
        w0 = schedule(w0, w1, w2, w3);
        rounds4<1>(abcd, previous, w3);
        w1 = schedule(w1, w2, w3, w0);
        rounds4<1>(abcd, previous, w0);
        w2 = schedule(w2, w3, w0, w1);
        rounds4<1>(abcd, previous, w1); // rounds 36 to 39
        w3 = schedule(w3, w0, w1, w2);
        rounds4<2>(abcd, previous, w2);
        w0 = schedule(w0, w1, w2, w3);
        rounds4<2>(abcd, previous, w3);
        w1 = schedule(w1, w2, w3, w0);
        rounds4<2>(abcd, previous, w0);
        w2 = schedule(w2, w3, w0, w1);
        rounds4<2>(abcd, previous, w1);
        w3 = schedule(w3, w0, w1, w2);
        rounds4<2>(abcd, previous, w2); // rounds 56 to 59
        w0 = schedule(w0, w1, w2, w3);
        rounds4<3>(abcd, previous, w3);
        w1 = schedule(w1, w2, w3, w0);
        rounds4<3>(abcd, previous, w0);
        w2 = schedule(w2, w3, w0, w1);
        rounds4<3>(abcd, previous, w1);
        w3 = schedule(w3, w0, w1, w2);
        rounds4<3>(abcd, previous, w2);
        rounds4<3>(abcd, previous, w3); // rounds 76 to 79

        e = _mm_sha1nexte_epu32(previous, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }

    _mm_storeu_si128(reinterpret_cast<__m128i*>(hash), _mm_shuffle_epi32(abcd, 0x1b));
    hash[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

} // namespace kelvane::sha

#endif
