#include "ByteOrder.h"
#include "ShaBlocks.h"

namespace kelvane::sha {

namespace {

// FIPS 180-4, 4.2.1 and 4.1.1: one constant and one function per 20 rounds.
constexpr std::uint32_t roundConstants[4] = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};

struct Choose {
    static std::uint32_t f(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return ((c ^ d) & b) ^ d;
    }
};
struct Parity {
    static std::uint32_t f(std::uint32_t b, std::uint32_t c, std::uint32_t d) { return b ^ c ^ d; }
};
struct Majority {
    static std::uint32_t f(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return (b & c) | ((b | c) & d);
    }
};

// The schedule in a ring of sixteen words: W[t] for t >= 16 overwrites W[t-16].
inline std::uint32_t schedule(std::uint32_t* w, int t) {
    if (t >= 16)
        w[t & 15] = rotl32(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
    return w[t & 15];
}

template <class F> inline void rounds20(std::uint32_t* v, std::uint32_t* w, int first) {
    const std::uint32_t k = roundConstants[first / 20];
    for (int t = first; t < first + 20; ++t) {
        const std::uint32_t temp =
            rotl32(v[0], 5) + F::f(v[1], v[2], v[3]) + v[4] + k + schedule(w, t);
        v[4] = v[3];
        v[3] = v[2];
        v[2] = rotl32(v[1], 30);
        v[1] = v[0];
        v[0] = temp;
    }
}

} // namespace

void sha1BlocksPortable(std::uint32_t* hash, const unsigned char* data, std::size_t blocks) {
    for (; blocks != 0; --blocks, data += 64) {
        std::uint32_t w[16];
        for (int t = 0; t < 16; ++t)
            w[t] = load32be(data + 4 * t);
        std::uint32_t v[5] = {hash[0], hash[1], hash[2], hash[3], hash[4]};
        rounds20<Choose>(v, w, 0);
        rounds20<Parity>(v, w, 20);
        rounds20<Majority>(v, w, 40);
        rounds20<Parity>(v, w, 60);
        for (int i = 0; i < 5; ++i)
            hash[i] += v[i];
    }
}

Sha1Blocks sha1BlocksFor(const CpuFeatures& features) {
#if KELVANE_X86
    if (features.sha && features.sse41 && features.ssse3)
        return sha1BlocksShaNi;
#else
    (void)features;
#endif
    return sha1BlocksPortable;
}

} // namespace kelvane::sha
