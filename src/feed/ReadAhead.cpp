#include "ReadAhead.h"

#include <utility>

namespace kelvane::feed {

namespace {

const walk::Outcome StoppedOutcome{walk::Failure::Stopped, {}, 0};

// The batch being fed may always hold HeadBytesAhead, so the digest never
// waits for room that later batches took; the later ones share the rest.
// So no more than BlocksInFlight are ever held.
constexpr std::size_t HeadBlocks = HeadBytesAhead / BlockSize;
constexpr std::size_t LaterBlocks = BlocksInFlight - HeadBlocks;

} // namespace

// Packs the files of one batch into blocks, as they are read.
class ReadAhead::BlockWriter : public ReadTarget {
public:
    BlockWriter(ReadAhead& ahead, Stream& stream, std::uint64_t sequence)
        : ahead(ahead), stream(stream), sequence(sequence), head(sequence == 0) {}
    // However the batch ends, the digest's side is not left waiting for it.
    ~BlockWriter() override { stream.blocks.close(); }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    Flow add(const std::string& path, std::uint64_t place) {
        current = &path;
        begun = false;
        ReadingTurns::Turn turn(ahead.turns, place);
        const walk::Outcome outcome = readFile(path, ahead.rule, *this, &turn);
        if (outcome.failure == walk::Failure::Stopped)
            return Flow::Stop; // the read-ahead is stopping: nothing more is handed on
        if (!begun && mark(true, 0, {}) == Flow::Stop)
            return Flow::Stop;
        return mark(false, 0, outcome);
    }

    // Hands the last block on, and with it the batch.
    void finish() { handOn(); }

    Flow opened(std::uint64_t size) override {
        begun = true;
        return mark(true, size, {});
    }

    Flow room(char*& into, std::size_t& capacity) override {
        if (filling && filling->block->length == BlockSize && handOn() == Flow::Stop)
            return Flow::Stop;
        if (!filling && startBlock() == Flow::Stop)
            return Flow::Stop;
        Block& block = *filling->block;
        into = block.data() + block.length;
        capacity = BlockSize - block.length;
        return Flow::Go;
    }

    Flow filled(std::size_t length) override {
        filling->block->length += length;
        return Flow::Go;
    }

private:
    // A later batch takes from the later ones' pool while it has a block
    // free; once it has none, the batch waits until it is the one being
    // fed, and from then on takes from the head's. The first is fed from
    // the start: a single file is never read further ahead than the head's.
    Flow startBlock() {
        BlockRef block;
        head = head || ahead.streams.hasRoom(sequence + BatchWindow);
        if (!head) {
            block = ahead.laterBlocks.tryTake();
            if (!block) {
                if (!ahead.streams.waitForRoom(sequence + BatchWindow))
                    return Flow::Stop;
                head = true;
            }
        }
        if (!block)
            block = ahead.headBlocks.take();
        if (!block)
            return Flow::Stop;
        filling = std::make_unique<Filled>(Filled{std::move(block), {}});
        return Flow::Go;
    }

    Flow handOn() {
        if (filling && !stream.blocks.push(filling))
            return Flow::Stop;
        filling.reset();
        return Flow::Go;
    }

    // A mark needs a block to sit in, even a full one: it then marks its end.
    Flow mark(bool begins, std::uint64_t size, const walk::Outcome& outcome) {
        if (!filling && startBlock() == Flow::Stop)
            return Flow::Stop;
        filling->marks.push_back(
            {filling->block->length, begins, begins ? *current : std::string(), size, outcome});
        return Flow::Go;
    }

