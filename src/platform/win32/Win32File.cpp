#include "SystemFile.h"

#include "ExtendedPath.h"
#include "FileCalls.h"
#include "Handles.h"

#include <windows.h>

namespace kelvane::platform {

ReadFileFunction readFileCall = ReadFile;
CreateFileFunction openFileCall = CreateFileW;

SystemFile::~SystemFile() {
    close();
}

void SystemFile::close() {
    if (owned && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = nullptr;
    owned = false;
    regular = false;
    bytes = 0;
}

namespace {

// ERROR_DIRECTORY_NOT_SUPPORTED, "An operation is not supported on a
// directory", which MinGW-w64's headers lack.
constexpr DWORD DirectoryNotSupported = 336;

// Opening a directory without FILE_FLAG_BACKUP_SEMANTICS is denied; only its
// attributes tell that denial from one of access.
int openError(const std::wstring& path) {
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED)
        return static_cast<int>(error);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool directory =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return static_cast<int>(directory ? DirectoryNotSupported : error);
}

} // namespace

// Windows has no FIFO that waits at opening for its writer (a pipe's client
// that finds no free instance fails at once), so both ways of opening are one.
int SystemFile::open(const std::string& path, Opening) {
    close();
    const std::wstring extended = extendedLengthPath(path);
    handle = openFileCall(extended.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return openError(extended);
    owned = true;
    regular = isStoredOnDisk(handle);
    LARGE_INTEGER size;
    bytes = regular && GetFileSizeEx(handle, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    return 0;
}

void SystemFile::openStandardInput() {
    close();
    handle = GetStdHandle(STD_INPUT_HANDLE);
}

int SystemFile::read(char* buffer, std::size_t capacity, std::size_t& got) {
    DWORD count = 0;
    const DWORD want = capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
    if (!readFileCall(handle, buffer, want, &count, nullptr)) {
        const DWORD error = GetLastError();
        // The writer of a pipe has closed it, or the file has no more
        // bytes: its end, which the reader then judges by what it expected.
        if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF)
            return static_cast<int>(error);
    }
    got = count;
    return 0;
}

std::string literalPath(const std::string& name) {
    return utf8Text(literalExtendedPath(name));
}

std::uint64_t regularFileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(extendedLengthPath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return 0;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool isNotFound(int error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool isADirectory(int error) {
    return static_cast<DWORD>(error) == DirectoryNotSupported;
}

} // namespace kelvane::platform
