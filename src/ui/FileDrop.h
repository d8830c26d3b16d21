#pragma once

#include <windows.h>

#include <shellapi.h>

namespace kelvane {

// The input field's procedure: hands the shell's file drops to the main
// dialog and every other message to the field's previous procedure.
LRESULT CALLBACK pathEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);

// The main dialog's WM_DROPFILES: exactly one path of the selected source
// kind becomes the input and enables Calculate; anything else is ignored.
// Frees the drop handle.
void onDropFiles(HWND dialog, HDROP drop);

} // namespace kelvane
