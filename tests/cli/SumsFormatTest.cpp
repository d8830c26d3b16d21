#include "SumsFormat.h"

#include "TextEncoding.h"

#include <gtest/gtest.h>

#include <sstream>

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
        EXPECT_EQ(parsed.tags, c.tag.empty() ? std::vector<std::string>{} : std::vector{c.tag})
            << c.what;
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
        {Sha256Hex + "  ", LineKind::Digest}, // no name: a digest alone
        {Sha256Hex + " ", LineKind::Digest},
        {Sha256Hex.substr(1) + "  a", LineKind::Malformed}, // odd length
        {"xyz" + Sha256Hex.substr(3) + "  a", LineKind::Malformed},
        {"\\" + Sha256Hex + "  bad\\tescape", LineKind::Malformed},
        {"SHA256 (a) = ", LineKind::Malformed},
        {"SHA256 (a) =  x" + Sha256Hex, LineKind::Malformed},
        {"SHA256 (a) = " + Sha256Hex + " ", LineKind::Malformed},
        {"a b E8B7BE4", LineKind::Malformed},
        {"E8B7BE43", LineKind::Digest},
        {" E8B7BE43", LineKind::Digest},
        {"garbage", LineKind::Malformed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SumsParser().parse(c.line).kind, c.kind) << c.line;
}

// What a parser makes of each line of a text, one line of this summary each:
// the kind, then for a sum its tags, digests, size and name.
std::string readAs(const std::string& text) {
    SumsParser parser;
    std::istringstream lines(text);
    std::string summary;
    for (std::string line; std::getline(lines, line);) {
        const SumsLine parsed = parser.parse(line);
        const char* kinds[] = {"sum",    "skip",      "malformed", "utf16",
                               "digest", "signature", "columns"};
        summary += kinds[static_cast<int>(parsed.kind)];
        for (const std::string& tag : parsed.tags)
            summary += " " + tag;
        for (const std::string& hex : parsed.digests)
            summary += " " + hex.substr(0, 8);
        for (const std::string& column : parsed.unread)
            summary += " -" + column;
        if (parsed.sized)
            summary += " size=" + std::to_string(parsed.size);
        if (parsed.kind == LineKind::Sum)
            summary += " [" + parsed.name + "]";
        summary += "\n";
    }
    return summary;
}

const std::string Md5 = "900150983cd24fb0d6963f7d28e17f72";
const std::string Upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
const std::string Spaced = "ba 78 16 bf 8f 01 cf ea 41 41 40 de 5d ae 22 23 b0 03 61 a3 96 17 7a "
                           "9c b4 10 ff 61 f2 00 15 ad";

