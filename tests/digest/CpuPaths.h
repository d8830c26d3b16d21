#pragma once

// The block functions of the SHA family and the CRC-32 paths, each as a
// whole digest of a message, for the tests that run every path that this
// build has: the portable ones everywhere, the accelerated ones where the
// processor has their extensions.
//
// Which extensions the machine has comes from cpuFeatures(), so a fault in
// its detection would skip a path's tests. KELVANE_CPU_FLAGS, when set (the
// test script sets it to the flags that the kernel lists in /proc/cpuinfo),
// turns such a skip into a failure.
#include "CpuFeatures.h"
#include "Platform.h"
#include "ShaBlocks.h"
#include "crc32Block.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kelvane::testing {

using Bytes = std::vector<unsigned char>;

// The flags that KELVANE_CPU_FLAGS lists, or none when it is not set.
inline std::vector<std::string> expectedCpuFlags() {
    std::vector<std::string> flags;
    if (const char* listed = std::getenv("KELVANE_CPU_FLAGS")) {
        std::istringstream in(listed);
        for (std::string flag; in >> flag;)
            flags.push_back(flag);
    }
    return flags;
}

inline bool expectedHere(const std::vector<const char*>& flags) {
    const std::vector<std::string> listed = expectedCpuFlags();
    if (listed.empty())
        return false;
    for (const char* flag : flags) {
        bool found = false;
        for (const std::string& have : listed)
            found = found || have == flag;
        if (!found)
            return false;
    }
    return true;
}

// One way to compute a digest. `flags` are the /proc/cpuinfo names of the
// extensions that an accelerated path needs; a portable path has none.
struct CpuPath {
    const char* algorithm; // the prefix of the SHAVS files, or "CRC32"
    const char* name;
    bool accelerated;
    bool available; // cpuFeatures() reports the extensions
    std::vector<const char*> flags;
    // The digest (for CRC-32 the value most significant byte first) of the
    // message at `offset` bytes into a buffer, so that it can be misaligned.
    std::function<Bytes(const Bytes& message, std::size_t offset)> digest;
};

template <class Path> std::string pathTestName(const ::testing::TestParamInfo<Path>& info) {
    return std::string(info.param.algorithm) + info.param.name;
}

inline void PrintTo(const CpuPath& path, std::ostream* out) {
    *out << path.algorithm << " " << path.name;
}

// Runs a path's tests where it is available, skips them elsewhere, and fails
// them where KELVANE_CPU_FLAGS says that the machine has the extensions.
template <class Path> class CpuPathTest : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override {
        const CpuPath& path = this->GetParam();
        if (path.available)
            return;
        std::string flags;
        for (const char* flag : path.flags)
            flags += std::string(" ") + flag;
        if (expectedHere(path.flags))
            FAIL() << "this machine has" << flags << ", but cpuFeatures() reports otherwise";
        GTEST_SKIP() << "this processor lacks" << flags;
    }
};

// Pads the message as FIPS 180-4 section 5.1 says and compresses all blocks
// in one call, which also exercises the functions' multi-block loops.
template <class Word>
Bytes padAndCompress(void (*blocks)(Word*, const unsigned char*, std::size_t),
                     std::vector<Word> hash, std::size_t outWords, const Bytes& message,
                     std::size_t offset) {
    const std::size_t blockSize = 16 * sizeof(Word);
    const std::size_t lengthSize = 2 * sizeof(Word);
    Bytes padded(offset, 0);
    padded.insert(padded.end(), message.begin(), message.end());
    padded.push_back(0x80);
    while ((padded.size() - offset) % blockSize != blockSize - lengthSize)
        padded.push_back(0);
    const std::uint64_t bits = std::uint64_t(message.size()) * 8;
    for (std::size_t i = lengthSize; i-- > 0;)
        padded.push_back(i < 8 ? static_cast<unsigned char>(bits >> (8 * i)) : 0);
    blocks(hash.data(), padded.data() + offset, (padded.size() - offset) / blockSize);

    Bytes out;
    for (std::size_t w = 0; w < outWords; ++w)
        for (std::size_t i = sizeof(Word); i-- > 0;)
            out.push_back(static_cast<unsigned char>(hash[w] >> (8 * i)));
    return out;
}

template <class Word>
std::function<Bytes(const Bytes&, std::size_t)>
digestWith(void (*blocks)(Word*, const unsigned char*, std::size_t), std::vector<Word> initial,
           std::size_t outWords) {
    return [=](const Bytes& message, std::size_t offset) {
        return padAndCompress(blocks, initial, outWords, message, offset);
    };
}

// FIPS 180-4, 5.3.
inline const std::vector<std::uint32_t> sha1Initial = {0x67452301, 0xefcdab89, 0x98badcfe,
                                                       0x10325476, 0xc3d2e1f0};
