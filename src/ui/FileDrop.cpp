#include "FileDrop.h"

#include "ExtendedPath.h"
#include "MainDialog.h"
#include "UiHelpers.h"
#include "resource.h"

namespace kelvane {

namespace {

constexpr UINT FileCountQuery = 0xFFFFFFFF;

// The single dropped path of the selected kind, or false.
bool acceptedPath(HDROP drop, SourceKind kind, char (&path)[MAX_PATH]) {
    if (kind != SourceFile && kind != SourceDirectory)
        return false;
    if (DragQueryFileA(drop, FileCountQuery, nullptr, 0) != 1)
        return false;
    // A name that does not fit would be cut and could name another file.
    const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
    if (length == 0 || length >= MAX_PATH || DragQueryFileA(drop, 0, path, MAX_PATH) != length)
        return false;
    // A failed query gives all bits set, so a vanished path counts as a directory.
    const bool directory = (GetFileAttributesA(path) & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return directory == (kind == SourceDirectory);
}

} // namespace

LRESULT CALLBACK pathEditProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DROPFILES)
        return SendMessageA(GetParent(field), message, wParam, lParam);
    // A multi-line edit in a dialog posts WM_CLOSE to it on Escape, which
    // would end the program, and gives Enter to the dialog's default button.
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE)
        return 0;
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        pressIfEnabled(GetParent(field), IDC_CALCULATE);
        return 0;
    }
    // The characters of Enter (carriage return) and Ctrl+Enter (line feed),
    // which the multi-line edit would insert as a line break after the
    // calculation: a text that then no longer names the path, or hashes
    // differently. A pasted line break still comes in.
    if (message == WM_CHAR && (wParam == '\r' || wParam == '\n'))
        return 0;
    return CallWindowProcW(mainDialogState().pathEditOldProc, field, message, wParam, lParam);
}

WNDPROC installPathEdit(HWND field) {
    return reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pathEditProc)));
}

bool removePathEdit(HWND field, WNDPROC previous) {
    if (GetWindowLongPtrW(field, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(pathEditProc))
        return false;
    SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    return true;
}

void onDropFiles(HWND dialog, HDROP drop) {
    char path[MAX_PATH];
    if (acceptedPath(drop, mainDialogState().request.kind, path)) {
        setInputText(dialog, widen(path));
        EnableWindow(GetDlgItem(dialog, IDC_CALCULATE), TRUE);
    }
    // The receiver of the drop frees it, accepted or not.
    DragFinish(drop);
}

} // namespace kelvane
