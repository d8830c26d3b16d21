#pragma once

#include <string>
#include <string_view>

namespace kelvane::cli {

struct SumsLine;

// What Windows' own tools print, pasted into a file (English only):
//   SHA256 hash of NAME:              certutil -hashfile NAME SHA256; older
//   HEX (or HE X0 ...)                Windows wrote "of file NAME" and a
//   CertUtil: -hashfile command completed successfully.   blank between bytes
//   Algorithm  Hash  Path             Get-FileHash's table, after its
//   ---------  ----  ----             header: one row per file
//   SHA256     HEX   PATH
//   Algorithm : SHA256                Get-FileHash | Format-List
//   Hash      : HEX
//   Path      : PATH               (a long hash wrapped onto the next lines)
// A digest that the console's width cut short ("...") is not a digest.
class WindowsHashes {
public:
    enum class Read {
        NotOurs,
        Frame, // a line of the output around its digests
        Sum,
        Malformed,
    };

    // A line without its line end and leading blanks, not blank.
    Read parse(std::string_view line, SumsLine& parsed);

private:
    Read certutilDigest(std::string_view line, SumsLine& parsed);
    Read listField(std::string_view key, std::string_view value, SumsLine& parsed);
    Read tableRow(std::string_view line, SumsLine& parsed) const;

    std::string certutilTag; // after certutil's "TAG hash of NAME:", its digest is due
    std::string certutilName;
    bool table = false;
    std::string listTag; // a Format-List record so far
    std::string listHash;
};

} // namespace kelvane::cli
