#include "crc32Hash.h"

#include "CpuFeatures.h"
#include "crc32Block.h"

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

crc32Hash::crc32Hash() : Hash("Crc32", 4) {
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
#if KELVANE_CRC32_FOLD
    // Whole 16-byte blocks go through the multiplier, the rest through the table.
    if (length >= 16) {
        const CpuFeatures& cpu = cpuFeatures();
        const Crc32FoldFunction fold = cpu.vpclmulqdq            ? crc32FoldVpclmul
                                       : cpu.pclmul && cpu.sse41 ? crc32FoldPclmul
                                                                 : nullptr;
        if (fold) {
            const unsigned blocks = length / 16;
            r = fold(r, in, blocks);
            in += 16 * static_cast<std::size_t>(blocks);
            length %= 16;
        }
    }
#endif
    value = ~crc32Bytes(table, r, in, length);
}

unsigned char* crc32Hash::doFinal() {
    unsigned char* out = digestBuffer.get();
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
    return out;
}

} // namespace kelvane
