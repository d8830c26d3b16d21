// The read-ahead against real files: every file's bytes reach the sink
// whole, in the source's order, whatever the sizes and however many
// readers race; failures, stops and exceptions end it without a hang.
#include "ReadAhead.h"
#include "SpinningDisk.h"

#include "FailingStarts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>

namespace kelvane::feed {
namespace {

using walk::Failure;
using walk::Outcome;

const FileRule Listed{platform::Opening::Walked, Reading::SizeAtOpening, false};

// What the sink saw of one file.
struct Seen {
    std::string path;
    std::uint64_t size = 0;
    std::string bytes;
    Outcome outcome;
    bool ended = false;
};

class RecordingSink : public Sink {
public:
    Flow begin(const std::string& path, std::uint64_t size) override {
        EXPECT_TRUE(files.empty() || files.back().ended) << path << " begins inside a file";
        files.push_back({path, size, {}, {}, false});
        return Flow::Go;
    }
    Flow bytes(const Piece& piece) override {
        EXPECT_FALSE(files.empty() || files.back().ended) << "bytes outside a file";
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece.block->data()) % 4096, 0u)
            << "a block that is not page-aligned";
        files.back().bytes.append(piece.data, piece.length);
        total += piece.length;
        return stopAfterBytes && total >= stopAfterBytes ? Flow::Stop : Flow::Go;
    }
    Flow end(const Outcome& outcome) override {
        files.back().outcome = outcome;
        files.back().ended = true;
        if (throwAtEnd)
            throw std::runtime_error("sink failed");
        if (refuseEndOf == files.size())
            return Flow::Stop;
        return outcome.ok() ? Flow::Go : Flow::Stop;
    }

    std::vector<Seen> files;
    std::size_t total = 0;
    std::size_t stopAfterBytes = 0;
    std::size_t refuseEndOf = 0; // the number of the file, from 1, whose end it refuses
    bool throwAtEnd = false;
};

class ReadAheadFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::path(::testing::TempDir()) /
               ("read-ahead-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::string file(const std::string& name, std::size_t size) {
        std::string content(size, '\0');
        for (char& c : content)
            c = static_cast<char>(random() >> 5);
        const std::string path = (root / name).string();
        std::ofstream(path, std::ios::binary) << content;
        contents[path] = content;
        return path;
    }

    // mostOnTheDisk: where given, the most readers that read the spinning
    // disk at once.
    static Outcome run(const std::vector<std::string>& paths, unsigned readers, Sink& sink,
                       const TurnRule& turns = {}, unsigned* mostOnTheDisk = nullptr) {
        ReadAhead ahead(readers, Listed, turns);
        const Outcome outcome = ahead.run(
            [&](const ReadAhead::Add& add) {
                for (const std::string& path : paths) {
                    const Outcome outcome = add(path);
                    if (!outcome.ok())
                        return outcome;
                }
                return Outcome{};
            },
            sink);
        if (mostOnTheDisk)
            *mostOnTheDisk = ahead.readersHighWater(test::SpinningDisk);
        return outcome;
    }

    void expectWhole(const std::vector<std::string>& paths, const RecordingSink& sink,
                     unsigned readers) {
        ASSERT_EQ(sink.files.size(), paths.size()) << readers << " readers";
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const Seen& seen = sink.files[i];
            ASSERT_EQ(seen.path, paths[i]) << readers << " readers, file " << i;
            ASSERT_EQ(seen.size, contents[paths[i]].size()) << paths[i];
            ASSERT_TRUE(seen.bytes == contents[paths[i]])
                << readers << " readers: other bytes for " << paths[i];
            ASSERT_TRUE(seen.outcome.ok()) << paths[i];
        }
    }

    std::filesystem::path root;
    std::map<std::string, std::string> contents;
    std::mt19937 random{7};
};

