#include "SumsFormat.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kelvane::cli {

namespace {

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool isTagCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

SumsLine kindOnly(LineKind kind) {
    SumsLine line;
    line.kind = kind;
    return line;
}

// The system takes a name up to its first NUL: the name shown must be the one opened.
SumsLine summed(SumsLine parsed) {
    parsed.kind = LineKind::Sum;
    parsed.name.resize(std::min(parsed.name.size(), parsed.name.find('\0')));
    return parsed;
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
    return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Where the run of hex digits that ends the text starts.
std::size_t trailingHexStart(std::string_view text) {
    std::size_t start = text.size();
    while (start > 0 && isHex(text[start - 1]))
        --start;
    return start;
}

bool setName(std::string_view text, bool escaped, SumsLine& parsed) {
    parsed.name = std::string(text);
    return !escaped || unescapeName(parsed.name, parsed.name);
}

// TAG (NAME) = HEX, the tag possibly followed by blanks; OpenSSL's TAG(NAME)= HEX.
bool parseTagged(std::string_view line, bool escaped, SumsLine& parsed) {
    std::size_t end = 0;
    while (end < line.size() && isTagCharacter(line[end]))
        ++end;
    std::size_t open = end;
    while (open < line.size() && line[open] == ' ')
        ++open;
    if (end == 0 || open >= line.size() || line[open] != '(')
        return false;
    const std::size_t hex = trailingHexStart(line);
    std::size_t equals = hex;
    while (equals > open && line[equals - 1] == ' ')
        --equals;
    if (equals <= open + 1 || line[--equals] != '=')
        return false;
    std::size_t close = equals;
    if (close > open + 1 && line[close - 1] == ' ')
        --close;
    if (close <= open + 1 || line[--close] != ')' || !isDigest(line.substr(hex)) ||
        !setName(line.substr(open + 1, close - open - 1), escaped, parsed))
        return false;
    std::string tag(line.substr(0, end));
    if (hasSuffix(tag, "-DIR")) {
        parsed.scope = SumsScope::Directory;
        tag.resize(tag.size() - 4);
    } else if (hasSuffix(tag, "-TREE")) {
        parsed.scope = SumsScope::Tree;
        tag.resize(tag.size() - 5);
    }
    parsed.tags = {ourTag(tag)};
    parsed.digests = {lowered(line.substr(hex))};
    return true;
}

// The blanks before the digest that starts at hex: one or two.
std::size_t blanksBefore(std::string_view line, std::size_t hex) {
    if (hex >= 2 && line.substr(hex - 2, 2) == "  ")
        return 2;
    return hex >= 1 && line[hex - 1] == ' ' ? 1 : 0;
}

// NAME HEX [HEX]... (rhash --sfv) or NAME  HEX  HEX... (rhash's default for
// several algorithms): digests after the name, as many blanks apart on the
// whole line as before the last.
bool parseNameFirst(std::string_view line, bool escaped, SumsLine& parsed) {
    std::vector<std::string> digests;
    std::size_t gap = 0;
    for (;;) {
        const std::size_t hex = trailingHexStart(line);
        const std::size_t blanks = blanksBefore(line, hex);
        if (blanks == 0 || blanks < gap || hex == blanks || !isDigest(line.substr(hex)))
            break;
        if (gap == 0)
            gap = blanks;
        digests.insert(digests.begin(), lowered(line.substr(hex)));
        line = line.substr(0, hex - gap);
    }
    if (digests.empty() || !setName(line, escaped, parsed))
        return false;
    parsed.digests = std::move(digests);
    return true;
}

unsigned char byteAt(const std::string& text, std::size_t at) {
    return static_cast<unsigned char>(text[at]);
}

// Whether a surrogate in UTF-8's three-byte form (ED A0 80 to ED BF BF)
// starts at text[at]: a Windows name's unpaired surrogate as the walk
// writes it, which is no UTF-8.
bool isSurrogateAt(const std::string& text, std::size_t at) {
    return at + 2 < text.size() && byteAt(text, at) == 0xED &&
           (byteAt(text, at + 1) & 0xE0) == 0xA0 && (byteAt(text, at + 2) & 0xC0) == 0x80;
}

bool containsSurrogate(const std::string& text) {
    for (std::size_t at = text.find('\xED'); at != std::string::npos;
         at = text.find('\xED', at + 1)) {
        if (isSurrogateAt(text, at))
            return true;
    }
    return false;
}

// "\uD800" for the surrogate at text[at].
std::string surrogateEscape(const std::string& text, std::size_t at) {
    const unsigned unit =
        0xD000u | ((byteAt(text, at + 1) & 0x3Fu) << 6) | (byteAt(text, at + 2) & 0x3Fu);
    static const char digits[] = "0123456789ABCDEF";
    std::string escape = "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        escape += digits[(unit >> shift) & 0xF];
    return escape;
}

// The surrogate that the four hex digits at text[at] give, in its three-byte
// form; false unless they are four hex digits of a surrogate.
bool appendSurrogate(const std::string& text, std::size_t at, std::string& plain) {
    if (text.size() - at < 4)
        return false;
    const std::string digits = text.substr(at, 4);
    if (!std::all_of(digits.begin(), digits.end(), isHex))
        return false;
    const unsigned long unit = std::stoul(digits, nullptr, 16);
    if (unit < 0xD800 || unit > 0xDFFF)
        return false;
    plain += '\xED';
    plain += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    plain += static_cast<char>(0x80 | (unit & 0x3F));
    return true;
}

} // namespace

bool needsEscape(const std::string& name) {
    return name.find_first_of("\\\n\r") != std::string::npos || containsSurrogate(name);
}

std::string escapeName(const std::string& name) {
    std::string escaped;
    escaped.reserve(name.size());
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (isSurrogateAt(name, at)) {
            escaped += surrogateEscape(name, at);
            at += 2;
            continue;
        }
        switch (name[at]) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += name[at]; break;
        }
    }
    return escaped;
}

