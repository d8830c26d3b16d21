#pragma once

#include <string>

namespace kelvane::platform {

// The system's message for an error code (errno on POSIX, GetLastError on
// Windows) in UTF-8, without its line break; "System error N" for a code
// that has no message.
std::string systemErrorText(int error);

} // namespace kelvane::platform
