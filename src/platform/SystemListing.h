#pragma once

#include "Walk.h"

namespace kelvane::platform {

// The platform's own listing: opendir and stat on POSIX; FindFirstFileExW on
// extended-length paths on Windows, names converted to UTF-8.
class SystemListing : public walk::Listing {
public:
    bool isDirectory(const std::string& path) override;
    int list(const std::string& directory, std::vector<walk::Entry>& entries) override;
    bool identify(const std::string& path, walk::DirectoryId& id) override;
    char separator() const override;
    // Whether the entries that list gives carry their sizes: FindFirstFileExW
    // tells them, readdir does not.
    bool listsSizes() const;
};

// Where a walk of a directory that the user named starts, so that the names
// that the listing gives are appended to it and taken literally. On Windows
// that is the start's extended-length form, made once: made full again,
// every path would lose a name's trailing dots and blanks ("a." read as "a").
// What the walk reports shows the start as the user typed it.
class WalkStart {
public:
    explicit WalkStart(const std::string& typed);
    // A folder that a sums file names: opened literally (literalPath).
    static WalkStart listed(const std::string& name);

    const std::string& path() const { return start; }
    // The outcome with the start in its path as the user typed it.
    walk::Outcome shown(walk::Outcome outcome) const;
    // A path below the start, with the start as the user typed it.
    std::string shownPath(const std::string& path) const;

private:
    WalkStart(const std::string& typed, const std::string& start) : typed(typed), start(start) {}

    std::string typed;
    std::string start;
};

} // namespace kelvane::platform
