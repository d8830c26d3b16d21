#pragma once

#include "SumsFormat.h"
#include "SystemListing.h"

#include <string>

namespace kelvane::cli {

// What a sums file's name and place decide: where the names that it lists
// are read, the file that it checks when it holds a digest alone, and
// whether it holds a clearsigned message.
class SumsSource {
public:
    // sumsName as the user gave it, "-" for standard input.
    explicit SumsSource(const std::string& sumsName);

    // The line, its name replaced by the path that is read: the name itself,
    // relative to the working folder, unless it is an absolute path (of this
    // system or of Windows) that does not exist; then the longest tail of
    // its path that exists beside the sums file, or the name when none does.
    SumsLine located(SumsLine line);
    // A sidecar file's own line: its name without the suffix, beside it, with
    // the suffix's algorithm unless -a chose. False for standard input or a
    // name whose suffix names no algorithm.
    bool sidecarLine(bool algorithmsChosen, SumsLine& line) const;
    // Whether the sums file holds the armour of a clearsigned message; false
    // for standard input and anything but a regular file, read once only.
    bool holdsSignedMessage() const;
    // The command that verifies the signature of a clearsigned sums file, as
    // the system's shell reads it.
    std::string verifyCommand() const;

private:
    bool exists(const std::string& path);

    const std::string name;
    std::string folder; // the sums file's, as its name gives it, with its separator
    platform::SystemListing listing;
};

} // namespace kelvane::cli
