#include "ReadAhead.h"

#include "SystemFile.h"

#include <cstdint>

namespace kelvane::cli {

namespace {

// A file up to this size is read with one call into a buffer of its own;
// a larger one is read in blocks of this size as the digest takes them.
constexpr std::size_t BlockSize = 128 * 1024;
// Bounds the blocks waiting for the digest whatever the files' sizes.
// A reader held back waits until half of it is free, so that it is woken
// once per half of the buffer rather than once per block.
constexpr std::size_t BufferLimit = 1024 * 1024;
// Files that travel together from the finder to a reader and to the digest.
constexpr std::size_t BatchSize = 16;
// How many batches the finding of files runs ahead of the digest.
constexpr std::size_t BatchWindow = 16;

} // namespace

ReadAhead::ReadAhead(unsigned readers, bool namedFiles, Counters& counters)
    : readerCount(readers < 1 ? 1 : readers), namedFiles(namedFiles), counters(counters) {}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wakeAll();
    for (std::thread& thread : threads)
        thread.join();
}

bool ReadAhead::isHead(const File& file) const {
    const Batch& head = *batches.front();
    return head.fed < head.count && &head.files[head.fed] == &file;
}

bool ReadAhead::mayBuffer(const File& file) const {
    // The file being fed may go on within a limit of its own whatever the
    // others hold, or the digest could wait for ever.
    return bufferedBytes < BufferLimit || (file.buffered < BufferLimit && isHead(file));
}

bool ReadAhead::hasRoom(const File& file) const {
    return bufferedBytes <= BufferLimit / 2 || (file.buffered <= BufferLimit / 2 && isHead(file));
}

bool ReadAhead::headReady() const {
    const Batch& head = *batches.front();
    if (head.fed < head.published)
        return true;
    return head.fed < head.count && !head.files[head.fed].blocks.empty();
}

// Whole blocks are kept for reuse; the short ones of small files are as
// cheap to allocate as to keep.
std::vector<char> ReadAhead::freeBlock(std::size_t size) {
    if (size != BlockSize || spare.empty())
        return std::vector<char>(size);
    std::vector<char> block = std::move(spare.back());
    spare.pop_back();
    return block;
}

void ReadAhead::recycle(std::vector<char>&& block) {
    if (block.capacity() == BlockSize && spare.size() < 2 * BufferLimit / BlockSize) {
        block.resize(BlockSize);
        spare.push_back(std::move(block));
    }
}

void ReadAhead::wakeAll() {
    fileAdded.notify_all();
    roomMade.notify_all();
    dataAdded.notify_all();
}

std::unique_ptr<ReadAhead::Batch> ReadAhead::emptyBatch() {
    std::unique_ptr<Batch> batch;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!spareBatches.empty()) {
            batch = std::move(spareBatches.back());
            spareBatches.pop_back();
        }
    }
    if (!batch) {
        batch = std::make_unique<Batch>();
        batch->files.resize(BatchSize);
    }
    batch->count = batch->fed = batch->published = 0;
    return batch;
}

// Hands a batch to the readers, once the window has room for it.
void ReadAhead::send(std::unique_ptr<Batch>& batch) {
    std::unique_lock<std::mutex> lock(mutex);
    if (batches.size() >= BatchWindow) {
        // Woken again only when half the window is free, not at every batch.
        finderWaiting = true;
        roomMade.wait(lock, [&] { return stopping || batches.size() <= BatchWindow / 2; });
        finderWaiting = false;
    }
    if (stopping)
        return;
    unclaimed.push_back(batch.get());
    batches.push_back(std::move(batch));
    lock.unlock();
    fileAdded.notify_one();
}

void ReadAhead::find(const Source& source) {
    std::unique_ptr<Batch> batch = emptyBatch();
    walk::Outcome outcome = source([&](const std::string& path) -> walk::Outcome {
        batch->files[batch->count++].path = path;
        if (batch->count < BatchSize)
            return {};
        send(batch);
        if (batch) // kept: the digest stopped
            return {walk::Failure::Stopped, path, 0};
        batch = emptyBatch();
        return {};
    });
    if (batch->count > 0)
        send(batch);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        sourceDone = true;
        sourceOutcome = outcome;
    }
    wakeAll();
}

void ReadAhead::read() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        fileAdded.wait(lock, [&] { return stopping || !unclaimed.empty() || sourceDone; });
        if (stopping || unclaimed.empty())
            return;
        Batch& batch = *unclaimed.front();
        unclaimed.pop_front();
        lock.unlock();
        readBatch(batch, lock);
    }
}

// Lets the digest take the batch's files up to upTo; called with the lock held.
void ReadAhead::publish(Batch& batch, std::size_t upTo) {
    for (std::size_t i = batch.published; i < upTo; ++i)
        batch.files[i].finished = true;
    batch.published = upTo;
    dataAdded.notify_one();
}

