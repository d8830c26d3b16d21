#include "SumsFormat.h"

#include <algorithm>
#include <cctype>

namespace kelvane::cli {

namespace {

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Even length between 8 (CRC-32) and 128 (SHA-512), hex digits only.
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

bool isTagCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
    return text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

SumsLine sum(SumsScope scope, std::string tag, std::string_view hex, std::string name) {
    return {LineKind::Sum, scope, std::move(tag), lowered(hex), std::move(name)};
}

// TAG (NAME) = HEX, the tag possibly followed by blanks.
bool parseTagged(std::string_view line, bool escaped, SumsLine& parsed) {
    std::size_t end = 0;
    while (end < line.size() && isTagCharacter(line[end]))
        ++end;
    std::size_t open = end;
    while (open < line.size() && line[open] == ' ')
        ++open;
    if (end == 0 || open >= line.size() || line[open] != '(')
        return false;
    const std::size_t close = line.rfind(") = ");
    if (close == std::string::npos || close < open)
        return false;
    const std::string_view hex = line.substr(close + 4);
    std::string name(line.substr(open + 1, close - open - 1));
    if (!isDigest(hex) || (escaped && !unescapeName(name, name)))
        return false;
    std::string tag(line.substr(0, end));
    SumsScope scope = SumsScope::File;
    if (hasSuffix(tag, "-DIR")) {
        scope = SumsScope::Directory;
        tag.resize(tag.size() - 4);
    } else if (hasSuffix(tag, "-TREE")) {
        scope = SumsScope::Tree;
        tag.resize(tag.size() - 5);
    }
    parsed = sum(scope, tag, hex, name);
    return true;
}

// HEX  NAME or HEX *NAME.
bool parseUntagged(std::string_view line, bool escaped, SumsLine& parsed) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || blank + 2 > line.size())
        return false;
    const std::string_view hex = line.substr(0, blank);
    const char marker = line[blank + 1];
    if (!isDigest(hex) || (marker != ' ' && marker != '*') || blank + 2 == line.size())
        return false;
    std::string name(line.substr(blank + 2));
    if (escaped && !unescapeName(name, name))
        return false;
    parsed = sum(SumsScope::File, "", hex, std::move(name));
    return true;
}

// NAME HEX, rhash's default for CRC-32: eight digits after the last blank.
bool parseCrcLast(std::string_view line, SumsLine& parsed) {
    const std::size_t blank = line.rfind(' ');
    if (blank == std::string::npos || blank == 0 || line.size() - blank - 1 != 8)
        return false;
    const std::string_view hex = line.substr(blank + 1);
    if (!isDigest(hex))
        return false;
    parsed = sum(SumsScope::File, "CRC32", hex, std::string(line.substr(0, blank)));
    return true;
}

} // namespace

bool needsEscape(const std::string& name) {
    return name.find_first_of("\\\n\r") != std::string::npos;
}

std::string escapeName(const std::string& name) {
    std::string escaped;
    escaped.reserve(name.size());
    for (const char c : name) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c; break;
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
        default: return false;
        }
    }
    name = std::move(plain);
    return true;
}

SumsLine parseSumsLine(std::string_view line) {
    // Sums files written on Windows end their lines with CR LF.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#' || line[first] == ';')
        return {LineKind::Skip, SumsScope::File, "", "", ""};
    const bool escaped = line[0] == '\\';
    if (escaped)
        line.remove_prefix(1);
    SumsLine parsed;
    if (!parseUntagged(line, escaped, parsed) && !parseTagged(line, escaped, parsed) &&
        (escaped || !parseCrcLast(line, parsed)))
        return {};
    // The system takes a name up to its first NUL: the name shown must be the one opened.
    parsed.name.resize(std::min(parsed.name.size(), parsed.name.find('\0')));
    return parsed;
}

} // namespace kelvane::cli
