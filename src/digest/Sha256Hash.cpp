#include "Sha256Hash.h"

#include "BlockBuffer.h"
#include "ByteOrder.h"

#include <cstring>

namespace kelvane {

Sha256Hash::Sha256Hash() : Hash("Sha256", 32), compress(sha::sha256BlocksFor(cpuFeatures())) {
    doInit();
}

Sha256Hash::~Sha256Hash() = default;

void Sha256Hash::doInit() {
    static const std::uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    byteCount[0] = byteCount[1] = 0;
    std::memcpy(hashValue, initial, sizeof hashValue);
}

void Sha256Hash::doUpdate(const char* data, unsigned length) {
    const unsigned pending = byteCount[0] % 64;
    byteCount[0] += length;
    if (byteCount[0] < length)
        ++byteCount[1];
    absorbBlocks(block, pending, reinterpret_cast<const unsigned char*>(data), length,
                 [this](const unsigned char* blocks, std::size_t count) {
                     compress(hashValue, blocks, count);
                 });
}

unsigned char* Sha256Hash::doFinal() {
    padBigEndian(block, byteCount[0] % 64, byteCount[1] << 3 | byteCount[0] >> 29,
                 byteCount[0] << 3, [this](const unsigned char* blocks, std::size_t count) {
                     compress(hashValue, blocks, count);
                 });
    for (int i = 0; i < 8; ++i)
        store32be(digestBuffer.get() + 4 * i, hashValue[i]);
    return digestBuffer.get();
}

} // namespace kelvane
