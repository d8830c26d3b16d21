#include "ReadAhead.h"

#include "SystemFile.h"

#include <cstdint>

namespace kelvane::cli {

namespace {

constexpr std::size_t BlockSize = 64 * 1024;
// Bounds the memory of the read-ahead whatever the files' sizes.
constexpr std::size_t BufferLimit = 4 * 1024 * 1024;
// How far the finding of files runs ahead of the digest.
constexpr std::size_t FileWindow = 256;
// Files that a reader takes at once: handing over each small file on its own
// would cost more in waking threads than in reading it.
constexpr std::size_t Batch = 16;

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

bool ReadAhead::mayBuffer(const File& file) const {
    // The file being fed may go on within a limit of its own whatever the
    // others hold, or the digest could wait for ever.
    return bufferedBytes < BufferLimit ||
           (files.front().get() == &file && file.buffered < BufferLimit);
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
    if (block.capacity() == BlockSize && spare.size() < BufferLimit / BlockSize) {
        block.resize(BlockSize);
        spare.push_back(std::move(block));
    }
}

void ReadAhead::wakeAll() {
    fileAdded.notify_all();
    roomMade.notify_all();
    dataAdded.notify_all();
}

void ReadAhead::find(const Source& source) {
    const walk::Outcome outcome = source([this](const std::string& path) -> walk::Outcome {
        std::unique_lock<std::mutex> lock(mutex);
        if (files.size() >= FileWindow) {
            fileAdded.notify_all(); // the readers have a full window to take
            // Woken again only when half the window is free, not at every file.
            finderWaiting = true;
            roomMade.wait(lock, [&] { return stopping || files.size() <= FileWindow / 2; });
            finderWaiting = false;
        }
        if (stopping)
            return {walk::Failure::Stopped, path, 0};
        files.push_back(std::make_unique<File>());
        files.back()->path = path;
        if (++unclaimed >= Batch) {
            lock.unlock();
            fileAdded.notify_one();
        }
        return {};
    });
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
        fileAdded.wait(lock, [&] {
            return stopping || unclaimed >= Batch || sourceDone ||
                   (unclaimed > 0 && files.size() >= FileWindow);
        });
        if (stopping || unclaimed == 0)
            return;
        std::vector<File*> batch;
        for (const auto& file : files) {
            if (!file->claimed && batch.size() < Batch) {
                file->claimed = true;
                batch.push_back(file.get());
            }
        }
        unclaimed -= batch.size();
        for (File* file : batch) {
            file->outcome = readOne(*file, lock);
            file->finished = true;
        }
        // Once per batch: the digest then feeds all its small files at one go.
        dataAdded.notify_one();
    }
}

// A file of at most one block is read whole without the lock, which is
// taken once to hand it over; returns with the lock held.
walk::Outcome ReadAhead::readSmall(File& file, walk::SystemFile& opened,
                                   std::unique_lock<std::mutex>& lock) {
    std::vector<char> block(static_cast<std::size_t>(opened.size()));
    std::size_t done = 0;
    while (done < block.size()) {
        std::size_t got = 0;
        const int error = opened.read(block.data() + done, block.size() - done, got);
        if (error || got == 0) {
            lock.lock();
            return error ? walk::Outcome{walk::Failure::CannotRead, file.path, error}
                         : walk::Outcome{walk::Failure::EndedEarly, file.path, 0};
        }
        done += got;
    }
    lock.lock();
    if (!block.empty()) {
        bufferedBytes += block.size();
        file.buffered += block.size();
        file.blocks.push_back(std::move(block));
    }
    return {};
}

// Called and returning with the lock held; reads without it.
walk::Outcome ReadAhead::readOne(File& file, std::unique_lock<std::mutex>& lock) {
    const std::string path = file.path;
    lock.unlock();
    walk::SystemFile opened;
    const int error = opened.open(path);
    if (!error && opened.isRegular() && opened.size() <= BlockSize)
        return readSmall(file, opened, lock);
    lock.lock();
    if (error)
        return {walk::Failure::CannotOpen, path, error};
    // Named by the user, a pipe is read to its end; met in a folder, never.
    const bool untilEnd = !opened.isRegular();
    if (untilEnd && !namedFiles)
        return {walk::Failure::NotAFile, path, 0};
    std::uint64_t left = untilEnd ? UINT64_MAX : opened.size();
    while (left > 0) {
        if (!mayBuffer(file)) {
            dataAdded.notify_one(); // what this batch has read so far frees the room
            ++readersWaiting;
            roomMade.wait(lock, [&] { return stopping || mayBuffer(file); });
            --readersWaiting;
        }
        if (stopping)
            return {walk::Failure::Stopped, path, 0};
        std::vector<char> block =
            freeBlock(left < BlockSize ? static_cast<std::size_t>(left) : BlockSize);
        bufferedBytes += block.size();
        file.buffered += block.size();
        lock.unlock();
        std::size_t got = 0;
        const int readError = opened.read(block.data(), block.size(), got);
        lock.lock();
        bufferedBytes -= block.size() - got;
        file.buffered -= block.size() - got;
        if (readError || got == 0) {
            recycle(std::move(block));
            if (!readError && untilEnd)
                return {};
            return readError ? walk::Outcome{walk::Failure::CannotRead, path, readError}
                             : walk::Outcome{walk::Failure::EndedEarly, path, 0};
        }
        block.resize(got);
        left -= got;
        file.blocks.push_back(std::move(block));
        // A large file is fed as it is read.
        if (got == BlockSize && files.front().get() == &file)
            dataAdded.notify_one();
    }
    return {};
}

walk::Outcome ReadAhead::run(const Source& source, DigestSet& digests) {
    threads.emplace_back([this, &source] { find(source); });
    for (unsigned i = 0; i < readerCount; ++i)
        threads.emplace_back([this] { read(); });
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        dataAdded.wait(lock, [&] {
            return (!files.empty() &&
                    (!files.front()->blocks.empty() || files.front()->finished)) ||
                   (files.empty() && sourceDone);
        });
        if (files.empty())
            return sourceOutcome;
        File& head = *files.front();
        if (!head.blocks.empty()) {
            std::vector<char> block = std::move(head.blocks.front());
            head.blocks.pop_front();
            lock.unlock();
            digests.update(block.data(), block.size());
            counters.bytes += block.size();
            lock.lock();
            bufferedBytes -= block.size();
            head.buffered -= block.size();
            recycle(std::move(block));
            if (readersWaiting > 0)
                roomMade.notify_all();
            continue;
        }
        if (!head.outcome.ok())
            return head.outcome;
        ++counters.files;
        files.pop_front();
        if (readersWaiting > 0 || (finderWaiting && files.size() <= FileWindow / 2))
            roomMade.notify_all();
    }
}

} // namespace kelvane::cli
