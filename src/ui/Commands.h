#pragma once

#include <windows.h>

#include <commdlg.h>

namespace kelvane {

// The main dialog's menu commands that start no calculation: Save, Exit,
// Delete all, the clipboard and undo commands, Select All, Always on top and
// About; false for any other ID, which it leaves alone.
bool runMenuCommand(HWND dialog, unsigned id);

// The main dialog's WM_INITMENUPOPUP: enables the File and Edit items that
// can act now. The platform asks the same before it runs an accelerator, so
// a greyed item's accelerator does nothing.
void onInitMenuPopup(HWND dialog, HMENU popup, LPARAM lParam);

// The save dialog's answer: whether a name was chosen, and when not,
// CommDlgExtendedError's code (0 for a cancel).
struct SaveDialogAnswer {
    bool chosen;
    DWORD error;
};

// What Save calls to show the save dialog: GetSaveFileNameA, then
// CommDlgExtendedError when it returns FALSE.
using SaveDialogCall = SaveDialogAnswer (*)(OPENFILENAMEA& chooser);
extern SaveDialogCall showSaveDialog;

} // namespace kelvane
