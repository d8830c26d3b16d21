#include "DigestSet.h"

#include "DigestHex.h"
#include "SystemError.h"
#include "SystemListing.h"

#include <algorithm>
#include <thread>

namespace kelvane::cli {

namespace {

// The system's message as the last part of a line: without its full stop.
std::string systemReason(int error) {
    std::string text = platform::systemErrorText(error);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

// Asked once: the library reads it from the system at every call, which
// would cost each small file a file of its own.
unsigned processors() {
    static const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    return count;
}

DigestSet::DigestSet(const std::vector<const Algorithm*>& chosen, feed::ThreadBudget& budget)
    : algorithms(chosen), budget(budget) {
    for (const Algorithm* algorithm : chosen) {
        hashes.push_back(makeHash(*algorithm));
        fedHashes.push_back(hashes.back().get());
    }
}

// Tried once per stream, as it reaches LanesFrom: a set that finds no
// thread free then digests on the calling thread to its end.
bool DigestSet::lanesFor(std::size_t length) {
    const bool reached = fed + length >= LanesFrom;
    fed += length;
    if (!lease && hashes.size() > 1 && reached) {
        lease =
            std::make_unique<feed::ThreadLease>(budget, static_cast<unsigned>(hashes.size() - 1));
        if (lease->threads() > 0)
            lanes = std::make_unique<DigestLanes>(fedHashes, lease->threads());
    }
    return lanes != nullptr;
}

void DigestSet::update(const feed::Piece& piece) {
    if (lanesFor(piece.length))
        lanes->update(piece);
    else
        updateEach(fedHashes, piece.data, piece.length);
}

void DigestSet::update(const char* data, std::size_t length) {
    if (lanesFor(length))
        lanes->update(data, length);
    else
        updateEach(fedHashes, data, length);
}

std::vector<std::string> DigestSet::finish() {
    if (lanes) {
        lanes->finish();
        lanes.reset();
    }
    lease.reset();
    static const char nothing = 0;
    std::vector<std::string> hex;
    for (const auto& hash : hashes) {
        hash->update(&nothing, 0); // a digest of no bytes is still a digest
        hex.push_back(formatDigestHex(hash->digest(), hash->digestSize));
    }
    return hex;
}

const feed::FileRule NamedFile{platform::Opening::Named, feed::Reading::ToEnd, true};
const feed::FileRule WalkedFile{platform::Opening::Walked, feed::Reading::SizeAtOpening, false};

walk::Outcome Reader::hashFile(const std::string& path, const feed::FileRule& rule,
                               DigestSet& digests, Counters* counters) {
    return reader.read(path, rule, [&](const feed::Piece& piece) {
        digests.update(piece);
        if (counters)
            counters->bytes += piece.length;
        return feed::Flow::Go;
    });
}

walk::Outcome Reader::hashNamedFile(const std::string& name, DigestSet& digests,
                                    Counters* counters) {
    return hashFile(name, NamedFile, digests, counters);
}

walk::Outcome Reader::hashWalkedFile(const std::string& path, DigestSet& digests,
                                     Counters* counters) {
    return hashFile(path, WalkedFile, digests, counters);
}

walk::Outcome Reader::hashFolder(const std::string& root, bool recursive, DigestSet& digests) {
    Counters counters;
    return feedFolder(root, recursive, digests, counters);
}

namespace {

// Every file's bytes into one set of digests, counted as they come.
class DigestSink : public feed::Sink {
public:
    DigestSink(DigestSet& digests, Counters& counters) : digests(digests), counters(counters) {}

    feed::Flow begin(const std::string&, std::uint64_t) override { return feed::Flow::Go; }
    feed::Flow bytes(const feed::Piece& piece) override {
        digests.update(piece);
        counters.bytes += piece.length;
        return feed::Flow::Go;
    }
    feed::Flow end(const walk::Outcome& outcome) override {
        ++counters.files;
        return outcome.ok() ? feed::Flow::Go : feed::Flow::Stop;
    }

private:
    DigestSet& digests;
    Counters& counters;
};

// Threads that open and read ahead of the digest: opening small files is
// what takes the time; two at once hid most of it, more gained nothing.
unsigned readersFor() {
    return std::clamp(processors() - 1, 1u, 2u);
}

} // namespace

walk::Outcome feedAhead(const feed::ReadAhead::Source& source, const feed::FileRule& rule,
                        DigestSet& digests, Counters& counters) {
    DigestSink sink(digests, counters);
    feed::ReadAhead ahead(readersFor(), rule);
    return ahead.run(source, sink);
}

walk::Outcome feedFolder(const std::string& root, bool recursive, DigestSet& digests,
                         Counters& counters) {
    platform::SystemListing listing;
    const platform::WalkStart start(root);
    return start.shown(feedAhead(
        [&](const feed::ReadAhead::Add& add) {
            return walk::walkDirectory(
                listing, start.path(), recursive,
                [&](const std::string& path, std::uint64_t) { return add(path); });
        },
        WalkedFile, digests, counters));
}

std::string describe(const walk::Outcome& outcome) {
    std::string why;
    switch (outcome.failure) {
    case walk::Failure::None: break;
    case walk::Failure::NotADirectory:
        // A start that is not there, in the words of a FILE that is not there.
        why = platform::isNotFound(outcome.error) ? systemReason(outcome.error) : "not a directory";
        break;
    case walk::Failure::CannotList:
        why = "cannot list the directory: " + systemReason(outcome.error);
        break;
    case walk::Failure::DanglingLink: why = "a link that leads nowhere"; break;
    case walk::Failure::NotAFile: why = "not a regular file on a disk, never read"; break;
    case walk::Failure::CannotOpen:
        // In coreutils' words on every system.
        why =
            platform::isADirectory(outcome.error) ? "Is a directory" : systemReason(outcome.error);
        break;
    case walk::Failure::CannotRead: why = systemReason(outcome.error); break;
    case walk::Failure::EndedEarly: why = "ended before its size at opening"; break;
    case walk::Failure::Stopped: why = "stopped"; break;
    }
    return outcome.path + ": " + why;
}

bool isMissing(const walk::Outcome& outcome) {
    return (outcome.failure == walk::Failure::CannotOpen ||
            outcome.failure == walk::Failure::NotADirectory) &&
           platform::isNotFound(outcome.error);
}

} // namespace kelvane::cli
