// Each accelerated path against OpenSSL's digest or zlib's crc32 on random
// messages at random alignments.
#include "../CpuPaths.h"
#include "../DigestTesting.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <map>
#include <random>
#include <string>

namespace kelvane {
namespace {

using testing::Bytes;
using testing::CpuPath;
using testing::Crc32Path;

std::string hex(const Bytes& bytes) {
    return testing::toHex(bytes.data(), static_cast<int>(bytes.size()));
}

std::string openSslDigest(const std::string& algorithm, const Bytes& message) {
    static const std::map<std::string, const EVP_MD*> mds = {{"SHA1", EVP_sha1()},
                                                             {"SHA256", EVP_sha256()},
                                                             {"SHA384", EVP_sha384()},
                                                             {"SHA512", EVP_sha512()}};
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), out, &size, mds.at(algorithm), nullptr),
              1);
    return testing::toHex(out, static_cast<int>(size));
}

Bytes randomBytes(std::size_t size, std::mt19937& random) {
    Bytes bytes(size);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

using AcceleratedShaPath = testing::CpuPathTest<CpuPath>;

// Up to 40 blocks: odd and even block counts for the two-block schedules.
TEST_P(AcceleratedShaPath, AgreesWithOpenSsl) {
    std::mt19937 random(31337);
    for (int round = 0; round < 300; ++round) {
        const Bytes message = randomBytes(random() % (40 * 128), random);
        const std::size_t offset = random() % 16;
        ASSERT_EQ(hex(GetParam().digest(message, offset)),
                  openSslDigest(GetParam().algorithm, message))
            << "length " << message.size() << ", offset " << offset;
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AcceleratedShaPath);
INSTANTIATE_TEST_SUITE_P(Paths, AcceleratedShaPath,
                         ::testing::ValuesIn(testing::acceleratedOnly(testing::shaPaths())),
                         testing::pathTestName<CpuPath>);

using AcceleratedCrc32Path = testing::CpuPathTest<Crc32Path>;

// zlib takes and returns the complemented register.
TEST_P(AcceleratedCrc32Path, AgreesWithZlib) {
    std::mt19937 random(31337);
    const Bytes data = randomBytes(70000, random);
    for (int round = 0; round < 600; ++round) {
        const std::size_t offset = random() % 64;
        const std::size_t length =
            round < 300 ? 16 * static_cast<std::size_t>(round) + round % 16 : random() % 60000;
        const auto start = static_cast<std::uint32_t>(random());
        const unsigned char* p = data.data() + offset;
        ASSERT_EQ(~GetParam().run(~start, p, length),
                  crc32_z(start, reinterpret_cast<const Bytef*>(p), length))
            << "offset " << offset << ", length " << length << ", start " << start;
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AcceleratedCrc32Path);
INSTANTIATE_TEST_SUITE_P(Paths, AcceleratedCrc32Path,
                         ::testing::ValuesIn(testing::acceleratedOnly(testing::crc32Paths())),
                         testing::pathTestName<Crc32Path>);

} // namespace
} // namespace kelvane
