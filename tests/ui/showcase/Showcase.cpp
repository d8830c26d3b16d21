// Shows one scene of the program's user interface for a screenshot:
//   ui_showcase <scene> <ready file> <done file>
// Once the scene is drawn it writes "x y width height", the screen area to
// capture, into the ready file, and ends when the done file appears.
#include "AboutDialog.h"
#include "UiHelpers.h"
#include "resource.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>

namespace {

using namespace kelvane;

const char* readyFile = nullptr;
const char* doneFile = nullptr;
int menuToOpen = -1; // position on the menu bar, or -1 for none
constexpr UINT_PTR CaptureTimer = 1;

// A template as it is, for the dialogs whose own procedures need a running job or program.
INT_PTR CALLBACK templateOnly(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

// The area of the dialog and of an open menu.
RECT captureArea(HWND dialog) {
    RECT area;
    GetWindowRect(dialog, &area);
    if (const HWND menu = FindWindowA("#32768", nullptr);
        menu != nullptr && IsWindowVisible(menu)) {
        RECT menuRect;
        GetWindowRect(menu, &menuRect);
        UnionRect(&area, &area, &menuRect);
    }
    return area;
}

void writeReadyFile(HWND dialog) {
    const RECT area = captureArea(dialog);
    if (FILE* out = std::fopen(readyFile, "w")) {
        std::fprintf(out, "%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left,
                     area.bottom - area.top);
        std::fclose(out);
    }
}

// Runs in the message loop of the dialog or of the open menu. It never blocks,
// since the platform copies painted windows to the screen only while the loop idles.
void CALLBACK onCaptureTimer(HWND window, UINT, UINT_PTR id, DWORD) {
    static int ticks = 0;
    ++ticks;
    if (ticks == 3) {
        // Without a window manager the active dialog keeps the caption of an inactive one.
        SendMessageA(window, WM_NCACTIVATE, TRUE, 0);
    }
    if (ticks == 5) {
        writeReadyFile(window);
    }
    if (ticks > 5 && GetFileAttributesA(doneFile) != INVALID_FILE_ATTRIBUTES) {
        KillTimer(window, id);
        if (menuToOpen >= 0) {
            EndMenu();
        }
        PostQuitMessage(0);
    }
}

// Opens a pop-up of the menu bar under its highlighted title, as a click does,
// without selecting an item. Returns when the capture timer ends the menu.
void openMenu(HWND dialog, int position) {
    const HMENU bar = GetMenu(dialog);
    RECT title;
    GetMenuItemRect(dialog, bar, position, &title);
    HiliteMenuItem(dialog, bar, position, MF_BYPOSITION | MF_HILITE);
    TrackPopupMenuEx(GetSubMenu(bar, position), TPM_LEFTALIGN | TPM_TOPALIGN, title.left,
                     title.bottom, dialog, nullptr);
    HiliteMenuItem(dialog, bar, position, MF_BYPOSITION | MF_UNHILITE);
}

struct Scene {
    const char* name;
    int dialog;
    DLGPROC procedure;
    int menu;
};

// What can be shown: each dialog, and the main dialog's template with each
// pop-up open. scripts/screenshots names these scenes.
const Scene scenes[] = {
    {"main", IDD_MAIN, templateOnly, -1},         {"about", IDD_ABOUT, aboutDialogProc, -1},
    {"progress", IDD_PROGRESS, templateOnly, -1}, {"menu-file", IDD_MAIN, templateOnly, 0},
    {"menu-edit", IDD_MAIN, templateOnly, 1},     {"menu-options", IDD_MAIN, templateOnly, 2},
    {"menu-help", IDD_MAIN, templateOnly, 3},
};

int show(const Scene& scene) {
    const HWND dialog = CreateDialogParamW(
        GetModuleHandleA(nullptr), MAKEINTRESOURCEW(scene.dialog), nullptr, scene.procedure, 0);
    if (dialog == nullptr) {
        showSystemError(GetLastError(), "ui_showcase");
        return 1;
    }
    // Away from the middle of the screen, where the X pointer rests and would
    // select whatever menu item lay under it.
    SetWindowPos(dialog, nullptr, 16, 16, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(dialog, SW_SHOWNORMAL);
    SetForegroundWindow(dialog);
    UpdateWindow(dialog);
    menuToOpen = scene.menu;
    SetTimer(dialog, CaptureTimer, 100, onCaptureTimer);
    if (scene.menu >= 0) {
        openMenu(dialog, scene.menu);
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    DestroyWindow(dialog);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ui_showcase <scene> <ready file> <done file>\n");
        return 2;
    }
    readyFile = argv[2];
    doneFile = argv[3];
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    for (const Scene& scene : scenes) {
        if (std::strcmp(scene.name, argv[1]) == 0) {
            return show(scene);
        }
    }
    std::fprintf(stderr, "ui_showcase: no scene %s\n", argv[1]);
    return 2;
}
