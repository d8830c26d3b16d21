#include "Console.h"

#include "RecordingStreams.h"
#include "SystemError.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace kelvane::cli {
namespace {

#ifdef _WIN32
constexpr int DiskFull = ERROR_DISK_FULL;
#else
constexpr int DiskFull = ENOSPC;
#endif

const std::string WriteError =
    "kelvane-sum: write error: " + platform::systemErrorText(DiskFull) + "\n";

struct Redirected : RecordingStreams {
    explicit Redirected(int failAt = 0) : RecordingStreams(false, false, failAt, DiskFull) {}
};

// Both streams on one terminal.
struct OnTerminal : RecordingStreams {
    OnTerminal() : RecordingStreams(true, true, 0, 0) {}
};

using Lines = std::vector<std::string>;

TEST(Console, OutputIsWrittenWhenFlushedAndBeforeEachErrorLine) {
    Redirected streams;
    Console console(streams);
    console.writeOutput("a\n");
    EXPECT_EQ(streams.output, "");
    console.writeError("e\n");
    EXPECT_EQ(streams.output, "a\n");
    console.writeOutput("b\n");
    EXPECT_TRUE(console.flush());
    EXPECT_EQ(streams.output, "a\nb\n");
    EXPECT_EQ(streams.error, "e\n");
}

TEST(Console, AFailedFinalFlushIsSaidOnceAndFails) {
    Redirected streams(1);
    Console console(streams);
    console.writeOutput("a\n");
    EXPECT_FALSE(console.flush());
    console.writeOutput("b\n");
    EXPECT_FALSE(console.flush());
    EXPECT_EQ(streams.error, WriteError);
    EXPECT_EQ(streams.outputWrites, 1);
}

TEST(Console, AWriteThatFailsWhileTheBufferFillsIsSaidThenAndTheRestDropped) {
    Redirected streams(2);
    Console console(streams);
    const std::string line(99, 'x');
    while (streams.outputWrites < 2)
        console.writeOutput(line + "\n");
    EXPECT_EQ(streams.error, WriteError);
    console.writeError("later\n");
    console.writeOutput("dropped\n");
    EXPECT_FALSE(console.flush());
    EXPECT_EQ(streams.error, WriteError + "later\n");
    EXPECT_EQ(streams.outputWrites, 2);
    EXPECT_EQ(streams.output.find("dropped"), std::string::npos);
}

TEST(Console, OutputOnATerminalIsWrittenALineAtATime) {
    OnTerminal streams;
    Console console(streams);
    console.writeOutput("a\n");
    EXPECT_EQ(streams.output, "a\n");
}

// Time that moves only when the test moves it.
struct SetClock : Clock {
    TimePoint now() override { return current; }
    TimePoint current{};
};

using namespace std::chrono_literals;

TEST(Console, ALineOnTheTerminalTakesTheStatusLineAwayUntilASecondWithoutLines) {
    OnTerminal streams;
    SetClock clock;
    Console console(streams, clock);
    EXPECT_EQ(console.showStatus("10.0 MiB, 3 files"), Clock::TimePoint::min());
    EXPECT_EQ(streams.screen.text(), Lines({"10.0 MiB, 3 files"}));
    console.writeOutput("ba78  a\n");
    EXPECT_EQ(streams.screen.text(), Lines({"ba78  a", ""}));
    clock.current += 400ms;
    console.writeError("kelvane-sum: b: No such file or directory\n");
    const std::string shown = streams.error;
    clock.current += 999ms;
    EXPECT_EQ(console.showStatus("11 B, 4 files"), clock.current + 1ms);
    EXPECT_EQ(streams.error, shown);
    clock.current += 1ms;
    console.showStatus("11 B, 4 files");
    EXPECT_EQ(streams.screen.text(),
              Lines({"ba78  a", "kelvane-sum: b: No such file or directory", "11 B, 4 files"}));
    console.clearStatus();
    console.writeOutput("e3b0  c\n");
    EXPECT_EQ(streams.screen.text(),
              Lines({"ba78  a", "kelvane-sum: b: No such file or directory", "e3b0  c", ""}));
}

TEST(Console, AnErrorLineKeepsTheStatusLineAwayWhenTheOutputIsElsewhere) {
    RecordingStreams streams(false, true, 0, 0);
    SetClock clock;
    Console console(streams, clock);
    console.showStatus("1 B, 1 file");
    console.writeError("kelvane-sum: b: No such file or directory\n");
    clock.current += 999ms;
    console.showStatus("2 B, 1 file");
    EXPECT_EQ(streams.screen.text(), Lines({"kelvane-sum: b: No such file or directory", ""}));
    clock.current += 1ms;
    console.showStatus("2 B, 1 file");
    EXPECT_EQ(streams.screen.text(),
              Lines({"kelvane-sum: b: No such file or directory", "2 B, 1 file"}));
}

TEST(Console, OutputElsewhereLeavesTheStatusLineAlone) {
    RecordingStreams streams(false, true, 0, 0);
    Console console(streams);
    console.showStatus("1 B, 1 file");
    const std::string shown = streams.error;
    console.writeOutput("ba78  a\n");
    EXPECT_TRUE(console.flush());
    EXPECT_EQ(streams.error, shown);
    EXPECT_EQ(streams.output, "ba78  a\n");
}

} // namespace
} // namespace kelvane::cli