    ReadAhead& ahead;
    Stream& stream;
    const std::uint64_t sequence;
    std::unique_ptr<Filled> filling;
    const std::string* current = nullptr;
    bool begun = false;
    bool head; // the batch is being fed, or is the first
};

ReadAhead::ReadAhead(unsigned readers, const FileRule& rule, TurnRule turns)
    : readerCount(readers < 1 ? 1 : readers), rule(rule), headBlocks(HeadBlocks),
      laterBlocks(LaterBlocks), turns(turns), threads([this] { stop(); }) {}

void ReadAhead::stop() {
    unread.cancel();
    streams.cancel();
    headBlocks.cancel();
    laterBlocks.cancel();
    turns.cancel();
}

ReadAhead::HighWater ReadAhead::highWater() const {
    return {headBlocks.highWater(), laterBlocks.highWater()};
}

void ReadAhead::find(const Source& source) {
    std::uint64_t sequence = 0;
    std::uint64_t files = 0;
    auto batch = std::make_unique<Batch>();
    const auto send = [&] {
        batch->sequence = sequence++;
        batch->firstFile = files;
        files += batch->paths.size();
        return unread.push(batch);
    };
    sourceOutcome = source([&](const std::string& path) -> walk::Outcome {
        batch->paths.push_back(path);
        if (batch->paths.size() < BatchSize)
            return {};
        if (!send())
            return StoppedOutcome;
        batch = std::make_unique<Batch>();
        return {};
    });
    if (batch && !batch->paths.empty())
        send();
    unread.close();
}

void ReadAhead::read() {
    struct LastClosesTheWindow {
        ReadAhead& ahead;
        ~LastClosesTheWindow() {
            if (--ahead.readersLeft == 0)
                ahead.streams.close();
        }
    } leaving{*this};
    while (const std::unique_ptr<Batch> batch = unread.pop()) {
        auto hold = std::make_unique<StreamHold>(StreamHold{std::make_shared<Stream>()});
        const std::shared_ptr<Stream> stream = hold->stream;
        if (!streams.put(batch->sequence, hold))
            return;
        readBatch(*batch, *stream);
    }
}

void ReadAhead::readBatch(const Batch& batch, Stream& stream) {
    BlockWriter writer(*this, stream, batch.sequence);
    for (std::size_t i = 0; i < batch.paths.size(); ++i)
        if (writer.add(batch.paths[i], batch.firstFile + i) == Flow::Stop)
            return;
    writer.finish();
}

Flow ReadAhead::feed(const Filled& filled, Sink& sink, walk::Outcome& stopped) {
    const Block& block = *filled.block;
    const auto bytes = [&](std::size_t from, std::size_t to) {
        return to > from ? sink.bytes({block.data() + from, to - from, filled.block}) : Flow::Go;
    };
    std::size_t at = 0;
    for (const Mark& mark : filled.marks) {
        if (bytes(at, mark.at) == Flow::Stop) {
            stopped = StoppedOutcome;
            return Flow::Stop;
        }
        at = mark.at;
        const Flow flow = mark.begins ? sink.begin(mark.path, mark.size) : sink.end(mark.outcome);
        if (flow == Flow::Stop) {
            // A sink that refuses at the end of a good file stopped the
            // reading; at the end of a failed one, the file failed.
            stopped = mark.begins || mark.outcome.ok() ? StoppedOutcome : mark.outcome;
            return Flow::Stop;
        }
    }
    if (bytes(at, block.length) == Flow::Stop) {
        stopped = StoppedOutcome;
        return Flow::Stop;
    }
    return Flow::Go;
}

// Each block goes back to its pool once fed, so that the reader refills it
// while the digest takes the rest.
Flow ReadAhead::feedStream(Stream& stream, Sink& sink, walk::Outcome& stopped) {
    while (const std::unique_ptr<Filled> filled = stream.blocks.pop())
        if (feed(*filled, sink, stopped) == Flow::Stop)
            return Flow::Stop;
    return Flow::Go;
}

walk::Outcome ReadAhead::run(const Source& source, Sink& sink) {
    // The threads use source and sink: whatever is thrown here, they end first.
    try {
        readersLeft = readerCount;
        threads.start([this, &source] { find(source); });
        for (unsigned i = 0; i < readerCount; ++i) {
            try {
                threads.start([this] { read(); });
            } catch (...) {
                // Readers that never start never close the window.
                readersLeft -= readerCount - i;
                throw;
            }
        }
        walk::Outcome stopped;
        while (const std::unique_ptr<StreamHold> hold = streams.take()) {
            if (feedStream(*hold->stream, sink, stopped) == Flow::Stop) {
                threads.stopAndJoin();
                return stopped;
            }
        }
    } catch (...) {
        threads.end();
        throw;
    }
    // The window ends when every reader has, or when a thread failed.
    threads.join();
    return sourceOutcome;
}

} // namespace kelvane::feed
