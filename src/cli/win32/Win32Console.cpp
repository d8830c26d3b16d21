#include "Win32Console.h"

#include "Console.h"
#include "ExtendedPath.h"

#include <algorithm>

namespace kelvane::cli {

WriteFileCall writeFileCall = WriteFile;

namespace {

bool isConsole(HANDLE handle) {
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
}

HANDLE handleOf(Stream stream) {
    return GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

int lastError() {
    return static_cast<int>(GetLastError());
}

// A console shows UTF-16 whatever its code page; written in pieces that
// older consoles accept, never between the halves of a surrogate pair.
int writeConsole(HANDLE handle, const std::string& text) {
    const std::wstring wide = wideText(text);
    constexpr std::size_t Piece = 8192;
    for (std::size_t at = 0; at < wide.size();) {
        std::size_t count = std::min(Piece, wide.size() - at);
        if (count == Piece && IS_HIGH_SURROGATE(wide[at + count - 1]))
            --count;
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(count), &written, nullptr))
            return lastError();
        at += written;
    }
    return 0;
}

// A file or a pipe gets the UTF-8 bytes.
int writeFile(HANDLE handle, const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 1u << 30));
        DWORD written = 0;
        if (!writeFileCall(handle, text.data() + at, count, &written, nullptr))
            return lastError();
        at += written;
    }
    return 0;
}

class Win32Streams : public StreamPort {
public:
    bool isTerminal(Stream stream) override { return isConsole(handleOf(stream)); }

    int write(Stream stream, const std::string& text) override {
        const HANDLE handle = handleOf(stream);
        return isConsole(handle) ? writeConsole(handle, text) : writeFile(handle, text);
    }
};

} // namespace

std::vector<std::string> commandLine(int, char**) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    for (int i = 0; i < count; ++i)
        utf8.push_back(utf8Text(arguments[i]));
    LocalFree(arguments);
    return utf8;
}

StreamPort& platformStreams() {
    static Win32Streams streams;
    return streams;
}

} // namespace kelvane::cli
