#include "Progress.h"

#include "Options.h"
#include "RecordingStreams.h"
#include "Texts.h"

#include <gtest/gtest.h>

namespace kelvane::cli {
namespace {

using namespace std::chrono_literals;

TEST(ProgressLine, Text) {
    const struct {
        std::uint64_t bytes;
        std::uint64_t files;
        std::uint64_t total;
        double seconds;
        std::string expected;
    } cases[] = {
        // No file has ended yet: the first, or the only one, is being read.
        {0, 0, 0, 1.0, "0 B, 0 B/s"},
        {1 << 20, 0, 4 << 20, 1.0, "1.0 MiB, 1.0 MiB/s, 3 s left"},
        {512, 1, 0, 1.0, "512 B, 1 file, 512 B/s"},
        {3 << 20, 7, 0, 2.0, "3.0 MiB, 7 files, 1.5 MiB/s"},
        {1 << 30, 2, 3u << 30, 4.0, "1.0 GiB, 2 files, 256.0 MiB/s, 8 s left"},
        // A quarter of a second left is a second, never "0 s"; at the end nothing is left.
        {4, 0, 5, 1.0, "4 B, 4 B/s, 1 s left"},
        {5, 1, 5, 1.0, "5 B, 1 file, 5 B/s"},
        // A file that grew past the total at opening: no time left to tell.
        {9, 1, 5, 1.0, "9 B, 1 file, 9 B/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressLine::text(c.bytes, c.files, c.total, c.seconds), c.expected);
}

// Time that moves only when the test moves it. advance returns once the
// progress line has done what fell due and waits again, so that the test
// judges what the line did, never how long anything took.
class ManualClock : public ProgressClock {
public:
    TimePoint now() override { return current; }

    bool waitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                   TimePoint deadline, const std::function<bool()>& stop) override {
        {
            const std::lock_guard<std::mutex> guard(registration);
            lineMutex = lock.mutex();
            lineWake = &wake;
        }
        registered.notify_all();
        ++waits;
        due = deadline;
        waiting = true;
        idle.notify_all();
        wake.wait(lock, [&] { return stop() || current >= deadline; });
        waiting = false;
        return stop();
    }

    void advance(std::chrono::milliseconds by) {
        std::unique_lock<std::mutex> lock(lineLock());
        current += by;
        lineWake->notify_all();
        idle.wait(lock, [&] { return waiting && due > current; });
    }

    int waits = 0;

private:
    std::mutex& lineLock() {
        std::unique_lock<std::mutex> guard(registration);
        registered.wait(guard, [&] { return lineMutex != nullptr; });
        return *lineMutex;
    }

    TimePoint current{};
    TimePoint due{};
    bool waiting = false;
    std::mutex registration;
    std::condition_variable registered;
    std::mutex* lineMutex = nullptr;
    std::condition_variable* lineWake = nullptr;
    std::condition_variable idle;
};

// The progress line on standard error, a terminal, with the results on the
// same terminal or elsewhere.
class ProgressOnTerminal : public testing::Test {
protected:
    explicit ProgressOnTerminal(bool resultsBeside) : streams(resultsBeside, true, 0, 0) {
        counters.files = 1;
    }

    RecordingStreams streams;
    ManualClock clock;
    Console console{streams, clock};
    Counters counters;
};

class ProgressShown : public ProgressOnTerminal {
protected:
    ProgressShown() : ProgressOnTerminal(false) {}
};

TEST_F(ProgressShown, FirstAfterASecond) {
    const ProgressLine line(true, counters, 0, console, clock);
    counters.bytes = 1024;
    clock.advance(999ms);
    EXPECT_EQ(streams.error, "");
    clock.advance(1ms);
    EXPECT_EQ(streams.error, "\r1.0 KiB, 1 file, 1.0 KiB/s");
}

TEST_F(ProgressShown, RedrawnFourTimesASecondWithTheWorkDone) {
    const ProgressLine line(true, counters, 10240, console, clock);
    clock.advance(1000ms);
    const std::string first = streams.error;
    counters.bytes = 2560;
    clock.advance(249ms);
    EXPECT_EQ(streams.error, first);
    clock.advance(1ms);
    EXPECT_EQ(streams.screen.text().back(), "2.5 KiB, 1 file, 2.0 KiB/s, 4 s left");
    // A late wake draws once, then keeps the cadence from there.
    const int waits = clock.waits;
    clock.advance(1000ms);
    EXPECT_EQ(clock.waits, waits + 1);
    EXPECT_EQ(streams.screen.text().back(), "2.5 KiB, 1 file, 1.1 KiB/s, 7 s left");
}

TEST_F(ProgressShown, RemovedAtTheEnd) {
    {
        const ProgressLine line(true, counters, 0, console, clock);
        clock.advance(1000ms);
        EXPECT_EQ(streams.screen.text(), std::vector<std::string>({"0 B, 1 file, 0 B/s"}));
    }
    EXPECT_EQ(streams.screen.text(), std::vector<std::string>({""}));
}

TEST_F(ProgressShown, NeverWhenTheWorkEndsWithinASecond) {
    {
        const ProgressLine line(true, counters, 0, console, clock);
        clock.advance(999ms);
    }
    EXPECT_EQ(streams.error, "");
}

TEST_F(ProgressShown, NeverWhenNotEnabled) {
    { const ProgressLine line(false, counters, 0, console, clock); }
    EXPECT_EQ(clock.waits, 0);
    EXPECT_EQ(streams.error, "");
}

class ProgressBesideResults : public ProgressOnTerminal {
protected:
    ProgressBesideResults() : ProgressOnTerminal(true) {}
};

TEST_F(ProgressBesideResults, KeptAwayWhileResultsComeAndShownASecondAfterTheLast) {
    const ProgressLine line(true, counters, 0, console, clock);
    for (int i = 0; i < 6; ++i) {
        console.writeOutput("ba78  a\n");
        clock.advance(500ms);
    }
    EXPECT_EQ(streams.error, "");
    clock.advance(499ms);
    EXPECT_EQ(streams.error, "");
    clock.advance(1ms);
    EXPECT_EQ(streams.screen.text().back(), "0 B, 1 file, 0 B/s");
}

TEST_F(ProgressBesideResults, TakenAwayByAResultAndNotDrawnAgainBeforeTheEnd) {
    {
        const ProgressLine line(true, counters, 0, console, clock);
        clock.advance(1000ms);
        console.writeOutput("ba78  a\n");
        EXPECT_EQ(streams.screen.text(), std::vector<std::string>({"ba78  a", ""}));
        const std::string shown = streams.error;
        clock.advance(999ms);
        EXPECT_EQ(streams.error, shown);
    }
    EXPECT_EQ(streams.screen.text(), std::vector<std::string>({"ba78  a", ""}));
}

TEST(ProgressOption, OnATerminalUnlessTurnedOffOrSilenced) {
    const struct {
        std::vector<std::string> arguments;
        bool errorTerminal;
        bool shown;
    } cases[] = {
        {{"file"}, true, true},
        {{"file"}, false, false},
        {{"--no-progress", "file"}, true, false},
        {{"-c", "sums"}, true, true},
        {{"-c", "--quiet", "sums"}, true, true},
        {{"-c", "--status", "sums"}, true, false},
        {{"-c", "--status", "--no-progress", "sums"}, true, false},
        // Of --quiet and --status the last one holds.
        {{"-c", "--status", "--quiet", "sums"}, true, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"kelvane-sum"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        Options options;
        ASSERT_EQ(parseOptions(arguments, options), -1);
        EXPECT_EQ(progressShown(options, c.errorTerminal), c.shown)
            << testing::PrintToString(c.arguments);
    }
}

// In Italian the line's words change, its numbers and units stay.
TEST(ProgressLine, TextInItalian) {
    useLanguage(Language::Italian);
    EXPECT_EQ(ProgressLine::text(1 << 30, 2, 3u << 30, 4.0),
              "1.0 GiB, 2 file, 256.0 MiB/s, mancano 8 s");
    EXPECT_EQ(ProgressLine::text(512, 1, 0, 1.0), "512 B, 1 file, 512 B/s");
    useLanguage(Language::English);
}

} // namespace
} // namespace kelvane::cli
