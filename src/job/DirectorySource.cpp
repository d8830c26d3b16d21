#include "DirectorySource.h"

#include "ExtendedPath.h"
#include "Handles.h"
#include "HashThread.h"
#include "UiHelpers.h"
#include "resource.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvane {

namespace {

// One entry of a directory listing, kept while its directory is walked.
struct DirEntry {
    bool isDirectory;
    bool isLink; // a symbolic link or junction
    std::uint64_t size;
    std::string name; // in UTF-8, whose byte order is the order of the walk
    std::wstring path;
};

// What tells two directories apart when their paths do not.
struct DirectoryId {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;

    bool operator==(const DirectoryId& other) const {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

// The directory that path leads to, links followed.
bool readDirectoryId(const std::wstring& path, DirectoryId& id) {
    FileHandle directory(CreateFileW(path.c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!directory.valid() || !GetFileInformationByHandle(directory.get(), &information))
        return false;
    id = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return true;
}

DWORD listingResult(DWORD error) {
    return isEndOfListing(error) ? ERROR_SUCCESS : error;
}

// An extended-length path is passed on unparsed, so two backslashes in a row
// would name nothing: a root, or a path typed with a trailing backslash,
// already ends in one.
std::wstring childPath(const std::wstring& directory, const std::wstring& name) {
    if (!directory.empty() && directory.back() == L'\\')
        return directory + name;
    return directory + L'\\' + name;
}

// Reads the directory's entries, "." and ".." left out and sub-directories
// only when asked for. ERROR_SUCCESS, or why the directory cannot be listed.
DWORD listDirectory(const std::wstring& directory, bool withSubdirectories,
                    std::vector<DirEntry>& entries) {
    WIN32_FIND_DATAW found;
    FindHandle search(FindFirstFileW(childPath(directory, L"*").c_str(), &found));
    if (!search.valid())
        return listingResult(GetLastError());
    do {
        const std::wstring name = found.cFileName;
        const bool isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if ((isDirectory && !withSubdirectories) || name == L"." || name == L"..")
            continue;
        entries.push_back(
            {isDirectory, (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
             (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
             utf8Text(name), childPath(directory, name)});
    } while (FindNextFileW(search.get(), &found));
    return listingResult(GetLastError());
}

} // namespace

bool isEndOfListing(DWORD error) {
    // ERROR_FILE_NOT_FOUND: a directory without even "." and "..", as the root
    // of an empty FAT volume.
    return error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND;
}

// The directories from the walk's start down to the one being listed. Their
// identities are read only when a link asks whether it leads back to one.
class WayDown {
public:
    void enter(const std::wstring& path) { steps.push_back({&path, false, false, {}}); }
    void leave() { steps.pop_back(); }

    bool leadsBack(const std::wstring& linkPath) {
        DirectoryId target;
        if (!readDirectoryId(linkPath, target))
            return false;
        for (Step& step : steps) {
            if (!step.read) {
                step.read = true;
                step.known = readDirectoryId(*step.path, step.id);
            }
            if (step.known && step.id == target)
                return true;
        }
        return false;
    }

private:
    struct Step {
        const std::wstring* path; // lives in the caller's frame while the step is on the way
        bool read;
        bool known;
        DirectoryId id;
    };
    std::vector<Step> steps;
};

int HashThread::hashDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        showErrorBox(loadString(IDS_NOT_A_DIRECTORY), loadString(IDS_WARNING));
        return JobFailed;
    }
    std::vector<std::wstring> list;
    std::uint64_t total = 0;
    WayDown wayDown;
    if (!collectFiles(path, list, total, wayDown))
        return JobFailed;
    totalBytes = total;
    for (const std::wstring& file : list) {
        if (hashListedFile(file))
            return JobFailed;
    }
    return JobComplete;
}

bool HashThread::collectFiles(const std::wstring& directory, std::vector<std::wstring>& list,
                              std::uint64_t& total, WayDown& wayDown) {
    std::vector<DirEntry> entries;
    const DWORD error = listDirectory(directory, request.includeSubdirectories, entries);
    if (error != ERROR_SUCCESS) {
        reportAbout(systemErrorText(error), &directory);
        return false;
    }
    // Descending byte-wise order of names, files and sub-directories together.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return b.name < a.name; });
    wayDown.enter(directory);
    for (const DirEntry& entry : entries) {
        if (!entry.isDirectory) {
            total += entry.size;
            list.push_back(entry.path);
        } else if (!(entry.isLink && wayDown.leadsBack(entry.path))) {
            // A link back up the way would walk the same tree again and again.
            if (!collectFiles(entry.path, list, total, wayDown))
                return false;
        }
    }
    wayDown.leave();
    return true;
}

bool HashThread::hashListedFile(const std::wstring& path) {
    return feedFile(path, true) != JobComplete;
}

} // namespace kelvane
