#pragma once

#include <windows.h>

namespace kelvane {

// Constructs the program's static objects in their fixed order: the
// algorithm registry, the progress dialogs' window table, the main dialog's
// state (with its request). Process exit destroys them in reverse order, so
// the request gives its factory back before the table and the registry go.
void constructStaticObjects();

// The modeless main dialog, or null with the error in GetLastError.
HWND createMainDialog(HINSTANCE instance);

// The whole run of the program, as its entry point receives the command line
// (the text after the program name, without the blanks that follow it);
// returns the exit code.
int runProgram(HINSTANCE instance, const char* commandLine);

// Serves the thread's queue until the quit message; returns its code.
int runMessageLoop(HWND dialog, HACCEL accelerators);

} // namespace kelvane
