#include "SystemFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace kelvane::platform {

namespace {

// Whether the opened file lies on one of the kernel's pseudo-file systems,
// whose files make their text when read: the size they give at opening (0,
// or a page) is not what reading them gives.
bool onPseudoFileSystem(int descriptor) {
#ifdef __linux__
    static constexpr unsigned long pseudo[] = {
        0x9fa0,     // proc
        0x62656572, // sysfs
        0x64626720, // debugfs
        0x74726163, // tracefs
        0x73636673, // securityfs
        0x27e0eb,   // cgroup
        0x63677270, // cgroup2
        0x62656570, // configfs
        0xde5e81e4, // efivarfs
        0xcafe4a11, // bpf
        0x6165676c, // pstore
        0x65735543, // fusectl
        0x42494e4d, // binfmt_misc
        0xf97cff8c, // selinuxfs
        0x43415d53, // smackfs
        0x19800202, // mqueue
    };
    struct statfs system;
    if (fstatfs(descriptor, &system) != 0)
        return false;
    const auto type = static_cast<unsigned long>(system.f_type) & 0xffffffffUL;
    return std::find(std::begin(pseudo), std::end(pseudo), type) != std::end(pseudo);
#else
    (void)descriptor;
    return false;
#endif
}

} // namespace

SystemFile::~SystemFile() {
    close();
}

void SystemFile::close() {
    if (descriptor > STDIN_FILENO)
        ::close(descriptor);
    descriptor = -1;
    regular = false;
    bytes = 0;
}

int SystemFile::open(const std::string& path, Opening how) {
    close();
    // Without O_NONBLOCK, opening a FIFO waits for a writer: right for a name
    // that the user gave, never for an entry of a walked folder, which is not
    // read unless it is a regular file.
    const int nonBlocking = how == Opening::Walked ? O_NONBLOCK : 0;
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | nonBlocking);
    if (descriptor < 0)
        return errno;
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        return errno;
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    // A walked file is read over its size at opening: one that makes its text
    // as it is read is no file on a disk.
    regular =
        S_ISREG(status.st_mode) && (how != Opening::Walked || !onPseudoFileSystem(descriptor));
    bytes = regular ? static_cast<std::uint64_t>(status.st_size) : 0;
    // Worth a system call only where read-ahead has room to work.
    if (regular && bytes >= (1u << 20))
        posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return 0;
}

void SystemFile::openStandardInput() {
    close();
    descriptor = STDIN_FILENO;
}

int SystemFile::read(char* buffer, std::size_t capacity, std::size_t& got) {
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, capacity);
        if (count >= 0) {
            got = static_cast<std::size_t>(count);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

std::string literalPath(const std::string& name) {
    return name;
}

std::uint64_t regularFileSize(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

bool isNotFound(int error) {
    return error == ENOENT;
}

bool isADirectory(int error) {
    return error == EISDIR;
}

} // namespace kelvane::platform
