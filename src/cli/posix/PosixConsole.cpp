#include "Console.h"

#include <cstdio>
#include <unistd.h>

namespace kelvane::cli {

std::vector<std::string> commandLine(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void prepareStreams() {
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

void writeOutput(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void writeError(const std::string& text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void flushOutput() {
    std::fflush(stdout);
}

bool errorIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

} // namespace kelvane::cli
