#include "TemporaryFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <fstream>

namespace kelvane::test {

std::string temporaryDirectory() {
    char buffer[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, buffer);
    return std::string(buffer, length);
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

TemporaryFile::TemporaryFile(const std::string& content, const std::string& name)
    : path(temporaryDirectory() + name) {
    writeFile(path, content);
}

TemporaryFile::~TemporaryFile() {
    DeleteFileA(path.c_str());
}

void removeTree(const std::wstring& directory) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = directory + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(directory.c_str());
}

TempDirectory::TempDirectory() {
    // Wine reuses process IDs from run to run: a name in use is skipped.
    static unsigned serial = 0;
    do {
        root = temporaryDirectory() + "kelvane-test-" + std::to_string(GetCurrentProcessId()) +
               "-" + std::to_string(++serial);
    } while (!CreateDirectoryA(root.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
    EXPECT_NE(GetFileAttributesA(root.c_str()), INVALID_FILE_ATTRIBUTES) << root;
}

TempDirectory::~TempDirectory() {
    // A file dialog makes the folder of the chosen file the current
    // directory, which cannot be removed.
    char current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, current);
    if (length > 0 && length < MAX_PATH && std::string(current, length).rfind(root, 0) == 0)
        SetCurrentDirectoryA(temporaryDirectory().c_str());
    removeTree(longPath(root));
}

std::string TempDirectory::makeDirectory(const std::string& relative) const {
    std::string path = root;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('\\', start);
        if (end == std::string::npos)
            end = relative.size();
        path += "\\" + relative.substr(start, end - start);
        CreateDirectoryW(longPath(path).c_str(), nullptr);
        start = end + 1;
    }
    return path;
}

std::string TempDirectory::make(const std::string& relative, const std::string& content) const {
    const std::size_t slash = relative.rfind('\\');
    if (slash != std::string::npos)
        makeDirectory(relative.substr(0, slash));
    const std::string path = file(relative);
    HANDLE made =
        CreateFileW(longPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(made, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(
        WriteFile(made, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
    EXPECT_EQ(written, content.size());
    CloseHandle(made);
    return path;
}

std::wstring longPath(const std::string& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    wide.resize(wcslen(wide.c_str()));
    return L"\\\\?\\" + wide;
}

} // namespace kelvane::test
