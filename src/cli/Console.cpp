#include "Console.h"

#include "SystemError.h"
#include "Texts.h"

#include <algorithm>

namespace kelvane::cli {

namespace {

// Large enough that writing costs nothing next to hashing.
constexpr std::size_t BufferSize = 1 << 16;

} // namespace

Console::Console(StreamPort& port, Clock& clock)
    : port(port), clock(clock), outputTerminal(port.isTerminal(Stream::Output)),
      errorTerminal(port.isTerminal(Stream::Error)) {
    buffer.reserve(BufferSize);
}

void Console::writeOutput(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (failed)
        return;
    buffer += text;
    if (outputTerminal) {
        hideStatus();
        flushLocked();
        lineShown();
    } else if (buffer.size() >= BufferSize) {
        flushLocked();
    }
}

void Console::writeError(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex);
    flushLocked();
    errorLocked(text);
}

bool Console::flush() {
    const std::lock_guard<std::mutex> lock(mutex);
    return flushLocked();
}

Clock::TimePoint Console::showStatus(const std::string& line) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (clock.now() >= statusFrom)
        drawStatus(line);
    return statusFrom;
}

void Console::clearStatus() {
    const std::lock_guard<std::mutex> lock(mutex);
    hideStatus();
}

bool Console::flushLocked() {
    if (failed || buffer.empty())
        return !failed;
    const int error = port.write(Stream::Output, buffer);
    buffer.clear();
    if (error != 0) {
        failed = true;
        errorLocked("kelvane-sum: " + say(Text::WriteError, {platform::systemErrorText(error)}) +
                    "\n");
    }
    return !failed;
}

void Console::errorLocked(const std::string& text) {
    hideStatus();
    port.write(Stream::Error, text);
    if (errorTerminal)
        lineShown();
}

// The status line stays away until the terminal has been quiet a while.
void Console::lineShown() {
    statusFrom = clock.now() + QuietBeforeStatus;
}

void Console::hideStatus() {
    if (shownWidth == 0)
        return;
    port.write(Stream::Error, "\r" + std::string(shownWidth, ' ') + "\r");
    shownWidth = 0;
}

// Blanks pad a shorter line over a longer one.
void Console::drawStatus(const std::string& line) {
    std::string text = "\r" + line;
    if (line.size() < shownWidth)
        text += std::string(shownWidth - line.size(), ' ');
    port.write(Stream::Error, text);
    shownWidth = std::max(shownWidth, line.size());
}

void prepareStreams() {
    console();
}

Console& console() {
    static Console processConsole(platformStreams());
    return processConsole;
}

void writeOutput(const std::string& text) {
    console().writeOutput(text);
}

void writeError(const std::string& text) {
    console().writeError(text);
}

bool flushOutput() {
    return console().flush();
}

bool errorIsTerminal() {
    return console().errorIsTerminal();
}

} // namespace kelvane::cli
