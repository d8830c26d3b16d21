#include "crc32Block.h"

#if KELVANE_CRC32_FOLD

#include "crc32FoldKernels.h"

namespace kelvane {

using namespace crc32fold;

// Four 128-bit lanes in flight, each folded 512 bits forward per round, hide
// the latency of the multiplier.
KELVANE_TARGET("pclmul,sse4.1")
std::uint32_t crc32FoldPclmul(std::uint32_t crc, const unsigned char* data, std::size_t blocks) {
    __m128i x0 = _mm_xor_si128(load128(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    data += 16;
    --blocks;
    if (blocks >= 7) {
        __m128i x1 = load128(data), x2 = load128(data + 16), x3 = load128(data + 32);
        data += 48;
        blocks -= 3;
        const __m128i k512 = constants(fold512);
        for (; blocks >= 4; blocks -= 4, data += 64) {
            x0 = fold(x0, k512, load128(data));
            x1 = fold(x1, k512, load128(data + 16));
            x2 = fold(x2, k512, load128(data + 32));
            x3 = fold(x3, k512, load128(data + 48));
        }
        const __m128i k128 = constants(fold128);
        x0 = fold(fold(fold(x0, k128, x1), k128, x2), k128, x3);
    }
    return finish(x0, data, blocks);
}

} // namespace kelvane

#endif
