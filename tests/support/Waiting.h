#pragma once

#include <windows.h>

namespace kelvane::test {

// Polls until `done` holds; false once the watchdog of timeoutMilliseconds
// has run out. The timeout only keeps a failing test from hanging: a verdict
// comes from what `done` sees, never from the time that passed.
template <class Condition> bool waitUntil(Condition done, DWORD timeoutMilliseconds) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMilliseconds;
    while (!done()) {
        if (GetTickCount64() > deadline)
            return false;
        Sleep(5);
    }
    return true;
}

} // namespace kelvane::test
