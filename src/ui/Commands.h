#pragma once

#include <windows.h>

#include <string>

namespace kelvane {

// The main dialog's menu commands that start no calculation: Save, Exit,
// Delete all, the clipboard and undo commands, Select All, Always on top and
// About. Any other ID does nothing.
void runMenuCommand(HWND dialog, unsigned id);

// The main dialog's WM_INITMENUPOPUP: enables the File and Edit items that
// can act now. The platform asks the same before it runs an accelerator, so
// a greyed item's accelerator does nothing.
void onInitMenuPopup(HWND dialog, HMENU popup, LPARAM lParam);

// Makes path hold exactly text, through a new file in the same folder that
// then replaces it: a failure leaves any file of that name as it was.
// ERROR_SUCCESS, or the code of the failure.
DWORD replaceFile(const std::string& path, const std::string& text);

} // namespace kelvane
