#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::cli {

// Names in sums lines as coreutils writes them: a name holding a backslash,
// a line feed or a carriage return is written with those escaped, and its
// line starts with a backslash.
bool needsEscape(const std::string& name);
std::string escapeName(const std::string& name);
// The name back from its escaped form; false on an unknown escape.
bool unescapeName(const std::string& escaped, std::string& name);

// The longest sums line that is read, its line end left out: above any line
// that kelvane-sum writes on either system. A longer line is improperly
// formatted, and never held in memory.
constexpr std::size_t LongestSumsLine = 1 << 20;

// What one sums line reads as.
enum class SumsScope {
    File,      // every form but the two below
    Directory, // TAG-DIR (NAME) = HEX
    Tree,      // TAG-TREE (NAME) = HEX
};

enum class LineKind {
    Sum,
    Skip, // blank, or a comment (# and rhash's ;)
    Malformed,
    Utf16, // the first line of a UTF-16 file: nothing in it is read
};

struct SumsLine {
    LineKind kind = LineKind::Malformed;
    SumsScope scope = SumsScope::File;
    std::string tag; // as coreutils writes it (SHA256, RMD160); empty when untagged
    // Lowercase hex; several only on rhash's lines that put the name first,
    // where they stand in rhash's order of algorithms.
    std::vector<std::string> digests;
    std::string name; // up to its first NUL, as the system opens it
};

// The lines of one sums file, in order. Leading blanks are ignored, a line
// may end in CR LF, and a UTF-8 byte-order mark before the first is skipped.
// Forms:
//   HEX  NAME, HEX *NAME      coreutils' sha*sum and md5sum, rhash's default
//   HEX NAME                  one blank (BSD's reversed form)
//   TAG (NAME) = HEX          --tag of coreutils, rhash --bsd (TAG padded)
//   TAG(NAME)= HEX            OpenSSL (also SHA2-256, RIPEMD-160 and the like)
//   NAME HEX [HEX]...         rhash --sfv
//   NAME  HEX  HEX...         rhash with several algorithms, --simple too
//   TAG-DIR (NAME) = HEX, TAG-TREE (NAME) = HEX   kelvane-sum's folders
// A file's first line of the first two forms fixes which of them it uses:
// after one blank, "HEX  NAME" names " NAME".
class SumsParser {
public:
    SumsLine parse(std::string_view line);

private:
    enum class Spacing { Unknown, Two, One };

    bool parseDigestFirst(std::string_view line, bool escaped, SumsLine& parsed);

    Spacing spacing = Spacing::Unknown;
    bool first = true;
};

// Tags as rhash's --sfv writes several digests: in its order of algorithms.
const std::vector<std::string>& rhashOrder();

} // namespace kelvane::cli
