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
            walk::Outcome shown = failure;
            shown.path = listedName(directory, failure.path, separator);
            // An entry that is listed fails in its own line's check.
            if (failure.failure == walk::Failure::CannotList || !listed.lists(shown.path)) {
                complain(shown);
                result.trouble = true;
            }
            return true;
        });
    if (!outcome.ok()) {
        complain(outcome);
        result.trouble = true;
    }
    return result;
}

} // namespace kelvane::cli
