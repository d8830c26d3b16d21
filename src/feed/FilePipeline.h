#pragma once

#include "FileBatches.h"
#include "OrderedWindow.h"
#include "Queue.h"
#include "ReadingTurns.h"
#include "ThreadBudget.h"
#include "Threads.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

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
    // worker: 1 to threads, so that each worker may keep a state of its own;
    // turn: the job's turn at reading its device, in the jobs' order.
    // Returns the bytes that it read.
    using Work = std::function<std::uint64_t(Job& job, unsigned worker, ReadingTurns::Turn& turn)>;
    using Write = std::function<void(Job& job)>;
    // Which worker (1, 2, ...) took which batch: a test's view of the spread.
    using BatchTaken = std::function<void(std::uint64_t sequence, unsigned worker)>;

    // turns: how many workers read from one device at once.
    FilePipeline(ThreadBudget& budget, unsigned threads, TurnRule turns = {},
                 BatchTaken taken = nullptr)
        : budget(budget), turns(turns), threadCount(threads < 1 ? 1 : threads),
          queue(BatchesPerThread * threadCount), window(BatchesAheadPerThread * threadCount),
          taken(std::move(taken)) {}
    ~FilePipeline() { cancel(); }
    FilePipeline(const FilePipeline&) = delete;
    FilePipeline& operator=(const FilePipeline&) = delete;

    // Runs once: returns when every job is written.
    void run(const Produce& produce, const Work& work, const Write& write) {
        this->work = &work;
        producer.start([this, &produce] { produceAll(produce); });
        while (std::unique_ptr<Batch<Job>> batch = window.take()) {
            for (std::size_t i = 0; i < batch->done; ++i)
                write(batch->jobs[i]);
            if (batch->done < batch->jobs.size())
                break;
        }
        cancel();
        joinAll();
    }

    // The most batches that waited for a worker at once.
    std::size_t queueHighWater() const { return queue.highWater(); }
    // The most workers that read from the device identity at once.
    unsigned readersHighWater(std::uint64_t identity) const { return turns.highWater(identity); }

private:
    // Whatever way a thread ends, the last one to end closes the window: the
    // writer then takes what is left and stops at the first batch missing.
    class Leaving {
    public:
        explicit Leaving(FilePipeline& pipeline) : pipeline(pipeline) {}
        ~Leaving() {
            if (--pipeline.live == 0)
                pipeline.window.close();
        }
        Leaving(const Leaving&) = delete;
        Leaving& operator=(const Leaving&) = delete;

    private:
        FilePipeline& pipeline;
    };

    void produceAll(const Produce& produce) {
        const Leaving leaving(*this);
        BatchCutter<Job> batches(
            queue, [this] { return lastRead.load(std::memory_order_relaxed); },
            [this] { startWorker(); });
        produce(batches);
        batches.flush();
        queue.close();
    }

    // On the producer's thread alone.
    void startWorker() {
        if (started >= threadCount || budget.take(1) == 0)
            return;
        ++live;
        const unsigned index = ++started;
        try {
            workers.start([this, index] { doBatches(index); });
        } catch (...) {
            budget.giveBack(1);
            --live; // the producer is still live
            --started;
            throw;
        }
    }

    void doBatches(unsigned index) {
        const Leaving leaving(*this);
        const ThreadGiven given(budget);
        while (std::unique_ptr<Batch<Job>> batch = queue.pop()) {
            if (taken)
                taken(batch->sequence, index);
            const std::exception_ptr failure = doJobs(*batch, index);
            if (!window.put(batch->sequence, batch) || failure) {
                if (failure)
                    std::rethrow_exception(failure);
                return;
            }
        }
    }

    // Once stopping, the batches still queued go on with none done, so that
    // the writer finds each in its place. A job that throws ends its batch:
    // the failure is thrown once the batch is handed on.
    std::exception_ptr doJobs(Batch<Job>& batch, unsigned index) {
        try {
            for (std::size_t i = 0; i < batch.jobs.size(); ++i) {
                if (stopping)
                    return nullptr;
                ReadingTurns::Turn turn(turns, batch.firstJob + i);
                noteRead((*work)(batch.jobs[i], index, turn));
                ++batch.done;
            }
        } catch (...) {
            stop();
            return std::current_exception();
        }
        return nullptr;
    }

    // Stored only when it changes: every worker would otherwise write the
    // line that the producer reads at every file.
    void noteRead(std::uint64_t bytes) {
        if (lastRead.load(std::memory_order_relaxed) != bytes)
            lastRead.store(bytes, std::memory_order_relaxed);
    }

    // A thread failed: nothing more is produced or done, what is queued
    // passes on undone.
    void stop() {
        stopping = true;
        queue.close();
    }

    // A job not done never tells its disk: the turns are cancelled too, so
    // that no worker waits behind it.
    void cancel() {
        stop();
        queue.cancel();
        window.cancel();
        turns.cancel();
    }

    // Every thread, the producer first (it starts the workers); then the
    // first failure of any, rethrown.
    void joinAll() {
        std::exception_ptr failure;
        try {
            producer.join();
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            workers.join();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    // A worker's thread, given back to the budget when the worker ends.
    class ThreadGiven {
    public:
        explicit ThreadGiven(ThreadBudget& budget) : budget(budget) {}
        ~ThreadGiven() { budget.giveBack(1); }
        ThreadGiven(const ThreadGiven&) = delete;
        ThreadGiven& operator=(const ThreadGiven&) = delete;

    private:
        ThreadBudget& budget;
    };

    ThreadBudget& budget;
    ReadingTurns turns;
    const unsigned threadCount;
    Queue<Batch<Job>> queue;
    OrderedWindow<Batch<Job>> window;
    const BatchTaken taken;
    const Work* work = nullptr;
    std::atomic<bool> stopping{false};
    // Until a file is read, each counts as large enough for a batch of its own.
    alignas(64) std::atomic<std::uint64_t> lastRead{ListedBytesPerBatch};
    std::atomic<unsigned> live{1};        // the producer and the workers it started
    unsigned started = 0;                 // workers, counted by the producer
    Threads workers{[this] { stop(); }};  // started by the producer alone
    Threads producer{[this] { stop(); }}; // joined first: it starts the workers
};

} // namespace kelvane::feed
