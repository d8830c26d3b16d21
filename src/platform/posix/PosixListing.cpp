#include "SystemListing.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace kelvane::platform {

namespace {

struct DirCloser {
    DIR* dir;
    ~DirCloser() {
        if (dir)
            closedir(dir);
    }
};

walk::EntryKind kindOfTarget(const std::string& path) {
    struct stat target;
    if (stat(path.c_str(), &target) != 0)
        return walk::EntryKind::DanglingLink;
    if (S_ISDIR(target.st_mode))
        return walk::EntryKind::LinkToDirectory;
    return S_ISREG(target.st_mode) ? walk::EntryKind::LinkToFile : walk::EntryKind::Special;
}

walk::EntryKind kindOfMode(mode_t mode, const std::string& path) {
    if (S_ISREG(mode))
        return walk::EntryKind::File;
    if (S_ISDIR(mode))
        return walk::EntryKind::Directory;
    return S_ISLNK(mode) ? kindOfTarget(path) : walk::EntryKind::Special;
}

// The entry's kind from the listing's type where it has one, so that a
// plain file or directory costs no stat.
int kindOf(const dirent& found, const std::string& path, walk::EntryKind& kind) {
    switch (found.d_type) {
    case DT_REG: kind = walk::EntryKind::File; return 0;
    case DT_DIR: kind = walk::EntryKind::Directory; return 0;
    case DT_LNK: kind = kindOfTarget(path); return 0;
    case DT_UNKNOWN: break;
    default: kind = walk::EntryKind::Special; return 0;
    }
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return errno;
    kind = kindOfMode(status.st_mode, path);
    return 0;
}

} // namespace

bool SystemListing::isDirectory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

int SystemListing::list(const std::string& directory, std::vector<walk::Entry>& entries) {
    DirCloser closer{opendir(directory.c_str())};
    if (!closer.dir)
        return errno;
    for (;;) {
        errno = 0;
        const dirent* found = readdir(closer.dir);
        if (!found)
            return errno;
        const std::string name = found->d_name;
        if (name == "." || name == "..")
            continue;
        walk::Entry entry{name, walk::EntryKind::File, 0};
        if (const int error = kindOf(*found, walk::joinPath(directory, name, '/'), entry.kind))
            return error;
        entries.push_back(std::move(entry));
    }
}

bool SystemListing::identify(const std::string& path, walk::DirectoryId& id) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return false;
    id = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return true;
}

char SystemListing::separator() const {
    return '/';
}

bool SystemListing::listsSizes() const {
    return false;
}

WalkStart::WalkStart(const std::string& typed) : typed(typed), start(typed) {}

WalkStart WalkStart::listed(const std::string& name) {
    return WalkStart(name);
}

walk::Outcome WalkStart::shown(walk::Outcome outcome) const {
    return outcome;
}

std::string WalkStart::shownPath(const std::string& path) const {
    return path;
}

} // namespace kelvane::platform
