#include "Console.h"

#include "SystemFile.h"

namespace kelvane::cli {

namespace {

// Large enough that writing costs nothing next to hashing.
constexpr std::size_t BufferSize = 1 << 16;

} // namespace

Console::Console(StreamPort& port) : port(port), errorTerminal(port.isTerminal(Stream::Error)) {
    buffer.reserve(BufferSize);
}

void Console::writeOutput(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (failed)
        return;
    buffer += text;
    if (buffer.size() >= BufferSize)
        flushLocked();
}

void Console::writeError(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex);
    flushLocked();
    port.write(Stream::Error, text);
}

bool Console::flush() {
    const std::lock_guard<std::mutex> lock(mutex);
    return flushLocked();
}

bool Console::flushLocked() {
    if (failed || buffer.empty())
        return !failed;
    const int error = port.write(Stream::Output, buffer);
    buffer.clear();
    if (error != 0) {
        failed = true;
        port.write(Stream::Error,
                   "kelvane-sum: write error: " + walk::systemErrorText(error) + "\n");
    }
    return !failed;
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
