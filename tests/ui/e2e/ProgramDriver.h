#pragma once

#include "Clipboard.h"
#include "TemporaryFiles.h"
#include "Waiting.h"

#include <windows.h>

#include <string>

namespace kelvane::test {

// A message box of the program, read and closed.
struct ProgramBox {
    std::string caption;
    std::string text;
    bool owned; // by the main dialog
};

// kelvane.exe started as a process of its own with a raw command line (the
// text after the program's quoted path), worked from outside through its windows.
class Program {
public:
    explicit Program(const std::string& arguments = "");
    ~Program(); // ends the process if it still runs
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The main dialog once it shows, or null after the timeout.
    HWND waitForMainDialog(DWORD timeoutMilliseconds = 30000);
    // The exit code, or STILL_ACTIVE after the timeout.
    DWORD waitForExit(DWORD timeoutMilliseconds = 30000);
    // Whether any top-level window of the process exists now.
    bool hasWindow() const;
    // A top-level window of the program that accept accepts, or null.
    HWND window(bool (*accept)(HWND)) const;
    // The open progress dialog, or null.
    HWND progressDialog() const;
    HANDLE handle() const { return process.hProcess; }
    DWORD id() const { return process.dwProcessId; }

    HWND item(int id) const { return GetDlgItem(dialog, id); }
    std::string text(int id) const;
    bool enabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }
    // A long text can take an edit control a long while to lay out.
    void setText(int id, const std::string& text, UINT timeoutMilliseconds = 10000);
    // Sent: for commands that open no modal window.
    void send(int id);
    // Posted, as a click or a menu item does: for commands that may open one.
    void post(int id);
    // Posts a character as the keyboard would deliver it, through the program's queue.
    void typeChar(int id, wchar_t character);
    // Posts a key press (WM_KEYDOWN, WM_KEYUP) as the keyboard would deliver
    // it, through the program's queue and so its message loop.
    void pressKey(int id, WORD key);
    // Waits until the program has handled what was posted to it so far and
    // what that posted in turn; false when it no longer answers.
    bool settle(DWORD timeoutMilliseconds = 10000);

    // Waits for the next message box of the program, reads it and presses OK.
    bool closeMessageBox(ProgramBox& box, DWORD timeoutMilliseconds = 30000);
    // Waits until a posted Calculate has shown a result or a message box;
    // false after the timeout.
    bool waitForJobEnd(const std::string& placeholder, DWORD timeoutMilliseconds);
    // Whether the program handles a message sent now within the timeout: once
    // it does, what it was doing when the message came is done.
    bool answers(DWORD timeoutMilliseconds);
    // Calculates the current source and returns the result field's text once
    // a job has ended; the placeholder must be shown beforehand.
    std::string calculate(DWORD timeoutMilliseconds = 60000);

    HWND dialog = nullptr;

private:
    PROCESS_INFORMATION process{};
    WPARAM marker = 0x10000;
};

// Kinds of the program's windows, for Program::window.
bool isMessageBox(HWND window);
bool isProgressDialog(HWND window);
bool isSaveDialog(HWND window);

} // namespace kelvane::test
