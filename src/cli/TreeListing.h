#pragma once

#include "AlgorithmTable.h"
#include "DigestSet.h"
#include "Progress.h"
#include "Walk.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvane::cli {

// A name that the user typed as a line writes it: separator written as '/',
// so that a listing made on Windows (.\tree) checks on Linux and back.
std::string writtenName(const std::string& typed, char separator);

// The name under which a walked file is listed: the start as writtenName
// writes it, then the names below it joined with '/'. separator is the one
// that the walk joined walkedPath with.
std::string listedName(const std::string& start, const std::string& walkedPath, char separator);

// A name as listed names are compared: separator read as '/', doubled and
// trailing separators and "." parts removed ("." for none left, "/" for the
// root); letter case kept.
std::string comparableName(const std::string& name, char separator);

// One line of a listing: a file's digests, or why it has none.
struct ListedFile {
    std::string name;             // as listed
    walk::Outcome outcome;        // its path is the listed name
    std::vector<std::string> hex; // in the order chosen, when the outcome is ok
};

// Lists every file of its operands: a folder's files in the order of its
// recursive folder digest, anything else as a named file. A file that
// cannot be read, and an entry that the folder digest would fail on, is
// listed with its failure and the listing goes on. Files are hashed on
// several threads and handed to the writer in listing order, each as soon
// as it and every file before it are done; the walk runs a bounded window
// ahead of the writer, so that memory does not grow with the tree.
class TreeListing {
public:
    using Writer = std::function<void(const ListedFile&)>;

    // budget: the threads that the digests' lanes may take beyond these.
    TreeListing(const std::vector<const Algorithm*>& chosen, unsigned threads,
                feed::ThreadBudget& budget, Counters& counters);
    ~TreeListing();
    TreeListing(const TreeListing&) = delete;
    TreeListing& operator=(const TreeListing&) = delete;

    // Returns once write has had every file.
    void run(const std::vector<std::string>& operands, const Writer& write);

private:
    enum class Reading {
        Named,       // given by the user: read as a FILE is
        Walked,      // met in a walk: read as the folder digest reads it
        Failed,      // failed in the walk, never opened
        AlreadyRead, // a "-" after the first: standard input is at its end
    };
    struct Item {
        std::string path; // as opened
        Reading reading;
        ListedFile file;
    };
    // Files travel in batches, so that many small files cost one hand-over.
    struct Batch {
        std::uint64_t sequence = 0;
        std::uint64_t listedBytes = 0;
        std::vector<Item> items;
    };

    void walkOperands(const std::vector<std::string>& operands);
    bool add(std::unique_ptr<Batch>& batch, Item item, std::uint64_t size);
    bool send(std::unique_ptr<Batch>& batch);
    void hash();
    void hashBatch(Batch& batch, Reader& reader);

    const std::vector<const Algorithm*>& chosen;
    const unsigned threadCount;
    feed::ThreadBudget& budget;
    Counters& counters;
    std::mutex mutex;
    std::condition_variable batchSent;    // the hashing threads wait for work
    std::condition_variable batchHashed;  // the writer waits for the next batch
    std::condition_variable batchWritten; // the walk waits for room in the window
    std::deque<std::unique_ptr<Batch>> unhashed;
    std::map<std::uint64_t, std::unique_ptr<Batch>> hashed; // by sequence number
    std::uint64_t sent = 0;
    std::uint64_t written = 0;
    bool walkDone = false;
    bool stopping = false;
    std::vector<std::thread> threads;
};

} // namespace kelvane::cli
