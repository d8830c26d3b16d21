#include "Sha1Hash.h"

#include "BlockBuffer.h"

#include <cstring>

namespace kelvane {

Sha1Hash::Sha1Hash() : Hash("Sha-1", 20), compress(sha::sha1BlocksFor(cpuFeatures())) {
    doInit();
}

Sha1Hash::~Sha1Hash() = default;

void Sha1Hash::doInit() {
    hashValue[0] = 0x67452301;
    hashValue[1] = 0xefcdab89;
    hashValue[2] = 0x98badcfe;
    hashValue[3] = 0x10325476;
    hashValue[4] = 0xc3d2e1f0;
    bitCount[0] = bitCount[1] = 0;
    blockFill = 0;
}

// The same state as absorbing one byte at a time: the block fill counts the
// buffered bytes, the bit count carries into its high word.
void Sha1Hash::doUpdate(const char* data, unsigned length) {
    const std::uint32_t bits = length << 3;
    bitCount[0] += bits;
    bitCount[1] += (length >> 29) + (bitCount[0] < bits ? 1 : 0);
    absorbBlocks(block, blockFill, reinterpret_cast<const unsigned char*>(data), length,
                 [this](const unsigned char* blocks, std::size_t count) {
                     compress(hashValue, blocks, count);
                 });
    blockFill = static_cast<std::uint16_t>((blockFill + length) % 64);
}

unsigned char* Sha1Hash::doFinal() {
    block[blockFill] = 0x80;
    if (blockFill >= 56) {
        std::memset(block + blockFill + 1, 0, 63u - blockFill);
        compress(hashValue, block, 1);
        std::memset(block, 0, 56);
    } else {
        std::memset(block + blockFill + 1, 0, 55u - blockFill);
    }
    sha::storeBig32(block + 56, bitCount[1]);
    sha::storeBig32(block + 60, bitCount[0]);
    compress(hashValue, block, 1);
    for (int i = 0; i < 5; ++i)
        sha::storeBig32(digestBuffer.get() + 4 * i, hashValue[i]);
    return digestBuffer.get();
}

} // namespace kelvane
