// Built only beside Sha512BlockAvx2.S, where the build assembles it.
#include "ShaBlocks.h"

#include <array>

namespace kelvane::sha {

namespace {

// K[2k], K[2k + 1] once for each block of a pair, in the order of the words
// that the vector schedule makes, so that it adds them in one instruction.
constexpr std::array<std::uint64_t, 160> pairConstants() {
    std::array<std::uint64_t, 160> paired{};
    for (std::size_t k = 0; k < 40; ++k)
        for (std::size_t block = 0; block < 2; ++block) {
            paired[4 * k + 2 * block] = sha512RoundConstants[2 * k];
            paired[4 * k + 2 * block + 1] = sha512RoundConstants[2 * k + 1];
        }
    return paired;
}

} // namespace

} // namespace kelvane::sha

// Shared with the assembly in Sha512BlockAvx2.S.
extern "C" {
alignas(32) extern const std::array<std::uint64_t, 160> kelvaneSha512PairedConstants;
alignas(32) const std::array<std::uint64_t, 160> kelvaneSha512PairedConstants =
    kelvane::sha::pairConstants();
void kelvaneSha512BlocksAvx2(std::uint64_t* hash, const unsigned char* data, std::size_t blocks);
}

namespace kelvane::sha {

void sha512BlocksAvx2(std::uint64_t* hash, const unsigned char* data, std::size_t blocks) {
    if (blocks != 0)
        kelvaneSha512BlocksAvx2(hash, data, blocks);
}

} // namespace kelvane::sha
