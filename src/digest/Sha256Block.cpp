#include "ByteOrder.h"
#include "ShaBlocks.h"

namespace kelvane::sha {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
const std::uint32_t sha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

namespace {

inline std::uint32_t bigSigma0(std::uint32_t x) {
    return rotr32(x, 2) ^ rotr32(x, 13) ^ rotr32(x, 22);
}
inline std::uint32_t bigSigma1(std::uint32_t x) {
    return rotr32(x, 6) ^ rotr32(x, 11) ^ rotr32(x, 25);
}
inline std::uint32_t smallSigma0(std::uint32_t x) {
    return rotr32(x, 7) ^ rotr32(x, 18) ^ (x >> 3);
}
inline std::uint32_t smallSigma1(std::uint32_t x) {
    return rotr32(x, 17) ^ rotr32(x, 19) ^ (x >> 10);
}

// One round on the working variables a..h, which the caller names in rotated
// order instead of moving them: d and h receive the round's results.
inline void round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d,
                  std::uint32_t e, std::uint32_t f, std::uint32_t g, std::uint32_t& h,
                  std::uint32_t kw) {
    const std::uint32_t t1 = h + bigSigma1(e) + (((f ^ g) & e) ^ g) + kw;
    const std::uint32_t t2 = bigSigma0(a) + ((a & b) | ((a | b) & c));
    d += t1;
    h = t1 + t2;
}

} // namespace

void sha256BlocksPortable(std::uint32_t* hash, const unsigned char* data, std::size_t blocks) {
    for (; blocks != 0; --blocks, data += 64) {
        std::uint32_t w[16];
        for (int t = 0; t < 16; ++t)
            w[t] = load32be(data + 4 * t);
        std::uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
        std::uint32_t e = hash[4], f = hash[5], g = hash[6], h = hash[7];
        // Eight rounds per pass; from round 16 on, W[t] replaces W[t-16] in the ring.
        for (int t = 0; t < 64; t += 8) {
            if (t >= 16) {
                for (int i = t; i < t + 8; ++i)
                    w[i & 15] += smallSigma1(w[(i - 2) & 15]) + w[(i - 7) & 15] +
                                 smallSigma0(w[(i - 15) & 15]);
            }
            const std::uint32_t* k = sha256RoundConstants + t;
            const std::uint32_t* x = w + (t & 15);
            round(a, b, c, d, e, f, g, h, k[0] + x[0]);
            round(h, a, b, c, d, e, f, g, k[1] + x[1]);
            round(g, h, a, b, c, d, e, f, k[2] + x[2]);
            round(f, g, h, a, b, c, d, e, k[3] + x[3]);
            round(e, f, g, h, a, b, c, d, k[4] + x[4]);
            round(d, e, f, g, h, a, b, c, k[5] + x[5]);
            round(c, d, e, f, g, h, a, b, k[6] + x[6]);
            round(b, c, d, e, f, g, h, a, k[7] + x[7]);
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
}

Sha256Blocks sha256BlocksFor(const CpuFeatures& features) {
#if KELVANE_X86
    if (features.sha && features.sse41 && features.ssse3)
        return sha256BlocksShaNi;
#else
    (void)features;
#endif
    return sha256BlocksPortable;
}

} // namespace kelvane::sha
