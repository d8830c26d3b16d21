#pragma once

#include "Clipboard.h"
#include "TemporaryFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace kelvane::test {

// The main dialog of a fresh process, created as start-up creates it, and
// closed again after each test.
class MainDialogFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND item(int id) const { return GetDlgItem(dialog, id); }
    std::string text(int id) const;
    // A control's whole text as its Unicode form holds it.
    std::wstring unicodeText(int id) const;
    bool enabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }
    bool checked(int id) const { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
    // A command as a click, a menu item or an accelerator sends it.
    void command(int id, int code = 0);
    // Types text into a control, one character message after the other.
    void type(int id, const std::wstring& characters);
    // Handles what has been posted to this thread.
    void pump();
    // Enters text into the String source and calculates it.
    void calculateString(const std::string& source);

    HWND dialog = nullptr;
};

// Runs `act` on a thread of its own once a visible top-level dialog of this
// process appears that `accept` accepts; the test thread meanwhile runs the
// dialog's modal loop. The destructor waits for the thread.
class DialogWatcher {
public:
    DialogWatcher(std::function<bool(HWND)> accept, std::function<void(HWND)> act);
    ~DialogWatcher();
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    bool acted() const { return done; }

private:
    std::atomic<bool> stopping{false};
    std::atomic<bool> done{false};
    std::thread watcher;
};

// A dialog window of this process, visible, with a child of this ID.
bool isDialogWith(HWND window, int childId);

} // namespace kelvane::test
