#pragma once

#include "ByteOrder.h"
#include "Platform.h"

#include <cstdint>

// The SHA-512 functions and rounds of the portable compression, always
// inlined into it.
namespace kelvane::sha {

KELVANE_ALWAYS_INLINE std::uint64_t sha512SmallSigma0(std::uint64_t x) {
    return rotr64(x, 1) ^ rotr64(x, 8) ^ (x >> 7);
}

KELVANE_ALWAYS_INLINE std::uint64_t sha512SmallSigma1(std::uint64_t x) {
    return rotr64(x, 19) ^ rotr64(x, 61) ^ (x >> 6);
}

// One round on the working variables a..h, which the caller names in rotated
// order instead of moving them: d and h receive the round's results. kw is
// the round constant plus the schedule word. Maj(a, b, c) is taken as
// ((a ^ b) & (b ^ c)) ^ b, where b ^ c is the a ^ b of the round before,
// passed on in bc, so c itself is not needed.
KELVANE_ALWAYS_INLINE void sha512Round(std::uint64_t a, std::uint64_t b, std::uint64_t& d,
                                       std::uint64_t e, std::uint64_t f, std::uint64_t g,
                                       std::uint64_t& h, std::uint64_t kw, std::uint64_t& bc) {
    const std::uint64_t choose = ((f ^ g) & e) ^ g;
    const std::uint64_t sigma1 = rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41);
    // The next e is d + T1 with T1 = h + kw + Ch + Sigma1; summed with the
    // terms of e last it is four operations behind e, and T1 comes back by a
    // subtraction instead of a sum of its own.
    const std::uint64_t nextE = d + h + kw + choose + sigma1;
    const std::uint64_t t1 = nextE - d;
    d = nextE;
    const std::uint64_t ab = a ^ b;
    h = t1 + (rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39)) + ((ab & bc) ^ b);
    bc = ab;
}

// The working variables a..h and the b ^ c that the next round needs.
struct Sha512Working {
    std::uint64_t v[8];
    std::uint64_t bc;
};

KELVANE_ALWAYS_INLINE Sha512Working sha512Start(const std::uint64_t* hash) {
    Sha512Working w;
    for (int i = 0; i < 8; ++i)
        w.v[i] = hash[i];
    w.bc = hash[1] ^ hash[2];
    return w;
}

KELVANE_ALWAYS_INLINE void sha512End(std::uint64_t* hash, const Sha512Working& w) {
    for (int i = 0; i < 8; ++i)
        hash[i] += w.v[i];
}

// Eight rounds over the prepared words kw[0..7]; after eight the names are
// back in place.
KELVANE_ALWAYS_INLINE void sha512Rounds8(Sha512Working& w, const std::uint64_t* kw) {
    std::uint64_t(&v)[8] = w.v;
    sha512Round(v[0], v[1], v[3], v[4], v[5], v[6], v[7], kw[0], w.bc);
    sha512Round(v[7], v[0], v[2], v[3], v[4], v[5], v[6], kw[1], w.bc);
    sha512Round(v[6], v[7], v[1], v[2], v[3], v[4], v[5], kw[2], w.bc);
    sha512Round(v[5], v[6], v[0], v[1], v[2], v[3], v[4], kw[3], w.bc);
    sha512Round(v[4], v[5], v[7], v[0], v[1], v[2], v[3], kw[4], w.bc);
    sha512Round(v[3], v[4], v[6], v[7], v[0], v[1], v[2], kw[5], w.bc);
    sha512Round(v[2], v[3], v[5], v[6], v[7], v[0], v[1], kw[6], w.bc);
    sha512Round(v[1], v[2], v[4], v[5], v[6], v[7], v[0], kw[7], w.bc);
}

// Eighty rounds over the prepared words kw[t] = K[t] + W[t], added into hash.
KELVANE_ALWAYS_INLINE void sha512Rounds(std::uint64_t* hash, const std::uint64_t* kw) {
    Sha512Working w = sha512Start(hash);
    for (int t = 0; t < 80; t += 8)
        sha512Rounds8(w, kw + t);
    sha512End(hash, w);
}

} // namespace kelvane::sha
