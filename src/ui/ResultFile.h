#pragma once

#include <windows.h>

#include <string>

namespace kelvane {

// How many names a save tries for its temporary file before it gives up.
constexpr unsigned TemporaryAttempts = 100;

// The name of the temporary file that try `attempt` of a save with `seed`
// creates in the target's folder.
std::wstring temporaryName(DWORD seed, unsigned attempt);

// Makes path (in the ANSI code page, of any length) hold exactly text,
// through a new file in the same folder that then replaces it: a failure
// leaves any file of that name as it was. The seed picks the temporary
// names, so that saves at different times rarely meet one another's.
// ERROR_SUCCESS, or the code of the failure.
DWORD replaceFile(const std::string& path, const std::string& text, DWORD seed = GetTickCount());

} // namespace kelvane
