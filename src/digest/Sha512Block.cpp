#include "ByteOrder.h"
#include "Sha512Round.h"
#include "ShaBlocks.h"

namespace kelvane::sha {

void sha512BlocksPortable(std::uint64_t* hash, const unsigned char* data, std::size_t blocks) {
    for (; blocks != 0; --blocks, data += 128) {
        std::uint64_t kw[80];
        std::uint64_t w[16];
        for (int t = 0; t < 80; ++t) {
            if (t < 16)
                w[t] = load64be(data + 8 * t);
            else
                w[t & 15] += sha512SmallSigma1(w[(t - 2) & 15]) + w[(t - 7) & 15] +
                             sha512SmallSigma0(w[(t - 15) & 15]);
            kw[t] = sha512RoundConstants[t] + w[t & 15];
        }
        sha512Rounds(hash, kw);
    }
}

Sha512Blocks sha512BlocksFor(const CpuFeatures& features) {
#if KELVANE_SHA512_ASM
    if (features.avx2 && features.bmi2)
        return sha512BlocksAvx2;
#else
    (void)features;
#endif
    return sha512BlocksPortable;
}

} // namespace kelvane::sha
