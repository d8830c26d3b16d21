#pragma once

#include <windows.h>

namespace kelvane {

// The input field's procedure: hands the shell's file drops to the main
// dialog, keeps Escape from closing it, turns Enter and Ctrl+Enter into
// Calculate without a line break, and passes every other message on to
// pathEditOldProc.
LRESULT CALLBACK pathEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);

// Subclasses the field with pathEditProc and returns the previous procedure.
WNDPROC installPathEdit(HWND field);
// Gives the field its previous procedure back (unsubclassWindow); returns
// whether it has it again.
bool removePathEdit(HWND field, WNDPROC previous);

} // namespace kelvane