// Sizes on both sides of every limit, in an order that lets later small
// files finish before earlier large ones, and more files than many
// batches and the whole window hold.
TEST_F(ReadAheadFiles, FeedsEveryFileWholeInTheSourcesOrder) {
    const std::size_t sizes[] = {0,
                                 1,
                                 4095,
                                 4097,
                                 BlockSize - 1,
                                 BlockSize,
                                 BlockSize + 1,
                                 2 * BlockSize + 17,
                                 BytesInFlight / 2 + 1,
                                 BytesInFlight - 1,
                                 BytesInFlight + 1,
                                 3 * BytesInFlight + 5};
    std::vector<std::string> paths;
    const std::size_t files = 3 * BatchSize * BatchWindow;
    for (std::size_t i = 0; i < files; ++i) {
        const std::size_t size = i % 7 == 0 ? sizes[(i / 7) % std::size(sizes)] : random() % 9000;
        paths.push_back(file(std::to_string(i), size));
    }
    for (unsigned readers : {1u, 2u, 4u, 16u}) {
        RecordingSink sink;
        ASSERT_TRUE(run(paths, readers, sink).ok()) << readers;
        expectWhole(paths, sink, readers);
    }
}

// From a spinning disk one reader at a time reads, the files in order.
TEST_F(ReadAheadFiles, ASpinningDiskIsReadByOneReaderAtATime) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < 2 * BatchSize * BatchWindow; ++i)
        paths.push_back(file(std::to_string(i), i % 5 == 0 ? BlockSize + 1 : random() % 9000));
    for (unsigned readers : {1u, 2u, 4u, 16u}) {
        RecordingSink sink;
        unsigned most = 0;
        ASSERT_TRUE(run(paths, readers, sink, test::OnASpinningDisk, &most).ok()) << readers;
        expectWhole(paths, sink, readers);
        EXPECT_EQ(most, 1u) << readers;
    }
}

// A digest slower than the readers: they take all the blocks that they may
// and no more. The batch being fed holds HeadBytesAhead, the batches after
// it the rest, however many readers race for them.
TEST_F(ReadAheadFiles, TheReadersHoldNoMoreThanTheirBounds) {
    constexpr std::size_t Head = HeadBytesAhead / BlockSize;
    constexpr std::size_t Later = BlocksInFlight - Head;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < 4 * BatchSize; ++i)
        paths.push_back(file(std::to_string(i), i % 3 == 0 ? BlockSize + 1 : BlockSize / 3));
    for (const unsigned readers : {2u, 4u, 16u}) {
        SCOPED_TRACE(readers);
        ReadAhead ahead(readers, Listed);
        class SlowSink : public RecordingSink {
        public:
            explicit SlowSink(const ReadAhead& ahead) : ahead(ahead) {}
            Flow bytes(const Piece& piece) override {
                // At first until the readers have taken all they may; then a
                // little at every piece, so that they run ahead again.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (total == 0 && !full() && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                return RecordingSink::bytes(piece);
            }
            bool full() const {
                const ReadAhead::HighWater most = ahead.highWater();
                return most.head >= Head && most.later >= Later;
            }

        private:
            const ReadAhead& ahead;
        } sink(ahead);
        ASSERT_TRUE(ahead
                        .run(
                            [&](const ReadAhead::Add& add) {
                                for (const std::string& path : paths)
                                    add(path);
                                return Outcome{};
                            },
                            sink)
                        .ok());
        expectWhole(paths, sink, readers);
        EXPECT_EQ(ahead.highWater().head, Head);
        EXPECT_EQ(ahead.highWater().later, Later);
    }
}

TEST_F(ReadAheadFiles, StopsAtTheFirstFailureInOrder) {
    std::vector<std::string> paths = {file("a", 100), file("b", 3 * BytesInFlight),
                                      (root / "missing").string()};
    for (int i = 0; i < 40; ++i)
        paths.push_back(file("c" + std::to_string(i), 1000));
    for (const TurnRule& turns : {TurnRule{}, test::OnASpinningDisk}) {
        for (unsigned readers : {1u, 2u}) {
            RecordingSink sink;
            const Outcome outcome = run(paths, readers, sink, turns);
            EXPECT_EQ(outcome.failure, Failure::CannotOpen);
            EXPECT_EQ(outcome.path, paths[2]);
            ASSERT_EQ(sink.files.size(), 3u) << "files after the failure were fed";
            EXPECT_TRUE(sink.files[1].bytes == contents[paths[1]]);
        }
    }
}