bool unescapeName(const std::string& escaped, std::string& name) {
    std::string plain;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            plain += escaped[i];
            continue;
        }
        if (++i == escaped.size())
            return false;
        switch (escaped[i]) {
        case '\\': plain += '\\'; break;
        case 'n': plain += '\n'; break;
        case 'r': plain += '\r'; break;
        case 'u':
            if (!appendSurrogate(escaped, i + 1, plain))
                return false;
            i += 4;
            break;
        default: return false;
        }
    }
    name = std::move(plain);
    return true;
}

bool SumsParser::parseDigestFirst(std::string_view line, bool escaped, SumsLine& parsed) {
    std::size_t hex = 0;
    while (hex < line.size() && isHex(line[hex]))
        ++hex;
    if (hex + 1 >= line.size() || !isBlank(line[hex]) || !isDigest(line.substr(0, hex)))
        return false;
    const bool two = line[hex] == ' ' && (line[hex + 1] == ' ' || line[hex + 1] == '*');
    if (spacing == Spacing::Two && !two)
        return false;
    const std::size_t name = hex + (spacing == Spacing::One || !two ? 1 : 2);
    if (name >= line.size() || !setName(line.substr(name), escaped, parsed))
        return false;
    if (spacing == Spacing::Unknown)
        spacing = two ? Spacing::Two : Spacing::One;
    parsed.digests = {lowered(line.substr(0, hex))};
    return true;
}

SumsLine SumsParser::parse(std::string_view line) {
    if (first) {
        first = false;
        // UTF-16 as Windows writes it (after its byte-order mark), or ASCII text in it.
        if (line.substr(0, 2) == "\xff\xfe" || line.substr(0, 2) == "\xfe\xff" ||
            (line.size() >= 2 && (line[0] == '\0') != (line[1] == '\0')))
            return kindOnly(LineKind::Utf16);
        if (line.substr(0, 3) == "\xef\xbb\xbf")
            line.remove_prefix(3);
    }
    // Sums files written on Windows end their lines with CR LF.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string_view text;
    switch (signedText.read(line, text)) {
    case ClearSigned::Part::Armour: return kindOnly(LineKind::Signature);
    case ClearSigned::Part::Uncovered:
        return kindOnly(trimmed(line).empty() ? LineKind::Skip : LineKind::Malformed);
    case ClearSigned::Part::Text: break;
    }
    return parseText(text);
}

SumsLine SumsParser::parseText(std::string_view line) {
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    if (line.empty() || line[0] == '#' || line[0] == ';')
        return kindOnly(LineKind::Skip);
    SumsLine parsed;
    if (hashdeep.readHeader(line, parsed))
        return parsed;
    if (hashdeep.active())
        return hashdeep.parse(line, parsed) ? summed(std::move(parsed)) : SumsLine{};
    switch (windows.parse(line, parsed)) {
    case WindowsHashes::Read::Frame: return kindOnly(LineKind::Skip);
    case WindowsHashes::Read::Sum: return summed(std::move(parsed));
    case WindowsHashes::Read::Malformed: return {};
    case WindowsHashes::Read::NotOurs: break;
    }
    const bool escaped = line[0] == '\\';
    const std::string_view unmarked = line.substr(escaped ? 1 : 0);
    if (parseDigestFirst(unmarked, escaped, parsed) || parseTagged(unmarked, escaped, parsed) ||
        parseNameFirst(unmarked, escaped, parsed))
        return summed(std::move(parsed));
    if (!isBareDigest(line))
        return {};
    parsed.kind = LineKind::Digest;
    parsed.digests = {lowered(trimmed(line))};
    return parsed;
}

const std::vector<std::string>& rhashOrder() {
    static const std::vector<std::string> order = {"CRC32",  "MD5",    "SHA1",  "RMD160",
                                                   "SHA256", "SHA384", "SHA512"};
    return order;
}

bool isBareDigest(std::string_view text) {
    return isDigest(trimmed(text));
}

bool isDigest(std::string_view text) {
    if (text.size() < 8 || text.size() > 128 || text.size() % 2 != 0)
        return false;
    for (const char c : text) {
        if (!isHex(c))
            return false;
    }
    return true;
}

std::string lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string ourTag(std::string_view name) {
    const std::string tag(name);
    static const struct {
        const char* theirs;
        const char* ours;
    } aliases[] = {
        {"SHA2-256", "SHA256"},  {"SHA2-384", "SHA384"},   {"SHA2-512", "SHA512"},
        {"RIPEMD160", "RMD160"}, {"RIPEMD-160", "RMD160"},
    };
    for (const auto& alias : aliases) {
        if (tag == alias.theirs)
            return alias.ours;
    }
    return tag;
}

std::string sidecarTag(std::string_view sumsName, std::size_t& suffixLength) {
    const std::size_t dot = sumsName.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    const std::string suffix = lowered(sumsName.substr(dot + 1));
    static const struct {
        const char* suffix;
        const char* tag;
    } suffixes[] = {
        {"md5", "MD5"},       {"sha1", "SHA1"},     {"sha256", "SHA256"},    {"sha384", "SHA384"},
        {"sha512", "SHA512"}, {"rmd160", "RMD160"}, {"ripemd160", "RMD160"}, {"crc32", "CRC32"},
    };
    for (const auto& known : suffixes) {
        if (suffix == known.suffix) {
            suffixLength = sumsName.size() - dot;
            return known.tag;
        }
    }
    return {};
}

} // namespace kelvane::cli
