// NIST SHAVS known answers (short, long and Monte Carlo messages) for SHA-1,
// SHA-256, SHA-384 and SHA-512: through the digest classes, whole, byte by
// byte and split, and through every compression variant compiled in.
#include "DigestTesting.h"
#include "Sha1Hash.h"
#include "Sha256Hash.h"
#include "Sha384Hash.h"
#include "Sha512Hash.h"
#include "ShaBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kelvane::Hash;
using Bytes = std::vector<unsigned char>;

Bytes fromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string toHex(const Bytes& bytes) {
    return kelvane::testing::toHex(bytes.data(), static_cast<int>(bytes.size()));
}

struct MessageVector {
    int line;
    Bytes message;
    std::string expected; // lowercase hex
};

struct MonteCarlo {
    Bytes seed;
    std::vector<std::string> checkpoints; // MD of COUNT 0, 1, ...
};

using Records = std::vector<std::pair<std::string, std::string>>;

// The "key = value" lines of a response file, with LF or CRLF line ends.
Records parseRecords(std::istream& in, std::vector<int>* lines) {
    std::vector<std::pair<std::string, std::string>> records;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t eq = line.find(" = ");
        if (line.empty() || line[0] == '#' || line[0] == '[' || eq == std::string::npos)
            continue;
        records.emplace_back(line.substr(0, eq), line.substr(eq + 3));
        if (lines)
            lines->push_back(number);
    }
    return records;
}

Records readRecords(const std::string& file, std::vector<int>* lines) {
    std::ifstream in(std::string(KELVANE_VECTORS_DIR) + "/" + file, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << file;
    return parseRecords(in, lines);
}

TEST(ShavsParser, AcceptsLfAndCrlf) {
    const std::string lf = "# CAVS 11.0\n\n[L = 20]\n\nLen = 8\nMsg = 36\nMD = c1dfd96e\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const Records expected = {{"Len", "8"}, {"Msg", "36"}, {"MD", "c1dfd96e"}};
    for (const std::string& text : {lf, crlf}) {
        std::istringstream in(text);
        std::vector<int> lines;
        EXPECT_EQ(parseRecords(in, &lines), expected);
        EXPECT_EQ(lines, (std::vector<int>{5, 6, 7}));
    }
}

std::vector<MessageVector> parseMessages(const std::string& file) {
    std::vector<int> lines;
    const auto records = readRecords(file, &lines);
    std::vector<MessageVector> vectors;
    long bits = -1;
    Bytes message;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& [key, value] = records[i];
        if (key == "Len") {
            bits = std::stol(value);
        } else if (key == "Msg") {
            message = fromHex(value);
            message.resize(static_cast<std::size_t>(bits / 8)); // Len 0 comes with Msg 00
        } else if (key == "MD") {
            vectors.push_back({lines[i], message, value});
        }
    }
    return vectors;
}

MonteCarlo parseMonte(const std::string& file) {
    MonteCarlo monte;
    for (const auto& [key, value] : readRecords(file, nullptr)) {
        if (key == "Seed")
            monte.seed = fromHex(value);
        else if (key == "MD")
            monte.checkpoints.push_back(value);
    }
    return monte;
}

const std::vector<MessageVector>& messages(const std::string& file) {
    static std::map<std::string, std::vector<MessageVector>> cache;
    auto found = cache.find(file);
    if (found == cache.end())
        found = cache.emplace(file, parseMessages(file)).first;
    return found->second;
}

using Digester = std::function<Bytes(const Bytes&)>;

// SHAVS 6.4: each checkpoint is the digest after 1000 chained steps of three.
void checkMonteCarlo(const std::string& file, const Digester& digest) {
    const MonteCarlo monte = parseMonte(file);
    ASSERT_EQ(monte.checkpoints.size(), 100u) << file;
    Bytes seed = monte.seed;
    for (std::size_t j = 0; j < monte.checkpoints.size(); ++j) {
        Bytes md[3] = {seed, seed, seed};
        for (int i = 3; i < 1003; ++i) {
            Bytes joined = md[0];
            joined.insert(joined.end(), md[1].begin(), md[1].end());
            joined.insert(joined.end(), md[2].begin(), md[2].end());
            md[0] = std::move(md[1]);
            md[1] = std::move(md[2]);
            md[2] = digest(joined);
        }
        seed = md[2];
        ASSERT_EQ(toHex(seed), monte.checkpoints[j]) << file << " COUNT = " << j;
    }
}

// --- The digest classes ---------------------------------------------------

struct Algorithm {
    const char* prefix; // of the vector files
    std::function<Hash*()> make;
};

const Algorithm algorithms[] = {
    {"SHA1", [] { return new kelvane::Sha1Hash; }},
    {"SHA256", [] { return new kelvane::Sha256Hash; }},
    {"SHA384", [] { return new kelvane::Sha384Hash; }},
    {"SHA512", [] { return new kelvane::Sha512Hash; }},
};

