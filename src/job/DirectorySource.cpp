#include "DirectorySource.h"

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
    std::string name;
    std::string path;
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
bool readDirectoryId(const std::string& path, DirectoryId& id) {
    FileHandle directory(CreateFileA(path.c_str(), 0,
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

// Reads the directory's entries, "." and ".." left out and sub-directories
// only when asked for. ERROR_SUCCESS, or why the directory cannot be listed.
DWORD listDirectory(const std::string& directory, bool withSubdirectories,
                    std::vector<DirEntry>& entries) {
    // The path is taken as typed: a trailing backslash gives two in a row.
    WIN32_FIND_DATAA found;
    FindHandle search(FindFirstFileA((directory + "\\*.*").c_str(), &found));
    if (!search.valid())
        return listingResult(GetLastError());
    do {
        const std::string name = found.cFileName;
        const bool isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if ((isDirectory && !withSubdirectories) || name == "." || name == "..")
            continue;
        entries.push_back(
            {isDirectory, (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
             (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow, name,
             directory + "\\" + name});
    } while (FindNextFileA(search.get(), &found));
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
    void enter(const std::string& path) { steps.push_back({&path, false, false, {}}); }
    void leave() { steps.pop_back(); }

    bool leadsBack(const std::string& linkPath) {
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
        const std::string* path; // lives in the caller's frame while the step is on the way
        bool read;
        bool known;
        DirectoryId id;
    };
    std::vector<Step> steps;
};

int HashThread::hashDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        showErrorBox(loadString(IDS_NOT_A_DIRECTORY), loadString(IDS_WARNING));
        return JobFailed;
    }
    std::vector<std::string> list;
    std::uint64_t total = 0;
    WayDown wayDown;
    if (!collectFiles(path, list, total, wayDown))
        return JobFailed;
    totalBytes = total;
    for (const std::string& file : list) {
        if (hashListedFile(file))
            return JobFailed;
    }
    return JobComplete;
}

bool HashThread::collectFiles(const std::string& directory, std::vector<std::string>& list,
                              std::uint64_t& total, WayDown& wayDown) {
    std::vector<DirEntry> entries;
    const DWORD error = listDirectory(directory, request.includeSubdirectories, entries);
    if (error != ERROR_SUCCESS) {
        showSystemError(error, loadString(IDS_WARNING));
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

bool HashThread::hashListedFile(const std::string& path) {
    return feedFile(path, false) != JobComplete;
}

} // namespace kelvane
