#pragma once

#include <windows.h>

#include <string>

namespace kelvane::test {

// With this option and a path, the test program only holds that file open.
constexpr const char* HoldFileOption = "--hold-file";

// The child's side: opens path for reading and writing without sharing it,
// says so, and keeps it open until told to let go. The exit code is 0 when
// the file was held.
int holdFile(const char* path);

// A second process of the test program that holds a file open, without any
// sharing, for as long as the FileHolder exists.
class FileHolder {
public:
    explicit FileHolder(const std::string& path);
    ~FileHolder();

    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    bool holding() const { return held; }

private:
    PROCESS_INFORMATION child{};
    HANDLE opened = nullptr;
    HANDLE release = nullptr;
    bool held = false;
};

// Opened for reading in this process as an editor would, without letting
// others delete or rename it while it is open. Takes the \\?\ form too.
class HeldOpen {
public:
    explicit HeldOpen(const std::wstring& path);
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    bool open() const { return handle != INVALID_HANDLE_VALUE; }

private:
    const HANDLE handle;
};

} // namespace kelvane::test
