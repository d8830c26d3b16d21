// Every digest against OpenSSL's and zlib's on random messages of random
// lengths up to a few MiB, fed in random pieces.
#include "../DigestTesting.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace kelvane {
namespace {

using digests::TestedAlgorithm;
using digests::testedAlgorithms;
using testing::toHex;

std::string evpDigest(const EVP_MD* md, const std::string& message) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), out, &size, md, nullptr), 1);
    return toHex(out, static_cast<int>(size));
}

std::string zlibCrc32(const std::string& message) {
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(message.data()), static_cast<uInt>(message.size()));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lx", crc);
    return hex;
}

std::string referenceDigest(const std::string& name, const std::string& message) {
    static const std::map<std::string, const EVP_MD*> mds = {
        {"MD5", EVP_md5()},       {"Sha-1", EVP_sha1()},    {"Sha256", EVP_sha256()},
        {"Sha384", EVP_sha384()}, {"Sha512", EVP_sha512()}, {"RipeMD-160", EVP_ripemd160()},
    };
    if (name == "Crc32")
        return zlibCrc32(message);
    return evpDigest(mds.at(name), message);
}

// Mostly short messages, where the padding cases are, and a few long ones.
std::size_t randomLength(std::mt19937& random) {
    switch (random() % 4) {
    case 0: return random() % 300;
    case 1: return random() % 5000;
    case 2: return random() % 70000;
    default: return random() % (3 << 20);
    }
}

class ReferenceTest : public ::testing::TestWithParam<TestedAlgorithm> {};

TEST_P(ReferenceTest, RandomMessagesInRandomPieces) {
    const std::unique_ptr<Hash> hash = GetParam().make();
    std::mt19937 random(4242);
    std::string message;
    for (int round = 0; round < 24; ++round) {
        message.resize(randomLength(random));
        for (char& c : message)
            c = static_cast<char>(random());
        const std::string expected = referenceDigest(GetParam().name, message);

        hash->reset();
        for (std::size_t at = 0; at < message.size();) {
            // Pieces from empty to several blocks, now and then a large one.
            std::size_t piece = random() % 8 == 0 ? random() % 300000 : random() % 200;
            piece = std::min(piece, message.size() - at);
            hash->update(message.data() + at, static_cast<unsigned>(piece));
            at += piece;
        }
        if (message.empty())
            hash->update(message.data(), 0);
        ASSERT_EQ(testing::digestHex(*hash), expected)
            << "round " << round << ", length " << message.size();
    }
}

INSTANTIATE_TEST_SUITE_P(AllDigests, ReferenceTest, ::testing::ValuesIn(testedAlgorithms()),
                         testing::algorithmTestName);

} // namespace
} // namespace kelvane
