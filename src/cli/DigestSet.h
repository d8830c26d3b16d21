#pragma once

#include "AlgorithmTable.h"
#include "DigestLanes.h"
#include "Progress.h"
#include "ReadAhead.h"
#include "ThreadBudget.h"
#include "Walk.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvane::cli {

// The processors of this machine, at least one.
unsigned processors();

// Several digests of one stream, fed by one read of its bytes. Once a
// stream of two or more digests reaches LanesFrom bytes, they run side by
// side (DigestLanes) on the threads that the budget has free, up to one per
// digest beside the calling thread; with none free, one after another.
class DigestSet {
public:
    static constexpr std::uint64_t LanesFrom = 1 << 20;

    // The budget must outlive the set.
    DigestSet(const std::vector<const Algorithm*>& chosen, feed::ThreadBudget& budget);

    // A piece of a pool's block: the lanes read it there.
    void update(const feed::Piece& piece);
    void update(const char* data, std::size_t length);
    // Lowercase hex of each digest, in the order chosen; the empty stream
    // has one too.
    std::vector<std::string> finish();

    const std::vector<const Algorithm*>& chosen() const { return algorithms; }

private:
    // Whether the lanes feed the digests from now on.
    bool lanesFor(std::size_t length);

    std::vector<const Algorithm*> algorithms;
    std::vector<std::unique_ptr<Hash>> hashes;
    std::vector<Hash*> fedHashes; // the same, as the lanes take them
    feed::ThreadBudget& budget;
    std::uint64_t fed = 0;
    std::unique_ptr<feed::ThreadLease> lease; // the lanes' threads, given back after them
    std::unique_ptr<DigestLanes> lanes;       // ended before the hashes it feeds
};

// How kelvane-sum reads a file that the user named: to its end, whatever it
// is, "-" for standard input.
extern const feed::FileRule NamedFile;
// How it reads the files of a walked folder.
extern const feed::FileRule WalkedFile;

// Reads files into digests on the calling thread: one per thread.
class Reader {
public:
    // counters, where given, count the bytes as they are read.
    walk::Outcome hashNamedFile(const std::string& name, DigestSet& digests,
                                Counters* counters = nullptr);
    // A file met in a walk, as the folder digest reads it.
    walk::Outcome hashWalkedFile(const std::string& path, DigestSet& digests,
                                 Counters* counters = nullptr);
    // The folder digest: every file of the walk, one after another.
    walk::Outcome hashFolder(const std::string& root, bool recursive, DigestSet& digests);

private:
    walk::Outcome hashFile(const std::string& path, const feed::FileRule& rule, DigestSet& digests,
                           Counters* counters);

    feed::DirectReader reader;
};

// Feeds every file of source into one set of digests, read ahead on other
// threads; the first file that fails stops it.
walk::Outcome feedAhead(const feed::ReadAhead::Source& source, const feed::FileRule& rule,
                        DigestSet& digests, Counters& counters);
// The folder digest, read ahead.
walk::Outcome feedFolder(const std::string& root, bool recursive, DigestSet& digests,
                         Counters& counters);

// "PATH: why", as error lines give it.
std::string describe(const walk::Outcome& outcome);

// Whether the failure says the file or folder is not there (what
// --ignore-missing skips).
bool isMissing(const walk::Outcome& outcome);

} // namespace kelvane::cli
