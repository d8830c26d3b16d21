#include "RipeMd160Hash.h"

#include "BlockBuffer.h"
#include "ByteOrder.h"
#include "RipeMd160Block.h"

namespace kelvane {

RipeMd160Hash::RipeMd160Hash() : Hash("RipeMD-160", 20) {
    doInit();
}

RipeMd160Hash::~RipeMd160Hash() = default;

void RipeMd160Hash::doInit() {
    chainingValue[0] = 0x67452301;
    chainingValue[1] = 0xefcdab89;
    chainingValue[2] = 0x98badcfe;
    chainingValue[3] = 0x10325476;
    chainingValue[4] = 0xc3d2e1f0;
    byteCount[0] = 0;
    byteCount[1] = 0;
}

void RipeMd160Hash::doUpdate(const char* data, unsigned length) {
    const unsigned pending = byteCount[0] & 63;
    const std::uint32_t low = byteCount[0] + length;
    byteCount[1] += low < byteCount[0] ? 1u : 0u;
    byteCount[0] = low;
    absorbBlocks(blockBuffer, pending, reinterpret_cast<const unsigned char*>(data), length,
                 [this](const unsigned char* blocks, std::size_t count) {
                     ripeMd160Blocks(chainingValue, blocks, count);
                 });
}

unsigned char* RipeMd160Hash::doFinal() {
    padLittleEndian(blockBuffer, byteCount[0] & 63, byteCount[0] << 3,
                    (byteCount[0] >> 29) | (byteCount[1] << 3),
                    [this](const unsigned char* blocks, std::size_t count) {
                        ripeMd160Blocks(chainingValue, blocks, count);
                    });
    for (int i = 0; i < 5; ++i)
        store32le(digestBuffer.get() + 4 * i, chainingValue[i]);
    return digestBuffer.get();
}

} // namespace kelvane