Bytes result(Hash& hash) {
    const unsigned char* out = hash.digest();
    return Bytes(out, out + hash.digestSize);
}

// Feeds the message in pieces of the given sizes (which sum to its length).
Bytes digestInPieces(Hash& hash, const Bytes& message, const std::vector<std::size_t>& pieces) {
    hash.reset();
    const char* data = reinterpret_cast<const char*>(message.data());
    for (std::size_t piece : pieces) {
        hash.update(data, static_cast<unsigned>(piece));
        data += piece;
    }
    if (pieces.empty())
        hash.update(data, 0);
    return result(hash);
}

class ShavsClass : public testing::TestWithParam<Algorithm> {};

TEST_P(ShavsClass, ShortAndLongMessagesWholeByteByByteAndSplit) {
    const std::unique_ptr<Hash> hash(GetParam().make());
    for (const char* kind : {"ShortMsg", "LongMsg"}) {
        const std::string file = std::string(GetParam().prefix) + kind + ".rsp";
        const auto& vectors = messages(file);
        ASSERT_GE(vectors.size(), 64u) << file;
        for (const MessageVector& v : vectors) {
            SCOPED_TRACE(file + " line " + std::to_string(v.line));
            const std::size_t n = v.message.size();
            EXPECT_EQ(toHex(digestInPieces(*hash, v.message, {n})), v.expected) << "whole";
            EXPECT_EQ(toHex(digestInPieces(*hash, v.message, std::vector<std::size_t>(n, 1))),
                      v.expected)
                << "byte by byte";
            EXPECT_EQ(toHex(digestInPieces(*hash, v.message, {n / 3, 0, n / 3, n - 2 * (n / 3)})),
                      v.expected)
                << "in three pieces";
        }
    }
}

TEST_P(ShavsClass, MonteCarlo) {
    const std::unique_ptr<Hash> hash(GetParam().make());
    checkMonteCarlo(std::string(GetParam().prefix) + "Monte.rsp", [&](const Bytes& message) {
        return digestInPieces(*hash, message, {message.size()});
    });
}

INSTANTIATE_TEST_SUITE_P(Digests, ShavsClass, testing::ValuesIn(algorithms),
                         [](const testing::TestParamInfo<Algorithm>& info) {
                             return std::string(info.param.prefix);
                         });

// --- Every compression variant --------------------------------------------

// Pads the message as FIPS 180-4 section 5.1 says and compresses all blocks
// in one call, which also exercises the variants' multi-block loops.
template <class Word>
Bytes padAndCompress(void (*blocks)(Word*, const unsigned char*, std::size_t),
                     std::vector<Word> hash, std::size_t outWords, const Bytes& message,
                     std::size_t offset) {
    const std::size_t blockSize = 16 * sizeof(Word);
    const std::size_t lengthSize = 2 * sizeof(Word);
    Bytes padded(offset, 0); // misaligns the blocks
    padded.insert(padded.end(), message.begin(), message.end());
    padded.push_back(0x80);
    while ((padded.size() - offset) % blockSize != blockSize - lengthSize)
        padded.push_back(0);
    const std::uint64_t bits = std::uint64_t(message.size()) * 8;
    for (std::size_t i = lengthSize; i-- > 0;)
        padded.push_back(i < 8 ? static_cast<unsigned char>(bits >> (8 * i)) : 0);
    blocks(hash.data(), padded.data() + offset, (padded.size() - offset) / blockSize);

    Bytes out;
    for (std::size_t w = 0; w < outWords; ++w)
        for (std::size_t i = sizeof(Word); i-- > 0;)
            out.push_back(static_cast<unsigned char>(hash[w] >> (8 * i)));
    return out;
}

struct Variant {
    const char* prefix; // of the vector files
    const char* name;
    bool supported;
    std::function<Bytes(const Bytes&, std::size_t offset)> digest;
};

template <class Word>
std::function<Bytes(const Bytes&, std::size_t)>
digestWith(void (*blocks)(Word*, const unsigned char*, std::size_t), std::vector<Word> initial,
           std::size_t outWords) {
    return [=](const Bytes& message, std::size_t offset) {
        return padAndCompress(blocks, initial, outWords, message, offset);
    };
}

// FIPS 180-4, 5.3.
const std::vector<std::uint32_t> sha1Initial = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476,
                                                0xc3d2e1f0};
const std::vector<std::uint32_t> sha256Initial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
const std::vector<std::uint64_t> sha384Initial = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
const std::vector<std::uint64_t> sha512Initial = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

