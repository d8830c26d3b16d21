#include "ResultFile.h"

#include "ExtendedPath.h"
#include "Handles.h"
#include "SystemError.h"
#include "UiHelpers.h"
#include "resource.h"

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

// Reads the whole of an open file, which a result file to be written over
// in place is small enough for.
DWORD readWhole(HANDLE file, std::string& bytes) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return GetLastError();
    if (size.QuadPart > static_cast<LONGLONG>(MAXDWORD))
        return ERROR_FILE_TOO_LARGE;
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        return GetLastError();
    bytes.resize(read);
    return ERROR_SUCCESS;
}

// Makes the open file hold exactly text, from its start.
DWORD overwrite(HANDLE file, const std::string& text) {
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN))
        return GetLastError();
    const DWORD error = writeResult(file, text);
    if (error != ERROR_SUCCESS)
        return error;
    return SetEndOfFile(file) ? ERROR_SUCCESS : GetLastError();
}

// The existing file itself takes text: every one of its names sees it. A
// write that fails part of the way leaves new bytes over old ones, so the
// old bytes, read first, are written back; when even that fails the code
// carries LeftChanged.
DWORD writeInPlace(const std::wstring& path, const std::string& text) {
    const FileHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    if (!file.valid())
        return GetLastError();
    std::string old;
    if (const DWORD error = readWhole(file.get(), old))
        return error;
    const DWORD error = overwrite(file.get(), text);
    if (error == ERROR_SUCCESS || overwrite(file.get(), old) == ERROR_SUCCESS)
        return error;
    return error | LeftChanged;
}

DWORD moveIntoPlace(const std::wstring& temporary, const std::wstring& target) {
    // No REPLACE_EXISTING: a file that appeared meanwhile is not broken up.
    return MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS
                                                                                  : GetLastError();
}

// A name for the replaced file's backup, made as the temporary file's is: a
// file created new, so that ReplaceFileW, which writes over it, never writes
// over a file of the user's. Empty, with the reason in error, when none can
// be made.
std::wstring reserveBackup(const std::wstring& folder, DWORD seed, DWORD& error) {
    std::wstring path;
    if (!createTemporary(folder, seed, path).valid())
        error = GetLastError();
    return path;
}

// With a backup name, a failed replacement leaves each file under its own
// name, except ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the replaced file is then
// under the backup's name and none under its own, so it takes its own back.
// The backup goes unless it is the only copy of the replaced file.
DWORD replaceExisting(const std::wstring& temporary, const std::wstring& target,
                      const std::wstring& folder, DWORD seed) {
    DWORD error = ERROR_SUCCESS;
    const std::wstring backup = reserveBackup(folder, seed, error);
    if (backup.empty())
        return error;
    if (!replaceExistingFile(target.c_str(), temporary.c_str(), backup.c_str(),
                             REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                             nullptr, nullptr))
        error = GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 &&
        moveIntoPlace(backup, target) != ERROR_SUCCESS)
        return error;
    DeleteFileW(backup.c_str());
    return error;
}

// The temporary file takes the target's place, or is deleted; only after a
// failure of the move or the replacement may it still be there.
DWORD putInPlace(const std::wstring& temporary, const std::wstring& target,
                 const std::wstring& folder, const std::string& text, DWORD seed) {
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
    return replaceExisting(temporary, target, folder, seed);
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
    const std::wstring folder = target.substr(0, lastSeparator + 1);
    DWORD error = ERROR_SUCCESS;
    const std::wstring temporary = writeTemporary(folder, text, seed, error);
    if (temporary.empty())
        return error;
    error = putInPlace(temporary, target, folder, text, seed);
    if (error != ERROR_SUCCESS)
        DeleteFileW(temporary.c_str());
    return error;
}

std::string saveFailureText(DWORD result) {
    const std::string reason =
        ansiText(platform::systemErrorText(static_cast<int>(result & ~LeftChanged)));
    if ((result & LeftChanged) == 0)
        return reason;
    return reason + "\n\n" + loadString(IDS_FILE_LEFT_CHANGED);
}

} // namespace kelvane
