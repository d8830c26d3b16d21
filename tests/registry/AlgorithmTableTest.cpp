#include "AlgorithmTable.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

TEST(Algorithms, EveryNamePeopleUse) {
    const struct {
        const char* name;
        const char* tag;
    } cases[] = {
        {"md5", "MD5"},          {"MD5", "MD5"},           {"sha1", "SHA1"},
        {"SHA-1", "SHA1"},       {"Sha-1", "SHA1"},        {"sha256", "SHA256"},
        {"Sha256", "SHA256"},    {"SHA-256", "SHA256"},    {"sha384", "SHA384"},
        {"Sha384", "SHA384"},    {"sha-512", "SHA512"},    {"Sha512", "SHA512"},
        {"ripemd160", "RMD160"}, {"RipeMD-160", "RMD160"}, {"RIPEMD-160", "RMD160"},
        {"rmd160", "RMD160"},    {"RMD-160", "RMD160"},    {"crc32", "CRC32"},
        {"CRC-32", "CRC32"},     {"Crc32", "CRC32"},
    };
    for (const auto& c : cases) {
        const Algorithm* found = findAlgorithm(c.name);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_STREQ(found->tag, c.tag) << c.name;
    }
    for (const char* unknown : {"", "sha", "sha2", "blake2b", "md4", "sha-3"})
        EXPECT_EQ(findAlgorithm(unknown), nullptr) << unknown;
}

TEST(Algorithms, EachMakesItsOwnDigest) {
    registerAlgorithms();
    for (const Algorithm& algorithm : algorithms()) {
        const std::unique_ptr<Hash> hash = makeHash(algorithm);
        EXPECT_EQ(hash->digestSize, algorithm.digestSize) << algorithm.tag;
        EXPECT_EQ(findAlgorithm(hash->name), &algorithm) << hash->name;
        EXPECT_EQ(findTag(algorithm.tag), &algorithm);
    }
}

TEST(Algorithms, Lists) {
    std::vector<const Algorithm*> chosen;
    std::string unknown;
    ASSERT_TRUE(parseAlgorithmList("md5,SHA-256,md5", chosen, unknown));
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_STREQ(chosen[0]->tag, "MD5");
    EXPECT_STREQ(chosen[1]->tag, "SHA256");
    EXPECT_FALSE(parseAlgorithmList("md5,blake3", chosen, unknown));
    EXPECT_EQ(unknown, "blake3");
    EXPECT_FALSE(parseAlgorithmList("md5,", chosen, unknown));
}

} // namespace
} // namespace kelvane
