#include "Unlisted.h"

#include "Sum.h"
#include "SystemListing.h"
#include "TreeListing.h"

namespace kelvane::cli {

void ListedNames::add(const SumsLine& line) {
    const std::string name = comparableName(line.name, separator);
    switch (line.scope) {
    case SumsScope::File: files.insert(name); break;
    case SumsScope::Directory: flatFolders.insert(name); break;
    case SumsScope::Tree: trees.insert(name); break;
    }
}

bool ListedNames::lists(const std::string& name) const {
    const std::string compared = comparableName(name, separator);
    if (files.count(compared))
        return true;
    if (flatFolders.empty() && trees.empty())
        return false;
    // The folders that hold the file, nearest first.
    for (std::size_t end = compared.rfind('/'); end != std::string::npos && end > 0;
         end = compared.rfind('/', end - 1)) {
        const std::string folder = compared.substr(0, end);
        if (trees.count(folder) || (end == compared.rfind('/') && flatFolders.count(folder)))
            return true;
    }
    // A folder line for "." lists what the walk of "." reaches.
    return trees.count(".") || (compared.find('/') == std::string::npos && flatFolders.count("."));
}

namespace {

// The sums files by identity, so that whatever path names them they are
// never reported.
class SumsFiles {
public:
    SumsFiles(walk::Listing& listing, const std::vector<std::string>& names) : listing(listing) {
        for (const std::string& name : names) {
            walk::DirectoryId id;
            if (name != "-" && listing.identify(name, id))
                ids.push_back(id);
        }
    }
    bool holds(const std::string& path) const {
        walk::DirectoryId id;
        if (ids.empty() || !listing.identify(path, id))
            return false;
        for (const walk::DirectoryId& known : ids)
            if (known == id)
                return true;
        return false;
    }

private:
    walk::Listing& listing;
    std::vector<walk::DirectoryId> ids;
};

} // namespace

Unlisted findUnlisted(const std::string& directory, const ListedNames& listed,
                      const std::vector<std::string>& sumsFiles,
                      const std::function<void(const std::string& name)>& found) {
    platform::SystemListing listing;
    const char separator = listing.separator();
    const SumsFiles sums(listing, sumsFiles);
    Unlisted result;
    const auto consider = [&](const std::string& path) {
        const std::string name = listedName(directory, path, separator);
        if (!listed.lists(name) && !sums.holds(path)) {
            ++result.count;
            found(name);
        }
    };
    const walk::Outcome outcome = walk::walkDirectory(
        listing, directory, true,
        [&](const std::string& path, std::uint64_t) {
            consider(path);
            return walk::Outcome{};
        },
        [&](const walk::Outcome& failure) {
            if (failure.failure != walk::Failure::CannotList) {
                consider(failure.path);
                return true;
            }
            walk::Outcome shown = failure;
            shown.path = listedName(directory, failure.path, separator);
            complain(shown);
            result.trouble = true;
            return true;
        });
    if (!outcome.ok()) {
        complain(outcome);
        result.trouble = true;
    }
    return result;
}

} // namespace kelvane::cli
