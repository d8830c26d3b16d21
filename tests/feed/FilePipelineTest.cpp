// The pipeline of files that each get their own results, over a real tree:
// every file once, in walk order, with the bytes that a plain sequential
// read gives, on 1 to 16 threads; files whose sizes the listing does not
// give spread over the threads; a failure writes what came before it only.
#include "FilePipeline.h"
#include "FailingStarts.h"
#include "ReadFile.h"
#include "SpinningDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

namespace kelvane::feed {
namespace {

const FileRule Walked{platform::Opening::Walked, Reading::SizeAtOpening, false};
using test::OnASpinningDisk;
using test::SpinningDisk;

struct Job {
    explicit Job(FileEntry entry) : entry(std::move(entry)) {}

    FileEntry entry;
    std::string bytes;
    walk::Outcome outcome;
};

class FilePipelineTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::path(::testing::TempDir()) /
               ("file-pipeline-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void file(const std::string& name, std::size_t size) {
        const std::filesystem::path path = root / name;
        std::filesystem::create_directories(path.parent_path());
        std::string content(size, '\0');
        for (char& c : content)
            c = static_cast<char>(bytes());
        std::ofstream(path, std::ios::binary) << content;
    }

    // Files of mixed sizes, several batches of every kind: full by count,
    // full by bytes, and cut by the end of the walk.
    void mixedTree() {
        const std::size_t sizes[] = {0,
                                     1,
                                     4095,
                                     ListedBytesPerBatch - 1,
                                     ListedBytesPerBatch,
                                     ListedBytesPerBatch + 1,
                                     BlockSize + 1};
        std::size_t n = 0;
        for (const std::size_t size : sizes)
            file("large/f" + std::to_string(n++), size);
        for (std::size_t i = 0; i < 3 * FilesPerBatch + 5; ++i)
            file("small/" + std::to_string(i % 3) + "/s" + std::to_string(n++), i % 300);
    }

    // Cuts the walk of the tree into batches.
    FilePipeline<Job>::Produce walkOfTheTree() const {
        return [this](BatchCutter<Job>& batches) {
            platform::SystemListing listing;
            addWalk(listing, root.string(), batches);
        };
    }

    // The walk's files and their bytes, read one after another.
    std::vector<std::pair<std::string, std::string>> sequential() {
        platform::SystemListing listing;
        std::vector<std::pair<std::string, std::string>> files;
        walk::walkDirectory(listing, root.string(), true, [&](const std::string& path, auto) {
            std::ifstream in(path, std::ios::binary);
            files.emplace_back(path, std::string(std::istreambuf_iterator<char>(in), {}));
            return walk::Outcome{};
        });
        return files;
    }

