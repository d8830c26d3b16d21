#include "DigestSet.h"

#include "SystemError.h"
#include "SystemListing.h"

#include <climits>

namespace kelvane::cli {

namespace {

// Large enough that a read costs little next to its digest, small enough
// to stay in the processor's second-level cache.
constexpr std::size_t ReadSize = 256 * 1024;

std::string toHex(const unsigned char* bytes, int size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

// The system's message as the last part of a line: without its full stop.
std::string systemReason(int error) {
    std::string text = platform::systemErrorText(error);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

DigestSet::DigestSet(const std::vector<const Algorithm*>& chosen) : algorithms(chosen) {
    for (const Algorithm* algorithm : chosen)
        hashes.push_back(makeHash(*algorithm));
}

void DigestSet::update(const char* data, std::size_t length) {
    fed += length;
    while (length > 0) {
        const unsigned piece = length > UINT_MAX / 2 ? UINT_MAX / 2 : static_cast<unsigned>(length);
        for (const auto& hash : hashes)
            hash->update(data, piece);
        data += piece;
        length -= piece;
    }
}

std::vector<std::string> DigestSet::finish() {
    static const char nothing = 0;
    std::vector<std::string> hex;
    for (const auto& hash : hashes) {
        hash->update(&nothing, 0); // a digest of no bytes is still a digest
        hex.push_back(toHex(hash->digest(), hash->digestSize));
    }
    return hex;
}

Reader::Reader() : buffer(new char[ReadSize]) {}

walk::Outcome Reader::readOpened(platform::SystemFile& file, const std::string& path, bool untilEnd,
                                 DigestSet& digests) {
    return walk::readFile(file, path, file.size(), untilEnd, buffer.get(), ReadSize,
                          [&](const char* data, std::size_t length) {
                              digests.update(data, length);
                              return true;
                          });
}

walk::Outcome Reader::hashNamedFile(const std::string& name, DigestSet& digests) {
    platform::SystemFile file;
    if (name == "-") {
        file.openStandardInput();
    } else if (const int error = file.open(name, platform::Opening::Named)) {
        return {walk::Failure::CannotOpen, name, error};
    }
    return readOpened(file, name, !file.isRegular(), digests);
}

walk::Outcome Reader::hashFolder(const std::string& root, bool recursive, DigestSet& digests) {
    platform::SystemListing listing;
    const platform::WalkStart start(root);
    return start.shown(
        walk::walkDirectory(listing, start.path(), recursive,
                            [&](const std::string& path, std::uint64_t) -> walk::Outcome {
                                platform::SystemFile file;
                                if (const int error = file.open(path, platform::Opening::Walked))
                                    return {walk::Failure::CannotOpen, path, error};
                                if (!file.isRegular())
                                    return {walk::Failure::NotAFile, path, 0};
                                return readOpened(file, path, false, digests);
                            }));
}

std::string describe(const walk::Outcome& outcome) {
    std::string why;
    switch (outcome.failure) {
    case walk::Failure::None: break;
    case walk::Failure::NotADirectory: why = "not a directory"; break;
    case walk::Failure::CannotList:
        why = "cannot list the directory: " + systemReason(outcome.error);
        break;
    case walk::Failure::DanglingLink: why = "a link that leads nowhere"; break;
    case walk::Failure::NotAFile: why = "not a regular file on a disk, never read"; break;
    case walk::Failure::CannotOpen:
        // In coreutils' words on every system.
        why =
            platform::isADirectory(outcome.error) ? "Is a directory" : systemReason(outcome.error);
        break;
    case walk::Failure::CannotRead: why = systemReason(outcome.error); break;
    case walk::Failure::EndedEarly: why = "ended before its size at opening"; break;
    case walk::Failure::Stopped: why = "stopped"; break;
    }
    return outcome.path + ": " + why;
}

bool isMissing(const walk::Outcome& outcome) {
    return outcome.failure == walk::Failure::CannotOpen && platform::isNotFound(outcome.error);
}

} // namespace kelvane::cli
