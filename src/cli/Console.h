#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace kelvane::cli {

// The process's arguments in UTF-8, the program's name first.
std::vector<std::string> commandLine(int argc, char** argv);

enum class Stream { Output, Error };

// The platform's standard output and error, below the console's buffering.
class StreamPort {
public:
    virtual ~StreamPort() = default;
    virtual bool isTerminal(Stream stream) = 0;
    // Writes all of text: 0, or the system's error code when it could not.
    virtual int write(Stream stream, const std::string& text) = 0;
};

// Standard output and error for the program's threads. Output is buffered;
// the first write that fails is said once on standard error and later output
// is dropped, so that lost results never pass for success.
class Console {
public:
    explicit Console(StreamPort& port);

    void writeOutput(const std::string& text);
    // Written after the output so far, so that both keep their order.
    void writeError(const std::string& text);
    // Writes what is buffered: false when any output was lost.
    bool flush();
    bool errorIsTerminal() const { return errorTerminal; }

private:
    bool flushLocked();

    StreamPort& port;
    const bool errorTerminal;
    std::mutex mutex;
    std::string buffer;
    bool failed = false;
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
