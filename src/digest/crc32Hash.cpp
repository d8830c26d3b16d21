#include "crc32Hash.h"

#include "ByteOrder.h"

namespace kelvane {

void buildCrc32Table(std::uint32_t table[256]) {
    // Entry i + j is entry i XOR entry j for disjoint bits: the single-bit
    // entries (c for i = 128, 64, ..., 1) build all others.
    table[0] = 0;
    std::uint32_t c = 1;
    for (unsigned i = 128; i != 0; i >>= 1) {
        c = (c >> 1) ^ ((c & 1) != 0 ? 0xedb88320u : 0u);
        for (unsigned j = 0; j < 256; j += 2 * i)
            table[i + j] = c ^ table[j];
    }
}

std::uint32_t crc32Bytes(const std::uint32_t table[256], std::uint32_t crc,
                         const unsigned char* data, std::size_t length) {
    for (; length != 0; --length, ++data)
        crc = table[(crc ^ *data) & 0xff] ^ (crc >> 8);
    return crc;
}

Crc32FoldFunction crc32FoldFor(const CpuFeatures& features) {
#if KELVANE_CRC32_FOLD
    if (features.vpclmulqdq)
        return crc32FoldVpclmul;
    if (features.pclmul && features.sse41)
        return crc32FoldPclmul;
#else
    (void)features;
#endif
    return nullptr;
}

crc32Hash::crc32Hash() : Hash("Crc32", 4), fold(crc32FoldFor(cpuFeatures())) {
    doInit();
}

crc32Hash::~crc32Hash() = default;

void crc32Hash::doInit() {
    buildCrc32Table(table);
    value = 0;
}

void crc32Hash::doUpdate(const char* data, unsigned length) {
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    std::uint32_t r = ~value;
    // Whole 16-byte blocks go through the multiplier, the rest through the table.
    if (fold && length >= 16) {
        const unsigned blocks = length / 16;
        r = fold(r, in, blocks);
        in += 16 * static_cast<std::size_t>(blocks);
        length %= 16;
    }
    value = ~crc32Bytes(table, r, in, length);
}

unsigned char* crc32Hash::doFinal() {
    unsigned char* out = digestBuffer.get();
    store32be(out, value);
    return out;
}

} // namespace kelvane
