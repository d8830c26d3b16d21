#pragma once

#include <string>
#include <string_view>

namespace kelvane::cli {

// Names in sums lines as coreutils writes them: a name holding a backslash,
// a line feed or a carriage return is written with those escaped, and its
// line starts with a backslash.
bool needsEscape(const std::string& name);
std::string escapeName(const std::string& name);
// The name back from its escaped form; false on an unknown escape.
bool unescapeName(const std::string& escaped, std::string& name);

// What one sums line reads as.
enum class SumsScope {
    File,      // HEX  NAME, HEX *NAME, TAG (NAME) = HEX, NAME HEX (CRC-32)
    Directory, // TAG-DIR (NAME) = HEX
    Tree,      // TAG-TREE (NAME) = HEX
};

enum class LineKind { Sum, Skip, Malformed };

struct SumsLine {
    LineKind kind = LineKind::Malformed;
    SumsScope scope = SumsScope::File;
    std::string tag; // empty when untagged
    std::string hex; // lowercase
    std::string name;
};

// One line without its line end. Blank lines and comments (# and rhash's ;)
// are skipped. Forms: coreutils' text and binary (HEX  NAME, HEX *NAME), the
// BSD form of coreutils --tag and rhash --bsd (TAG (NAME) = HEX, the tag
// padded with blanks by rhash), rhash's CRC-32 default (NAME HEX), and the
// folder lines of kelvane-sum.
SumsLine parseSumsLine(std::string_view line);

} // namespace kelvane::cli
