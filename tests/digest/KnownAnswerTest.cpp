// Known answers for MD5 (RFC 1321's suite), RIPEMD-160 (its designers' set),
// CRC-32 (the usual check values) and the SHA family (the examples of FIPS
// 180-2), each checked whole, byte by byte and split.
#include "DigestTesting.h"
#include "KnownAnswers.h"
#include "crc32Block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kelvane {
namespace {

using digests::TestedAlgorithm;
using testing::digestByteByByte;
using testing::digestCutAt;
using testing::digestWhole;
using testing::KnownAnswer;
using testing::readKnownAnswers;

// Where to split a message in two: every point of a short one, a few
// around the block size and the middle of a long one.
std::vector<std::size_t> splitPoints(std::size_t size) {
    std::vector<std::size_t> points;
    if (size <= 200) {
        for (std::size_t i = 0; i <= size; ++i)
            points.push_back(i);
    } else {
        for (std::size_t i : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                              size / 2, size - 1})
            points.push_back(i);
    }
    return points;
}

void checkKnownAnswer(Hash& hash, const KnownAnswer& answer) {
    EXPECT_EQ(digestWhole(hash, answer.message), answer.expected) << "whole";
    EXPECT_EQ(digestByteByByte(hash, answer.message), answer.expected) << "byte by byte";
    for (std::size_t at : splitPoints(answer.message.size()))
        ASSERT_EQ(digestCutAt(hash, answer.message, {at}), answer.expected) << "split at " << at;
}

TEST(KnownAnswerTest, VectorFiles) {
    for (const TestedAlgorithm& algorithm : digests::testedAlgorithms()) {
        if (!algorithm.knownAnswers)
            continue;
        const std::vector<KnownAnswer> answers = readKnownAnswers(algorithm.knownAnswers);
        ASSERT_EQ(answers.size(), algorithm.knownAnswerCount) << algorithm.knownAnswers;
        const std::unique_ptr<Hash> hash = algorithm.make();
        for (std::size_t i = 0; i < answers.size(); ++i) {
            SCOPED_TRACE(std::string(algorithm.knownAnswers) + " line " +
                         std::to_string(answers[i].line) + " (vector " + std::to_string(i) + ")");
            checkKnownAnswer(*hash, answers[i]);
        }
    }
}

// The published digests that the table gives every algorithm.
TEST(KnownAnswerTest, EmptyAbcAndAMillionAs) {
    const std::string millionA(1000000, 'a');
    for (const TestedAlgorithm& algorithm : digests::testedAlgorithms()) {
        SCOPED_TRACE(algorithm.name);
        const std::unique_ptr<Hash> hash = algorithm.make();
        checkKnownAnswer(*hash, {0, "", algorithm.emptyDigest});
        checkKnownAnswer(*hash, {0, "abc", algorithm.abcDigest});
        checkKnownAnswer(*hash, {0, millionA, algorithm.millionADigest});
    }
}

TEST(KnownAnswerTest, Fips180Examples) {
    const std::string abc = "abc";
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string twoLongBlocks =
        "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnop"
        "qrlmnopqrsmnopqrstnopqrstu";
    const std::string millionA(1000000, 'a');
    struct Example {
        std::function<std::unique_ptr<Hash>()> make;
        const std::string& message;
        const char* expected;
    };
    const auto sha1 = [] { return std::make_unique<Sha1Hash>(); };
    const auto sha256 = [] { return std::make_unique<Sha256Hash>(); };
    const auto sha384 = [] { return std::make_unique<Sha384Hash>(); };
    const auto sha512 = [] { return std::make_unique<Sha512Hash>(); };
    const Example examples[] = {
        {sha1, abc, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {sha1, twoBlocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {sha1, millionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {sha256, abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {sha256, twoBlocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {sha256, millionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {sha384, abc,
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca1"
         "34c825a7"},
        {sha384, twoLongBlocks,
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa"
         "91746039"},
        {sha384, millionA,
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd8"
         "7f3d8985"},
        {sha512, abc,
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23"
         "a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {sha512, twoLongBlocks,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99de"
         "c4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {sha512, millionA,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432c"
         "e577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    for (std::size_t i = 0; i < std::size(examples); ++i) {
        const std::unique_ptr<Hash> hash = examples[i].make();
        SCOPED_TRACE(hash->name + " example " + std::to_string(i));
        checkKnownAnswer(*hash, {0, examples[i].message, examples[i].expected});
    }
}

// Around the point where the end marker and the length no longer fit into
// the last block: the first n bytes of one text.
TEST(KnownAnswerTest, PaddingBoundaries) {
    const std::string text = "The quick brown fox jumps over the lazy dog. The quick brown fox "
                             "jumps over the lazy dog.";
    struct Case {
        std::size_t length;
        const char* md5;
        const char* ripeMd160;
        const char* crc32;
    };
    const Case cases[] = {
        {55, "02d3c665bf9cc21f31651cdc7f2ccdea", "47c33fa81142f54a9c954f317bac16db67b51b9c",
         "0b68a6a9"},
        {56, "b35c6984867c4dc932f9d42ba87cc3b5", "c411c95658345301d3de2dbf62cc3b2e0e00957c",
         "debf9c13"},
        {63, "b1b073bd98cf9a2c4046024b0e1b6fce", "406f62358fef2574dccf201e7ea24c082ac2f5d3",
         "315be810"},
        {64, "3ec457cb6db1e6bcd662c3f3f4fe630c", "a7080fa907781e8f5098e1db52b6b24c69dc4acc",
         "915a5d0f"},
        {65, "b55db249d5c7542264eecb1540835baf", "095f620e48566a125f2e925402cfc285d487f418",
         "79428889"},
    };
    md5Hash md5;
    RipeMd160Hash ripeMd160;
    crc32Hash crc32;
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        const std::string message = text.substr(0, c.length);
        checkKnownAnswer(md5, {0, message, c.md5});
        checkKnownAnswer(ripeMd160, {0, message, c.ripeMd160});
        checkKnownAnswer(crc32, {0, message, c.crc32});
    }
}

// The table rule written out: eight shifts of each byte value.
TEST(KnownAnswerTest, Crc32TableByDoublingEqualsEntryByEntry) {
    std::uint32_t table[256];
    buildCrc32Table(table);
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ ((c & 1) != 0 ? 0xedb88320u : 0u);
        ASSERT_EQ(table[n], c) << "entry " << n;
    }
    EXPECT_EQ(table[128], 0xedb88320u);
}

} // namespace
} // namespace kelvane
