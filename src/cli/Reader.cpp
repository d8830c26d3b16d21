#include "Reader.h"

#include "FileRules.h"

namespace kelvane::cli {

walk::Outcome Reader::hashFile(const std::string& path, const feed::FileRule& rule,
                               DigestSet& digests, Counters* counters,
                               feed::ReadingTurns::Turn* turn) {
    return reader.read(
        path, rule,
        [&](const feed::Piece& piece) {
            digests.update(piece);
            if (counters)
                counters->bytes += piece.length;
            return feed::Flow::Go;
        },
        turn);
}

walk::Outcome Reader::hashNamedFile(const std::string& name, DigestSet& digests, Counters* counters,
                                    feed::ReadingTurns::Turn* turn) {
    return hashFile(name, NamedFile, digests, counters, turn);
}

walk::Outcome Reader::hashWalkedFile(const std::string& path, DigestSet& digests,
                                     Counters* counters, feed::ReadingTurns::Turn* turn) {
    return hashFile(path, WalkedFile, digests, counters, turn);
}

walk::Outcome Reader::hashEntry(const feed::FileEntry& entry, DigestSet& digests,
                                Counters* counters, feed::ReadingTurns::Turn* turn) {
    switch (entry.origin) {
    case feed::Origin::Named: return hashNamedFile(entry.path, digests, counters, turn);
    case feed::Origin::Walked: return hashWalkedFile(entry.path, digests, counters, turn);
    case feed::Origin::Failed: return entry.failure;
    case feed::Origin::AlreadyRead: break;
    }
    return {};
}

Reader& WorkerReaders::of(unsigned worker) {
    std::unique_ptr<Reader>& reader = readers[worker];
    if (!reader)
        reader = std::make_unique<Reader>();
    return *reader;
}

} // namespace kelvane::cli
