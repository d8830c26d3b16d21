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
};

} // namespace kelvane::platform