    std::filesystem::path root;
    std::mt19937 bytes{28};
};

// Each worker's reader, made by that worker alone.
class Readers {
public:
    explicit Readers(unsigned threads) : readers(threads + 1) {}
    std::uint64_t read(Job& job, unsigned worker, ReadingTurns::Turn& turn) {
        if (!readers[worker])
            readers[worker] = std::make_unique<DirectReader>();
        job.outcome = readers[worker]->read(
            job.entry.path, Walked,
            [&](const Piece& piece) {
                job.bytes.append(piece.data, piece.length);
                return Flow::Go;
            },
            &turn);
        return job.bytes.size();
    }

private:
    std::vector<std::unique_ptr<DirectReader>> readers;
};

TEST_F(FilePipelineTree, EveryFileOnceInWalkOrderWithItsBytes) {
    mixedTree();
    const auto expected = sequential();
    for (const unsigned threads : {1u, 2u, 3u, 8u, 16u}) {
        SCOPED_TRACE(threads);
        ThreadBudget budget(threads);
        Readers readers(threads);
        std::atomic<unsigned> working{0};
        std::atomic<unsigned> mostWorking{0};
        std::mutex seenMutex;
        std::set<unsigned> workers;
        FilePipeline<Job> pipeline(budget, threads, {}, [&](std::uint64_t, unsigned worker) {
            const std::lock_guard<std::mutex> lock(seenMutex);
            workers.insert(worker);
        });
        std::vector<std::pair<std::string, std::string>> written;
        pipeline.run(
            [&](BatchCutter<Job>& batches) {
                platform::SystemListing listing;
                addWalk(listing, root.string(), batches);
            },
            [&](Job& job, unsigned worker, ReadingTurns::Turn& turn) {
                const unsigned now = ++working;
                unsigned most = mostWorking.load();
                while (now > most && !mostWorking.compare_exchange_weak(most, now)) {
                }
                const std::uint64_t bytes = readers.read(job, worker, turn);
                --working;
                return bytes;
            },
            [&](Job& job) {
                EXPECT_TRUE(job.outcome.ok()) << job.entry.path;
                written.emplace_back(job.entry.shown, std::move(job.bytes));
            });
        EXPECT_EQ(written, expected);
        EXPECT_LE(mostWorking.load(), threads);
        EXPECT_LE(workers.size(), threads);
        EXPECT_LE(pipeline.queueHighWater(), BatchesPerThread * threads);
    }
}

// POSIX lists no sizes: files that fill a batch each must still reach
// min(their number, threads) workers. Each job waits until that many
// workers took a batch, so none is read before all are handed out.
TEST_F(FilePipelineTree, FilesOfUnknownSizeSpreadOverTheThreads) {
    constexpr unsigned Files = 4;
    for (unsigned i = 0; i < Files; ++i)
        file("big" + std::to_string(i), ListedBytesPerBatch);
    for (const unsigned threads : {2u, 4u, 16u}) {
        SCOPED_TRACE(threads);
        const std::size_t spread = std::min(Files, threads);
        ThreadBudget budget(threads);
        Readers readers(threads);
        std::mutex mutex;
        std::condition_variable tookOne;
        std::set<unsigned> workers;
        FilePipeline<Job> pipeline(budget, threads, {}, [&](std::uint64_t, unsigned worker) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                workers.insert(worker);
            }
            tookOne.notify_all();
        });
        std::size_t written = 0;
        pipeline.run(
            [&](BatchCutter<Job>& batches) {
                platform::SystemListing listing;
                addWalk(listing, root.string(), batches);
            },
            [&](Job& job, unsigned worker, ReadingTurns::Turn& turn) {
                std::unique_lock<std::mutex> lock(mutex);
                // The limit only ends a run that would hang.
                tookOne.wait_for(lock, std::chrono::seconds(60),
                                 [&] { return workers.size() >= spread; });
                lock.unlock();
                return readers.read(job, worker, turn);
            },
            [&](Job&) { ++written; });
        EXPECT_EQ(written, Files);
        EXPECT_EQ(workers.size(), spread);
    }
}

// From a disk that spins one worker at a time reads, the files in the
// jobs' order, on any number of threads.
TEST_F(FilePipelineTree, ASpinningDiskIsReadByOneWorkerAtATime) {
    mixedTree();
    const auto expected = sequential();
    for (const unsigned threads : {1u, 2u, 8u, 16u}) {
        SCOPED_TRACE(threads);
        ThreadBudget budget(threads);
        Readers readers(threads);
        FilePipeline<Job> pipeline(budget, threads, OnASpinningDisk);
        std::vector<std::pair<std::string, std::string>> written;
        pipeline.run(
            walkOfTheTree(),
            [&](Job& job, unsigned worker, ReadingTurns::Turn& turn) {
                return readers.read(job, worker, turn);
            },
            [&](Job& job) { written.emplace_back(job.entry.shown, std::move(job.bytes)); });
        EXPECT_EQ(written, expected);
        EXPECT_EQ(pipeline.readersHighWater(SpinningDisk), 1u);
    }
}

