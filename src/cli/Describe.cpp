#include "Describe.h"

#include "SystemError.h"
#include "SystemFile.h"

namespace kelvane::cli {

namespace {

// The system's message as the last part of a line: without its full stop.
std::string systemReason(int error) {
    std::string text = platform::systemErrorText(error);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

std::string describe(const walk::Outcome& outcome) {
    std::string why;
    switch (outcome.failure) {
    case walk::Failure::None: break;
    case walk::Failure::NotADirectory:
        // A start that is not there, in the words of a FILE that is not there.
        why = platform::isNotFound(outcome.error) ? systemReason(outcome.error) : "not a directory";
        break;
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
    return (outcome.failure == walk::Failure::CannotOpen ||
            outcome.failure == walk::Failure::NotADirectory) &&
           platform::isNotFound(outcome.error);
}

} // namespace kelvane::cli
