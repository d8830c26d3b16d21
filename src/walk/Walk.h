#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The folder walk that both programs share: which entries a directory
// contributes, in which order, and what makes the walk fail. Listing,
// directory identity and file access differ by platform and come in through
// Listing and SystemFile.
namespace kelvane::walk {

enum class EntryKind {
    File,
    Directory,
    LinkToFile,
    LinkToDirectory,
    DanglingLink,
    Special, // FIFO, socket, device: reading it could block
    // One of the junctions that Windows keeps in profiles for older programs
    // ("My Music"; hidden and system), whose listing it denies: never
    // followed, like a link back up the way.
    HiddenSystemLink,
    // A link that the system would not open to tell what it leads to, for
    // another reason than that nothing is there: fails with that reason.
    Unopenable,
};

struct Entry {
    std::string name; // UTF-8
    EntryKind kind;
    std::uint64_t size; // as the listing reports it; 0 where the listing does not tell
    int error = 0;      // the system's reason for an Unopenable entry
};

// Tells two directories apart when their paths do not: volume serial and
// file index on Windows, device and inode on POSIX.
struct DirectoryId {
    std::uint64_t volume;
    std::uint64_t index;

    bool operator==(const DirectoryId& other) const {
        return volume == other.volume && index == other.index;
    }
};

enum class Failure {
    None,
    NotADirectory, // the start path; error: why it cannot be listed, where known
    CannotList,
    DanglingLink,
    NotAFile, // not a regular file on a disk
    CannotOpen,
    CannotRead,
    EndedEarly, // fewer bytes than its size at opening
    Stopped,    // the caller asked to stop (cancelled)
};

struct Outcome {
    Failure failure = Failure::None;
    std::string path;
    int error = 0; // the system's error code, where there is one

    bool ok() const { return failure == Failure::None; }
};

// What a platform offers the walk.
class Listing {
public:
    virtual ~Listing() = default;
    // Whether path names a directory, links followed.
    virtual bool isDirectory(const std::string& path) = 0;
    // Appends the directory's entries, "." and ".." left out. 0, or the
    // system's error code when it cannot be listed completely.
    virtual int list(const std::string& directory, std::vector<Entry>& entries) = 0;
    // The directory (or file) that path leads to, links followed; false when
    // unknown.
    virtual bool identify(const std::string& path, DirectoryId& id) = 0;
    virtual char separator() const = 0;
};

// The walk order: descending byte-wise comparison of the UTF-8 names, bytes
// compared as unsigned values, a prefix before the longer name.
bool walksBefore(const std::string& a, const std::string& b);
void orderForWalk(std::vector<Entry>& entries);

// directory, the separator unless directory already ends in one, and name.
std::string joinPath(const std::string& directory, const std::string& name, char separator);

// What the walk does with an entry of a walked directory.
enum class Step { Skip, Descend, Read, Fail };
// leadsBack: a link to a directory leads to one on the way down from the start.
Step stepFor(EntryKind kind, bool recursive, bool leadsBack);
// The failure that a Fail step stands for.
Failure failureOf(EntryKind kind);

// Called with each file in feed order; anything but success ends the walk
// with that outcome.
using FileVisitor = std::function<Outcome(const std::string& path, std::uint64_t listedSize)>;
// Called with each failure of an entry, of a visit or of a directory's
// listing (the start's included): true goes on with the next entry, false
// ends the walk with that outcome. A visit that stops the walk (Stopped)
// ends it whatever the handler says.
using FailureHandler = std::function<bool(const Outcome& failure)>;

// Visits every file of root (and of its sub-directories when recursive) in
// feed order, one directory listed at a time. A link to a directory is
// followed unless it leads to a directory on the way down; a link to a file
// is read as the file. Without onFailure, the first failure ends the walk.
Outcome walkDirectory(Listing& listing, const std::string& root, bool recursive,
                      const FileVisitor& visitor, const FailureHandler& onFailure = nullptr);

} // namespace kelvane::walk
