// Every CRC-32 path on the usual check values; the folding paths also against
// the table on random data, and their constants derived again from the
// polynomial.
#include "CpuPaths.h"
#include "DigestTesting.h"
#include "KnownAnswers.h"
#include "crc32Block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kelvane {
namespace {

using testing::Bytes;
using testing::Crc32Path;
using testing::KnownAnswer;

using Crc32PathTest = testing::CpuPathTest<Crc32Path>;

TEST_P(Crc32PathTest, GivesTheCheckValues) {
    const std::vector<KnownAnswer> answers = testing::readKnownAnswers("crc32.txt");
    ASSERT_FALSE(answers.empty());
    for (const KnownAnswer& answer : answers) {
        const Bytes message(answer.message.begin(), answer.message.end());
        const Bytes value = GetParam().digest(message, 0);
        ASSERT_EQ(testing::toHex(value.data(), static_cast<int>(value.size())), answer.expected)
            << "crc32.txt line " << answer.line;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Crc32PathTest, ::testing::ValuesIn(testing::crc32Paths()),
                         testing::pathTestName<Crc32Path>);

using AcceleratedCrc32Path = testing::CpuPathTest<Crc32Path>;

// Against the table on random data: every block count up to a few hundred
// (each path switches strategy at some count), then random lengths, start
// registers and alignments.
TEST_P(AcceleratedCrc32Path, AgreesWithTheTableOnRandomData) {
    std::mt19937 random(20261222);
    std::vector<unsigned char> data(70000);
    for (unsigned char& b : data)
        b = static_cast<unsigned char>(random());
    struct Run {
        std::size_t offset, length;
        std::uint32_t crc;
    };
    std::vector<Run> runs;
    for (std::size_t length = 0; length <= 16 * 300; length += 16)
        runs.push_back({1, length + length % 7, static_cast<std::uint32_t>(random())});
    for (int i = 0; i < 300; ++i) {
        const std::size_t offset = random() % 64;
        runs.push_back(
            {offset, random() % (data.size() - offset), static_cast<std::uint32_t>(random())});
    }
    const testing::Crc32Run table = testing::crc32TableRun();
    for (const Run& run : runs) {
        const unsigned char* p = data.data() + run.offset;
        ASSERT_EQ(GetParam().run(run.crc, p, run.length), table(run.crc, p, run.length))
            << "offset " << run.offset << ", length " << run.length << ", start register "
            << run.crc;
    }
}

// Where no folding path is compiled in, the suite has no tests.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AcceleratedCrc32Path);
INSTANTIATE_TEST_SUITE_P(Paths, AcceleratedCrc32Path,
                         ::testing::ValuesIn(testing::acceleratedOnly(testing::crc32Paths())),
                         testing::pathTestName<Crc32Path>);

#if KELVANE_CRC32_FOLD
// The folding constants derived again from the polynomial.
std::uint64_t xPowerModP(unsigned n) {
    std::uint64_t v = 1;
    for (unsigned i = 0; i < n; ++i) {
        v <<= 1;
        if ((v >> 32) & 1)
            v ^= 0x104c11db7u;
    }
    return v;
}

std::uint64_t reverse64(std::uint64_t v) {
    std::uint64_t r = 0;
    for (int i = 0; i < 64; ++i)
        r |= ((v >> i) & 1) << (63 - i);
    return r;
}

TEST(Crc32FoldingConstants, FollowFromThePolynomial) {
    const std::pair<const std::uint64_t*, unsigned> folds[] = {{crc32fold::fold128, 128},
                                                               {crc32fold::fold256, 256},
                                                               {crc32fold::fold512, 512},
                                                               {crc32fold::fold1024, 1024}};
    for (const auto& [k, distance] : folds) {
        EXPECT_EQ(k[0], reverse64(xPowerModP(63 + distance))) << "fold by " << distance;
        EXPECT_EQ(k[1], reverse64(xPowerModP(distance - 1))) << "fold by " << distance;
    }
    EXPECT_EQ(crc32fold::reduce[0], reverse64(xPowerModP(95)));
    EXPECT_EQ(crc32fold::reduce[1], reverse64(xPowerModP(63)));

    // mu = floor(x^64 / P) by long division.
    const std::uint64_t p = 0x104c11db7u;
    std::uint64_t mu = 0, remainder = 0; // x^64 itself does not fit: divide bit by bit
    for (int bit = 64; bit >= 0; --bit) {
        remainder = (remainder << 1) | (bit == 64 ? 1u : 0u);
        if ((remainder >> 32) & 1) {
            remainder ^= p;
            mu |= std::uint64_t{1} << bit;
        }
    }
    EXPECT_EQ(crc32fold::barrett[0], reverse64(mu << 31));
    EXPECT_EQ(crc32fold::barrett[1], reverse64(p << 31));
}
#endif

} // namespace
} // namespace kelvane