inline const std::vector<std::uint32_t> sha256Initial = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
inline const std::vector<std::uint64_t> sha384Initial = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
inline const std::vector<std::uint64_t> sha512Initial = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// Every compression function compiled in, the portable ones first.
inline std::vector<CpuPath> shaPaths() {
    std::vector<CpuPath> all = {
        {"SHA1", "Portable", false, true, {}, digestWith(sha::sha1BlocksPortable, sha1Initial, 5)},
        {"SHA256",
         "Portable",
         false,
         true,
         {},
         digestWith(sha::sha256BlocksPortable, sha256Initial, 8)},
        {"SHA384",
         "Portable",
         false,
         true,
         {},
         digestWith(sha::sha512BlocksPortable, sha384Initial, 6)},
        {"SHA512",
         "Portable",
         false,
         true,
         {},
         digestWith(sha::sha512BlocksPortable, sha512Initial, 8)},
    };
    const CpuFeatures& cpu = cpuFeatures();
    (void)cpu;
#if KELVANE_X86
    const bool shaNi = cpu.sha && cpu.sse41 && cpu.ssse3;
    const std::vector<const char*> shaNiFlags = {"sha_ni", "sse4_1", "ssse3"};
    all.push_back({"SHA1", "ShaNi", true, shaNi, shaNiFlags,
                   digestWith(sha::sha1BlocksShaNi, sha1Initial, 5)});
    all.push_back({"SHA256", "ShaNi", true, shaNi, shaNiFlags,
                   digestWith(sha::sha256BlocksShaNi, sha256Initial, 8)});
#endif
#if KELVANE_SHA512_ASM
    const bool avx2 = cpu.avx2 && cpu.bmi2;
    const std::vector<const char*> avx2Flags = {"avx2", "bmi2"};
    all.push_back({"SHA384", "Avx2", true, avx2, avx2Flags,
                   digestWith(sha::sha512BlocksAvx2, sha384Initial, 6)});
    all.push_back({"SHA512", "Avx2", true, avx2, avx2Flags,
                   digestWith(sha::sha512BlocksAvx2, sha512Initial, 8)});
#endif
    return all;
}

// A CRC-32 path as a function of the register (reflected, not complemented):
// the folding ones take the whole 16-byte blocks and leave the rest to the
// table.
using Crc32Run =
    std::function<std::uint32_t(std::uint32_t crc, const unsigned char* data, std::size_t length)>;

inline const std::uint32_t* crc32Table() {
    static const auto table = [] {
        std::vector<std::uint32_t> entries(256);
        buildCrc32Table(entries.data());
        return entries;
    }();
    return table.data();
}

inline Crc32Run crc32TableRun() {
    return [](std::uint32_t crc, const unsigned char* data, std::size_t length) {
        return crc32Bytes(crc32Table(), crc, data, length);
    };
}

inline Crc32Run crc32FoldingRun(Crc32FoldFunction fold) {
    return [fold](std::uint32_t crc, const unsigned char* data, std::size_t length) {
        const std::size_t blocks = length / 16;
        if (blocks != 0)
            crc = fold(crc, data, blocks);
        return crc32Bytes(crc32Table(), crc, data + 16 * blocks, length % 16);
    };
}

struct Crc32Path : CpuPath {
    Crc32Run run;
};

inline void PrintTo(const Crc32Path& path, std::ostream* out) {
    PrintTo(static_cast<const CpuPath&>(path), out);
}

inline Crc32Path crc32Path(const char* name, bool accelerated, bool available,
                           std::vector<const char*> flags, Crc32Run run) {
    const auto digest = [run](const Bytes& message, std::size_t offset) {
        Bytes buffer(offset, 0);
        buffer.insert(buffer.end(), message.begin(), message.end());
        const std::uint32_t value = ~run(~0u, buffer.data() + offset, message.size());
        return Bytes{static_cast<unsigned char>(value >> 24),
                     static_cast<unsigned char>(value >> 16),
                     static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    };
    Crc32Path path;
    static_cast<CpuPath&>(path) = {"CRC32", name, accelerated, available, std::move(flags), digest};
    path.run = std::move(run);
    return path;
}

// The table, then the folding paths compiled in.
inline std::vector<Crc32Path> crc32Paths() {
    std::vector<Crc32Path> all = {crc32Path("Table", false, true, {}, crc32TableRun())};
#if KELVANE_CRC32_FOLD
    const CpuFeatures& cpu = cpuFeatures();
    all.push_back(crc32Path("Pclmul", true, cpu.pclmul && cpu.sse41, {"pclmulqdq", "sse4_1"},
                            crc32FoldingRun(crc32FoldPclmul)));
    all.push_back(crc32Path("Vpclmul", true, cpu.vpclmulqdq, {"vpclmulqdq", "avx2", "pclmulqdq"},
                            crc32FoldingRun(crc32FoldVpclmul)));
#endif
    return all;
}

template <class Path> std::vector<Path> acceleratedOnly(const std::vector<Path>& paths) {
    std::vector<Path> accelerated;
    for (const Path& path : paths)
        if (path.accelerated)
            accelerated.push_back(path);
    return accelerated;
}

} // namespace kelvane::testing
