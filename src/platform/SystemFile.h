#pragma once

#include "Device.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvane::platform {

// How a file comes to be opened, which decides whether opening may wait.
enum class Opening {
    // A name that the user gave: opened as it is, a FIFO waiting for its writer.
    Named,
    // An entry of a walked folder: opening never waits; anything but a regular
    // file on a disk is left unread and fails the walk.
    Walked,
};

// One file opened for reading, or standard input. Paths are UTF-8; on
// Windows they are opened in extended-length form, so any depth works.
// Others may read, write, rename and delete the file while it is open:
// reading it never stands in another program's way.
class SystemFile {
public:
    SystemFile() = default;
    ~SystemFile();
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;

    // 0, or the system's error code; a directory gives the error that
    // isADirectory tells.
    int open(const std::string& path, Opening how);
    void openStandardInput();

    // A regular file stored on a disk, whose size is known and whose reads
    // never block for long; anything else is read only when named by the user.
    bool isRegular() const { return regular; }
    std::uint64_t size() const { return bytes; }
    // 0, or the system's error code; got is 0 at the end.
    int read(char* buffer, std::size_t capacity, std::size_t& got);
    // The disk that holds the open file, asked of the system at each call.
    Device device() const;
    // The file system that holds the open file, told at the cost of one
    // system call: its device() is that of every file of the file system.
    // False where device() names none.
    bool fileSystem(std::uint64_t& number) const;

private:
    void close();
#ifdef _WIN32
    void* handle = nullptr;
    bool owned = false;
#else
    int descriptor = -1;
#endif
    bool regular = false;
    std::uint64_t bytes = 0;
};

// The path that opens a name from a sums file literally, as it was listed.
// On Windows: the extended-length form of the working directory (or of the
// drive or share that the name starts with), then each part of the name as
// it stands, '/' and '\\' read as separators, "." dropped and ".." going back
// one part; never made full, which would drop a part's trailing dots and
// blanks. Elsewhere the name itself.
std::string literalPath(const std::string& name);

// The size of a regular file, 0 for anything else or when unknown.
std::uint64_t regularFileSize(const std::string& path);
// Whether an error of open says that the file or a folder on its way is not there.
bool isNotFound(int error);
// Whether an error of open says that the path names a directory.
bool isADirectory(int error);

} // namespace kelvane::platform
