#pragma once

#include "Console.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kelvane::cli {

struct Options;

// The work done so far, for the progress line: readers add the bytes of each
// block as they read it and each file as it ends; another thread reads them.
struct Counters {
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> files{0};
};

// A line on standard error with the bytes and files done, the rate and,
// where the total is known, the time left; shown once the work has run for
// a second, redrawn four times a second, removed at the end. While lines
// reach its terminal it stays away (see Console) and comes back once the
// terminal has been quiet for Console::QuietBeforeStatus.
class ProgressLine {
public:
    static constexpr std::chrono::milliseconds FirstShown{1000};
    static constexpr std::chrono::milliseconds Redrawn{250};

    // Nothing at all unless enabled (standard error is a terminal and the
    // user did not turn it off). totalBytes 0: unknown.
    ProgressLine(bool enabled, const Counters& counters, std::uint64_t totalBytes,
                 Console& shownOn = console(), ProgressClock& clock = steadyClock());
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The line's text after seconds of work.
    static std::string text(std::uint64_t bytes, std::uint64_t files, std::uint64_t totalBytes,
                            double seconds);

private:
    void show();

    const Counters& counters;
    const std::uint64_t totalBytes;
    Console& shownOn;
    ProgressClock& clock;
    const ProgressClock::TimePoint start;
    // Not a hand-over: the drawing thread takes nothing from the others (the
    // counters are atomics); it only sleeps until its next redraw or the end.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;
};

// Whether a mode shows its progress line: on a terminal, unless turned off,
// and never under --status, which asks for silence (--quiet leaves out only
// the OK lines).
bool progressShown(const Options& options, bool errorTerminal = errorIsTerminal());

// A mode's progress line on the process's console, and the work it shows.
class ShownProgress {
public:
    ShownProgress(const Options& options, std::uint64_t totalBytes)
        : line(progressShown(options), counters, totalBytes) {}

    Counters counters;

private:
    const ProgressLine line;
};

} // namespace kelvane::cli
