#include "Console.h"

#include "ExtendedPath.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace kelvane::cli {

namespace {

bool isConsole(HANDLE handle) {
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
}

// A console shows UTF-16 whatever its code page; a file or pipe gets the
// UTF-8 bytes.
void writeTo(DWORD which, FILE* stream, const std::string& text) {
    const HANDLE handle = GetStdHandle(which);
    if (!isConsole(handle)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);
    const std::wstring wide = wideText(text);
    DWORD written;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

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

void prepareStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

void writeOutput(const std::string& text) {
    writeTo(STD_OUTPUT_HANDLE, stdout, text);
}

void writeError(const std::string& text) {
    std::fflush(stdout);
    writeTo(STD_ERROR_HANDLE, stderr, text);
}

void flushOutput() {
    std::fflush(stdout);
}

bool errorIsTerminal() {
    return isConsole(GetStdHandle(STD_ERROR_HANDLE));
}

} // namespace kelvane::cli
