// The read-ahead thread on its own: blocks come back in the order they were
// begun, each with its own bytes, and a read's failure reaches the worker.
#include "JobTesting.h"

#include "ReadAhead.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvane::test {
namespace {

constexpr DWORD Block = 5000; // no whole number of pages, so reads cross them

// A file of patterned bytes, opened as the job opens its files.
class ReadAheadFile : public testing::Test {
protected:
    void make(std::size_t length, DWORD access = GENERIC_READ) {
        content = patternBytes(length, 7);
        const std::string path = temp.make("source.bin", content);
        file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }

    TempDirectory temp;
    std::string content;
    HANDLE file = INVALID_HANDLE_VALUE;
};

TEST_F(ReadAheadFile, BlocksComeBackInOrderThroughAllSlots) {
    const std::size_t blocks = 3 * ReadAhead::Depth + 1;
    make(blocks * Block);
    std::vector<char> buffer(ReadAhead::Depth * Block);
    ReadAhead reader;
    ASSERT_TRUE(reader.start());
    for (unsigned slot = 0; slot < ReadAhead::Depth; ++slot)
        reader.begin(file, buffer.data() + slot * Block, Block);
    std::string read;
    for (std::size_t index = 0; index < blocks; ++index) {
        char* const into = buffer.data() + index % ReadAhead::Depth * Block;
        const ReadBlock block = reader.wait();
        ASSERT_EQ(block.error, static_cast<DWORD>(ERROR_SUCCESS)) << "block " << index;
        ASSERT_EQ(block.bytes, Block);
        read.append(into, block.bytes);
        if (index + ReadAhead::Depth < blocks)
            reader.begin(file, into, Block);
    }
    EXPECT_TRUE(read == content);
    EXPECT_EQ(reader.wait().bytes, 0u) << "nothing is in flight any more";
}

TEST_F(ReadAheadFile, FileThatEndsFirstGivesItsBytesAndTheEnd) {
    make(Block + 100);
    std::vector<char> buffer(2 * Block);
    ReadAhead reader;
    ASSERT_TRUE(reader.start());
    reader.begin(file, buffer.data(), Block);
    reader.begin(file, buffer.data() + Block, Block);
    EXPECT_EQ(reader.wait().error, static_cast<DWORD>(ERROR_SUCCESS));
    const ReadBlock last = reader.wait();
    EXPECT_EQ(last.error, static_cast<DWORD>(ERROR_HANDLE_EOF));
    EXPECT_EQ(last.bytes, 100u);
    EXPECT_TRUE(std::string(buffer.data(), Block + 100) == content);
}

TEST_F(ReadAheadFile, FailedReadReachesTheWorkerWithItsCode) {
    make(Block, GENERIC_WRITE);
    std::vector<char> buffer(Block);
    ReadAhead reader;
    ASSERT_TRUE(reader.start());
    reader.begin(file, buffer.data(), Block);
    const ReadBlock block = reader.wait();
    EXPECT_EQ(block.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(block.bytes, 0u);
}

TEST_F(ReadAheadFile, EndingWaitsForTheBlocksInFlight) {
    make(ReadAhead::Depth * Block);
    std::vector<char> buffer(ReadAhead::Depth * Block);
    {
        ReadAhead reader;
        ASSERT_TRUE(reader.start());
        for (unsigned slot = 0; slot < ReadAhead::Depth; ++slot)
            reader.begin(file, buffer.data() + slot * Block, Block);
    }
    EXPECT_TRUE(std::string(buffer.data(), buffer.size()) == content);
}

// On one processor the thread could only take turns with the worker, and its
// waits would spin in the worker's time.
TEST(ReadAhead, StartsOnlyWhenItCanRunBesideTheWorker) {
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    if ((process & (process - 1)) == 0)
        GTEST_SKIP() << "this machine offers the test one processor only";
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process & (~process + 1)));
    const bool startedOnOne = ReadAhead().start();
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
    EXPECT_FALSE(startedOnOne);
    EXPECT_TRUE(ReadAhead().start());
}

} // namespace
} // namespace kelvane::test
