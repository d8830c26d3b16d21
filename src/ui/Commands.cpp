#include "Commands.h"

#include "AboutDialog.h"
#include "Calculation.h"
#include "HexEdit.h"
#include "MainDialog.h"
#include "ResultFile.h"
#include "UiHelpers.h"
#include "resource.h"

#include <cderr.h>
#include <commdlg.h>

#include <cstdio>

namespace kelvane {

namespace {

SaveDialogAnswer platformSaveDialog(OPENFILENAMEA& chooser) {
    if (GetSaveFileNameA(&chooser))
        return {true, 0};
    return {false, CommDlgExtendedError()};
}

// The save dialog's codes are no system error codes: the system has no text
// for them.
std::string dialogErrorText(DWORD code) {
    char number[16];
    std::snprintf(number, sizeof number, " 0x%04lX", static_cast<unsigned long>(code));
    return loadString(IDS_DIALOG_ERROR) + number;
}

// Asks for the file to save into. False when nothing is to be written; the
// user has been told why unless they cancelled.
bool choosePath(HWND dialog, char (&path)[MAX_PATH]) {
    OPENFILENAMEA chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = dialog;
    chooser.lpstrFile = path;
    chooser.nMaxFile = MAX_PATH;
    // The folder saved into does not stay the program's current directory.
    chooser.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
    SaveDialogAnswer answer = showSaveDialog(chooser);
    if (!answer.chosen && answer.error == FNERR_INVALIDFILENAME) {
        // A proposal that is no valid name (a String source's address or
        // question) keeps the dialog from opening; without it, it opens.
        path[0] = '\0';
        answer = showSaveDialog(chooser);
    }
    // A name cut to the buffer's size is Wine's way of saying that it did not fit.
    if (answer.chosen && endsInside(path))
        return true;
    if (answer.chosen || answer.error == FNERR_BUFFERTOOSMALL)
        showSystemError(ERROR_FILENAME_EXCED_RANGE, loadString(IDS_WARNING));
    else if (answer.error != 0)
        showErrorBox(dialogErrorText(answer.error), loadString(IDS_WARNING));
    return false;
}

void save(HWND dialog) {
    if (!showsResult(dialog))
        return;
    const std::string text = windowText(GetDlgItem(dialog, IDC_RESULT));
    char path[MAX_PATH] = "";
    // A proposal that does not fit is left out rather than cut into another name.
    const std::string& proposal = mainDialogState().defaultSaveName;
    if (proposal.size() < MAX_PATH)
        lstrcpynA(path, proposal.c_str(), MAX_PATH);
    if (!choosePath(dialog, path))
        return;
    const DWORD error = replaceFile(path, text);
    if (error != ERROR_SUCCESS)
        showErrorBox(saveFailureText(error), loadString(IDS_WARNING));
}

void deleteAll(HWND dialog) {
    showPlaceholder(dialog);
    SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, "");
    setInputText(dialog, L"");
}

// To whatever window has the focus; one that does not know the message ignores it.
void sendToFocus(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    if (HWND focus = GetFocus())
        SendMessageA(focus, message, wParam, lParam);
}

void toggleAlwaysOnTop(HWND dialog) {
    HMENU options = GetSubMenu(GetMenu(dialog), OptionsMenuPosition);
    MENUITEMINFOA item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STATE;
    GetMenuItemInfoA(options, IDM_ALWAYS_ON_TOP, FALSE, &item);
    // The check mark is the setting's only record.
    const bool onTop = (item.fState & MFS_CHECKED) != 0;
    SetWindowPos(dialog, onTop ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE);
    CheckMenuItem(options, IDM_ALWAYS_ON_TOP, MF_BYCOMMAND | (onTop ? MF_UNCHECKED : MF_CHECKED));
}

void enable(HMENU popup, UINT id, bool enabled) {
    EnableMenuItem(popup, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// Asked without opening the clipboard or taking its data, which would make
// the clipboard's owner render it: an owner that hangs would hang the menu.
bool clipboardHasText() {
    return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
}

bool hasSelection(HWND edit) {
    // The full positions rather than the 16-bit halves of the result.
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start != end;
}

void enableEditMenu(HWND dialog, HMENU popup) {
    HWND focus = GetFocus();
    enable(popup, IDM_UNDO, focus != nullptr && SendMessageA(focus, EM_CANUNDO, 0, 0) != 0);
    bool paste = false;
    bool selection = false;
    if (focus != nullptr && lstrcmpiA(windowClassName(focus).c_str(), "Edit") == 0) {
        // The compare field takes only what its paste check lets through.
        paste = focus == GetDlgItem(dialog, IDC_COMPARE_FIELD)
                    ? checkPaste(focus) != HexCheck::Invalid
                    : clipboardHasText();
        selection = hasSelection(focus);
    }
    enable(popup, IDM_PASTE, paste);
    enable(popup, IDM_COPY, selection);
    enable(popup, IDM_CUT, selection);
}

} // namespace

SaveDialogCall showSaveDialog = platformSaveDialog;

bool runMenuCommand(HWND dialog, unsigned id) {
    switch (id) {
    case IDM_SAVE: save(dialog); break;
    case IDM_EXIT: SendMessageA(dialog, WM_CLOSE, 0, 0); break;
    case IDM_DELETE_ALL: deleteAll(dialog); break;
    case IDM_UNDO: sendToFocus(WM_UNDO); break;
    case IDM_COPY: sendToFocus(WM_COPY); break;
    case IDM_CUT: sendToFocus(WM_CUT); break;
    case IDM_PASTE: sendToFocus(WM_PASTE); break;
    case IDM_SELECT_ALL: sendToFocus(EM_SETSEL, 0, -1); break;
    case IDM_ALWAYS_ON_TOP: toggleAlwaysOnTop(dialog); break;
    case IDM_ABOUT: showAboutDialog(dialog); break;
    default: return false;
    }
    return true;
}

void onInitMenuPopup(HWND dialog, HMENU popup, LPARAM lParam) {
    if (HIWORD(lParam) != 0)
        return; // the window menu
    HMENU bar = GetMenu(dialog);
    if (popup == GetSubMenu(bar, FileMenuPosition))
        enable(popup, IDM_SAVE, showsResult(dialog));
    else if (popup == GetSubMenu(bar, EditMenuPosition))
        enableEditMenu(dialog, popup);
}

} // namespace kelvane