// A worker that fails stops the work: the jobs before the first one not
// done are written, none after it, and run throws the failure.
TEST_F(FilePipelineTree, AFailureWritesWhatCameBeforeItThenThrows) {
    mixedTree();
    const auto expected = sequential();
    const std::size_t failing = FilesPerBatch + 7;
    for (const auto& [threads, turns] :
         {std::pair{1u, TurnRule{}}, std::pair{4u, TurnRule{}}, std::pair{16u, TurnRule{}},
          std::pair{4u, OnASpinningDisk}, std::pair{16u, OnASpinningDisk}}) {
        SCOPED_TRACE(testing::Message()
                     << threads << " threads, " << turns.readers
                     << (turns.answer == test::spinningDisk ? " on a spinning disk" : ""));
        ThreadBudget budget(threads);
        Readers readers(threads);
        FilePipeline<Job> pipeline(budget, threads, turns);
        std::vector<std::string> written;
        EXPECT_THROW(pipeline.run(
                         [&](BatchCutter<Job>& batches) {
                             platform::SystemListing listing;
                             addWalk(listing, root.string(), batches);
                         },
                         [&](Job& job, unsigned worker, ReadingTurns::Turn& turn) {
                             if (job.entry.shown == expected[failing].first)
                                 throw std::system_error(EAGAIN, std::generic_category());
                             return readers.read(job, worker, turn);
                         },
                         [&](Job& job) { written.push_back(job.entry.shown); }),
                     std::system_error);
        ASSERT_LE(written.size(), failing);
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i], expected[i].first);
        if (threads == 1) {
            EXPECT_EQ(written.size(), failing);
        }
    }
}

// A worker that cannot be started stops the work as a failing one does.
TEST_F(FilePipelineTree, AThreadThatCannotStartWritesWhatCameBeforeIt) {
    mixedTree();
    const auto expected = sequential();
    for (const int allowed : {0, 1, 3}) {
        SCOPED_TRACE(allowed);
        ThreadBudget budget(8);
        Readers readers(8);
        FilePipeline<Job> pipeline(budget, 8);
        std::vector<std::string> written;
        const FailingStarts failing(allowed);
        EXPECT_THROW(pipeline.run(
                         [&](BatchCutter<Job>& batches) {
                             platform::SystemListing listing;
                             addWalk(listing, root.string(), batches);
                         },
                         [&](Job& job, unsigned worker, ReadingTurns::Turn& turn) {
                             return readers.read(job, worker, turn);
                         },
                         [&](Job& job) { written.push_back(job.entry.shown); }),
                     std::system_error);
        ASSERT_LT(written.size(), expected.size());
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i], expected[i].first);
    }
}

// The threads that the budget has: a pipeline asked for more takes no more.
TEST_F(FilePipelineTree, WorkersComeFromTheBudget) {
    mixedTree();
    ThreadBudget budget(3);
    const ThreadLease elsewhere(budget, 1);
    Readers readers(8);
    std::mutex mutex;
    std::set<unsigned> workers;
    FilePipeline<Job> pipeline(budget, 8, {}, [&](std::uint64_t, unsigned worker) {
        const std::lock_guard<std::mutex> lock(mutex);
        workers.insert(worker);
    });
    std::size_t written = 0;
    pipeline.run(
        [&](BatchCutter<Job>& batches) {
            platform::SystemListing listing;
            addWalk(listing, root.string(), batches);
        },
        [&](Job& job, unsigned worker, ReadingTurns::Turn& turn) {
            return readers.read(job, worker, turn);
        },
        [&](Job&) { ++written; });
    EXPECT_EQ(written, sequential().size());
    EXPECT_LE(workers.size(), 2u);
    EXPECT_EQ(budget.take(3), 2u) << "the workers gave their threads back";
}

// Standard input is read by the first "-" only, and it travels alone.
TEST(StandardInput, IsReadByTheFirstDashOnly) {
    StandardInput input;
    EXPECT_EQ(input.originOf("a"), Origin::Named);
    EXPECT_EQ(input.originOf("-"), Origin::Named);
    EXPECT_EQ(input.originOf("-"), Origin::AlreadyRead);
    EXPECT_EQ(input.originOf("b"), Origin::Named);
}

} // namespace
} // namespace kelvane::feed
