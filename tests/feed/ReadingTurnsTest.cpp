// Turns at reading a device: the files of a device with a seek penalty are
// read in their order, by no more readers at once than the rule allows,
// while other devices' files go on; told by high-water counts and by the
// order of the turns, never by a clock.
#include "ReadingTurns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace kelvane::feed {
namespace {

using platform::Device;
using platform::SeekPenalty;

const Device SpinningA{true, 1, SeekPenalty::Yes};
const Device SpinningB{true, 2, SeekPenalty::Yes};
const Device SolidState{true, 3, SeekPenalty::No};
const Device Unknown{true, 4, SeekPenalty::Unknown};
const Device NoDevice{};
const Device Devices[] = {SpinningA, SpinningB, SolidState, Unknown, NoDevice};
constexpr std::size_t DeviceCount = std::size(Devices);

// A file's device, or none when its opening failed and it never tells.
struct File {
    std::size_t device;
    bool opens;
};

std::vector<File> seededFiles(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<File> files(count);
    for (File& file : files)
        file = {random() % DeviceCount, random() % 8 != 0};
    return files;
}

// Counts kept by the readers themselves, apart from the part's own: the
// order in which turns came back is the order given only when one reads at
// a time.
struct Record {
    std::atomic<unsigned> reading[DeviceCount] = {};
    std::atomic<unsigned> mostReading[DeviceCount] = {};
    std::atomic<unsigned> turnsGiven[DeviceCount] = {};

