#include "Reader.h"

#include "FileRules.h"

namespace kelvane::cli {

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

walk::Outcome Reader::hashEntry(const feed::FileEntry& entry, DigestSet& digests,
                                Counters* counters) {
    switch (entry.origin) {
    case feed::Origin::Named: return hashNamedFile(entry.path, digests, counters);
    case feed::Origin::Walked: return hashWalkedFile(entry.path, digests, counters);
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
