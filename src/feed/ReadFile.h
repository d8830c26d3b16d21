#pragma once

#include "BlockPool.h"
#include "Flow.h"
#include "ReadingTurns.h"
#include "SystemFile.h"
#include "Walk.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The one way the bytes of a file reach a digest, in both programs: open,
// check, read.
namespace kelvane::feed {

enum class Reading {
    // Over the size at opening: a regular file on a disk only, and one
    // that ends sooner fails (a folder's files, the dialog's File source).
    SizeAtOpening,
    // To its end, whatever it is and whatever its size said (a file named
    // on the command line, a pipe, standard input).
    ToEnd,
};

struct FileRule {
    platform::Opening opening;
    Reading reading;
    // "-" names standard input, as on the command line.
    bool dashIsStandardInput = false;
};

// Where a file's bytes go as they are read.
class ReadTarget {
public:
    virtual ~ReadTarget() = default;
    // The file is open and will be read; size: its size at opening, 0 when
    // it has none.
    virtual Flow opened(std::uint64_t size) = 0;
    // Room for the next read, at least one byte.
    virtual Flow room(char*& into, std::size_t& capacity) = 0;
    // length bytes were read into the room last given.
    virtual Flow filled(std::size_t length) = 0;
};

// Reads an opened file into target as reading says. File offers
// isRegular(), size() and int read(char*, std::size_t, std::size_t& got),
// which returns 0 or the system's error code, got 0 at the end.
template <class File>
walk::Outcome readOpened(File& file, const std::string& path, Reading reading, ReadTarget& target) {
    const bool toEnd = reading == Reading::ToEnd;
    if (!toEnd && !file.isRegular())
        return {walk::Failure::NotAFile, path, 0};
    const walk::Outcome stopped{walk::Failure::Stopped, path, 0};
    if (target.opened(file.size()) == Flow::Stop)
        return stopped;
    std::uint64_t left = file.size();
    while (toEnd || left > 0) {
        char* into = nullptr;
        std::size_t capacity = 0;
        if (target.room(into, capacity) == Flow::Stop)
            return stopped;
        if (!toEnd && left < capacity)
            capacity = static_cast<std::size_t>(left);
        std::size_t got = 0;
        if (const int error = file.read(into, capacity, got))
            return {walk::Failure::CannotRead, path, error};
        if (got == 0) {
            if (toEnd)
                break;
            return {walk::Failure::EndedEarly, path, 0};
        }
        if (!toEnd)
            left -= got;
        if (target.filled(got) == Flow::Stop)
            return stopped;
    }
    return {};
}

// Opens path and reads it into target as rule says; where a turn is given,
// once the file's device has given it its turn.
walk::Outcome readFile(const std::string& path, const FileRule& rule, ReadTarget& target,
                       ReadingTurns::Turn* turn = nullptr);

// Reads files on the calling thread into blocks of its own pool, each read
// handed on as it is read: one for each thread that reads. A block whose
// piece was kept (by the digests' lanes) is used again once they let go;
// until then the next read goes into another.
class DirectReader {
public:
    using Take = std::function<Flow(const Piece& piece)>;

    DirectReader();
    walk::Outcome read(const std::string& path, const FileRule& rule, const Take& take,
                       ReadingTurns::Turn* turn = nullptr);
    // A file opened already.
    walk::Outcome read(platform::SystemFile& file, const std::string& path, Reading reading,
                       const Take& take);

private:
    BlockPool pool;
};

} // namespace kelvane::feed
