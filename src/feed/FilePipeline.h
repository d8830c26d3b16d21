#pragma once

#include "FileBatches.h"
#include "OrderedWindow.h"
#include "Queue.h"
#include "ThreadBudget.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kelvane::feed {

// Files that each get their own digests: a producer thread cuts the jobs
// into batches (BatchCutter), worker threads each take a batch at a time
// from a queue and do its jobs, and the calling thread writes the results
// in the producer's order, each batch as soon as it and every one before it
// are done. A worker is started for each batch sent while fewer than
// threads run and the budget has a thread free; it holds that thread until
// it ends. A batch belongs to one stage at a time: the queue, one worker,
// the window, the writer.
//
// When a thread fails (a thread that cannot be started, memory that runs
// out) the work stops: every job before the first one that is not done is
// written, none after it, and run throws that failure.
template <class Job> class FilePipeline {
public:
    using Produce = std::function<void(BatchCutter<Job>& batches)>;
    // worker: 1 to threads, so that each worker may keep a state of its own.
    // Returns the bytes that it read.
    using Work = std::function<std::uint64_t(Job& job, unsigned worker)>;
    using Write = std::function<void(Job& job)>;
    // Which worker (1, 2, ...) took which batch: a test's view of the spread.
    using BatchTaken = std::function<void(std::uint64_t sequence, unsigned worker)>;

    FilePipeline(ThreadBudget& budget, unsigned threads, BatchTaken taken = nullptr)
        : budget(budget), threadCount(threads < 1 ? 1 : threads),
          queue(BatchesPerThread * threadCount), window(BatchesPerThread * threadCount),
          taken(std::move(taken)), failures(threadCount + 1) {
        workers.reserve(threadCount);
    }
    ~FilePipeline() { end(); }
    FilePipeline(const FilePipeline&) = delete;
    FilePipeline& operator=(const FilePipeline&) = delete;

    // Runs once: returns when every job is written.
    void run(const Produce& produce, const Work& work, const Write& write) {
        this->work = &work;
        producer = std::thread([this, &produce] { runProducer(produce); });
        while (std::unique_ptr<Batch<Job>> batch = window.take()) {
            for (std::size_t i = 0; i < batch->done; ++i)
                write(batch->jobs[i]);
            if (batch->done < batch->jobs.size())
                break;
        }
        end();
        for (const std::exception_ptr& failure : failures) {
            if (failure)
                std::rethrow_exception(failure);
        }
    }

    // The most batches that waited for a worker at once.
    std::size_t queueHighWater() const { return queue.highWater(); }

private:
    void runProducer(const Produce& produce) {
        try {
            BatchCutter<Job> batches(
                queue, [this] { return lastRead.load(std::memory_order_relaxed); },
                [this] { startWorker(); });
            produce(batches);
            batches.flush();
            queue.close();
        } catch (...) {
            fail(0);
        }
        leave();
    }

    void startWorker() {
        if (workers.size() >= threadCount || budget.take(1) == 0)
            return;
        ++live;
        const unsigned index = static_cast<unsigned>(workers.size()) + 1;
        try {
            workers.emplace_back([this, index] { runWorker(index); });
        } catch (...) {
            budget.giveBack(1);
            --live; // the producer is still live
            throw;
        }
    }

    void runWorker(unsigned index) {
        try {
            while (std::unique_ptr<Batch<Job>> batch = queue.pop()) {
                if (taken)
                    taken(batch->sequence, index);
                doJobs(*batch, index);
                if (!window.put(batch->sequence, batch))
                    break;
            }
        } catch (...) {
            fail(index);
        }
        budget.giveBack(1);
        leave();
    }

    // Once stopping, the batches still queued go on with none done, so that
    // the writer finds each in its place.
    void doJobs(Batch<Job>& batch, unsigned index) {
        try {
            for (Job& job : batch.jobs) {
                if (stopping)
                    return;
                noteRead((*work)(job, index));
                ++batch.done;
            }
        } catch (...) {
            fail(index);
        }
    }

    // Stored only when it changes: every worker would otherwise write the
    // line that the producer reads at every file.
    void noteRead(std::uint64_t bytes) {
        if (lastRead.load(std::memory_order_relaxed) != bytes)
            lastRead.store(bytes, std::memory_order_relaxed);
    }

    // Each thread keeps its own failure; run reads them after joining all.
    void fail(unsigned index) {
        if (!failures[index])
            failures[index] = std::current_exception();
        stopping = true;
        queue.close();
    }

    // The last thread to end closes the window: the writer then takes what
    // is left and stops at the first batch missing.
    void leave() {
        if (--live == 0)
            window.close();
    }

    void end() {
        stopping = true;
        queue.cancel();
        window.cancel();
        if (producer.joinable())
            producer.join();
        for (std::thread& worker : workers) {
            if (worker.joinable())
                worker.join();
        }
    }

    ThreadBudget& budget;
    const unsigned threadCount;
    Queue<Batch<Job>> queue;
    OrderedWindow<Batch<Job>> window;
    const BatchTaken taken;
    const Work* work = nullptr;
    std::vector<std::exception_ptr> failures; // the producer's, then each worker's
    std::atomic<bool> stopping{false};
    // Until a file is read, each counts as large enough for a batch of its own.
    alignas(64) std::atomic<std::uint64_t> lastRead{ListedBytesPerBatch};
    std::atomic<unsigned> live{1}; // the producer and the workers it started
    std::thread producer;
    std::vector<std::thread> workers; // appended to by the producer alone
};

} // namespace kelvane::feed
