#pragma once

#include <windows.h>

namespace kelvane::cli {

// The call that writes to a standard stream that is a file or a pipe:
// WriteFile, replaced by tests to fail as a full disk does.
using WriteFileCall = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
extern WriteFileCall writeFileCall;

} // namespace kelvane::cli