// Called without the lock, returns with it held. Small files are read
// without the lock and handed over together; a large file or a pipe is
// handed over block by block as it is read.
void ReadAhead::readBatch(Batch& batch, std::unique_lock<std::mutex>& lock) {
    for (std::size_t i = 0; i < batch.count; ++i) {
        File& file = batch.files[i];
        platform::SystemFile opened;
        if (const int error = opened.open(file.path, namedFiles ? platform::Opening::Named
                                                                : platform::Opening::Walked)) {
            file.outcome = {walk::Failure::CannotOpen, file.path, error};
            continue;
        }
        if (opened.isRegular() && opened.size() <= BlockSize) {
            file.outcome = readWhole(file, opened);
            continue;
        }
        // Named by the user, a pipe is read to its end; met in a folder, never.
        const bool untilEnd = !opened.isRegular();
        if (untilEnd && !namedFiles) {
            file.outcome = {walk::Failure::NotAFile, file.path, 0};
            continue;
        }
        lock.lock();
        publish(batch, i);
        file.outcome = stream(file, opened, untilEnd, lock);
        if (stopping)
            return;
        publish(batch, i + 1);
        lock.unlock();
    }
    lock.lock();
    publish(batch, batch.count);
}

walk::Outcome ReadAhead::readWhole(File& file, platform::SystemFile& opened) {
    file.whole.resize(static_cast<std::size_t>(opened.size()));
    std::size_t done = 0;
    while (done < file.whole.size()) {
        std::size_t got = 0;
        const int error = opened.read(file.whole.data() + done, file.whole.size() - done, got);
        if (error)
            return {walk::Failure::CannotRead, file.path, error};
        if (got == 0)
            return {walk::Failure::EndedEarly, file.path, 0};
        done += got;
    }
    return {};
}

// Called and returning with the lock held; reads without it.
walk::Outcome ReadAhead::stream(File& file, platform::SystemFile& opened, bool untilEnd,
                                std::unique_lock<std::mutex>& lock) {
    const std::string& path = file.path;
    std::uint64_t left = untilEnd ? UINT64_MAX : opened.size();
    while (left > 0) {
        if (!mayBuffer(file)) {
            dataAdded.notify_one(); // what is buffered frees the room once fed
            ++readersWaiting;
            roomMade.wait(lock, [&] { return stopping || hasRoom(file); });
            --readersWaiting;
        }
        if (stopping)
            return {walk::Failure::Stopped, path, 0};
        std::vector<char> block =
            freeBlock(left < BlockSize ? static_cast<std::size_t>(left) : BlockSize);
        lock.unlock();
        std::size_t got = 0;
        const int readError = opened.read(block.data(), block.size(), got);
        lock.lock();
        if (readError || got == 0) {
            recycle(std::move(block));
            if (!readError && untilEnd)
                return {};
            return readError ? walk::Outcome{walk::Failure::CannotRead, path, readError}
                             : walk::Outcome{walk::Failure::EndedEarly, path, 0};
        }
        block.resize(got);
        left -= got;
        bufferedBytes += got;
        file.buffered += got;
        file.blocks.push_back(std::move(block));
        if (isHead(file))
            dataAdded.notify_one();
    }
    return {};
}

walk::Outcome ReadAhead::run(const Source& source, DigestSet& digests) {
    threads.emplace_back([this, &source] { find(source); });
    for (unsigned i = 0; i < readerCount; ++i)
        threads.emplace_back([this] { read(); });
    std::vector<std::vector<char>> taken;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        dataAdded.wait(lock, [&] { return batches.empty() ? sourceDone : headReady(); });
        if (batches.empty())
            return sourceOutcome;
        // Everything ready at the head is taken at one go and fed without
        // the lock: the files handed over, and the blocks of the one being read.
        Batch& head = *batches.front();
        const std::size_t first = head.fed;
        const std::size_t end = head.published;
        File* reading = end < head.count ? &head.files[end] : nullptr;
        if (end == first && reading) {
            for (std::vector<char>& block : reading->blocks)
                taken.push_back(std::move(block));
            reading->blocks.clear();
            bufferedBytes -= reading->buffered;
            reading->buffered = 0;
            if (readersWaiting > 0)
                roomMade.notify_all();
        }
        lock.unlock();
        std::uint64_t bytes = 0;
        for (std::size_t i = first; i < end; ++i) {
            File& file = head.files[i];
            if (!file.outcome.ok())
                return file.outcome;
            digests.update(file.whole.data(), file.whole.size());
            bytes += file.whole.size();
            for (const std::vector<char>& block : file.blocks) {
                digests.update(block.data(), block.size());
                bytes += block.size();
            }
        }
        for (const std::vector<char>& block : taken) {
            digests.update(block.data(), block.size());
            bytes += block.size();
        }
        counters.bytes += bytes;
        counters.files += end - first;
        lock.lock();
        for (std::vector<char>& block : taken)
            recycle(std::move(block));
        taken.clear();
        for (std::size_t i = first; i < end; ++i) {
            File& file = head.files[i];
            bufferedBytes -= file.buffered;
            file.buffered = 0;
            for (std::vector<char>& block : file.blocks)
                recycle(std::move(block));
            file.blocks.clear();
            file.finished = false;
            file.outcome = {};
        }
        head.fed = end;
        if (head.fed == head.count && head.published == head.count) {
            spareBatches.push_back(std::move(batches.front()));
            batches.pop_front();
            if (finderWaiting && batches.size() <= BatchWindow / 2)
                roomMade.notify_all();
        }
        if (readersWaiting > 0)
            roomMade.notify_all();
    }
}

} // namespace kelvane::cli
