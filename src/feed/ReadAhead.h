#pragma once

#include "FeedLimits.h"
#include "ReadFile.h"
#include "Sink.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvane::feed {

// Feeds the files of a source into a sink while other threads find, open
// and read the next ones ahead of it, so that the digest's thread does
// nothing but digest.
//
// The walk hands batches of paths to the readers; a reader packs the bytes
// of its batch's files into blocks, each block with marks where a file
// begins and ends, and hands each block to the digest's side once it is
// full. Every batch and block belongs to one stage at a time and moves on
// by unique_ptr; only the blocks' byte buffers are used again. Batches carry a
// sequence number, by which the digest takes the blocks of several readers
// in the source's order.
class ReadAhead {
public:
    // The source calls add with each path in order and stops when add fails.
    using Add = std::function<walk::Outcome(const std::string& path)>;
    using Source = std::function<walk::Outcome(const Add& add)>;

    ReadAhead(unsigned readers, const FileRule& rule);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Runs the source to its end on the calling thread's sink. Returns the
    // source's outcome once every file was fed; the outcome of the file at
    // which the sink stopped, or Stopped. Runs once.
    walk::Outcome run(const Source& source, Sink& sink);

private:
    struct Batch {
        std::uint64_t sequence = 0;
        std::vector<std::string> paths;
    };
    // Where a file begins or ends within a block's bytes.
    struct Mark {
        std::size_t at;
        bool begins;
        std::string path;      // begins
        std::uint64_t size;    // begins: at opening
        walk::Outcome outcome; // ends
    };
    struct Block {
        std::vector<char> bytes; // BlockSize of them, length in use
        std::size_t length = 0;
        std::vector<Mark> marks;
    };
    // The blocks of one batch, in order, as the digest is to take them.
    struct Output {
        std::deque<std::unique_ptr<Block>> blocks;
        std::size_t held = 0; // blocks of this batch not yet given back
        bool complete = false;
    };
    class BlockWriter;

    void find(const Source& source);
    bool queue(std::unique_ptr<Batch> batch);
    void read();
    void readBatch(std::unique_ptr<Batch> batch);
    // These with the lock held.
    Output& outputOf(std::uint64_t sequence);
    bool mayTakeBlock(std::uint64_t sequence);
    bool hasHalfRoom(std::uint64_t sequence);
    void giveBack(std::unique_ptr<Block> block);
    std::unique_ptr<Block> takeBlock(std::uint64_t sequence);
    void publish(std::uint64_t sequence, std::unique_ptr<Block> block, bool last);
    // With the lock held: the batch being fed has enough for the digest.
    bool headReady() const;
    bool feed(const Block& block, Sink& sink, walk::Outcome& stopped);
    void stop(std::exception_ptr failure = nullptr);
    void joinAll();

    const unsigned readerCount;
    const FileRule rule;

    std::mutex mutex;
    std::condition_variable batchQueued; // readers wait for a batch
    std::condition_variable windowMade;  // the walk waits for room in the window
    std::condition_variable roomMade;    // readers wait for a block
    std::condition_variable blockReady;  // the digest for the next block
    std::deque<std::unique_ptr<Batch>> unread;
    std::deque<Output> outputs;     // from the batch being fed on
    std::uint64_t headSequence = 0; // the batch of outputs.front()
    std::uint64_t nextSequence = 0;
    std::size_t blocksHeld = 0; // by readers and the digest, all batches
    unsigned readersWaiting = 0;
    bool digestWaiting = false;
    std::vector<std::vector<char>> spareBuffers;
    bool sourceDone = false;
    walk::Outcome sourceOutcome;
    bool stopping = false;
    std::exception_ptr threadFailure;
    std::vector<std::thread> threads;
};

} // namespace kelvane::feed