std::vector<Variant> variants() {
    namespace sha = kelvane::sha;
    std::vector<Variant> all = {
        {"SHA1", "Portable", true, digestWith(sha::sha1BlocksPortable, sha1Initial, 5)},
        {"SHA256", "Portable", true, digestWith(sha::sha256BlocksPortable, sha256Initial, 8)},
        {"SHA384", "Portable", true, digestWith(sha::sha512BlocksPortable, sha384Initial, 6)},
        {"SHA512", "Portable", true, digestWith(sha::sha512BlocksPortable, sha512Initial, 8)},
    };
#if KELVANE_SHA_X86
    const kelvane::CpuFeatures& cpu = kelvane::cpuFeatures();
    const bool shaNi = cpu.sha && cpu.sse41 && cpu.ssse3;
    const bool avx2 = cpu.avx2 && cpu.bmi2;
    all.push_back({"SHA1", "ShaNi", shaNi, digestWith(sha::sha1BlocksShaNi, sha1Initial, 5)});
    all.push_back({"SHA256", "ShaNi", shaNi, digestWith(sha::sha256BlocksShaNi, sha256Initial, 8)});
    all.push_back({"SHA384", "Avx2", avx2, digestWith(sha::sha512BlocksAvx2, sha384Initial, 6)});
    all.push_back({"SHA512", "Avx2", avx2, digestWith(sha::sha512BlocksAvx2, sha512Initial, 8)});
#endif
    return all;
}

const Variant& portableOf(const Variant& v) {
    static const std::vector<Variant> all = variants();
    for (const Variant& candidate : all)
        if (std::string(candidate.prefix) == v.prefix && std::string(candidate.name) == "Portable")
            return candidate;
    throw std::logic_error("no portable variant");
}

class ShavsVariant : public testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        if (!GetParam().supported)
            GTEST_SKIP() << "this processor lacks the extensions of " << GetParam().name;
    }
};

TEST_P(ShavsVariant, ShortAndLongMessages) {
    for (const char* kind : {"ShortMsg", "LongMsg"}) {
        const std::string file = std::string(GetParam().prefix) + kind + ".rsp";
        for (const MessageVector& v : messages(file)) {
            SCOPED_TRACE(file + " line " + std::to_string(v.line));
            EXPECT_EQ(toHex(GetParam().digest(v.message, 0)), v.expected);
            EXPECT_EQ(toHex(GetParam().digest(v.message, 1)), v.expected) << "unaligned";
        }
    }
}

TEST_P(ShavsVariant, MonteCarlo) {
    checkMonteCarlo(std::string(GetParam().prefix) + "Monte.rsp",
                    [&](const Bytes& message) { return GetParam().digest(message, 0); });
}

// Random messages of up to 40 blocks (odd and even block counts), against
// the portable compression.
TEST_P(ShavsVariant, AgreesWithPortableOnRandomMessages) {
    const Variant& portable = portableOf(GetParam());
    std::mt19937 random(20261222);
    for (int round = 0; round < 300; ++round) {
        Bytes message(random() % (40 * 128));
        for (unsigned char& b : message)
            b = static_cast<unsigned char>(random());
        const std::size_t offset = random() % 16;
        ASSERT_EQ(toHex(GetParam().digest(message, offset)), toHex(portable.digest(message, 0)))
            << "length " << message.size() << ", offset " << offset;
    }
}

#if KELVANE_SHA_X86
// Each accelerated variant is chosen exactly when all its extensions are there.
TEST(CompressionChoice, FollowsTheProcessorFeatures) {
    namespace sha = kelvane::sha;
    struct Case {
        bool sha, sse41, ssse3, avx2, bmi2;
        bool shaNi, avx2Path;
    } cases[] = {
        {false, false, false, false, false, false, false},
        {true, true, true, false, false, true, false},
        {true, false, true, false, false, false, false},
        {true, true, false, false, false, false, false},
        {false, true, true, true, true, false, true},
        {false, false, false, true, false, false, false},
        {false, false, false, false, true, false, false},
        {true, true, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        kelvane::CpuFeatures f;
        f.sha = c.sha;
        f.sse41 = c.sse41;
        f.ssse3 = c.ssse3;
        f.avx2 = c.avx2;
        f.bmi2 = c.bmi2;
        SCOPED_TRACE(testing::Message() << "sha " << c.sha << " sse4.1 " << c.sse41 << " ssse3 "
                                        << c.ssse3 << " avx2 " << c.avx2 << " bmi2 " << c.bmi2);
        EXPECT_EQ(sha::sha1BlocksFor(f), c.shaNi ? sha::sha1BlocksShaNi : sha::sha1BlocksPortable);
        EXPECT_EQ(sha::sha256BlocksFor(f),
                  c.shaNi ? sha::sha256BlocksShaNi : sha::sha256BlocksPortable);
        EXPECT_EQ(sha::sha512BlocksFor(f),
                  c.avx2Path ? sha::sha512BlocksAvx2 : sha::sha512BlocksPortable);
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Compression, ShavsVariant, testing::ValuesIn(variants()),
                         [](const testing::TestParamInfo<Variant>& info) {
                             return std::string(info.param.prefix) + info.param.name;
                         });

} // namespace
