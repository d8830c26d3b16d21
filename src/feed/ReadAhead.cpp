#include "ReadAhead.h"

#include <utility>

namespace kelvane::feed {

namespace {

const walk::Outcome StoppedOutcome{walk::Failure::Stopped, {}, 0};

} // namespace

// Packs the files of one batch into blocks, as they are read.
class ReadAhead::BlockWriter : public ReadTarget {
public:
    BlockWriter(ReadAhead& ahead, std::uint64_t sequence) : ahead(ahead), sequence(sequence) {}

    // False when the read-ahead is stopping.
    bool add(const std::string& path) {
        current = &path;
        begun = false;
        const walk::Outcome outcome = readFile(path, ahead.rule, *this);
        if (!begun && !mark(true, 0, {}))
            return false;
        // Stopped: the read-ahead is stopping, and nothing more is handed over.
        return mark(false, 0, outcome) && outcome.failure != walk::Failure::Stopped;
    }

    // Hands the last block over, and with it the batch.
    void finish() { ahead.publish(sequence, std::move(block), true); }

    void opened(std::uint64_t size) override { begun = mark(true, size, {}); }

    char* room(std::size_t& capacity) override {
        if (!block || block->length == BlockSize) {
            if (block)
                ahead.publish(sequence, std::move(block), false);
            block = ahead.takeBlock(sequence);
            if (!block)
                return nullptr;
        }
        capacity = BlockSize - block->length;
        return block->bytes.data() + block->length;
    }

    void filled(std::size_t length) override { block->length += length; }

private:
    // A mark needs a block to sit in, even a full one: it then marks its end.
    bool mark(bool begins, std::uint64_t size, const walk::Outcome& outcome) {
        if (!block)
            block = ahead.takeBlock(sequence);
        if (!block)
            return false;
        block->marks.push_back(
            {block->length, begins, begins ? *current : std::string(), size, outcome});
        return true;
    }

    ReadAhead& ahead;
    const std::uint64_t sequence;
    std::unique_ptr<Block> block;
    const std::string* current = nullptr;
    bool begun = false;
};

ReadAhead::ReadAhead(unsigned readers, const FileRule& rule)
    : readerCount(readers < 1 ? 1 : readers), rule(rule) {}

ReadAhead::~ReadAhead() {
    stop();
    joinAll();
}

void ReadAhead::stop(std::exception_ptr failure) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (failure && !threadFailure)
            threadFailure = failure;
        stopping = true;
    }
    batchQueued.notify_all();
    windowMade.notify_all();
    roomMade.notify_all();
    blockReady.notify_all();
}

void ReadAhead::joinAll() {
    for (std::thread& thread : threads)
        if (thread.joinable())
            thread.join();
}

ReadAhead::Output& ReadAhead::outputOf(std::uint64_t sequence) {
    return outputs[static_cast<std::size_t>(sequence - headSequence)];
}

void ReadAhead::find(const Source& source) {
    try {
        auto batch = std::make_unique<Batch>();
        const walk::Outcome outcome = source([&](const std::string& path) -> walk::Outcome {
            batch->paths.push_back(path);
            if (batch->paths.size() < BatchSize)
                return {};
            if (!queue(std::move(batch)))
                return StoppedOutcome;
            batch = std::make_unique<Batch>();
            return {};
        });
        if (batch && !batch->paths.empty()) // none left when stopped
            queue(std::move(batch));
        {
            const std::lock_guard<std::mutex> lock(mutex);
            sourceDone = true;
            sourceOutcome = outcome;
        }
        batchQueued.notify_all();
        blockReady.notify_all();
    } catch (...) {
        stop(std::current_exception());
    }
}

// Hands a batch to the readers once the window has room for it.
bool ReadAhead::queue(std::unique_ptr<Batch> batch) {
    {
        std::unique_lock<std::mutex> lock(mutex);
        windowMade.wait(lock, [&] { return stopping || outputs.size() < BatchWindow; });
        if (stopping)
            return false;
        batch->sequence = nextSequence++;
        outputs.emplace_back();
        unread.push_back(std::move(batch));
    }
    batchQueued.notify_one();
    return true;
}

void ReadAhead::read() {
    try {
        for (;;) {
            std::unique_ptr<Batch> batch;
            {
                std::unique_lock<std::mutex> lock(mutex);
                batchQueued.wait(lock, [&] { return stopping || !unread.empty() || sourceDone; });
                if (stopping || unread.empty())
                    return;
                batch = std::move(unread.front());
                unread.pop_front();
            }
            readBatch(std::move(batch));
        }
    } catch (...) {
        stop(std::current_exception());
    }
}

void ReadAhead::readBatch(std::unique_ptr<Batch> batch) {
    BlockWriter writer(*this, batch->sequence);
    for (const std::string& path : batch->paths)
        if (!writer.add(path))
            return;
    writer.finish();
}

