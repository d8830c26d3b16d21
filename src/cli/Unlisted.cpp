#include "Unlisted.h"

#include "FilePipeline.h"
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

namespace {

// An entry of the walk, and whether it is reported.
struct UnlistedJob {
    explicit UnlistedJob(feed::FileEntry entry) : entry(std::move(entry)) {}

    feed::FileEntry entry;
    std::string name; // as -r lists it
    bool isNew = false;
};

} // namespace

Unlisted findUnlisted(const std::string& directory, const ListedNames& listed,
                      const std::vector<std::string>& sumsFiles, unsigned threads,
                      const std::function<void(const std::string& name)>& found) {
    platform::SystemListing listing;
    const char separator = listing.separator();
    const SumsFiles sums(listing, sumsFiles);
    Unlisted result;
    walk::Outcome outcome;
    feed::ThreadBudget budget(threads);
    feed::FilePipeline<UnlistedJob> pipeline(budget, threads);
    pipeline.run(
        [&](feed::BatchCutter<UnlistedJob>& batches) {
            outcome = feed::addWalk(listing, directory, batches);
        },
        [&](UnlistedJob& job, unsigned) {
            const feed::FileEntry& entry = job.entry;
            job.name = listedName(directory, entry.shown, separator);
            const bool cannotList = entry.origin == feed::Origin::Failed &&
                                    entry.failure.failure == walk::Failure::CannotList;
            job.isNew = !cannotList && !listed.lists(job.name) && !sums.holds(entry.path);
            return std::uint64_t{0};
        },
        [&](UnlistedJob& job) {
            const feed::FileEntry& entry = job.entry;
            if (entry.origin == feed::Origin::Failed &&
                entry.failure.failure == walk::Failure::CannotList) {
                walk::Outcome shown = entry.failure;
                shown.path = job.name;
                complain(shown);
                result.trouble = true;
            } else if (job.isNew) {
                ++result.count;
                found(job.name);
            }
        });
    if (!outcome.ok()) {
        complain(outcome);
        result.trouble = true;
    }
    return result;
}

} // namespace kelvane::cli
