// Every digest gives the same result however the message is cut into
// update() calls: whole, byte by byte, random pieces with empty ones, every
// two-cut split around the block boundaries, and 4096-byte chunks.
#include "DigestTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace kelvane {
namespace {

using digests::TestedAlgorithm;
using digests::testedAlgorithms;
using testing::digestByteByByte;
using testing::digestCutAt;
using testing::digestWhole;

std::string randomMessage(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string message(size, '\0');
    for (char& c : message)
        c = static_cast<char>(random());
    return message;
}

// Ascending cuts, with repeats (empty pieces) and cuts at both ends.
std::vector<std::size_t> randomCuts(std::size_t size, std::mt19937& random) {
    std::vector<std::size_t> cuts(random() % 40);
    for (std::size_t& cut : cuts)
        cut = random() % (size + 1);
    cuts.push_back(0);
    cuts.push_back(size);
    if (size > 2)
        cuts.push_back(size / 2);
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

std::vector<std::size_t> everyCut(std::size_t size, std::size_t step) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = step; at < size; at += step)
        cuts.push_back(at);
    return cuts;
}

class SplitInvarianceTest : public ::testing::TestWithParam<TestedAlgorithm> {};

TEST_P(SplitInvarianceTest, NamesItself) {
    EXPECT_EQ(GetParam().make()->name, GetParam().name);
}

TEST_P(SplitInvarianceTest, ByteByByteAndRandomPieces) {
    const std::unique_ptr<Hash> hash = GetParam().make();
    std::mt19937 random(7);
    for (std::size_t size : {0, 1, 3, 100, 1000, 5000, 70000}) {
        const std::string message = randomMessage(size, static_cast<unsigned>(size));
        const std::string whole = digestWhole(*hash, message);
        ASSERT_EQ(digestByteByByte(*hash, message), whole) << "size " << size;
        for (int round = 0; round < 20; ++round) {
            const std::vector<std::size_t> cuts = randomCuts(size, random);
            ASSERT_EQ(digestCutAt(*hash, message, cuts), whole)
                << "size " << size << ", round " << round;
        }
    }
}

// Both cuts at every pair of points, for lengths around the 64- and 128-byte
// blocks where the end marker and the length stop fitting into the last one.
TEST_P(SplitInvarianceTest, EveryTwoCutsAroundTheBlockBoundaries) {
    const std::unique_ptr<Hash> hash = GetParam().make();
    for (std::size_t size : {55, 56, 63, 64, 65, 111, 112, 127, 128, 129}) {
        const std::string message = randomMessage(size, 1000 + static_cast<unsigned>(size));
        const std::string whole = digestWhole(*hash, message);
        for (std::size_t first = 0; first <= size; ++first)
            for (std::size_t second = first; second <= size; ++second)
                ASSERT_EQ(digestCutAt(*hash, message, {first, second}), whole)
                    << "size " << size << ", cuts at " << first << " and " << second;
    }
}

TEST_P(SplitInvarianceTest, FixedPieceSizes) {
    const std::unique_ptr<Hash> hash = GetParam().make();
    // 4096-byte chunks with a shorter last one, as a file is read.
    const std::string message = randomMessage(3 * 4096 + 1234, 99);
    const std::string whole = digestWhole(*hash, message);
    for (std::size_t piece : {63, 64, 65, 127, 128, 129, 4096})
        EXPECT_EQ(digestCutAt(*hash, message, everyCut(message.size(), piece)), whole)
            << "pieces of " << piece;
}

INSTANTIATE_TEST_SUITE_P(AllDigests, SplitInvarianceTest, ::testing::ValuesIn(testedAlgorithms()),
                         testing::algorithmTestName);

} // namespace
} // namespace kelvane
