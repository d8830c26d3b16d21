#include "FeedAhead.h"

#include "FileRules.h"
#include "Jobs.h"

#include <algorithm>

namespace kelvane::cli {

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
                        const feed::TurnRule& turns, DigestSet& digests, Counters& counters) {
    DigestSink sink(digests, counters);
    feed::ReadAhead ahead(readersFor(), rule, turns);
    return ahead.run(source, sink);
}

walk::Outcome feedFolder(const platform::WalkStart& start, bool recursive,
                         const feed::TurnRule& turns, DigestSet& digests, Counters& counters) {
    platform::SystemListing listing;
    return start.shown(feedAhead(
        [&](const feed::ReadAhead::Add& add) {
            return walk::walkDirectory(
                listing, start.path(), recursive,
                [&](const std::string& path, std::uint64_t) { return add(path); });
        },
        WalkedFile, turns, digests, counters));
}

} // namespace kelvane::cli
