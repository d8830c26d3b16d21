// A directory job reads all its files through one buffer: each file must
// reach the digest with its own bytes only, whatever the files before it
// left in the buffer, and in chunks that start at multiples of 4096.
#include "JobTesting.h"

#include <gtest/gtest.h>

namespace kelvane::test {
namespace {

struct SizedFile {
    const char* name;
    std::size_t size;
};

// Descending by name, so fed in this order: sizes that grow the buffer,
// shrink below what it holds, and grow it again past the read block.
const SizedFile files[] = {
    {"e.bin", 2 * 1024 * 1024 + 7},
    {"d.bin", 5000},
    {"c.bin", 1024 * 1024 + 1},
    {"b.bin", 3},
    {"a.bin", 700000},
};

std::vector<unsigned> chunksOf(std::size_t size) {
    std::vector<unsigned> chunks(size / 4096, 4096);
    if (size % 4096 != 0)
        chunks.push_back(static_cast<unsigned>(size % 4096));
    return chunks;
}

TEST(ReadBuffer, EachFileOfADirectoryIsFedWithItsOwnBytesOnly) {
    TempDirectory temp;
    std::string expected;
    std::vector<unsigned> expectedChunks;
    unsigned seed = 1;
    for (const SizedFile& file : files) {
        const std::string content = patternBytes(file.size, seed++);
        temp.make(std::string("tree\\") + file.name, content);
        expected += content;
        const std::vector<unsigned> chunks = chunksOf(file.size);
        expectedChunks.insert(expectedChunks.end(), chunks.begin(), chunks.end());
    }

    const JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + "\\tree"));
    ASSERT_NE(outcome.recorded(), nullptr);
    EXPECT_TRUE(outcome.recorded()->fed == expected) << "the fed bytes differ from the files'";
    EXPECT_EQ(outcome.recorded()->chunks, expectedChunks);
    EXPECT_EQ(outcome.processedBytes, expected.size());
}

} // namespace
} // namespace kelvane::test
