#include "Algorithms.h"

#include <gtest/gtest.h>

namespace kelvane::cli {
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

TEST(Algorithms, ByLengthInRhashOrder) {
    const struct {
        std::vector<std::size_t> digits;
        std::vector<std::vector<std::string>> tags;
    } cases[] = {
        {{8}, {{"CRC32"}}},
        {{32}, {{"MD5"}}},
        {{40}, {{"SHA1", "RMD160"}}},
        {{64}, {{"SHA256"}}},
        {{96}, {{"SHA384"}}},
        {{128}, {{"SHA512"}}},
        {{56}, {}},
        {{8, 32, 40, 64}, {{"CRC32"}, {"MD5"}, {"SHA1", "RMD160"}, {"SHA256"}}},
        {{40, 40}, {{"SHA1"}, {"RMD160"}}},
        {{40, 64, 128}, {{"SHA1", "RMD160"}, {"SHA256"}, {"SHA512"}}},
        {{8, 32, 40, 40, 64, 96, 128},
         {{"CRC32"}, {"MD5"}, {"SHA1"}, {"RMD160"}, {"SHA256"}, {"SHA384"}, {"SHA512"}}},
        {{32, 32}, {}},     // rhash --md4 --md5
        {{64, 8}, {}},      // not in rhash's order
        {{40, 40, 40}, {}}, // rhash --sha1 --btih --ripemd160
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<std::string>> tags;
        for (const auto& fitting : algorithmsInOrder(c.digits)) {
            tags.emplace_back();
            for (const Algorithm* algorithm : fitting)
                tags.back().push_back(algorithm->tag);
        }
        EXPECT_EQ(tags, c.tags) << c.digits.size() << " digests, the first of "
                                << (c.digits.empty() ? 0 : c.digits.front());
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
} // namespace kelvane::cli
