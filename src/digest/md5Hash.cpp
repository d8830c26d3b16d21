#include "md5Hash.h"

#include "BlockBuffer.h"
#include "ByteOrder.h"
#include "md5Block.h"

namespace kelvane {

md5Hash::md5Hash() : Hash("MD5", 16) {
    doInit();
}

md5Hash::~md5Hash() = default;

void md5Hash::doInit() {
    chainingValue[0] = 0x67452301;
    chainingValue[1] = 0xefcdab89;
    chainingValue[2] = 0x98badcfe;
    chainingValue[3] = 0x10325476;
    bitCount[0] = 0;
    bitCount[1] = 0;
}

void md5Hash::doUpdate(const char* data, unsigned length) {
    const unsigned pending = (bitCount[0] >> 3) & 63;
    const std::uint32_t low = bitCount[0] + (length << 3);
    bitCount[1] += (low < bitCount[0] ? 1u : 0u) + (length >> 29);
    bitCount[0] = low;
    absorbBlocks(blockBuffer, pending, reinterpret_cast<const unsigned char*>(data), length,
                 [this](const unsigned char* blocks, std::size_t count) {
                     md5Blocks(chainingValue, blocks, count);
                 });
}

unsigned char* md5Hash::doFinal() {
    padLittleEndian(blockBuffer, (bitCount[0] >> 3) & 63, bitCount[0], bitCount[1],
                    [this](const unsigned char* blocks, std::size_t count) {
                        md5Blocks(chainingValue, blocks, count);
                    });
    for (int i = 0; i < 4; ++i)
        store32le(digestBuffer.get() + 4 * i, chainingValue[i]);
    return digestBuffer.get();
}

} // namespace kelvane
