#include "TreeListing.h"
namespace kelvane::cli {

namespace {

bool endsWithSeparator(const std::string& path, char separator) {
    return !path.empty() && (path.back() == '/' || path.back() == separator);
}

} // namespace

std::string listedName(const std::string& start, const std::string& walkedPath, char separator) {
    // A start that ends with '/' is followed by the names below it at once.
    const std::size_t below = start.size() + (endsWithSeparator(start, separator) ? 0 : 1);
    if (walkedPath.size() <= below)
        return start;
    std::string name = start;
    if (!endsWithSeparator(name, separator))
        name += '/';
    for (std::size_t i = below; i < walkedPath.size(); ++i)
        name += walkedPath[i] == separator ? '/' : walkedPath[i];
    return name;
}

std::string comparableName(const std::string& name, char separator) {
    std::string joined;
    for (const char c : name) {
        const char next = c == separator ? '/' : c;
        if (next != '/' || joined.empty() || joined.back() != '/')
            joined += next;
    }
    std::size_t start = 0;
    while (joined.compare(start, 2, "./") == 0 && joined.size() > start + 2)
        start += 2;
    return joined.substr(start);
}

} // namespace kelvane::cli
