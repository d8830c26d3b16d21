#include "Unlisted.h"

#include "FilePipeline.h"
#include "ListedNames.h"
#include "Sum.h"
#include "SystemListing.h"

namespace kelvane::cli {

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

enum class Verdict {
    Listed,
    New,     // a file that no line lists
    Trouble, // an entry that the walk cannot read, reported as -r reports it
};

// An entry of the walk, and what is reported of it.
struct UnlistedJob {
    explicit UnlistedJob(feed::FileEntry entry) : entry(std::move(entry)) {}

    feed::FileEntry entry;
    std::string name; // as -r lists it
    Verdict verdict = Verdict::Listed;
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
        [&](UnlistedJob& job, unsigned, feed::ReadingTurns::Turn&) {
            const feed::FileEntry& entry = job.entry;
            job.name = listedName(directory, entry.shown, separator);
            if (entry.origin == feed::Origin::Failed) {
                // An entry that is listed fails in its own line's check.
                const bool listedFailure =
                    entry.failure.failure != walk::Failure::CannotList && listed.lists(job.name);
                job.verdict = listedFailure ? Verdict::Listed : Verdict::Trouble;
            } else if (!listed.lists(job.name) && !sums.holds(entry.path)) {
                job.verdict = Verdict::New;
            }
            return std::uint64_t{0};
        },
        [&](UnlistedJob& job) {
            if (job.verdict == Verdict::Trouble) {
                walk::Outcome shown = job.entry.failure;
                shown.path = job.name;
                complain(shown);
                result.trouble = true;
            } else if (job.verdict == Verdict::New) {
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
