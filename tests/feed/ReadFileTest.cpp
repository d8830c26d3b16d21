// The one loop that reads a file for a digest, over a file whose reads
// hand out their bytes in pieces, fail, or end early.
#include "ReadFile.h"
#include "SpinningDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <random>
#include <string>

namespace kelvane::feed {
namespace {

using walk::Failure;

struct FakeFile {
    std::string content;
    std::uint64_t sizeAtOpening;
    bool regular = true;
    std::size_t piece = 3;
    std::size_t failAfter = std::string::npos;
    std::size_t at = 0;

    bool isRegular() const { return regular; }
    std::uint64_t size() const { return sizeAtOpening; }
    int read(char* buffer, std::size_t capacity, std::size_t& got) {
        if (at >= failAfter)
            return 5;
        got = std::min({capacity, piece, content.size() - at});
        content.copy(buffer, got, at);
        at += got;
        return 0;
    }
};

// Room of four bytes at a time; stops after stopAfter reads.
class Collect : public ReadTarget {
public:
    Flow opened(std::uint64_t size) override {
        openedSize = size;
        return Flow::Go;
    }
    Flow room(char*& into, std::size_t& capacity) override {
        if (reads == stopAfter)
            return Flow::Stop;
        into = buffer;
        capacity = sizeof buffer;
        return Flow::Go;
    }
    Flow filled(std::size_t length) override {
        EXPECT_LE(length, sizeof buffer);
        fed.append(buffer, length);
        ++reads;
        return Flow::Go;
    }

    std::string fed;
    std::uint64_t openedSize = ~std::uint64_t{0};
    std::size_t reads = 0;
    std::size_t stopAfter = std::string::npos;

private:
    char buffer[4];
};

TEST(ReadFile, EachRuleOverFilesThatGrowShrinkOrFail) {
    const struct {
        const char* what;
        FakeFile file;
        Reading reading;
        Failure failure;
        std::string fed;
    } cases[] = {
        {"exact", {"abcdefgh", 8}, Reading::SizeAtOpening, Failure::None, "abcdefgh"},
        {"empty", {"", 0}, Reading::SizeAtOpening, Failure::None, ""},
        {"grew after opening", {"abcdefgh", 5}, Reading::SizeAtOpening, Failure::None, "abcde"},
        {"shrank after opening", {"abc", 8}, Reading::SizeAtOpening, Failure::EndedEarly, "abc"},
        {"read error",
         {"abcdefgh", 8, true, 3, 6},
         Reading::SizeAtOpening,
         Failure::CannotRead,
         "abcdef"},
        {"not a regular file", {"abc", 0, false}, Reading::SizeAtOpening, Failure::NotAFile, ""},
        {"pipe to its end", {"abcdefgh", 0, false}, Reading::ToEnd, Failure::None, "abcdefgh"},
        {"pipe read error",
         {"abcdefgh", 0, false, 3, 3},
         Reading::ToEnd,
         Failure::CannotRead,
         "abc"},
        // A named file is read to its end whatever its size said: /proc's
        // files say 0, /sys's more than they hold.
        {"named, longer than its size", {"abcdefgh", 0}, Reading::ToEnd, Failure::None, "abcdefgh"},
        {"named, shorter than its size", {"abc", 4096}, Reading::ToEnd, Failure::None, "abc"},
    };
    for (auto c : cases) {
        Collect target;
        const walk::Outcome outcome = readOpened(c.file, "p", c.reading, target);
        EXPECT_EQ(outcome.failure, c.failure) << c.what;
        EXPECT_EQ(target.fed, c.fed) << c.what;
        if (!outcome.ok()) {
            EXPECT_EQ(outcome.path, "p") << c.what;
        }
        if (c.failure != Failure::NotAFile) {
            EXPECT_EQ(target.openedSize, c.file.sizeAtOpening) << c.what;
        }
    }
}

TEST(ReadFile, ATargetWithoutRoomStopsTheRead) {
    FakeFile file{"abcdefgh", 8};
    Collect target;
    target.stopAfter = 2;
    const walk::Outcome outcome = readOpened(file, "p", Reading::SizeAtOpening, target);
    EXPECT_EQ(outcome.failure, Failure::Stopped);
    EXPECT_EQ(target.fed, "abcdef");
}

// A file whose turn at its disk never comes (the reading was cancelled
// meanwhile) is opened but not read; one that needs no turn is read.
TEST(ReadFile, AFileIsReadOnlyOnceItsTurnCame) {
    const std::string path = ::testing::TempDir() + "turn-" +
                             std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    std::ofstream(path, std::ios::binary) << "abcdefgh";
    const FileRule rule{platform::Opening::Named, Reading::ToEnd, false};
    ReadingTurns turns(test::OnASpinningDisk);
    ReadingTurns::Turn first(turns, 0);
    turns.cancel();
    Collect cancelled;
    EXPECT_EQ(readFile(path, rule, cancelled, &first).failure, Failure::Stopped);
    EXPECT_EQ(cancelled.openedSize, ~std::uint64_t{0});
    EXPECT_EQ(cancelled.fed, "");
    ReadingTurns unlimited(TurnRule{});
    ReadingTurns::Turn free(unlimited, 0);
    Collect read;
    EXPECT_TRUE(readFile(path, rule, read, &free).ok());
    EXPECT_EQ(read.fed, "abcdefgh");
    std::remove(path.c_str());
}

// The direct reader over a real file: every read lands page-aligned in a
// block of its pool, and a piece whose hold is kept (as the digests' lanes
// keep theirs) keeps its bytes while the reading goes on into other blocks.
TEST(DirectReader, ReadsIntoPageAlignedBlocksThatAHoldKeeps) {
    const std::string path = ::testing::TempDir() + "direct-reader-" +
                             std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    std::string content(3 * BytesInFlight + 5, '\0');
    std::mt19937 random(3);
    for (char& c : content)
        c = static_cast<char>(random());
    std::ofstream(path, std::ios::binary) << content;
    DirectReader reader;
    struct Kept {
        BlockRef block;
        std::string bytes;
        const char* data;
    };
    std::deque<Kept> kept; // the last few pieces, as lanes behind the reader hold them
    std::string fed;
    const FileRule rule{platform::Opening::Named, Reading::ToEnd, false};
    const walk::Outcome outcome = reader.read(path, rule, [&](const Piece& piece) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece.data) % 4096, 0u);
        fed.append(piece.data, piece.length);
        kept.push_back({piece.block, std::string(piece.data, piece.length), piece.data});
        if (kept.size() == BlocksInFlight - 1)
            kept.pop_front();
        for (const Kept& held : kept)
            EXPECT_EQ(std::string(held.data, held.bytes.size()), held.bytes)
                << "a held block was read into";
        return Flow::Go;
    });
    std::remove(path.c_str());
    EXPECT_TRUE(outcome.ok());
    EXPECT_TRUE(fed == content);
}

} // namespace
} // namespace kelvane::feed
