#pragma once

#include "ListedNames.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kelvane::cli {

struct Unlisted {
    std::size_t count = 0; // files found that no line lists
    bool trouble = false;  // a folder could not be walked; reported
};

// Walks directory as -r does, on threads threads, and calls found with the
// listed name of every file that listed does not hold, in walk order; the
// sums files themselves are left out. An entry that the walk cannot read (a
// link that leads nowhere, a FIFO and the like) and that listed does not
// hold is reported as -r reports it, as trouble, never found.
Unlisted findUnlisted(const std::string& directory, const ListedNames& listed,
                      const std::vector<std::string>& sumsFiles, unsigned threads,
                      const std::function<void(const std::string& name)>& found);

} // namespace kelvane::cli
