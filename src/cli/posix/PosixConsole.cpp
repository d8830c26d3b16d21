#include "Console.h"

#include <cerrno>
#include <unistd.h>

namespace kelvane::cli {

namespace {

int descriptorOf(Stream stream) {
    return stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

class PosixStreams : public StreamPort {
public:
    bool isTerminal(Stream stream) override { return isatty(descriptorOf(stream)) != 0; }

    int write(Stream stream, const std::string& text) override {
        const char* data = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t written = ::write(descriptorOf(stream), data, left);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        return 0;
    }
};

} // namespace

std::vector<std::string> commandLine(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

StreamPort& platformStreams() {
    static PosixStreams streams;
    return streams;
}

} // namespace kelvane::cli
