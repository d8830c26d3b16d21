#pragma once

#include <windows.h>

#include <string>

namespace kelvane {

// The string-table text of `id` in the user's language; empty when the table
// has no such entry. At most 254 characters.
std::string loadString(UINT id);

// What showErrorBox calls to show its box; the system's MessageBoxA.
using MessageBoxFunction = int(WINAPI*)(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
extern MessageBoxFunction errorBox;

// An error box without owner: OK button and the error icon. While the main
// dialog is topmost, so is the box (MB_TOPMOST).
void showErrorBox(const std::string& text, const std::string& caption);

// The system's message text for a GetLastError code (platform's
// systemErrorText) in an error box.
void showSystemError(DWORD error, const std::string& caption);

// The window's whole text, however long: in the ANSI code page, and as the
// window holds it.
std::string windowText(HWND window);
std::wstring wideWindowText(HWND window);

std::string windowClassName(HWND window);

// Whether a path that a chooser returned ends within its buffer. Wine cuts a
// name that does not fit, without a terminator, where Windows fails the call.
bool endsInside(const char (&path)[MAX_PATH]);

// OpenClipboard, replaceable by tests: another program that holds the
// clipboard open cannot be timed from a test.
using OpenClipboardFunction = BOOL(WINAPI*)(HWND owner);
extern OpenClipboardFunction openClipboardCall;

// How often, and how far apart, a busy clipboard is tried before it counts
// as holding nothing: about a tenth of a second in all.
constexpr int ClipboardAttempts = 5;
constexpr DWORD ClipboardRetryMilliseconds = 25;

// Opens the clipboard for owner, trying again while another program holds
// it open (it may be writing to it just now); false when it stays busy.
bool openClipboardPatiently(HWND owner);

// Keeps the process's current directory from construction to destruction,
// across a chooser that may leave the folder it showed as the current one:
// in use while the program runs, it could not be removed or ejected, and a
// typed relative path would resolve against it.
class KeptCurrentDirectory {
public:
    KeptCurrentDirectory();
    ~KeptCurrentDirectory();
    KeptCurrentDirectory(const KeptCurrentDirectory&) = delete;
    KeptCurrentDirectory& operator=(const KeptCurrentDirectory&) = delete;

private:
    std::wstring directory; // empty when it could not be read
};

// Sends the dialog the command of its button `id`, as a click does, provided
// that the dialog and the button take input.
void pressIfEnabled(HWND dialog, int id);

// The one way the program subclasses a control. subclassWindow installs
// `procedure` as the window's Unicode procedure and returns the previous one,
// which the caller keeps (pathEditOldProc, compareEditOldProc, a link's
// record), passes every message that it does not consume on to with
// callPrevious, and gives back before the window goes. Unicode, so that no
// character reaches a control through a conversion by the keyboard's code page.
WNDPROC subclassWindow(HWND window, WNDPROC procedure);
LRESULT callPrevious(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Gives the window `previous` back, unless another subclass has been put in
// front of `procedure` since (the shell's completion may be): that one would
// be cut off. Returns whether the window has its previous procedure again.
bool unsubclassWindow(HWND window, WNDPROC procedure, WNDPROC previous);

} // namespace kelvane
