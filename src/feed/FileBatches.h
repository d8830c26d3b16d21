#pragma once

#include "FeedLimits.h"
#include "Queue.h"
#include "SystemListing.h"
#include "Walk.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Files that each get their own digests, as they travel in numbered batches
// from the operands, a walk or a sums file to the threads that hash them.
namespace kelvane::feed {

// How a file that travels in a batch is read.
enum class Origin {
    Named,       // given by the user or a sums file: read to its end, "-" standard input
    Walked,      // met in a walk: read as the folder digest reads it
    Failed,      // failed in the walk: never opened, its failure is its result
    AlreadyRead, // a "-" after the first: standard input is at its end already
};

// A file as the operands or a walk give it.
struct FileEntry {
    std::string path;  // as opened
    std::string shown; // the operand as typed, then the names below it as the walk joined them
    std::string start; // the operand that it came from, as typed
    Origin origin = Origin::Named;
    walk::Outcome failure; // Failed: why, its path as shown
};

template <class Job> struct Batch {
    std::uint64_t sequence = 0;
    std::uint64_t firstJob = 0; // the place of jobs[0] among all jobs
    std::vector<Job> jobs;
    // Jobs with their result, from the first: fewer than all only when the
    // work stopped on a failure.
    std::size_t done = 0;
};

// The size of a file whose listing does not give it (POSIX lists none).
constexpr std::uint64_t UnknownSize = ~std::uint64_t{0};

// Cuts the jobs that it is given into numbered batches of FilesPerBatch
// files or ListedBytesPerBatch bytes and hands them to a queue, waiting for
// room. A file of unknown size counts as large as the last file read: at
// first, and where files are large, each travels alone and so spreads over
// the workers; where they are small they travel together, and each
// hand-over serves many.
template <class Job> class BatchCutter {
public:
    using BatchQueue = Queue<Batch<Job>>;
    // lastRead: the bytes of the file read last; sent: called after each
    // batch that the queue took.
    BatchCutter(BatchQueue& queue, std::function<std::uint64_t()> lastRead,
                std::function<void()> sent)
        : queue(queue), lastRead(std::move(lastRead)), sent(std::move(sent)), batch(fresh()) {}

    // False once the queue refused a batch: the work is stopping.
    bool add(Job job, std::uint64_t size) {
        batch->jobs.push_back(std::move(job));
        bytes += size == UnknownSize ? lastRead() : size;
        if (batch->jobs.size() < FilesPerBatch && bytes < ListedBytesPerBatch)
            return true;
        return flush();
    }

    // Sends job in a batch of its own.
    bool addAlone(Job job) {
        if (!flush())
            return false;
        batch->jobs.push_back(std::move(job));
        return flush();
    }

    // Sends what it holds: at the end, and wherever the jobs after it may be
    // long in coming.
    bool flush() {
        if (batch->jobs.empty())
            return true;
        batch->sequence = next;
        batch->firstJob = jobs;
        const std::size_t count = batch->jobs.size();
        if (!queue.push(batch))
            return false;
        ++next;
        jobs += count;
        bytes = 0;
        batch = fresh();
        sent();
        return true;
    }

private:
    // Jobs are moved into it, never moved again as it grows.
    static std::unique_ptr<Batch<Job>> fresh() {
        auto made = std::make_unique<Batch<Job>>();
        made->jobs.reserve(FilesPerBatch);
        return made;
    }

    BatchQueue& queue;
    const std::function<std::uint64_t()> lastRead;
    const std::function<void()> sent;
    std::unique_ptr<Batch<Job>> batch;
    std::uint64_t bytes = 0;
    std::uint64_t next = 0;
    std::uint64_t jobs = 0; // in the batches sent
};

// Standard input is read once, by the first "-" of a run: the ones after it
// find it at its end.
class StandardInput {
public:
    Origin originOf(const std::string& name) {
        if (name != "-")
            return Origin::Named;
        if (read)
            return Origin::AlreadyRead;
        read = true;
        return Origin::Named;
    }

private:
    bool read = false;
};

// A file that the user or a sums file named, opened at path.
FileEntry namedEntry(const std::string& name, const std::string& path, StandardInput& input);

// Adds a file that the user or a sums file named. Standard input may be long
// in coming: it travels alone, so that it holds back no file before it.
template <class Job> bool addNamed(BatchCutter<Job>& batches, const std::string& name, Job job) {
    if (name == "-")
        return batches.addAlone(std::move(job));
    return batches.add(std::move(job), UnknownSize);
}

// Adds every file of the folder that the user typed, in the order of its
// recursive folder digest, and every failure of its walk in its place.
// Returns the walk's outcome, its start as typed: Stopped once add refused.
template <class Job>
walk::Outcome addWalk(platform::SystemListing& listing, const std::string& typed,
                      BatchCutter<Job>& batches) {
    const platform::WalkStart start(typed);
    return start.shown(walk::walkDirectory(
        listing, start.path(), true,
        [&](const std::string& path, std::uint64_t size) {
            FileEntry entry{path, start.shownPath(path), typed, Origin::Walked, {}};
            if (batches.add(Job(std::move(entry)), listing.listsSizes() ? size : UnknownSize))
                return walk::Outcome{};
            return walk::Outcome{walk::Failure::Stopped, path, 0};
        },
        [&](const walk::Outcome& failure) {
            const walk::Outcome shown = start.shown(failure);
            return batches.add(
                Job(FileEntry{failure.path, shown.path, typed, Origin::Failed, shown}), 0);
        }));
}

// Adds the files of each operand: a folder's as addWalk does, anything else
// as a named file. False once add refused.
template <class Job>
bool addOperands(const std::vector<std::string>& operands, BatchCutter<Job>& batches) {
    platform::SystemListing listing;
    StandardInput input;
    for (const std::string& operand : operands) {
        if (operand == "-" || !listing.isDirectory(operand)) {
            if (!addNamed(batches, operand, Job(namedEntry(operand, operand, input))))
                return false;
        } else if (addWalk(listing, operand, batches).failure == walk::Failure::Stopped) {
            return false;
        }
    }
    return true;
}

} // namespace kelvane::feed
