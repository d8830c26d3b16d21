#include "Sha1Hash.h"

#include "BlockBuffer.h"
#include "ByteOrder.h"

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
    padBigEndian(block, blockFill, bitCount[1], bitCount[0],
                 [this](const unsigned char* blocks, std::size_t count) {
                     compress(hashValue, blocks, count);
                 });
    for (int i = 0; i < 5; ++i)
        store32be(digestBuffer.get() + 4 * i, hashValue[i]);
    return digestBuffer.get();
}

} // namespace kelvane
