#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace kelvane {

// The input field's procedure: hands the shell's file drops to the main
// dialog, keeps Escape from closing it, turns Enter and Ctrl+Enter into
// Calculate without a line break, and passes every other message to the
// field's previous procedure.
LRESULT CALLBACK pathEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);

// Installs pathEditProc as a Unicode procedure and returns the previous one:
// through an ANSI procedure a typed character would reach the field converted
// by the keyboard's code page, and one outside it as '?'.
WNDPROC installPathEdit(HWND field);
// Gives the field its previous procedure back, unless another subclass has
// been placed in front of pathEditProc since: that one would be cut off.
// Returns whether the field has its previous procedure again.
bool removePathEdit(HWND field, WNDPROC previous);

// The name of file `index` of a shell drop, however long; false when it has none.
bool droppedPath(HDROP drop, UINT index, std::wstring& path);

// The main dialog's WM_DROPFILES: exactly one path of the selected source
// kind becomes the input and enables Calculate; anything else is ignored.
// Frees the drop handle.
void onDropFiles(HWND dialog, HDROP drop);

} // namespace kelvane
