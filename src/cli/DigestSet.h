#pragma once

#include "Algorithms.h"
#include "SystemFile.h"
#include "Walk.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvane::cli {

// Several digests of one stream, fed by one read of its bytes.
class DigestSet {
public:
    explicit DigestSet(const std::vector<const Algorithm*>& chosen);

    void update(const char* data, std::size_t length);
    // Lowercase hex of each digest, in the order chosen; the empty stream
    // has one too.
    std::vector<std::string> finish();

    const std::vector<const Algorithm*>& chosen() const { return algorithms; }
    std::uint64_t fedBytes() const { return fed; }

private:
    std::vector<const Algorithm*> algorithms;
    std::vector<std::unique_ptr<Hash>> hashes;
    std::uint64_t fed = 0;
};

// Reads files into digests through one buffer of its own: one per thread.
class Reader {
public:
    Reader();

    // The bytes of a file named on the command line, "-" for standard input:
    // a regular file over its size at opening, anything else (a pipe, a
    // FIFO) to its end.
    walk::Outcome hashNamedFile(const std::string& name, DigestSet& digests);
    // The folder digest: every file of the walk, one after another.
    walk::Outcome hashFolder(const std::string& root, bool recursive, DigestSet& digests);

private:
    walk::Outcome readOpened(platform::SystemFile& file, const std::string& path, bool untilEnd,
                             DigestSet& digests);

    std::unique_ptr<char[]> buffer;
};

// "PATH: why", as error lines give it.
std::string describe(const walk::Outcome& outcome);

// Whether the failure says the file is not there (what --ignore-missing skips).
bool isMissing(const walk::Outcome& outcome);

} // namespace kelvane::cli
