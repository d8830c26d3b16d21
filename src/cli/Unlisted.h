#pragma once

#include "SumsFormat.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kelvane::cli {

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

struct Unlisted {
    std::size_t count = 0; // files found that no line lists
    bool trouble = false;  // a folder could not be walked; reported
};

// Walks directory as -r does and calls found with the listed name of every
// file that listed does not hold, in walk order; the sums files themselves
// are left out. An entry that the walk cannot read (a link that leads
// nowhere, a FIFO and the like) and that listed does not hold is reported as
// -r reports it, as trouble, never found.
Unlisted findUnlisted(const std::string& directory, const ListedNames& listed,
                      const std::vector<std::string>& sumsFiles,
                      const std::function<void(const std::string& name)>& found);

} // namespace kelvane::cli
