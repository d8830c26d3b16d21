#include "ResultFile.h"

#include "ExtendedPath.h"
#include "Handles.h"

#include <cwchar>

namespace kelvane {

namespace {

// Creates a file of a new name in folder (which ends in a backslash),
// never one that exists, and returns its handle and path.
FileHandle createTemporary(const std::wstring& folder, DWORD seed, std::wstring& path) {
    for (unsigned attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        path = folder + temporaryName(seed, attempt);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return FileHandle(file);
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    path.clear();
    return FileHandle(INVALID_HANDLE_VALUE);
}

// Writes text as the whole content of the open file and flushes it to disk.
DWORD write(const FileHandle& file, const std::string& text) {
    const auto size = static_cast<DWORD>(text.size());
    DWORD written = 0;
    if (!WriteFile(file.get(), text.data(), size, &written, nullptr))
        return GetLastError();
    if (written != size)
        return ERROR_DISK_FULL;
    // On disk before it replaces anything.
    if (!FlushFileBuffers(file.get()))
        return GetLastError();
    return ERROR_SUCCESS;
}

// A new file in folder that holds text; its path, or empty with the
// reason in error.
std::wstring writeTemporary(const std::wstring& folder, const std::string& text, DWORD seed,
                            DWORD& error) {
    std::wstring path;
    {
        const FileHandle file = createTemporary(folder, seed, path);
        if (!file.valid()) {
            error = GetLastError();
            return {};
        }
        error = write(file, text);
    }
    if (error == ERROR_SUCCESS)
        return path;
    DeleteFileW(path.c_str());
    return {};
}

} // namespace

std::wstring temporaryName(DWORD seed, unsigned attempt) {
    wchar_t name[16];
    std::swprintf(name, sizeof name / sizeof *name, L"kel%08lX.tmp",
                  static_cast<unsigned long>(seed + attempt));
    return name;
}

DWORD replaceFile(const std::string& path, const std::string& text, DWORD seed) {
    const std::wstring typed = widen(path);
    if (typed.empty())
        return ERROR_INVALID_NAME;
    const std::wstring target = extendedLengthPath(typed);
    const std::size_t lastSeparator = target.rfind(L'\\');
    if (lastSeparator == std::wstring::npos || lastSeparator + 1 == target.size())
        return ERROR_INVALID_NAME; // a folder, not a file
    DWORD error = ERROR_SUCCESS;
    const std::wstring temporary =
        writeTemporary(target.substr(0, lastSeparator + 1), text, seed, error);
    if (temporary.empty())
        return error;
    if (MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return ERROR_SUCCESS;
    error = GetLastError();
    DeleteFileW(temporary.c_str());
    return error;
}

} // namespace kelvane
