#pragma once

#include "Clock.h"

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace kelvane::cli {

// The process's arguments in UTF-8, the program's name first.
std::vector<std::string> commandLine(int argc, char** argv);

enum class Stream { Output, Error };

// The platform's standard output and error, below the console's buffering.
// They take UTF-8 bytes as they are: no line-end translation, and on a
// Windows console the text as the console shows it.
class StreamPort {
public:
    virtual ~StreamPort() = default;
    virtual bool isTerminal(Stream stream) = 0;
    // Writes all of text: 0, or the system's error code when it could not.
    virtual int write(Stream stream, const std::string& text) = 0;
};

// Standard output and error for the program's threads. Output is buffered,
// a line at a time on a terminal; the first write that fails is said once on
// standard error and later output is dropped, so that lost results never pass
// for success. A status line (the progress) may stand on standard error: it
// is taken away before each line that reaches the terminal, so that lines
// never run into it, and kept away until the terminal has had no line for a
// while, so that a stream of lines is not slowed by drawing it between them.
class Console {
public:
    static constexpr std::chrono::milliseconds QuietBeforeStatus{1000};

    explicit Console(StreamPort& port, Clock& clock = steadyClock());

    void writeOutput(const std::string& text);
    // Written after the output so far, so that both keep their order.
    void writeError(const std::string& text);
    // Writes what is buffered: false when any output was lost.
    bool flush();
    bool errorIsTerminal() const { return errorTerminal; }

    // Draws line over the status line that stands, unless a line reached
    // the terminal less than QuietBeforeStatus ago. Returns the time from
    // which a status line may be drawn: later than now when line was not.
    Clock::TimePoint showStatus(const std::string& line);
    // Removes the status line.
    void clearStatus();

private:
    bool flushLocked();
    void errorLocked(const std::string& text);
    void lineShown();
    void hideStatus();
    void drawStatus(const std::string& line);

    StreamPort& port;
    Clock& clock;
    const bool outputTerminal;
    const bool errorTerminal;
    std::mutex mutex;
    std::string buffer;
    bool failed = false;
    std::size_t shownWidth = 0; // of the status line on the terminal, 0 when none
    Clock::TimePoint statusFrom = Clock::TimePoint::min();
};

// The process's console on the platform's streams, made by prepareStreams.
StreamPort& platformStreams();
void prepareStreams();
Console& console();

// The process's console.
void writeOutput(const std::string& text);
void writeError(const std::string& text);
bool flushOutput();
bool errorIsTerminal();

} // namespace kelvane::cli
