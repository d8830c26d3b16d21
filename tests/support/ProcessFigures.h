#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace kelvane::test {

// What a process holds at one moment, for tests that look for leaks.
struct ProcessFigures {
    std::size_t privateBytes;     // committed memory of its own
    std::size_t handles;          // kernel object handles
    std::size_t recentFolderKeys; // among them, keys that Wine's save dialog leaves open
    std::size_t windows;          // windows of its threads, top-level and child
    DWORD gdiObjects;             // 0 where the platform does not count them
};

// process needs PROCESS_QUERY_INFORMATION, PROCESS_VM_READ and PROCESS_DUP_HANDLE access.
ProcessFigures measureProcess(HANDLE process, DWORD processId);

// The figures side by side, for a failure's message.
std::string describeFigures(const ProcessFigures& before, const ProcessFigures& after);

// The handles that count for a leak of the program's own.
inline std::size_t ownHandles(const ProcessFigures& figures) {
    return figures.handles - figures.recentFolderKeys;
}

// Whether this process runs under Wine, whose GetGuiResources and
// GetProcessHandleCount answer 0.
bool underWine();

} // namespace kelvane::test
