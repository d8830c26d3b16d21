// Jobs with the program's digests against published digests and digests
// computed by reference libraries, for each kind of source.
#include "JobTesting.h"

#include "Algorithms.h"
#include "HashThread.h"

#include <gtest/gtest.h>

#include <winioctl.h>

#include <cstdio>

namespace kelvane::test {
namespace {

std::string hexDigest(Hash& hash) {
    const unsigned char* bytes = hash.digest();
    std::string hex;
    char pair[3];
    for (int i = 0; i < hash.digestSize; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        hex += pair;
    }
    return hex;
}

std::string digestOfJob(const HashRequest& request) {
    JobOutcome outcome = runJob(request);
    return outcome.hash ? hexDigest(*outcome.hash) : "no digest";
}

using digests::factoryOf;
using digests::TestedAlgorithm;

class ReferenceDigest : public ::testing::TestWithParam<TestedAlgorithm> {};

TEST_P(ReferenceDigest, StringJob) {
    EXPECT_EQ(digestOfJob(makeRequest(SourceString, "abc", false, GetParam().factory())),
              GetParam().abcDigest);
}

TEST_P(ReferenceDigest, FileJob) {
    TempDirectory temp;
    const std::string path = temp.make("million.txt", std::string(1000000, 'a'));
    EXPECT_EQ(digestOfJob(makeRequest(SourceFile, path, false, GetParam().factory())),
              GetParam().millionADigest);
}

// Only the feed order c.txt, b.txt, a.txt spells "abc"; the million a's are
// spread over files and a sub-directory, the parts not whole chunks.
TEST_P(ReferenceDigest, DirectoryJobs) {
    TempDirectory temp;
    temp.make("abc\\a.txt", "c");
    temp.make("abc\\b.txt", "b");
    temp.make("abc\\c.txt", "a");
    EXPECT_EQ(digestOfJob(
                  makeRequest(SourceDirectory, temp.path() + "\\abc", true, GetParam().factory())),
              GetParam().abcDigest);

    temp.make("million\\z.txt", std::string(300001, 'a'));
    temp.make("million\\m\\two.txt", std::string(250000, 'a'));
    temp.make("million\\m\\one.txt", std::string(449998, 'a'));
    temp.make("million\\a.txt", "a");
    EXPECT_EQ(digestOfJob(makeRequest(SourceDirectory, temp.path() + "\\million", true,
                                      GetParam().factory())),
              GetParam().millionADigest);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, ReferenceDigest,
                         ::testing::ValuesIn(digests::testedAlgorithms()),
                         [](const ::testing::TestParamInfo<TestedAlgorithm>& info) {
                             return digests::testNameOf(info.param.name);
                         });

// 4 GiB of zeros and "kelvane": the size's low 32 bits alone would name 7 bytes.
constexpr std::uint64_t SparseSize = (std::uint64_t{1} << 32) + 7;

std::string makeSparseFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    // Marked sparse where the file system knows the notion; Unix files are sparse anyway.
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(SparseSize - 7);
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "kelvane", 7, &written, nullptr));
    CloseHandle(file);
    return path;
}

// Digests from Python's hashlib and zlib over the same bytes.
TEST(SlowLargeSources, FileAndDirectoryOfMoreThanFourGiB) {
    TempDirectory temp;
    const std::string sparse = makeSparseFile(temp.makeDirectory("tree") + "\\sparse.bin");
    temp.make("tree\\after.txt", "end");

    ProgressWatcher watcher;
    JobOutcome file = runJob(makeRequest(SourceFile, sparse, false, factoryOf<crc32Hash>()));
    ASSERT_NE(file.hash, nullptr);
    EXPECT_EQ(file.totalBytes, SparseSize);
    EXPECT_EQ(file.processedBytes, SparseSize);
    EXPECT_EQ(hexDigest(*file.hash), "298f4e7a");
    EXPECT_EQ(watcher.positions, everyPosition());

    JobOutcome directory =
        runJob(makeRequest(SourceDirectory, temp.path() + "\\tree", false, factoryOf<Sha1Hash>()));
    ASSERT_NE(directory.hash, nullptr);
    EXPECT_EQ(directory.totalBytes, SparseSize + 3);
    EXPECT_EQ(hexDigest(*directory.hash), "44829232e64fa5f383f4c83029c36c13bc05e20e");
}

} // namespace
} // namespace kelvane::test
