#include "PathEdit.h"

#include "MainDialog.h"
#include "UiHelpers.h"
#include "resource.h"

namespace kelvane {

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
    return callPrevious(mainDialogState().pathEditOldProc, field, message, wParam, lParam);
}

WNDPROC installPathEdit(HWND field) {
    return subclassWindow(field, pathEditProc);
}

bool removePathEdit(HWND field, WNDPROC previous) {
    return unsubclassWindow(field, pathEditProc, previous);
}

} // namespace kelvane
