#pragma once

#include "ClearSigned.h"
#include "Hashdeep.h"
#include "WindowsHashes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::cli {

// Names in sums lines as coreutils writes them: a name holding a backslash,
// a line feed or a carriage return is written with those escaped, and its
// line starts with a backslash. A surrogate without its partner (a Windows
// name's, in the three bytes that the walk gives it) is escaped as "\uD800",
// which coreutils does not know, so that the line names the same file.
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
    Skip, // blank, a comment (# and rhash's ;), or a line that frames a form's sums
    Malformed,
    Utf16,     // the first line of UTF-16 text without a byte-order mark: nothing in it is read
    Digest,    // a digest alone, as a sidecar file holds it: its one digest in digests
    Signature, // a clearsigned file's armour or signature: neither checked nor counted
    Columns,   // hashdeep's header of columns; unread names those of algorithms not offered
};

struct SumsLine {
    LineKind kind = LineKind::Malformed;
    SumsScope scope = SumsScope::File;
    // As coreutils writes tags (SHA256, RMD160): one for each digest, or
    // none when the line does not name its algorithms.
    std::vector<std::string> tags;
    // Lowercase hex; several on rhash's lines that put the name first, where
    // untagged they stand in rhash's order of algorithms, and on hashdeep's.
    std::vector<std::string> digests;
    std::string name;   // up to its first NUL, as the system opens it
    bool sized = false; // hashdeep's lines also give the file's size
    std::uint64_t size = 0;
    std::vector<std::string> unread; // Columns: as the header names them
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
//   HEX                       a sidecar file's whole content (LineKind::Digest)
//   hashdeep's files, the output of certutil -hashfile and Get-FileHash
//   (Hashdeep.h, WindowsHashes.h), and any of these clearsigned (ClearSigned.h).
// A file's first line of the first two forms fixes which of them it uses:
// after one blank, "HEX  NAME" names " NAME".
class SumsParser {
public:
    SumsLine parse(std::string_view line);
    // The text holds a clearsigned message: lines before its armour are not
    // covered by the signature.
    void expectSignature() { signedText.expectArmour(); }

private:
    enum class Spacing { Unknown, Two, One };

    SumsLine parseText(std::string_view line);
    bool parseDigestFirst(std::string_view line, bool escaped, SumsLine& parsed);

    Spacing spacing = Spacing::Unknown;
    bool first = true;
    ClearSigned signedText;
    Hashdeep hashdeep;
    WindowsHashes windows;
};

// Whether the text is one digest alone, blanks around it left out.
bool isBareDigest(std::string_view text);
// Even length between 8 (CRC-32) and 128 (SHA-512), hex digits only.
bool isDigest(std::string_view text);
std::string lowered(std::string_view text);
// Our tag, as coreutils spells it, for the names that other tools give our
// algorithms (SHA2-256, RIPEMD-160); any other name as it is.
std::string ourTag(std::string_view name);

// The tag that the suffix of a sidecar file's name (without its folder)
// names, foo.iso.sha256: SHA256, in either letter case; suffixLength is the
// suffix's length with its dot. Empty when none does.
std::string sidecarTag(std::string_view sumsName, std::size_t& suffixLength);

// Tags as rhash's --sfv writes several digests: in its order of algorithms.
const std::vector<std::string>& rhashOrder();

} // namespace kelvane::cli
