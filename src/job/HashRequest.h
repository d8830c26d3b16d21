#pragma once

#include "HashFactory.h"
#include "resource.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kelvane {

// The source selector: the control IDs of the main dialog's three source radios.
using SourceKind = std::int32_t;
constexpr SourceKind SourceString = IDC_SOURCE_STRING;
constexpr SourceKind SourceFile = IDC_SOURCE_FILE;
constexpr SourceKind SourceDirectory = IDC_SOURCE_DIRECTORY;

// One job's description. A copy owns a clone of the factory, so a job never
// shares its factory with the dialog that started it.
struct HashRequest {
    std::unique_ptr<IHashFactory> factory; // null only before an algorithm is chosen
    SourceKind kind = 0;
    std::string text; // the string to hash, or the path of the file or directory
    bool includeSubdirectories = false;

    HashRequest() = default;
    HashRequest(const HashRequest& other);
    HashRequest& operator=(const HashRequest& other);
    HashRequest(HashRequest&&) = default;
    HashRequest& operator=(HashRequest&&) = default;
    ~HashRequest() = default;
};

} // namespace kelvane
