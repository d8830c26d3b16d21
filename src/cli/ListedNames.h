#pragma once

#include "SumsFormat.h"

#include <string>
#include <unordered_set>

// The names that listings write and that sums files list, and how they are
// compared.
namespace kelvane::cli {

// A name that the user typed as a line writes it: separator written as '/',
// so that a listing made on Windows (.\tree) checks on Linux and back.
std::string writtenName(const std::string& typed, char separator);

// The name under which a walked file is listed: the start as writtenName
// writes it, then the names below it joined with '/'. separator is the one
// that the walk joined walkedPath with.
std::string listedName(const std::string& start, const std::string& walkedPath, char separator);

// A name as listed names are compared: separator read as '/', doubled and
// trailing separators and "." parts removed ("." for none left, "/" for the
// root); letter case kept.
std::string comparableName(const std::string& name, char separator);

// The names that sums files list, as listed names are compared: a file's
// line lists that file, a folder digest's line the files that it digests.
class ListedNames {
public:
    explicit ListedNames(char separator) : separator(separator) {}

    void add(const SumsLine& line);
    // Whether name (as a listing names a walked file) is listed.
    bool lists(const std::string& name) const;

private:
    const char separator;
    std::unordered_set<std::string> files;
    std::unordered_set<std::string> flatFolders;
    std::unordered_set<std::string> trees;
};

} // namespace kelvane::cli