// The walk is far ahead, waiting for room, when the digest stops.
TEST_F(ReadAheadFiles, AFailureStopsTheWalkAheadOfIt) {
    const std::string small = file("a", 10);
    std::vector<std::string> paths = {(root / "missing").string()};
    paths.insert(paths.end(), 5000, small);
    for (unsigned readers : {1u, 2u}) {
        RecordingSink sink;
        EXPECT_EQ(run(paths, readers, sink).failure, Failure::CannotOpen) << readers;
        EXPECT_EQ(sink.files.size(), 1u) << readers;
    }
}

TEST_F(ReadAheadFiles, ASourceFailureComesAfterItsFiles) {
    const std::string only = file("a", 70000);
    RecordingSink sink;
    ReadAhead ahead(2, Listed);
    const Outcome outcome = ahead.run(
        [&](const ReadAhead::Add& add) {
            add(only);
            return Outcome{Failure::CannotList, root.string(), 13};
        },
        sink);
    EXPECT_EQ(outcome.failure, Failure::CannotList);
    ASSERT_EQ(sink.files.size(), 1u);
    EXPECT_TRUE(sink.files[0].bytes == contents[only]);
}

// A cancel: the sink stops in the middle of a large file, with readers
// waiting for room and the walk waiting for the window.
TEST_F(ReadAheadFiles, ASinkThatStopsEndsEveryThread) {
    std::vector<std::string> paths;
    for (int i = 0; i < 600; ++i)
        paths.push_back(file(std::to_string(i), i % 50 == 0 ? 2 * BytesInFlight : 3000));
    for (const TurnRule& turns : {TurnRule{}, test::OnASpinningDisk}) {
        for (std::size_t stopAt : {std::size_t{1}, BlockSize + 3, 3 * BytesInFlight}) {
            RecordingSink sink;
            sink.stopAfterBytes = stopAt;
            EXPECT_EQ(run(paths, 2, sink, turns).failure, Failure::Stopped) << stopAt;
            EXPECT_LT(sink.total, stopAt + BlockSize) << "fed on after the stop";
        }
    }
}

// Refusing at the end of a good file stops the reading: the file is not
// reported as a failure, nor the stream as complete.
TEST_F(ReadAheadFiles, ASinkThatRefusesAtTheEndOfAGoodFileStops) {
    const std::vector<std::string> paths = {file("a", 5000), file("b", 4097), file("c", 10)};
    for (const std::size_t refused : {1u, 2u, 3u}) {
        RecordingSink sink;
        sink.refuseEndOf = refused;
        EXPECT_EQ(run(paths, 2, sink).failure, Failure::Stopped) << refused;
        EXPECT_EQ(sink.files.size(), refused);
    }
}

TEST_F(ReadAheadFiles, AThreadThatCannotStartIsThrownToTheCaller) {
    const std::vector<std::string> paths(100, file("a", 70000));
    for (const int started : {0, 1, 2}) {
        const FailingStarts failing(started);
        RecordingSink sink;
        EXPECT_THROW(run(paths, 3, sink), std::system_error) << started;
    }
}

TEST_F(ReadAheadFiles, MemoryThatRunsOutInTheWalkIsThrownToTheCaller) {
    const std::string small = file("a", 3000);
    for (unsigned readers : {1u, 4u}) {
        RecordingSink sink;
        ReadAhead ahead(readers, Listed);
        EXPECT_THROW(ahead.run(
                         [&](const ReadAhead::Add& add) -> Outcome {
                             for (int i = 0; i < 1000; ++i)
                                 add(small);
                             throw std::bad_alloc();
                         },
                         sink),
                     std::bad_alloc);
    }
}

TEST_F(ReadAheadFiles, AnExceptionOfTheSinkReachesTheCaller) {
    std::vector<std::string> paths(300, file("a", 5000));
    RecordingSink sink;
    sink.throwAtEnd = true;
    EXPECT_THROW(run(paths, 2, sink), std::runtime_error);
}

TEST_F(ReadAheadFiles, AnEmptySourceFeedsNothing) {
    RecordingSink sink;
    EXPECT_TRUE(run({}, 2, sink).ok());
    EXPECT_TRUE(sink.files.empty());
}

} // namespace
} // namespace kelvane::feed
