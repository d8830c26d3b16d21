#include "ListedNames.h"

#include <algorithm>

namespace kelvane::cli {

namespace {

bool endsWithSeparator(const std::string& path, char separator) {
    return !path.empty() && (path.back() == '/' || path.back() == separator);
}

} // namespace

std::string writtenName(const std::string& typed, char separator) {
    std::string name = typed;
    std::replace(name.begin(), name.end(), separator, '/');
    return name;
}

std::string listedName(const std::string& start, const std::string& walkedPath, char separator) {
    // A start that ends with '/' is followed by the names below it at once.
    const std::size_t below = start.size() + (endsWithSeparator(start, separator) ? 0 : 1);
    std::string name = writtenName(start, separator);
    if (walkedPath.size() <= below)
        return name;
    if (name.empty() || name.back() != '/')
        name += '/';
    for (std::size_t i = below; i < walkedPath.size(); ++i)
        name += walkedPath[i] == separator ? '/' : walkedPath[i];
    return name;
}

std::string comparableName(const std::string& name, char separator) {
    std::string compared = !name.empty() && (name[0] == '/' || name[0] == separator) ? "/" : "";
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(std::string{'/', separator}, start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".")
            compared += (compared.empty() || compared == "/" ? "" : "/") + part;
        start = end + 1;
    }
    return compared.empty() ? "." : compared;
}

void ListedNames::add(const SumsLine& line) {
    const std::string name = comparableName(line.name, separator);
    switch (line.scope) {
    case SumsScope::File: files.insert(name); break;
    case SumsScope::Directory: flatFolders.insert(name); break;
    case SumsScope::Tree: trees.insert(name); break;
    }
}

namespace {

// The folder that holds a compared name: "." above a relative name, "/"
// above an absolute one, nothing above those two.
std::string holder(const std::string& compared) {
    if (compared == "." || compared == "/")
        return "";
    const std::size_t end = compared.rfind('/');
    if (end == std::string::npos)
        return ".";
    return end == 0 ? "/" : compared.substr(0, end);
}

} // namespace

bool ListedNames::lists(const std::string& name) const {
    const std::string compared = comparableName(name, separator);
    if (files.count(compared))
        return true;
    if (flatFolders.empty() && trees.empty())
        return false;
    // The folders that hold the file, nearest first: a flat folder's line
    // lists only the files directly in it.
    bool nearest = true;
    for (std::string folder = holder(compared); !folder.empty(); folder = holder(folder)) {
        if (trees.count(folder) || (nearest && flatFolders.count(folder)))
            return true;
        nearest = false;
    }
    return false;
}

} // namespace kelvane::cli
