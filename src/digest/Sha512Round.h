#pragma once

#include <cstdint>

// The SHA-512 rounds, shared by the portable and the AVX2 compression. They
// are always inlined, so that each caller compiles them for its own target:
// inside the AVX2 function the rotates become BMI2 rorx.
namespace kelvane::sha {

#if defined(__GNUC__)
#define KELVANE_SHA_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define KELVANE_SHA_INLINE __forceinline
#else
#define KELVANE_SHA_INLINE inline
#endif

KELVANE_SHA_INLINE std::uint64_t rotr64(std::uint64_t x, int n) {
    return (x >> n) | (x << (64 - n));
}

KELVANE_SHA_INLINE std::uint64_t sha512SmallSigma0(std::uint64_t x) {
    return rotr64(x, 1) ^ rotr64(x, 8) ^ (x >> 7);
}

KELVANE_SHA_INLINE std::uint64_t sha512SmallSigma1(std::uint64_t x) {
    return rotr64(x, 19) ^ rotr64(x, 61) ^ (x >> 6);
}

// One round on the working variables a..h, which the caller names in rotated
// order instead of moving them: d and h receive the round's results. kw is
// the round constant plus the schedule word.
KELVANE_SHA_INLINE void sha512Round(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                    std::uint64_t& d, std::uint64_t e, std::uint64_t f,
                                    std::uint64_t g, std::uint64_t& h, std::uint64_t kw) {
    const std::uint64_t choose = ((f ^ g) & e) ^ g;
    const std::uint64_t t1 = h + kw + choose + (rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41));
    const std::uint64_t majority = (a & b) | ((a | b) & c);
    const std::uint64_t t2 = (rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39)) + majority;
    d += t1;
    h = t1 + t2;
}

// Eighty rounds over the prepared words kw[t] = K[t] + W[t], added into hash.
KELVANE_SHA_INLINE void sha512Rounds(std::uint64_t* hash, const std::uint64_t* kw) {
    std::uint64_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
    std::uint64_t e = hash[4], f = hash[5], g = hash[6], h = hash[7];
    for (int t = 0; t < 80; t += 8) {
        sha512Round(a, b, c, d, e, f, g, h, kw[t]);
        sha512Round(h, a, b, c, d, e, f, g, kw[t + 1]);
        sha512Round(g, h, a, b, c, d, e, f, kw[t + 2]);
        sha512Round(f, g, h, a, b, c, d, e, kw[t + 3]);
        sha512Round(e, f, g, h, a, b, c, d, kw[t + 4]);
        sha512Round(d, e, f, g, h, a, b, c, kw[t + 5]);
        sha512Round(c, d, e, f, g, h, a, b, kw[t + 6]);
        sha512Round(b, c, d, e, f, g, h, a, kw[t + 7]);
    }
    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
    hash[4] += e;
    hash[5] += f;
    hash[6] += g;
    hash[7] += h;
}

} // namespace kelvane::sha
