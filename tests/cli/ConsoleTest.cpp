#include "Console.h"

#include "SystemFile.h"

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

// Standard streams that record what reaches them; output fails from the
// failAt-th write on, as on a disk that has filled up.
class RecordingStreams : public StreamPort {
public:
    explicit RecordingStreams(int failAt = 0) : failAt(failAt) {}

    bool isTerminal(Stream) override { return false; }
    int write(Stream stream, const std::string& text) override {
        if (stream == Stream::Error) {
            error += text;
            return 0;
        }
        if (failAt > 0 && ++outputWrites >= failAt)
            return DiskFull;
        output += text;
        return 0;
    }

    std::string output;
    std::string error;
    int outputWrites = 0;

private:
    const int failAt;
};

const std::string WriteError =
    "kelvane-sum: write error: " + walk::systemErrorText(DiskFull) + "\n";

TEST(Console, OutputIsWrittenWhenFlushedAndBeforeEachErrorLine) {
    RecordingStreams streams;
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
    RecordingStreams streams(1);
    Console console(streams);
    console.writeOutput("a\n");
    EXPECT_FALSE(console.flush());
    console.writeOutput("b\n");
    EXPECT_FALSE(console.flush());
    EXPECT_EQ(streams.error, WriteError);
    EXPECT_EQ(streams.outputWrites, 1);
}

TEST(Console, AWriteThatFailsWhileTheBufferFillsIsSaidThenAndTheRestDropped) {
    RecordingStreams streams(2);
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

} // namespace
} // namespace kelvane::cli
