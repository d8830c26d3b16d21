#include "SumsFormat.h"

#include <gtest/gtest.h>

namespace kelvane::cli {
namespace {

const std::string Sha256Hex = "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb";

TEST(SumsFormat, EscapingRoundTrips) {
    const struct {
        std::string name;
        bool escape;
        std::string escaped;
    } cases[] = {
        {"plain name", false, "plain name"},
        {"back\\slash", true, "back\\\\slash"},
        {"line\nfeed", true, "line\\nfeed"},
        {"carriage\rreturn", true, "carriage\\rreturn"},
        {"tab\tand n\xc3\xa9", false, "tab\tand n\xc3\xa9"},
        {"\\n", true, "\\\\n"},
        // A Windows name's unpaired surrogates, as the walk writes them.
        {"lone \xED\xA0\x80 high", true, "lone \\uD800 high"},
        {"\xED\xBF\xBF\\", true, "\\uDFFF\\\\"},
        {"\xED\x9F\xBF is U+D7FF", false, "\xED\x9F\xBF is U+D7FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(needsEscape(c.name), c.escape) << c.name;
        EXPECT_EQ(escapeName(c.name), c.escaped) << c.name;
        std::string back;
        EXPECT_TRUE(unescapeName(c.escaped, back)) << c.name;
        EXPECT_EQ(back, c.name);
    }
    std::string name;
    EXPECT_FALSE(unescapeName("bad\\t", name));
    EXPECT_FALSE(unescapeName("ends in\\", name));
    for (const char* bad : {"\\uD7FF", "\\uE000", "\\uD80", "\\uD8G0", "\\u"})
        EXPECT_FALSE(unescapeName(bad, name)) << bad;
    EXPECT_TRUE(unescapeName("\\ud800", name)) << "hex digits in either case";
    EXPECT_EQ(name, "\xED\xA0\x80");
}

TEST(SumsFormat, EachFormParses) {
    const std::string upper = "CA978112CA1BBDCAFAC231B39A23DC4DA786EFF8147C4E72B9807785AFEE48BB";
    const std::string md5 = "0cc175b9c0f1b6a831c399e269772661";
    const std::string sha1 = "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8";
    const struct {
        const char* what;
        std::string line;
        SumsScope scope;
        std::string tag;
        std::vector<std::string> digests;
        std::string name;
    } cases[] = {
        {"coreutils text", Sha256Hex + "  a b", SumsScope::File, "", {Sha256Hex}, "a b"},
        {"coreutils binary", Sha256Hex + " *a b", SumsScope::File, "", {Sha256Hex}, "a b"},
        {"one blank", Sha256Hex + " a b", SumsScope::File, "", {Sha256Hex}, "a b"},
        {"one tab", Sha256Hex + "\ta", SumsScope::File, "", {Sha256Hex}, "a"},
        {"upper case digits", upper + "  x", SumsScope::File, "", {Sha256Hex}, "x"},
        {"leading blanks", " \t " + Sha256Hex + "  x", SumsScope::File, "", {Sha256Hex}, "x"},
        {"escaped", "\\" + Sha256Hex + "  x\\ny\\\\z", SumsScope::File, "", {Sha256Hex}, "x\ny\\z"},
        {"name with two blanks", Sha256Hex + "  a  b ", SumsScope::File, "", {Sha256Hex}, "a  b "},
        {"CR LF line end", Sha256Hex + "  a\r", SumsScope::File, "", {Sha256Hex}, "a"},
        {"name up to a NUL",
         Sha256Hex + "  a" + std::string(1, '\0') + "junk",
         SumsScope::File,
         "",
         {Sha256Hex},
         "a"},
        {"byte-order mark",
         "\xef\xbb\xbf" + Sha256Hex + "  a",
         SumsScope::File,
         "",
         {Sha256Hex},
         "a"},
        {"coreutils --tag",
         "SHA256 (a b) = " + Sha256Hex,
         SumsScope::File,
         "SHA256",
         {Sha256Hex},
         "a b"},
        {"escaped --tag",
         "\\SHA256 (x\\ny) = " + Sha256Hex,
         SumsScope::File,
         "SHA256",
         {Sha256Hex},
         "x\ny"},
        {"blank, then escaped --tag",
         " \\SHA256 (x\\\\y) = " + Sha256Hex,
         SumsScope::File,
         "SHA256",
         {Sha256Hex},
         "x\\y"},
        {"name holding ') = '",
         "SHA256 (a) = b) = " + Sha256Hex,
         SumsScope::File,
         "SHA256",
         {Sha256Hex},
         "a) = b"},
        {"empty name", "SHA256 () = " + Sha256Hex, SumsScope::File, "SHA256", {Sha256Hex}, ""},
        {"rhash --bsd padding", "MD5   (a b) = " + md5, SumsScope::File, "MD5", {md5}, "a b"},
        {"OpenSSL", "SHA256(a b)= " + Sha256Hex, SumsScope::File, "SHA256", {Sha256Hex}, "a b"},
        {"OpenSSL 3", "SHA2-256(a)= " + Sha256Hex, SumsScope::File, "SHA256", {Sha256Hex}, "a"},
        {"OpenSSL 3 RIPEMD-160", "RIPEMD-160(a)= " + sha1, SumsScope::File, "RMD160", {sha1}, "a"},
        {"OpenSSL 1 RIPEMD160", "RIPEMD160(a)= " + sha1, SumsScope::File, "RMD160", {sha1}, "a"},
        {"no blanks around =", "SHA1(a)=" + sha1, SumsScope::File, "SHA1", {sha1}, "a"},
        {"unknown tag", "BLAKE2b (a) = " + md5, SumsScope::File, "BLAKE2b", {md5}, "a"},
        {"rhash CRC-32", "a b E8B7BE43", SumsScope::File, "", {"e8b7be43"}, "a b"},
        {"rhash --sfv", "a b " + upper, SumsScope::File, "", {Sha256Hex}, "a b"},
        {"rhash --sfv, two", "a E8B7BE43 " + md5, SumsScope::File, "", {"e8b7be43", md5}, "a"},
        {"rhash, several",
         "a b  e8b7be43  " + md5 + "  " + sha1,
         SumsScope::File,
         "",
         {"e8b7be43", md5, sha1},
         "a b"},
        {"rhash, several, name ending in hex",
         "photo cafebabe  e8b7be43  " + md5,
         SumsScope::File,
         "",
         {"e8b7be43", md5},
         "photo cafebabe"},
        {"rhash, several, name ending in a blank",
         "a   e8b7be43  " + md5,
         SumsScope::File,
         "",
         {"e8b7be43", md5},
         "a "},
        {"folder",
         "SHA256-DIR (d) = " + Sha256Hex,
         SumsScope::Directory,
         "SHA256",
         {Sha256Hex},
         "d"},
        {"tree", "CRC32-TREE (d/) = e8b7be43", SumsScope::Tree, "CRC32", {"e8b7be43"}, "d/"},
    };
    for (const auto& c : cases) {
        const SumsLine parsed = SumsParser().parse(c.line);
        ASSERT_EQ(parsed.kind, LineKind::Sum) << c.what;
        EXPECT_EQ(parsed.scope, c.scope) << c.what;
        EXPECT_EQ(parsed.tag, c.tag) << c.what;
        EXPECT_EQ(parsed.digests, c.digests) << c.what;
        EXPECT_EQ(parsed.name, c.name) << c.what;
    }
}

TEST(SumsFormat, FirstUntaggedLineFixesTheSpacing) {
    const std::string md5 = "0cc175b9c0f1b6a831c399e269772661";
    SumsParser two;
    EXPECT_EQ(two.parse(md5 + "  a").name, "a");
    EXPECT_EQ(two.parse("MD5 (b) = " + md5).name, "b");
    EXPECT_EQ(two.parse(md5 + " *c").name, "c");
    EXPECT_EQ(two.parse(md5 + " d").kind, LineKind::Malformed);
    SumsParser one;
    EXPECT_EQ(one.parse("# comment").kind, LineKind::Skip);
    EXPECT_EQ(one.parse(md5 + " a").name, "a");
    EXPECT_EQ(one.parse(md5 + "  b").name, " b");
    EXPECT_EQ(one.parse(md5 + " *c").name, "*c");
}

TEST(SumsFormat, Utf16IsToldOnTheFirstLine) {
    using namespace std::string_literals;
    const std::string files[] = {
        "\xff\xfe"s + "S\0H\0"s, // little-endian after its byte-order mark
        "\xfe\xff"s + "\0S\0H"s,
        "S\0H\0A\0"s, // without a byte-order mark
        "\0S\0H\0A"s,
    };
    for (const std::string& first : files)
        EXPECT_EQ(SumsParser().parse(first).kind, LineKind::Utf16) << first.size();
    SumsParser parser;
    EXPECT_EQ(parser.parse("garbage").kind, LineKind::Malformed);
    EXPECT_EQ(parser.parse("S\0H\0"s).kind, LineKind::Malformed); // not on the first line
}

TEST(SumsFormat, SkippedAndMalformedLines) {
    const struct {
        std::string line;
        LineKind kind;
    } cases[] = {
        {"", LineKind::Skip},
        {"   ", LineKind::Skip},
        {"# comment", LineKind::Skip},
        {"; Generated by a tool", LineKind::Skip},
        {Sha256Hex + "  ", LineKind::Malformed},            // no name
        {Sha256Hex + " ", LineKind::Malformed},             // no name
        {Sha256Hex.substr(1) + "  a", LineKind::Malformed}, // odd length
        {"xyz" + Sha256Hex.substr(3) + "  a", LineKind::Malformed},
        {"\\" + Sha256Hex + "  bad\\tescape", LineKind::Malformed},
        {"SHA256 (a) = ", LineKind::Malformed},
        {"SHA256 (a) =  x" + Sha256Hex, LineKind::Malformed},
        {"SHA256 (a) = " + Sha256Hex + " ", LineKind::Malformed},
        {"a b E8B7BE4", LineKind::Malformed},
        {"E8B7BE43", LineKind::Malformed},
        {" E8B7BE43", LineKind::Malformed},
        {"garbage", LineKind::Malformed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SumsParser().parse(c.line).kind, c.kind) << c.line;
}

} // namespace
} // namespace kelvane::cli
