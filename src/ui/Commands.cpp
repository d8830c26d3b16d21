#include "Commands.h"

#include "AboutDialog.h"
#include "Calculation.h"
#include "Handles.h"
#include "HexEdit.h"
#include "MainDialog.h"
#include "UiHelpers.h"
#include "resource.h"

#include <commdlg.h>

namespace kelvane {

namespace {

constexpr int FileMenuPosition = 0;
constexpr int EditMenuPosition = 1;
constexpr int OptionsMenuPosition = 2;

// Writes text as the whole content of a new file and flushes it to disk.
DWORD writeNewFile(const char* path, const std::string& text) {
    const FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return GetLastError();
    const auto size = static_cast<DWORD>(text.size());
    DWORD written = 0;
    if (!WriteFile(file.get(), text.data(), size, &written, nullptr))
        return GetLastError();
    if (written != size)
        return ERROR_DISK_FULL;
    // On disk before it replaces anything.
    if (!FlushFileBuffers(file.get()))
        return GetLastError();
    return ERROR_SUCCESS;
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
    OPENFILENAMEA chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = dialog;
    chooser.lpstrFile = path;
    chooser.nMaxFile = MAX_PATH;
    chooser.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    // False also when the chosen name does not fit the buffer: nothing is
    // written then.
    if (!GetSaveFileNameA(&chooser) || !endsInside(path))
        return;
    const DWORD error = replaceFile(path, text);
    if (error != ERROR_SUCCESS)
        showSystemError(error, loadString(IDS_WARNING));
}

void deleteAll(HWND dialog) {
    showPlaceholder(dialog);
    SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, "");
    SetDlgItemTextA(dialog, IDC_INPUT, "");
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

bool clipboardHasText(HWND dialog) {
    if (!OpenClipboard(dialog))
        return false;
    const bool text = GetClipboardData(CF_TEXT) != nullptr;
    CloseClipboard();
    return text;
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
                    : clipboardHasText(dialog);
        selection = hasSelection(focus);
    }
    enable(popup, IDM_PASTE, paste);
    enable(popup, IDM_COPY, selection);
    enable(popup, IDM_CUT, selection);
}

} // namespace

DWORD replaceFile(const std::string& path, const std::string& text) {
    char full[MAX_PATH];
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, &name);
    if (length == 0)
        return GetLastError();
    if (length >= MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;
    if (name == nullptr)
        return ERROR_INVALID_NAME; // a folder, not a file
    const std::string folder(full, name);
    char temporary[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "kel", 0, temporary) == 0)
        return GetLastError();
    DWORD error = writeNewFile(temporary, text);
    if (error == ERROR_SUCCESS &&
        MoveFileExA(temporary, full, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return ERROR_SUCCESS;
    if (error == ERROR_SUCCESS)
        error = GetLastError();
    DeleteFileA(temporary);
    return error;
}

void runMenuCommand(HWND dialog, unsigned id) {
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
    default: break;
    }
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
