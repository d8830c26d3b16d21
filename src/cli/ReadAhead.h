#pragma once

#include "DigestSet.h"
#include "Progress.h"
#include "SystemFile.h"
#include "Walk.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvane::cli {

// Feeds one stream of files into a digest while other threads find, open
// and read the next files ahead of it, so that the digest's core does
// nothing but digest. Files enter the digest in the order the source gives
// them, however the reads finish.
class ReadAhead {
public:
    // The source calls add with each path in order; it stops when add fails.
    using Source =
        std::function<walk::Outcome(const std::function<walk::Outcome(const std::string&)>& add)>;

    // namedFiles: the files were named by the user, so that one that is not
    // a regular file (a pipe) is read to its end instead of failing.
    ReadAhead(unsigned readers, bool namedFiles, Counters& counters);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The first failure, of the source or of a file, or success.
    walk::Outcome run(const Source& source, DigestSet& digests);

private:
    struct File {
        std::string path;
        std::vector<char> whole;              // a small file, read at once
        std::deque<std::vector<char>> blocks; // a large one, as it is read
        std::size_t buffered = 0;             // in blocks
        bool finished = false;
        walk::Outcome outcome;
    };
    // Files travel in batches: each lock taken, each thread woken, serves
    // many small files instead of one.
    struct Batch {
        std::vector<File> files;   // kept with their buffers when the batch is reused
        std::size_t count = 0;     // files in use
        std::size_t fed = 0;       // files the digest is done with
        std::size_t published = 0; // files the digest may look at
    };

    void wakeAll();
    void find(const Source& source);
    void send(std::unique_ptr<Batch>& batch);
    std::unique_ptr<Batch> emptyBatch();
    void read();
    void readBatch(Batch& batch, std::unique_lock<std::mutex>& lock);
    walk::Outcome readWhole(File& file, walk::SystemFile& opened);
    walk::Outcome stream(File& file, walk::SystemFile& opened, bool untilEnd,
                         std::unique_lock<std::mutex>& lock);
    void publish(Batch& batch, std::size_t upTo);
    bool isHead(const File& file) const;
    bool mayBuffer(const File& file) const;
    bool hasRoom(const File& file) const;
    bool headReady() const;
    std::vector<char> freeBlock(std::size_t size);
    void recycle(std::vector<char>&& block);

    const unsigned readerCount;
    const bool namedFiles;
    Counters& counters;
    std::mutex mutex;
    std::condition_variable fileAdded; // readers wait for batches to read
    std::condition_variable
        roomMade; // readers wait for room in the buffer, the finder in the window
    std::condition_variable dataAdded;          // the digest waits for the first file's data
    std::deque<std::unique_ptr<Batch>> batches; // the first holds the file being fed
    std::deque<Batch*> unclaimed;               // batches that no reader has taken yet
    std::vector<std::unique_ptr<Batch>> spareBatches;
    unsigned readersWaiting = 0; // for room in the buffer
    bool finderWaiting = false;  // for room in the window
    std::size_t bufferedBytes = 0;
    std::vector<std::vector<char>> spare;
    bool sourceDone = false;
    bool stopping = false;
    walk::Outcome sourceOutcome;
    std::vector<std::thread> threads;
};

} // namespace kelvane::cli
