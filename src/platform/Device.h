#pragma once

#include <cstdint>

namespace kelvane::platform {

// Whether reading places of a device far apart costs a seek between them: a
// spinning disk's does, a solid-state one's does not. Unknown where the
// system cannot tell: a virtual disk (which often reports spinning whatever
// lies below it), a network or overlay file system, a file system over
// several devices, or no file on a disk at all.
enum class SeekPenalty { No, Yes, Unknown };

// The disk that holds an opened file.
struct Device {
    // Whether the system names a device for the file at all: a pipe or a
    // console has none.
    bool identified = false;
    // The same for every file of one disk, whichever of its partitions holds
    // it; where the disk is unknown, the same for every file of one file
    // system.
    std::uint64_t identity = 0;
    SeekPenalty seekPenalty = SeekPenalty::Unknown;
};

// "yes", "no" or "unknown".
const char* seekPenaltyName(SeekPenalty penalty);

} // namespace kelvane::platform