    void begin(std::size_t device) {
        const unsigned now = ++reading[device];
        unsigned most = mostReading[device];
        while (now > most && !mostReading[device].compare_exchange_weak(most, now)) {
        }
    }
    void end(std::size_t device) { --reading[device]; }
};

// Readers take runs of files in order, as the read-ahead takes its batches,
// open each, wait for its turn, read a while and let go.
void readAll(ReadingTurns& turns, const std::vector<File>& files, unsigned readers, std::size_t run,
             Record& record, std::vector<unsigned>& rank, std::vector<std::uint64_t>& place) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned r = 0; r < readers; ++r) {
        threads.emplace_back([&] {
            for (;;) {
                const std::size_t first = next.fetch_add(run);
                if (first >= files.size())
                    return;
                for (std::size_t s = first; s < std::min(first + run, files.size()); ++s) {
                    ReadingTurns::Turn turn(turns, s);
                    const File& file = files[s];
                    if (!file.opens)
                        continue;
                    ASSERT_TRUE(turn.wait(Devices[file.device]));
                    rank[s] = record.turnsGiven[file.device]++;
                    place[s] = turn.place();
                    record.begin(file.device);
                    for (int i = 0; i < 20; ++i)
                        std::this_thread::yield();
                    record.end(file.device);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

// Each limited device's files have their turns in sequence order: the k-th
// of them the k-th turn.
template <class Rank>
void expectInOrder(const std::vector<File>& files, const std::vector<Rank>& rank,
                   std::size_t device) {
    unsigned expected = 0;
    for (std::size_t s = 0; s < files.size(); ++s) {
        if (files[s].opens && files[s].device == device) {
            ASSERT_EQ(rank[s], expected++) << "file " << s;
        }
    }
}

TEST(ReadingTurns, ASpinningDiskReadsInOrderWithinItsReaders) {
    constexpr std::size_t FileCount = 400;
    for (const unsigned readers : {1u, 2u, 3u, 4u, 8u, 16u}) {
        for (const unsigned perDevice : {1u, 2u, 3u}) {
            for (const std::size_t run : {std::size_t{1}, std::size_t{5}}) {
                SCOPED_TRACE(testing::Message() << readers << " readers, " << perDevice
                                                << " per device, runs of " << run);
                const std::vector<File> files = seededFiles(FileCount, readers * 31 + perDevice);
                ReadingTurns turns(TurnRule{perDevice, false});
                Record record;
                std::vector<unsigned> rank(FileCount);
                std::vector<std::uint64_t> place(FileCount);
                readAll(turns, files, readers, run, record, rank, place);
                for (const std::size_t limited : {std::size_t{0}, std::size_t{1}}) {
                    expectInOrder(files, place, limited);
                    if (perDevice == 1)
                        expectInOrder(files, rank, limited);
                    EXPECT_LE(record.mostReading[limited], perDevice);
                    EXPECT_LE(turns.highWater(Devices[limited].identity), perDevice);
                    EXPECT_GE(turns.highWater(Devices[limited].identity), 1u);
                }
                // The others are not held, so not counted either.
                EXPECT_EQ(turns.highWater(SolidState.identity), 0u);
                EXPECT_EQ(turns.highWater(Unknown.identity), 0u);
            }
        }
    }
}

// --readers: every identified device is limited, a pipe never.
TEST(ReadingTurns, TheOptionLimitsEveryDevice) {
    for (const unsigned readers : {1u, 4u, 16u}) {
        SCOPED_TRACE(readers);
        constexpr unsigned PerDevice = 2;
        const std::vector<File> files = seededFiles(300, readers);
        ReadingTurns turns(TurnRule{PerDevice, true});
        EXPECT_FALSE(turns.limits(NoDevice));
        Record record;
        std::vector<unsigned> rank(files.size());
        std::vector<std::uint64_t> place(files.size());
        readAll(turns, files, readers, 3, record, rank, place);
        for (std::size_t device = 0; device + 1 < DeviceCount; ++device) {
            expectInOrder(files, place, device);
            EXPECT_LE(record.mostReading[device], PerDevice);
            EXPECT_LE(turns.highWater(Devices[device].identity), PerDevice);
        }
    }
}

TEST(ReadingTurns, WhatTheRuleLimits) {
    const ReadingTurns spinning(TurnRule{1, false});
    EXPECT_TRUE(spinning.limits(SpinningA));
    EXPECT_FALSE(spinning.limits(SolidState));
    EXPECT_FALSE(spinning.limits(Unknown));
    EXPECT_FALSE(spinning.limits(NoDevice));
    const ReadingTurns every(TurnRule{1, true});
    EXPECT_TRUE(every.limits(SolidState));
    EXPECT_TRUE(every.limits(Unknown));
    EXPECT_FALSE(every.limits(NoDevice));
}

// While file 0 reads the one turn of A, file 2 of A waits for it, and files
// of other devices go on at once: here on the same thread, which would
// never come back if they waited.
TEST(ReadingTurns, OtherDevicesGoOnBesideAHeldTurn) {
    ReadingTurns turns(TurnRule{1, false});
    std::optional<ReadingTurns::Turn> first;
    first.emplace(turns, 0);
    ASSERT_TRUE(first->wait(SpinningA));
    std::atomic<bool> firstEnded{false};
    std::atomic<bool> secondOfASawItEnded{false};
    std::thread secondOfA([&] {
        ReadingTurns::Turn turn(turns, 2);
        ASSERT_TRUE(turn.wait(SpinningA));
        secondOfASawItEnded = firstEnded.load();
    });
    {
        ReadingTurns::Turn other(turns, 1);
        ASSERT_TRUE(other.wait(SpinningB));
        ReadingTurns::Turn solid(turns, 3);
        ASSERT_TRUE(solid.wait(SolidState));
        ReadingTurns::Turn unknown(turns, 4);
        ASSERT_TRUE(unknown.wait(Unknown));
    }
    firstEnded = true;
    first.reset();
    secondOfA.join();
    EXPECT_TRUE(secondOfASawItEnded);
    EXPECT_EQ(turns.highWater(SpinningA.identity), 1u);
}

// File 1 of A, with no one reading A, still waits until file 0 has told its
// device, or has ended without telling (it did not open). File 0 tells once
// file 1 is about to wait: were file 1 let through early, it would most often
// see file 0 untold.
TEST(ReadingTurns, AFileWaitsForEveryEarlierOneToTell) {
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "file 0 tells" : "file 0 ends untold");
        ReadingTurns turns(TurnRule{1, false});
        std::atomic<bool> waiting{false};
        std::atomic<bool> zeroTold{false};
        std::atomic<bool> sawItTold{false};
        std::thread later([&] {
            ReadingTurns::Turn turn(turns, 1);
            waiting = true;
            ASSERT_TRUE(turn.wait(SpinningA));
            sawItTold = zeroTold.load();
        });
        while (!waiting)
            std::this_thread::yield();
        for (int i = 0; i < 100; ++i)
            std::this_thread::yield();
        {
            ReadingTurns::Turn zero(turns, 0);
            zeroTold = true;
            if (opens) {
                ASSERT_TRUE(zero.wait(SolidState));
            }
        }
        later.join();
        EXPECT_TRUE(sawItTold);
    }
}

TEST(ReadingTurns, ACancelEndsEveryWait) {
    ReadingTurns turns(TurnRule{1, false});
    std::vector<std::thread> waiting;
    std::atomic<unsigned> refused{0};
    for (std::uint64_t s = 1; s <= 4; ++s) {
        waiting.emplace_back([&, s] {
            ReadingTurns::Turn turn(turns, s);
            if (!turn.wait(s % 2 ? SpinningA : SpinningB))
                ++refused;
        });
    }
    // File 0 never tells: only the cancel lets them go.
    ReadingTurns::Turn zero(turns, 0);
    turns.cancel();
    for (std::thread& thread : waiting)
        thread.join();
    EXPECT_EQ(refused, 4u);
    EXPECT_FALSE(zero.wait(SpinningA));
}

std::atomic<unsigned> answersGiven{0};

Device spinningAnswer(const platform::SystemFile&) {
    ++answersGiven;
    return SpinningA;
}

// The system is asked once for each file system, not for each file: what
// has no file system (here a file not open) is asked every time.
TEST(ReadingTurns, TheAnswerIsAskedOnceForEachFileSystem) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) /
        ("reading-turns-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    answersGiven = 0;
    ReadingTurns turns(TurnRule{1, false, spinningAnswer});
    for (const char* name : {"a", "b", "c"}) {
        const std::string path = (folder / name).string();
        std::ofstream(path) << name;
        platform::SystemFile file;
        ASSERT_EQ(file.open(path, platform::Opening::Named), 0);
        EXPECT_EQ(turns.deviceOf(file).identity, SpinningA.identity);
    }
    EXPECT_EQ(answersGiven, 1u);
    const platform::SystemFile unopened;
    turns.deviceOf(unopened);
    turns.deviceOf(unopened);
    EXPECT_EQ(answersGiven, 3u);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kelvane::feed
