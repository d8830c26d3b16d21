#include "SystemError.h"
#include "SystemFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane::platform {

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
    regular = S_ISREG(status.st_mode);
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

std::string systemErrorText(int error) {
    return std::strerror(error);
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
