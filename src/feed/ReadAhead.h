#pragma once

#include "BlockPool.h"
#include "FeedLimits.h"
#include "OrderedWindow.h"
#include "Queue.h"
#include "ReadFile.h"
#include "ReadingTurns.h"
#include "Sink.h"
#include "Threads.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvane::feed {

// Feeds the files of a source into a sink while other threads find, open
// and read the next ones ahead of it, so that the digest's thread does
// nothing but digest.
//
// The walk hands numbered batches of paths to the readers through a queue;
// a reader packs the bytes of its batch's files into blocks of a pool, each
// block with marks where a file begins and ends, and hands each block on
// once it is full, through the batch's own queue; the batches' queues come
// to the digest's side through an ordered window, in the source's order.
// Every batch and block belongs to one stage at a time, moved on by
// unique_ptr or shared by holds on it. The batch being fed
// takes its blocks from a pool of HeadBytesAhead; the batches after it share
// a pool of the rest, so that they never take the room that the digest
// waits for.
class ReadAhead {
public:
    // The source calls add with each path in order and stops when add fails.
    using Add = std::function<walk::Outcome(const std::string& path)>;
    using Source = std::function<walk::Outcome(const Add& add)>;

    // turns: how many readers read from one device at once, its files in
    // the source's order.
    ReadAhead(unsigned readers, const FileRule& rule, TurnRule turns = {});
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Runs the source to its end on the calling thread's sink. Returns the
    // source's outcome once every file was fed; the outcome of the first
    // file that failed, or Stopped when the sink stopped. What a thread of
    // the read-ahead throws (a thread that cannot start, memory that runs
    // out) is thrown here once every thread has ended. Runs once.
    walk::Outcome run(const Source& source, Sink& sink);

    // The most blocks held at once from the pool of the batch being fed and
    // from that of the ones after it: what a test of the bounds reads.
    struct HighWater {
        std::size_t head;
        std::size_t later;
    };
    HighWater highWater() const;
    // The most readers that read from the device identity at once.
    unsigned readersHighWater(std::uint64_t identity) const { return turns.highWater(identity); }

private:
    struct Batch {
        std::uint64_t sequence = 0;
        std::uint64_t firstFile = 0; // the place of paths[0] in the source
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
    struct Filled {
        BlockRef block;
        std::vector<Mark> marks;
    };
    // The blocks of one batch, in order; shared by its reader, which closes
    // it, and the digest's side, which takes from it.
    struct Stream {
        // The digest, once it has taken all there was, is woken when half a
        // megabyte more is read, or the batch ends.
        Queue<Filled> blocks{BlocksInFlight, BytesPerWake / BlockSize};
    };
    struct StreamHold {
        std::shared_ptr<Stream> stream;
    };
    class BlockWriter;

    void find(const Source& source);
    void read();
    void readBatch(const Batch& batch, Stream& stream);
    Flow feed(const Filled& filled, Sink& sink, walk::Outcome& stopped);
    Flow feedStream(Stream& stream, Sink& sink, walk::Outcome& stopped);
    void stop();

    const unsigned readerCount;
    const FileRule rule;

    Queue<Batch> unread{BatchWindow};
    OrderedWindow<StreamHold> streams{BatchWindow};
    BlockPool headBlocks;
    BlockPool laterBlocks;
    ReadingTurns turns;
    std::atomic<unsigned> readersLeft{0};
    walk::Outcome sourceOutcome; // the walk's, read once it has ended
    Threads threads;             // last: stopped and joined first
};

} // namespace kelvane::feed
