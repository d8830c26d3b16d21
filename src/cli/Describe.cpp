#include "Describe.h"

#include "SystemError.h"
#include "SystemFile.h"
#include "Texts.h"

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
        why = platform::isNotFound(outcome.error) ? systemReason(outcome.error)
                                                  : say(Text::NotADirectory);
        break;
    case walk::Failure::CannotList:
        why = say(Text::CannotList, {systemReason(outcome.error)});
        break;
    case walk::Failure::DanglingLink: why = say(Text::DanglingLink); break;
    case walk::Failure::NotAFile: why = say(Text::NotAFile); break;
    case walk::Failure::CannotOpen:
        // In coreutils' words on every system.
        why = platform::isADirectory(outcome.error) ? say(Text::IsADirectory)
                                                    : systemReason(outcome.error);
        break;
    case walk::Failure::CannotRead: why = systemReason(outcome.error); break;
    case walk::Failure::EndedEarly: why = say(Text::EndedEarly); break;
    case walk::Failure::Stopped: why = say(Text::Stopped); break;
    }
    return outcome.path + ": " + why;
}

bool isMissing(const walk::Outcome& outcome) {
    return (outcome.failure == walk::Failure::CannotOpen ||
            outcome.failure == walk::Failure::NotADirectory) &&
           platform::isNotFound(outcome.error);
}

} // namespace kelvane::cli
