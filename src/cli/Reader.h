#pragma once

#include "DigestSet.h"
#include "FileBatches.h"
#include "Progress.h"
#include "ReadFile.h"
#include "Walk.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvane::cli {

// Reads files into digests on the calling thread: one per thread.
class Reader {
public:
    // counters, where given, count the bytes as they are read; turn, where
    // given, is the file's turn at reading its disk.
    walk::Outcome hashNamedFile(const std::string& name, DigestSet& digests,
                                Counters* counters = nullptr,
                                feed::ReadingTurns::Turn* turn = nullptr);
    // A file met in a walk, as the folder digest reads it.
    walk::Outcome hashWalkedFile(const std::string& path, DigestSet& digests,
                                 Counters* counters = nullptr,
                                 feed::ReadingTurns::Turn* turn = nullptr);
    // A file of a batch, read as its origin says; a failed one's outcome is
    // its failure.
    walk::Outcome hashEntry(const feed::FileEntry& entry, DigestSet& digests,
                            Counters* counters = nullptr, feed::ReadingTurns::Turn* turn = nullptr);

private:
    walk::Outcome hashFile(const std::string& path, const feed::FileRule& rule, DigestSet& digests,
                           Counters* counters, feed::ReadingTurns::Turn* turn);

    feed::DirectReader reader;
};

// A Reader for each worker of a pipeline, made on its first use by that
// worker alone.
class WorkerReaders {
public:
    explicit WorkerReaders(unsigned workers) : readers(workers + 1) {}
    Reader& of(unsigned worker);

private:
    std::vector<std::unique_ptr<Reader>> readers;
};

} // namespace kelvane::cli
