#include "ShaBlocks.h"

#if KELVANE_X86

#include <immintrin.h>

#define SHA_NI KELVANE_TARGET("sha,sse4.1,ssse3")

namespace kelvane::sha {

namespace {

// Four rounds: sha256rnds2 does two with the low two words of kw, the second
// call the next two. The state lives as ABEF and CDGH.
SHA_NI inline void rounds4(__m128i& abef, __m128i& cdgh, __m128i words, int group) {
    const __m128i kw = _mm_add_epi32(
        words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sha256RoundConstants + 4 * group)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, kw);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(kw, 0x0e));
}

// W[t..t+3] from the four groups before them:
// sigma0 of W[t-15..] and W[t-16..] by msg1, W[t-7..] added, sigma1 by msg2.
SHA_NI inline __m128i schedule(__m128i w16, __m128i w12, __m128i w8, __m128i w4) {
    const __m128i partial =
        _mm_add_epi32(_mm_sha256msg1_epu32(w16, w12), _mm_alignr_epi8(w4, w8, 4));
    return _mm_sha256msg2_epu32(partial, w4);
}

} // namespace

SHA_NI void sha256BlocksShaNi(std::uint32_t* hash, const unsigned char* data, std::size_t blocks) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);
    __m128i* state = reinterpret_cast<__m128i*>(hash);
    const __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(state), 0xb1);
    const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(state + 1), 0x1b);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);

    for (; blocks != 0; --blocks, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        const __m128i* in = reinterpret_cast<const __m128i*>(data);
        __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(in), byteSwap);
        __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byteSwap);
        __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byteSwap);
        __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byteSwap);

        rounds4(abef, cdgh, w0, 0);
        rounds4(abef, cdgh, w1, 1);
        rounds4(abef, cdgh, w2, 2);
        rounds4(abef, cdgh, w3, 3);
        for (int group = 4; group < 16; group += 4) {
            w0 = schedule(w0, w1, w2, w3);
            rounds4(abef, cdgh, w0, group);
            w1 = schedule(w1, w2, w3, w0);
            rounds4(abef, cdgh, w1, group + 1);
            w2 = schedule(w2, w3, w0, w1);
            rounds4(abef, cdgh, w2, group + 2);
            w3 = schedule(w3, w0, w1, w2);
            rounds4(abef, cdgh, w3, group + 3);
        }

        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    _mm_storeu_si128(state, _mm_blend_epi16(feba, dchg, 0xf0));
    _mm_storeu_si128(state + 1, _mm_alignr_epi8(dchg, feba, 8));
}

} // namespace kelvane::sha

#endif
