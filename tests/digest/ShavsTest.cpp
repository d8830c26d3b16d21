// NIST SHAVS known answers (short, long and Monte Carlo messages) for SHA-1,
// SHA-256, SHA-384 and SHA-512: through the digest classes, whole, byte by
// byte and split, and through every compression variant compiled in.
#include "CpuPaths.h"
#include "DigestTesting.h"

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
using kelvane::digests::TestedAlgorithm;
using kelvane::testing::Bytes;
using kelvane::testing::CpuPath;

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

std::vector<TestedAlgorithm> shaAlgorithms() {
    std::vector<TestedAlgorithm> sha;
    for (const TestedAlgorithm& algorithm : kelvane::digests::testedAlgorithms())
        if (algorithm.shavsPrefix)
            sha.push_back(algorithm);
    return sha;
}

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

class ShavsClass : public testing::TestWithParam<TestedAlgorithm> {};

TEST_P(ShavsClass, ShortAndLongMessagesWholeByteByByteAndSplit) {
    const std::unique_ptr<Hash> hash = GetParam().make();
    for (const char* kind : {"ShortMsg", "LongMsg"}) {
        const std::string file = std::string(GetParam().shavsPrefix) + kind + ".rsp";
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
    const std::unique_ptr<Hash> hash = GetParam().make();
    checkMonteCarlo(std::string(GetParam().shavsPrefix) + "Monte.rsp", [&](const Bytes& message) {
        return digestInPieces(*hash, message, {message.size()});
    });
}

INSTANTIATE_TEST_SUITE_P(Digests, ShavsClass, testing::ValuesIn(shaAlgorithms()),
                         [](const testing::TestParamInfo<TestedAlgorithm>& info) {
                             return std::string(info.param.shavsPrefix);
                         });

// --- Every compression function ------------------------------------------

using ShavsPath = kelvane::testing::CpuPathTest<CpuPath>;

TEST_P(ShavsPath, ShortAndLongMessages) {
    for (const char* kind : {"ShortMsg", "LongMsg"}) {
        const std::string file = std::string(GetParam().algorithm) + kind + ".rsp";
        for (const MessageVector& v : messages(file)) {
            SCOPED_TRACE(file + " line " + std::to_string(v.line));
            EXPECT_EQ(toHex(GetParam().digest(v.message, 0)), v.expected);
            EXPECT_EQ(toHex(GetParam().digest(v.message, 1)), v.expected) << "unaligned";
        }
    }
}

TEST_P(ShavsPath, MonteCarlo) {
    checkMonteCarlo(std::string(GetParam().algorithm) + "Monte.rsp",
                    [&](const Bytes& message) { return GetParam().digest(message, 0); });
}

INSTANTIATE_TEST_SUITE_P(Compression, ShavsPath, testing::ValuesIn(kelvane::testing::shaPaths()),
                         kelvane::testing::pathTestName<CpuPath>);

const CpuPath& portableOf(const CpuPath& path) {
    static const std::vector<CpuPath> all = kelvane::testing::shaPaths();
    for (const CpuPath& candidate : all)
        if (std::string(candidate.algorithm) == path.algorithm && !candidate.accelerated)
            return candidate;
    throw std::logic_error("no portable compression");
}

using AcceleratedShaPath = kelvane::testing::CpuPathTest<CpuPath>;

// Random messages of up to 40 blocks (odd and even block counts), against
// the portable compression.
TEST_P(AcceleratedShaPath, AgreesWithPortableOnRandomMessages) {
    const CpuPath& portable = portableOf(GetParam());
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

// Where no accelerated path is compiled in, the suite has no tests.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AcceleratedShaPath);
INSTANTIATE_TEST_SUITE_P(
    Compression, AcceleratedShaPath,
    testing::ValuesIn(kelvane::testing::acceleratedOnly(kelvane::testing::shaPaths())),
    kelvane::testing::pathTestName<CpuPath>);

} // namespace
