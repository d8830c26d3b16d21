#include "Sha512State.h"

#include "BlockBuffer.h"
#include "ByteOrder.h"

#include <cstring>

namespace kelvane {

Sha512State::Sha512State() : compress(sha::sha512BlocksFor(cpuFeatures())) {}

void Sha512State::init(const std::uint64_t (&initialHash)[8]) {
    std::memset(byteCount, 0, sizeof byteCount);
    std::memcpy(hashValue, initialHash, sizeof hashValue);
}

void Sha512State::absorb(const char* data, unsigned length) {
    const unsigned pending = byteCount[0] % 128;
    byteCount[0] += length;
    bool carry = byteCount[0] < length;
    for (int i = 1; carry && i < 4; ++i)
        carry = ++byteCount[i] == 0;
    absorbBlocks(block, pending, reinterpret_cast<const unsigned char*>(data), length,
                 [this](const unsigned char* blocks, std::size_t count) {
                     compress(hashValue, blocks, count);
                 });
}

void Sha512State::finish(unsigned char* out, int words) {
    const std::uint64_t low = std::uint64_t(byteCount[1]) << 32 | byteCount[0];
    const std::uint64_t high = std::uint64_t(byteCount[3]) << 32 | byteCount[2];
    padBigEndian(block, byteCount[0] % 128, high << 3 | low >> 61, low << 3,
                 [this](const unsigned char* blocks, std::size_t count) {
                     compress(hashValue, blocks, count);
                 });
    for (int i = 0; i < words; ++i)
        store64be(out + 8 * i, hashValue[i]);
}

} // namespace kelvane
