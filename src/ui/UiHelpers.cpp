#include "UiHelpers.h"

#include "ExtendedPath.h"
#include "SystemError.h"
#include "resource.h"

#include <cstring>

namespace kelvane {

MessageBoxFunction errorBox = MessageBoxA;
OpenClipboardFunction openClipboardCall = OpenClipboard;

namespace {

// The main dialog is the process's top-level dialog without owner that holds
// the compare field; found from any thread, also a job's worker.
BOOL CALLBACK findMainDialog(HWND window, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || GetWindow(window, GW_OWNER) != nullptr ||
        windowClassName(window) != "#32770" || GetDlgItem(window, IDC_COMPARE_FIELD) == nullptr)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

bool mainDialogOnTop() {
    HWND dialog = nullptr;
    EnumWindows(findMainDialog, reinterpret_cast<LPARAM>(&dialog));
    return dialog != nullptr && (GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

} // namespace

std::string loadString(UINT id) {
    char buffer[255];
    const int length = LoadStringA(GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
    return std::string(buffer, length > 0 ? length : 0);
}

void showErrorBox(const std::string& text, const std::string& caption) {
    // A box without owner would open beneath a topmost main dialog and its
    // progress dialog, where a job that reports an error looks hung.
    const UINT onTop = mainDialogOnTop() ? MB_TOPMOST : 0;
    errorBox(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | onTop);
}

void showSystemError(DWORD error, const std::string& caption) {
    showErrorBox(ansiText(platform::systemErrorText(static_cast<int>(error))), caption);
}

std::string windowText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(window, text.data(), length + 1);
    text.resize(copied > 0 ? copied : 0);
    return text;
}

std::wstring wideWindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

std::string windowClassName(HWND window) {
    char buffer[260];
    const int length = GetClassNameA(window, buffer, sizeof buffer);
    return std::string(buffer, length > 0 ? length : 0);
}

bool endsInside(const char (&path)[MAX_PATH]) {
    return std::memchr(path, '\0', MAX_PATH) != nullptr;
}

bool openClipboardPatiently(HWND owner) {
    for (int attempt = 1;; ++attempt) {
        if (openClipboardCall(owner))
            return true;
        if (attempt == ClipboardAttempts)
            return false;
        Sleep(ClipboardRetryMilliseconds);
    }
}

KeptCurrentDirectory::KeptCurrentDirectory() {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0)
        return;
    directory.assign(length, L'\0');
    directory.resize(GetCurrentDirectoryW(length, directory.data()) == length - 1 ? length - 1 : 0);
}

KeptCurrentDirectory::~KeptCurrentDirectory() {
    if (!directory.empty())
        SetCurrentDirectoryW(directory.c_str());
}

void pressIfEnabled(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    // A disabled dialog has a modal dialog open over it: a key that reaches a
    // field meanwhile must not start a second command.
    if (button != nullptr && IsWindowEnabled(dialog) && IsWindowEnabled(button))
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
}

WNDPROC subclassWindow(HWND window, WNDPROC procedure) {
    return reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

LRESULT callPrevious(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

bool unsubclassWindow(HWND window, WNDPROC procedure, WNDPROC previous) {
    if (GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(procedure))
        return false;
    subclassWindow(window, previous);
    return true;
}

} // namespace kelvane