// The batch being fed may always hold HeadBytesAhead, so the digest never
// waits for room that later batches took; the later ones take blocks only
// while all batches together hold less than the rest. So no more than
// BlocksInFlight are ever held.
namespace {

constexpr std::size_t HeadBlocks = HeadBytesAhead / BlockSize;
constexpr std::size_t LaterBlocks = BlocksInFlight - HeadBlocks;

} // namespace

bool ReadAhead::mayTakeBlock(std::uint64_t sequence) {
    if (sequence == headSequence)
        return outputOf(sequence).held < HeadBlocks;
    return blocksHeld < LaterBlocks;
}

// A reader held back goes on once half its room is free again, so that it
// is woken once per half rather than once per block.
bool ReadAhead::hasHalfRoom(std::uint64_t sequence) {
    if (sequence == headSequence)
        return outputOf(sequence).held <= HeadBlocks / 2;
    return blocksHeld <= LaterBlocks / 2;
}

std::unique_ptr<ReadAhead::Block> ReadAhead::takeBlock(std::uint64_t sequence) {
    auto block = std::make_unique<Block>();
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!mayTakeBlock(sequence) && !stopping) {
            ++readersWaiting;
            roomMade.wait(lock, [&] { return stopping || hasHalfRoom(sequence); });
            --readersWaiting;
        }
        if (stopping)
            return nullptr;
        ++outputOf(sequence).held;
        ++blocksHeld;
        if (!spareBuffers.empty()) {
            block->bytes = std::move(spareBuffers.back());
            spareBuffers.pop_back();
        }
    }
    if (block->bytes.empty())
        block->bytes.resize(BlockSize);
    return block;
}

void ReadAhead::publish(std::uint64_t sequence, std::unique_ptr<Block> block, bool last) {
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (stopping)
            return;
        Output& output = outputOf(sequence);
        if (block)
            output.blocks.push_back(std::move(block));
        output.complete = last;
        wake = digestWaiting && sequence == headSequence && headReady();
    }
    if (wake)
        blockReady.notify_one();
}

bool ReadAhead::headReady() const {
    const Output& head = outputs.front();
    return head.complete || head.blocks.size() * BlockSize >= BytesPerWake;
}

// Called with the lock held, with a block of the batch at the head.
void ReadAhead::giveBack(std::unique_ptr<Block> block) {
    --outputs.front().held;
    --blocksHeld;
    spareBuffers.push_back(std::move(block->bytes));
    if (readersWaiting > 0 &&
        (outputs.front().held <= HeadBlocks / 2 || blocksHeld <= LaterBlocks / 2))
        roomMade.notify_all();
}

bool ReadAhead::feed(const Block& block, Sink& sink, walk::Outcome& stopped) {
    std::size_t at = 0;
    for (const Mark& mark : block.marks) {
        if (mark.at > at && !sink.bytes(block.bytes.data() + at, mark.at - at)) {
            stopped = StoppedOutcome;
            return false;
        }
        at = mark.at;
        if (mark.begins ? !sink.begin(mark.path, mark.size) : !sink.end(mark.outcome)) {
            stopped = mark.begins || mark.outcome.ok() ? StoppedOutcome : mark.outcome;
            return false;
        }
    }
    if (block.length > at && !sink.bytes(block.bytes.data() + at, block.length - at)) {
        stopped = StoppedOutcome;
        return false;
    }
    return true;
}

walk::Outcome ReadAhead::run(const Source& source, Sink& sink) {
    threads.emplace_back([this, &source] { find(source); });
    for (unsigned i = 0; i < readerCount; ++i)
        threads.emplace_back([this] { read(); });
    std::vector<std::unique_ptr<Block>> taken;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        digestWaiting = true;
        blockReady.wait(lock, [&] {
            if (threadFailure)
                return true;
            if (outputs.empty())
                return sourceDone;
            return headReady();
        });
        digestWaiting = false;
        if (threadFailure) {
            lock.unlock();
            stop();
            joinAll();
            std::rethrow_exception(threadFailure);
        }
        if (outputs.empty()) {
            lock.unlock();
            joinAll();
            return sourceOutcome;
        }
        Output& head = outputs.front();
        if (head.blocks.empty()) { // the batch is fed
            outputs.pop_front();
            ++headSequence;
            windowMade.notify_one();
            if (readersWaiting > 0)
                roomMade.notify_all(); // the next batch may now take its half
            continue;
        }
        for (std::unique_ptr<Block>& block : head.blocks)
            taken.push_back(std::move(block));
        head.blocks.clear();
        lock.unlock();
        bool going = true;
        walk::Outcome stopped;
        try {
            for (std::unique_ptr<Block>& block : taken) {
                going = going && feed(*block, sink, stopped);
                // Each block goes back once fed, so that the reader refills
                // while the digest takes the rest.
                const std::lock_guard<std::mutex> relock(mutex);
                giveBack(std::move(block));
            }
        } catch (...) {
            stop();
            joinAll();
            throw;
        }
        taken.clear();
        lock.lock();
        if (!going) {
            lock.unlock();
            stop();
            joinAll();
            return stopped;
        }
    }
}

} // namespace kelvane::feed