TEST(SumsFormat, FormsOfSeveralLines) {
    const struct {
        const char* what;
        std::string text;
        std::string read;
    } cases[] = {
        {"a digest alone", " " + Upper + " \r\n\n", "digest ba7816bf\nskip\n"},
        {"hashdeep",
         "%%%% HASHDEEP-1.0\n%%%% size,md5,sha256,filename\n## Invoked from: /x\n## \n"
         "3," +
             Md5 + "," + Sha256Hex + ",/x/a,b c\n",
         "skip\ncolumns\nskip\nskip\nsum MD5 SHA256 90015098 ca978112 size=3 [/x/a,b c]\n"},
        {"hashdeep, columns of its choice and order",
         "%%%% HASHDEEP-1.0\n%%%% sha256,tiger,md5,whirlpool,filename\n" + Sha256Hex + ",ab12," +
             Md5 + ",cd34,n\n",
         "skip\ncolumns -tiger -whirlpool\nsum SHA256 MD5 ca978112 90015098 [n]\n"},
        {"hashdeep, no digest of ours",
         "%%%% HASHDEEP-1.0\n%%%% size,tiger,filename\n1,ab12cd34,n\n",
         "skip\ncolumns -tiger\nmalformed\n"},
        {"hashdeep, lines that do not fit",
         "%%%% HASHDEEP-1.0\n%%%% size,md5,filename\n1," + Md5 + "\nx," + Md5 + ",n\n1,zz,n\n" +
             Md5 + "  n\n",
         "skip\ncolumns\nmalformed\nmalformed\nmalformed\nmalformed\n"},
        {"hashdeep's columns without its header", "%%%% size,md5,filename\n1," + Md5 + ",n\n",
         "malformed\nmalformed\n"},
        {"hashdeep's columns without the name",
         "%%%% HASHDEEP-1.0\n%%%% size,md5\n1," + Md5 + ",n\n", "skip\nmalformed\nmalformed\n"},
        {"certutil",
         "SHA256 hash of C:\\Users\\a b.iso:\r\n" + Sha256Hex +
             "\r\nCertUtil: -hashfile command completed successfully.\r\n",
         "skip\nsum SHA256 ca978112 [C:\\Users\\a b.iso]\nskip\n"},
        {"certutil of older Windows", "SHA256 hash of file a:\n" + Spaced + "\n",
         "skip\nsum SHA256 ba7816bf [a]\n"},
        {"certutil, a name that starts with file", "MD5 hash of file a:\n" + Md5 + "\n",
         "skip\nsum MD5 90015098 [file a]\n"},
        {"certutil, its digest cut", "SHA256 hash of a:\n" + Spaced.substr(0, 19) + "\n",
         "skip\nmalformed\n"},
        {"certutil, MD4", "MD4 hash of a:\n" + Md5 + "\n", "skip\nsum MD4 90015098 [a]\n"},
        {"Get-FileHash's table",
         "\r\nAlgorithm       Hash           Path\r\n---------       ----           ----\r\n"
         "SHA256          " +
             Upper + "       C:\\a b\r\nMD5   " + Md5 +
             "   /home/x/a \r\n"
             "SHA256          BA7816BF8F01CF...  C:\\a\r\nSHA256     BA7816BF\xe2\x80\xa6\r\n\r\n",
         "skip\nskip\nskip\nsum SHA256 ba7816bf [C:\\a b]\nsum MD5 90015098 [/home/x/a]\n"
         "malformed\nmalformed\nskip\n"},
        {"Get-FileHash | Format-List",
         "\r\nAlgorithm : SHA256\r\nHash      : " + Upper +
             "\r\nPath      : C:\\x : y\r\n\r\n"
             "Algorithm : SHA256\r\nHash      : BA78...\r\nPath      : C:\\b\r\nPath      : "
             "C:\\c\r\n",
         "skip\nskip\nskip\nsum SHA256 ba7816bf [C:\\x : y]\nskip\nskip\nskip\nmalformed\n"
         "malformed\n"},
        {"Format-List, a hash wrapped",
         "Algorithm : SHA512\r\nHash      : " + Upper + "\r\n            " + Upper +
             "\r\nPath      : C:\\a\r\n",
         "skip\nskip\nskip\nsum SHA512 ba7816bf [C:\\a]\n"},
        {"clearsigned",
         "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA512\n\n" + Sha256Hex + "  a\n- " +
             Sha256Hex +
             "  -b\n-----BEGIN PGP SIGNATURE-----\n\niQEz\n=QNpW\n-----END PGP SIGNATURE-----\n"
             "\n" +
             Sha256Hex + "  c\n",
         "signature\nsignature\nsignature\nsum ca978112 [a]\nsum ca978112 [-b]\nsignature\n"
         "signature\nsignature\nsignature\nsignature\nskip\nmalformed\n"},
        {"clearsigned, a digest alone",
         "-----BEGIN PGP SIGNED MESSAGE-----\n\n- " + Md5 + "\n-----BEGIN PGP SIGNATURE-----\n",
         "signature\nsignature\ndigest 90015098\nsignature\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readAs(c.text), c.read) << c.what;
}

TEST(SumsFormat, LinesBeforeAnExpectedArmourAreUncovered) {
    SumsParser parser;
    parser.expectSignature();
    EXPECT_EQ(parser.parse(Sha256Hex + "  a").kind, LineKind::Malformed);
    EXPECT_EQ(parser.parse("").kind, LineKind::Skip);
    EXPECT_EQ(parser.parse("-----BEGIN PGP SIGNED MESSAGE-----").kind, LineKind::Signature);
    EXPECT_EQ(parser.parse("").kind, LineKind::Signature);
    EXPECT_EQ(parser.parse(Sha256Hex + "  a").kind, LineKind::Sum);
}

TEST(SumsFormat, ArmourIsFoundOnALineOfItsOwn) {
    const struct {
        std::string text;
        bool found;
    } cases[] = {
        {"-----BEGIN PGP SIGNED MESSAGE-----\n", true},
        {"\xef\xbb\xbf-----BEGIN PGP SIGNED MESSAGE-----\r\n", true},
        {"x\n-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA256\n", true},
        {"x -----BEGIN PGP SIGNED MESSAGE-----\n", false},
        {"-----BEGIN PGP SIGNED MESSAGE----- \n", false},
        {"-----BEGIN PGP SIGNED MESSAGE-----", false}, // a line without its end
        {"-----BEGIN PGP SIGNATURE-----\n", false},
    };
    for (const auto& c : cases) {
        for (std::size_t split = 0; split <= c.text.size(); ++split) {
            ArmourSearch search;
            search.feed(c.text.substr(0, split));
            search.feed(c.text.substr(split));
            EXPECT_EQ(search.found(), c.found) << c.text << " split at " << split;
        }
    }
}

TEST(SumsFormat, SidecarSuffixNamesTheAlgorithm) {
    const struct {
        const char* name;
        const char* tag;
        std::size_t suffix;
    } cases[] = {
        {"foo.iso.sha256", "SHA256", 7},
        {"foo.iso.SHA256", "SHA256", 7},
        {"a.md5", "MD5", 4},
        {"a.Sha1", "SHA1", 5},
        {"a.sha384", "SHA384", 7},
        {"a.sha512", "SHA512", 7},
        {"a.rmd160", "RMD160", 7},
        {"a.ripemd160", "RMD160", 10},
        {"a.crc32", "CRC32", 6},
        {"a.sha224", "", 0},
        {".sha256", "", 0},
        {"SHA256SUMS", "", 0},
    };
    for (const auto& c : cases) {
        std::size_t suffix = 0;
        EXPECT_EQ(sidecarTag(c.name, suffix), c.tag) << c.name;
        EXPECT_EQ(suffix, c.suffix) << c.name;
    }
}

TEST(TextDecoder, Utf16AfterItsMarkBecomesUtf8) {
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"little-endian",
         "\xff\xfe"
         "a\0\xe9\0\r\0\n\0"s,
         "a\xc3\xa9\r\n"},
        {"big-endian",
         "\xfe\xff"
         "\0a\x4e\x2d"s,
         "a\xe4\xb8\xad"},
        {"a pair of surrogates",
         "\xff\xfe"
         "\x3d\xd8\x00\xde"s,
         "\xf0\x9f\x98\x80"},
        {"an unpaired surrogate",
         "\xff\xfe"
         "\x3d\xd8"
         "a\0\x00\xdc"s,
         "\xef\xbf\xbd"
         "a\xef\xbf\xbd"},
        {"an odd last byte",
         "\xff\xfe"
         "a\0b"s,
         "a\xef\xbf\xbd"},
        {"UTF-8", "a\xc3\xa9\n"s, "a\xc3\xa9\n"},
        {"UTF-16 without its mark", "a\0b\0"s, "a\0b\0"s},
        {"one byte", "a", "a"},
    };
    for (const auto& c : cases) {
        // Whole, and split at every byte: a pair may arrive in two reads.
        for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
            TextDecoder decoder;
            std::string text(decoder.feed(c.bytes.substr(0, split)));
            text += decoder.feed(c.bytes.substr(split));
            text += decoder.finish();
            EXPECT_EQ(text, c.text) << c.what << " split at " << split;
        }
    }
}

} // namespace
} // namespace kelvane::cli
