#include "FileBatches.h"

namespace kelvane::feed {

FileEntry namedEntry(const std::string& name, const std::string& path, StandardInput& input) {
    return {path, name, name, input.originOf(name), {}};
}

} // namespace kelvane::feed
