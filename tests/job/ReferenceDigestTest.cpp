// Jobs with the program's digests against published digests and digests
// computed by reference libraries, for each kind of source.
#include "JobTesting.h"

#include "HashThread.h"
#include "RipeMd160Hash.h"
#include "Sha1Hash.h"
#include "Sha256Hash.h"
#include "Sha384Hash.h"
#include "Sha512Hash.h"
#include "crc32Hash.h"
#include "md5Hash.h"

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

struct Algorithm {
    const char* name;
    std::unique_ptr<IHashFactory> (*factory)();
    const char* abc;       // of "abc"
    const char* millionAs; // of 1,000,000 times "a"
};

template <class T> std::unique_ptr<IHashFactory> factoryOf() {
    return std::make_unique<HashFactory<T>>();
}

// FIPS 180 and RFC 1321 examples, the RIPEMD-160 authors' list, and zlib.
const Algorithm algorithms[] = {
    {"MD5", factoryOf<md5Hash>, "900150983cd24fb0d6963f7d28e17f72",
     "7707d6ae4e027c70eea2a935c2296f21"},
    {"SHA1", factoryOf<Sha1Hash>, "a9993e364706816aba3e25717850c26c9cd0d89d",
     "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {"SHA256", factoryOf<Sha256Hash>,
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"SHA384", factoryOf<Sha384Hash>,
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
     "34c825a7",
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd8"
     "7f3d8985"},
    {"SHA512", factoryOf<Sha512Hash>,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23"
     "a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432c"
     "e577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    {"RIPEMD160", factoryOf<RipeMd160Hash>, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc",
     "52783243c1697bdbe16d37f97f68f08325dc1528"},
    {"CRC32", factoryOf<crc32Hash>, "352441c2", "dc25bfbc"},
};

void PrintTo(const Algorithm& algorithm, std::ostream* out) {
    *out << algorithm.name;
}

class ReferenceDigest : public testing::TestWithParam<Algorithm> {};

TEST_P(ReferenceDigest, StringJob) {
    EXPECT_EQ(digestOfJob(makeRequest(SourceString, "abc", false, GetParam().factory())),
              GetParam().abc);
}

TEST_P(ReferenceDigest, FileJob) {
    TempDirectory temp;
    const std::string path = temp.make("million.txt", std::string(1000000, 'a'));
    EXPECT_EQ(digestOfJob(makeRequest(SourceFile, path, false, GetParam().factory())),
              GetParam().millionAs);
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
              GetParam().abc);

    temp.make("million\\z.txt", std::string(300001, 'a'));
    temp.make("million\\m\\two.txt", std::string(250000, 'a'));
    temp.make("million\\m\\one.txt", std::string(449998, 'a'));
    temp.make("million\\a.txt", "a");
    EXPECT_EQ(digestOfJob(makeRequest(SourceDirectory, temp.path() + "\\million", true,
                                      GetParam().factory())),
              GetParam().millionAs);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, ReferenceDigest, testing::ValuesIn(algorithms),
                         [](const testing::TestParamInfo<Algorithm>& info) {
                             return info.param.name;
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
