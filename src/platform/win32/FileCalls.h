#pragma once

#include <windows.h>

namespace kelvane::platform {

// ReadFile, replaceable by tests: a read that fails other than at the end
// of the file is otherwise hard to bring about.
using ReadFileFunction = BOOL(WINAPI*)(HANDLE file, LPVOID buffer, DWORD length, LPDWORD read,
                                       LPOVERLAPPED overlapped);
extern ReadFileFunction readFileCall;

} // namespace kelvane::platform
