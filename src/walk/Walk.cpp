#include "Walk.h"

#include <algorithm>

namespace kelvane::walk {

bool walksBefore(const std::string& a, const std::string& b) {
    // std::string compares its characters as unsigned char.
    return b.compare(a) < 0;
}

void orderForWalk(std::vector<Entry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return walksBefore(a.name, b.name); });
}

std::string joinPath(const std::string& directory, const std::string& name, char separator) {
    if (!directory.empty() && directory.back() == separator)
        return directory + name;
    return directory + separator + name;
}

Step stepFor(EntryKind kind, bool recursive, bool leadsBack) {
    switch (kind) {
    case EntryKind::File:
    case EntryKind::LinkToFile: return Step::Read;
    case EntryKind::Directory: return recursive ? Step::Descend : Step::Skip;
    case EntryKind::LinkToDirectory:
        // Following a link back up the way would walk the same tree for ever.
        return recursive && !leadsBack ? Step::Descend : Step::Skip;
    case EntryKind::HiddenSystemLink: return Step::Skip;
    case EntryKind::DanglingLink:
    case EntryKind::Special:
    case EntryKind::Unopenable: return Step::Fail;
    }
    return Step::Fail;
}

Failure failureOf(EntryKind kind) {
    switch (kind) {
    case EntryKind::DanglingLink: return Failure::DanglingLink;
    case EntryKind::Unopenable: return Failure::CannotOpen;
    default: return Failure::NotAFile;
    }
}

namespace {

// The directories from the start down to the one being walked. Their
// identities are read only when a link asks whether it leads back to one.
class WayDown {
public:
    explicit WayDown(Listing& listing) : listing(listing) {}

    void enter(const std::string& path) { steps.push_back({path, false, false, {}}); }
    void leave() { steps.pop_back(); }

    bool leadsBack(const std::string& linkPath) {
        DirectoryId target;
        if (!listing.identify(linkPath, target))
            return false;
        for (Step& step : steps) {
            if (!step.read) {
                step.read = true;
                step.known = listing.identify(step.path, step.id);
            }
            if (step.known && step.id == target)
                return true;
        }
        return false;
    }

private:
    struct Step {
        std::string path;
        bool read;
        bool known;
        DirectoryId id;
    };
    Listing& listing;
    std::vector<Step> steps;
};

class Walker {
public:
    Walker(Listing& listing, bool recursive, const FileVisitor& visitor,
           const FailureHandler& onFailure)
        : listing(listing), recursive(recursive), visitor(visitor), onFailure(onFailure),
          wayDown(listing) {}

    // A failure already handled inside comes back as success.
    Outcome walk(const std::string& directory) {
        std::vector<Entry> entries;
        if (const int error = listing.list(directory, entries))
            return handled({Failure::CannotList, directory, error});
        orderForWalk(entries);
        wayDown.enter(directory);
        for (const Entry& entry : entries) {
            const std::string path = joinPath(directory, entry.name, listing.separator());
            const bool leadsBack =
                entry.kind == EntryKind::LinkToDirectory && recursive && wayDown.leadsBack(path);
            Outcome outcome;
            switch (stepFor(entry.kind, recursive, leadsBack)) {
            case Step::Skip: break;
            case Step::Descend: outcome = walk(path); break;
            case Step::Read: outcome = handled(visitor(path, entry.size)); break;
            case Step::Fail: outcome = handled({failureOf(entry.kind), path, entry.error}); break;
            }
            if (!outcome.ok())
                return outcome;
        }
        wayDown.leave();
        return {};
    }

private:
    Outcome handled(const Outcome& outcome) {
        if (outcome.ok() || outcome.failure == Failure::Stopped || !onFailure ||
            !onFailure(outcome))
            return outcome;
        return {};
    }

    Listing& listing;
    const bool recursive;
    const FileVisitor& visitor;
    const FailureHandler& onFailure;
    WayDown wayDown;
};

} // namespace

Outcome walkDirectory(Listing& listing, const std::string& root, bool recursive,
                      const FileVisitor& visitor, const FailureHandler& onFailure) {
    if (!listing.isDirectory(root)) {
        // Its listing's error tells a start that is not there from a file.
        std::vector<Entry> entries;
        return {Failure::NotADirectory, root, listing.list(root, entries)};
    }
    return Walker(listing, recursive, visitor, onFailure).walk(root);
}

} // namespace kelvane::walk
