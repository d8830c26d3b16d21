#include "Win32Listing.h"

#include "ExtendedPath.h"
#include "FileCalls.h"
#include "Handles.h"
#include "SystemFile.h"
#include "SystemListing.h"

#include <windows.h>

namespace kelvane::platform {

namespace {

// Reparse tags of WSL that MinGW-w64's headers lack: its symbolic links,
// FIFOs, character and block devices.
constexpr DWORD TagLxSymlink = 0xA000001D;
constexpr DWORD TagLxFifo = 0x80000024;
constexpr DWORD TagLxCharacterDevice = 0x80000025;
constexpr DWORD TagLxBlockDevice = 0x80000026;

DWORD fileInformation(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& information) {
    const FileHandle file(CreateFileW(path.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid())
        return GetLastError();
    return GetFileInformationByHandle(file.get(), &information) ? ERROR_SUCCESS : GetLastError();
}

struct ListingSearchTraits {
    static void close(HANDLE search) { listingCalls.findClose(search); }
};
using ListingSearch = ScopedHandle<ListingSearchTraits>;

// The file or directory that path leads to, links followed.
bool readInformation(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    return listingCalls.information(extendedLengthPath(path), information) == ERROR_SUCCESS;
}

// What a reparse point is, by its tag.
enum class Reparse {
    Link,       // what it is, is known only by following it
    Stored,     // a file or directory whose data a filter keeps elsewhere
    NotRegular, // no file on a disk that opening it would read
};

Reparse reparseOf(DWORD tag) {
    switch (tag) {
    case IO_REPARSE_TAG_DEDUP:
    case IO_REPARSE_TAG_WOF: return Reparse::Stored;
    case IO_REPARSE_TAG_AF_UNIX:
    case IO_REPARSE_TAG_APPEXECLINK:
    case TagLxSymlink:
    case TagLxFifo:
    case TagLxCharacterDevice:
    case TagLxBlockDevice: return Reparse::NotRegular;
    default:
        // Every cloud sync provider's files, its own tag in the mask's bits.
        if ((tag & ~static_cast<DWORD>(IO_REPARSE_TAG_CLOUD_MASK)) == IO_REPARSE_TAG_CLOUD)
            return Reparse::Stored;
        // Junctions, symbolic links and any tag unknown here: whatever the
        // system opens them as.
        return Reparse::Link;
    }
}

// A link leads nowhere only when nothing is where it leads; any other
// reason that it cannot be followed is the system's to tell.
walk::EntryKind followedKind(const std::string& path, bool directory, int& error) {
    BY_HANDLE_FILE_INFORMATION target;
    const DWORD reason = listingCalls.information(extendedLengthPath(path), target);
    if (reason == ERROR_SUCCESS)
        return directory ? walk::EntryKind::LinkToDirectory : walk::EntryKind::LinkToFile;
    if (reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND)
        return walk::EntryKind::DanglingLink;
    error = static_cast<int>(reason);
    return walk::EntryKind::Unopenable;
}

walk::EntryKind kindOf(const WIN32_FIND_DATAW& found, const std::string& path, int& error) {
    const DWORD attributes = found.dwFileAttributes;
    const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return walk::EntryKind::Special;
    // The find data hold the reparse tag only for a reparse point.
    const Reparse reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                                ? reparseOf(found.dwReserved0)
                                : Reparse::Stored;
    if (reparse == Reparse::Stored)
        return directory ? walk::EntryKind::Directory : walk::EntryKind::File;
    if (reparse == Reparse::NotRegular)
        return walk::EntryKind::Special;
    if (isHiddenSystemLink(attributes, found.dwReserved0))
        return walk::EntryKind::HiddenSystemLink;
    return followedKind(path, directory, error);
}

} // namespace

ListingCalls listingCalls = {FindFirstFileExW, FindNextFileW, FindClose, fileInformation};

bool isEmptyListing(DWORD error) {
    // ERROR_FILE_NOT_FOUND: a directory without even "." and "..", as the
    // root of an empty FAT volume.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES;
}

bool isEndOfListing(DWORD error) {
    return error == ERROR_NO_MORE_FILES;
}

bool isHiddenSystemLink(DWORD attributes, DWORD tag) {
    const DWORD link = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY |
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (attributes & link) == link && tag == IO_REPARSE_TAG_MOUNT_POINT;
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
    const ListingSearch search(listingCalls.findFirst(pattern.c_str(), FindExInfoBasic, &found,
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
        int error = 0;
        const walk::EntryKind kind = kindOf(found, walk::joinPath(directory, name, '\\'), error);
        entries.push_back({name, kind, size, error});
    } while (listingCalls.findNext(search.get(), &found));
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
