// A directory job reads its files ahead into blocks that the files share:
// each file must reach the digest with its own bytes only, whatever else its
// blocks held, and in chunks that start at multiples of ChunkSize.
#include "JobTesting.h"

#include <gtest/gtest.h>

namespace kelvane::test {
namespace {

struct SizedFile {
    const char* name;
    std::size_t size;
};

// Descending by name, so fed in this order: sizes that span several blocks,
// end a few bytes into one, or share one with the files beside them.
const SizedFile files[] = {
    {"e.bin", 2 * 1024 * 1024 + 7},
    {"d.bin", 5000},
    {"c.bin", 1024 * 1024 + 1},
    {"b.bin", 3},
    {"a.bin", 700000},
};

TEST(ReadBuffer, EachFileOfADirectoryIsFedWithItsOwnBytesOnly) {
    TempDirectory temp;
    std::string expected;
    std::vector<unsigned> filesChunks;
    unsigned seed = 1;
    for (const SizedFile& file : files) {
        const std::string content = patternBytes(file.size, seed++);
        temp.make(std::string("tree\\") + file.name, content);
        expected += content;
        const std::vector<unsigned> chunks = expectedChunks(file.size);
        filesChunks.insert(filesChunks.end(), chunks.begin(), chunks.end());
    }

    const JobOutcome outcome = runJob(makeRequest(SourceDirectory, temp.path() + "\\tree"));
    ASSERT_NE(outcome.recorded(), nullptr);
    EXPECT_TRUE(outcome.recorded()->fed == expected) << "the fed bytes differ from the files'";
    EXPECT_EQ(outcome.recorded()->chunks, filesChunks);
    EXPECT_EQ(outcome.processedBytes, expected.size());
}

} // namespace
} // namespace kelvane::test
