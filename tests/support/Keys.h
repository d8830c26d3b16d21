#pragma once

#include <windows.h>

namespace kelvane::test {

// Posts a key press to window as the keyboard delivers it: WM_KEYDOWN, then
// WM_KEYUP, with the key's scan code, into the queue of the window's thread,
// so that its message loop (and dialog manager) serves it.
void postKey(HWND window, WORD key);

} // namespace kelvane::test
