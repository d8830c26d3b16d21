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

DWORD writeAndFlush(HANDLE file, const std::string& text) {
    const auto size = static_cast<DWORD>(text.size());
    DWORD written = 0;
    if (!WriteFile(file, text.data(), size, &written, nullptr))
        return GetLastError();
    if (written != size)
        return ERROR_DISK_FULL;
    // On disk before it replaces anything.
    if (!FlushFileBuffers(file))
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
        error = writeResult(file.get(), text);
    }
    if (error == ERROR_SUCCESS)
        return path;
    DeleteFileW(path.c_str());
    return {};
}

// How many names the file at path has: 0 when there is no such file, 1 when
// it cannot be told (the replacement then fails or keeps the file). A
// directory is no file to replace.
DWORD linkCount(const std::wstring& path, DWORD& error) {
    error = ERROR_SUCCESS;
    const FileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        const DWORD reason = GetLastError();
        return reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND ? 0 : 1;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file.get(), &information))
        return 1;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        error = ERROR_ACCESS_DENIED;
    return information.nNumberOfLinks;
}

// The existing file itself takes text: every one of its names sees it.
DWORD writeInPlace(const std::wstring& path, const std::string& text) {
    const FileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.valid())
        return GetLastError();
    const DWORD error = writeResult(file.get(), text);
    if (error != ERROR_SUCCESS)
        return error;
    return SetEndOfFile(file.get()) ? ERROR_SUCCESS : GetLastError();
}

DWORD moveIntoPlace(const std::wstring& temporary, const std::wstring& target) {
    // No REPLACE_EXISTING: a file that appeared meanwhile is not broken up.
    return MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS
                                                                                  : GetLastError();
}

DWORD replaceExisting(const std::wstring& temporary, const std::wstring& target) {
    if (replaceExistingFile(target.c_str(), temporary.c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                            nullptr, nullptr))
        return ERROR_SUCCESS;
    const DWORD error = GetLastError();
    // The replaced file is gone and the new one still has its temporary
    // name: it takes the name, so that the text at least is saved.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
        moveIntoPlace(temporary, target) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    return error;
}

// The temporary file takes the target's place, or is deleted; only after a
// failure of the move or the replacement may it still be there.
DWORD putInPlace(const std::wstring& temporary, const std::wstring& target,
                 const std::string& text) {
    DWORD error = ERROR_SUCCESS;
    const DWORD links = linkCount(target, error);
    if (error != ERROR_SUCCESS)
        return error;
    if (links == 0)
        return moveIntoPlace(temporary, target);
    if (links > 1) {
        DeleteFileW(temporary.c_str());
        return writeInPlace(target, text);
    }
    return replaceExisting(temporary, target);
}

} // namespace

ResultWriteFunction writeResult = writeAndFlush;
ReplaceFileFunction replaceExistingFile = ReplaceFileW;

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
    error = putInPlace(temporary, target, text);
    if (error != ERROR_SUCCESS)
        DeleteFileW(temporary.c_str());
    return error;
}

} // namespace kelvane
