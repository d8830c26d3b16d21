#include "Win32Listing.h"

#include "ExtendedPath.h"
#include "Handles.h"
#include "SystemFile.h"
#include "SystemListing.h"

#include <windows.h>

namespace kelvane::platform {

namespace {

// The file or directory that path leads to, links followed.
bool readInformation(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    const FileHandle file(CreateFileW(extendedLengthPath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.valid() && GetFileInformationByHandle(file.get(), &information) != 0;
}

// A reparse point counts as a link; what it is a link to is known only by
// following it.
walk::EntryKind kindOf(DWORD attributes, const std::string& path) {
    const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return walk::EntryKind::Special;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return directory ? walk::EntryKind::Directory : walk::EntryKind::File;
    if (isHiddenSystemLink(attributes))
        return walk::EntryKind::HiddenSystemLink;
    BY_HANDLE_FILE_INFORMATION target;
    if (!readInformation(path, target))
        return walk::EntryKind::DanglingLink;
    return directory ? walk::EntryKind::LinkToDirectory : walk::EntryKind::LinkToFile;
}

} // namespace

bool isEmptyListing(DWORD error) {
    // ERROR_FILE_NOT_FOUND: a directory without even "." and "..", as the
    // root of an empty FAT volume.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES;
}

bool isEndOfListing(DWORD error) {
    return error == ERROR_NO_MORE_FILES;
}

bool isHiddenSystemLink(DWORD attributes) {
    const DWORD link = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY |
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (attributes & link) == link;
}

bool SystemListing::isDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(extendedLengthPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    BY_HANDLE_FILE_INFORMATION target;
    return readInformation(path, target) &&
           (target.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int SystemListing::list(const std::string& directory, std::vector<walk::Entry>& entries) {
    std::wstring pattern = extendedLengthPath(directory);
    if (pattern.empty() || pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    // Basic information leaves out the short names, which are never used.
    const FindHandle search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr,
                                             FIND_FIRST_EX_LARGE_FETCH));
    if (!search.valid()) {
        const DWORD error = GetLastError();
        return isEmptyListing(error) ? 0 : static_cast<int>(error);
    }
    do {
        const std::string name = utf8Text(found.cFileName);
        if (name == "." || name == "..")
            continue;
        const std::uint64_t size =
            (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entries.push_back(
            {name, kindOf(found.dwFileAttributes, walk::joinPath(directory, name, '\\')), size});
    } while (FindNextFileW(search.get(), &found));
    const DWORD error = GetLastError();
    return isEndOfListing(error) ? 0 : static_cast<int>(error);
}

bool SystemListing::identify(const std::string& path, walk::DirectoryId& id) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!readInformation(path, information))
        return false;
    id = {information.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
              information.nFileIndexLow};
    return true;
}

char SystemListing::separator() const {
    return '\\';
}

bool SystemListing::listsSizes() const {
    return true;
}

WalkStart::WalkStart(const std::string& typed)
    : typed(typed), start(utf8Text(extendedLengthPath(typed))) {}

WalkStart WalkStart::listed(const std::string& name) {
    return WalkStart(name, literalPath(name));
}

walk::Outcome WalkStart::shown(walk::Outcome outcome) const {
    outcome.path = shownPath(outcome.path);
    return outcome;
}

std::string WalkStart::shownPath(const std::string& path) const {
    if (path.compare(0, start.size(), start) == 0)
        return typed + path.substr(start.size());
    return path;
}

} // namespace kelvane::platform
