#pragma once

#include <windows.h>

#include <string>

namespace kelvane::test {

// The system's message for an error code in the user's language, as UTF-8
// without its closing line break: what an error box about that code shows.
std::string systemMessage(DWORD error);

} // namespace kelvane::test
