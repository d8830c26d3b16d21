#pragma once

#include "Walk.h"

namespace kelvane::walk {

// The platform's own listing: opendir and stat on POSIX; FindFirstFileExW on
// extended-length paths on Windows, names converted to UTF-8.
class SystemListing : public Listing {
public:
    bool isDirectory(const std::string& path) override;
    int list(const std::string& directory, std::vector<Entry>& entries) override;
    bool identify(const std::string& path, DirectoryId& id) override;
    char separator() const override;
};

} // namespace kelvane::walk
