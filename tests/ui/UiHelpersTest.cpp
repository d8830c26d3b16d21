#include "UiHelpers.h"

#include "SystemMessage.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvane {
namespace {

// What a message box showed, read while it was open; the box is then ended with OK.
struct ShownBox {
    std::string caption;
    std::string text;
    HWND owner = nullptr;
    HICON icon = nullptr;
    std::vector<int> buttons; // IDs of the visible push buttons
};

ShownBox* capturing = nullptr;
HHOOK captureHook = nullptr;

BOOL CALLBACK readBoxChild(HWND child, LPARAM) {
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (windowClassName(child) == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
        capturing->icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    } else if (windowClassName(child) == "Static" && GetDlgCtrlID(child) == 0xFFFF) {
        capturing->text = windowText(child);
    } else if (windowClassName(child) == "Button" && (style & WS_VISIBLE)) {
        capturing->buttons.push_back(GetDlgCtrlID(child));
    }
    return TRUE;
}

LRESULT CALLBACK captureBox(int code, WPARAM wParam, LPARAM lParam) {
    const HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && capturing != nullptr && windowClassName(window) == "#32770") {
        capturing->caption = windowText(window);
        capturing->owner = GetWindow(window, GW_OWNER);
        EnumChildWindows(window, readBoxChild, 0);
        capturing = nullptr;
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(captureHook, code, wParam, lParam);
}

// Runs `show`, which opens one message box on this thread, and returns what it showed.
template <typename Show> ShownBox captureMessageBox(Show show) {
    ShownBox box;
    capturing = &box;
    captureHook = SetWindowsHookExA(WH_CBT, captureBox, nullptr, GetCurrentThreadId());
    show();
    UnhookWindowsHookEx(captureHook);
    capturing = nullptr;
    return box;
}

void expectErrorBox(const ShownBox& box, const std::string& text, const std::string& caption) {
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_ERROR));
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
}

TEST(UiHelpers, LoadStringReadsTheTableAndIsEmptyForAMissingEntry) {
    EXPECT_EQ(loadString(IDS_WARNING), "Warning");
    EXPECT_EQ(loadString(IDS_PASTE_TOO_LONG).size(), 106u); // the longest entry, whole
    EXPECT_EQ(loadString(7), "");
}

TEST(UiHelpers, ShowErrorBoxHasNoOwnerAnOkButtonAndTheErrorIcon) {
    const ShownBox box = captureMessageBox([] { showErrorBox("Not a directory!", "Warning"); });
    expectErrorBox(box, "Not a directory!", "Warning");
}

TEST(UiHelpers, ShowSystemErrorShowsTheSystemsTextInAnErrorBox) {
    const ShownBox box =
        captureMessageBox([] { showSystemError(ERROR_PATH_NOT_FOUND, loadString(IDS_WARNING)); });
    expectErrorBox(box, test::systemMessage(ERROR_PATH_NOT_FOUND), "Warning");
}

class HelperWindows : public testing::Test {
protected:
    void TearDown() override {
        for (const HWND window : windows) {
            DestroyWindow(window);
        }
    }
    HWND create(const char* className, const char* text, DWORD style = 0) {
        const HWND window = CreateWindowExA(0, className, text, WS_POPUP | style, 0, 0, 100, 20,
                                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(window, nullptr);
        windows.push_back(window);
        return window;
    }
    std::vector<HWND> windows;
};

TEST_F(HelperWindows, WindowTextReadsTextsLongerThanAnyFixedBuffer) {
    const std::string cases[] = {"", "x", "Kelvane - !Tovarin", std::string(70000, 'a') + "end",
                                 "Non è una directory!"};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.size());
        const HWND edit = create("Edit", "", ES_AUTOHSCROLL);
        SendMessageA(edit, EM_SETLIMITTEXT, 0, 0);
        SetWindowTextA(edit, text.c_str());
        EXPECT_EQ(windowText(edit), text);
    }
}

TEST_F(HelperWindows, WindowClassNameIsTheRegisteredName) {
    EXPECT_EQ(windowClassName(create("Edit", "")), "Edit");
    EXPECT_EQ(windowClassName(create("msctls_progress32", "")), "msctls_progress32");

    // Class names reach 255 characters.
    const std::string longName = "Kelvane" + std::string(248, 'K');
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = longName.c_str();
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    EXPECT_EQ(windowClassName(create(longName.c_str(), "")), longName);
    DestroyWindow(windows.back());
    windows.pop_back();
    UnregisterClassA(longName.c_str(), GetModuleHandleA(nullptr));
}

WNDPROC previousProcedure = nullptr;
int charsSeen = 0;

LRESULT CALLBACK countingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR) {
        ++charsSeen;
    }
    return callPrevious(previousProcedure, window, message, wParam, lParam);
}

TEST_F(HelperWindows, SubclassWindowInstallsTheProcedureAndReturnsThePreviousOne) {
    const HWND edit = create("Edit", "");
    const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC));
    charsSeen = 0;

    previousProcedure = subclassWindow(edit, countingProcedure);
    EXPECT_EQ(previousProcedure, original);
    EXPECT_TRUE(IsWindowUnicode(edit)); // typed characters reach it whole
    SendMessageW(edit, WM_CHAR, L'\x4E2D', 1);
    EXPECT_EQ(charsSeen, 1);
    wchar_t text[8] = L"";
    GetWindowTextW(edit, text, 8);
    EXPECT_STREQ(text, L"\x4E2D"); // passed on to the edit control

    EXPECT_TRUE(unsubclassWindow(edit, countingProcedure, previousProcedure));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC)), original);
    SendMessageW(edit, WM_CHAR, L'v', 1);
    EXPECT_EQ(charsSeen, 1);
    EXPECT_EQ(windowText(edit), "\xE4\xB8\xADv");
}

WNDPROC shellProcedure = nullptr;

LRESULT CALLBACK inFrontProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return callPrevious(shellProcedure, window, message, wParam, lParam);
}

TEST_F(HelperWindows, UnsubclassWindowLeavesASubclassInFrontOfItsOwnInPlace) {
    const HWND edit = create("Edit", "");
    previousProcedure = subclassWindow(edit, countingProcedure);
    shellProcedure = subclassWindow(edit, inFrontProcedure);
    EXPECT_FALSE(unsubclassWindow(edit, countingProcedure, previousProcedure));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC)), inFrontProcedure);
    charsSeen = 0;
    SendMessageW(edit, WM_CHAR, L'k', 1);
    EXPECT_EQ(charsSeen, 1) << "the chain is whole";
    EXPECT_TRUE(unsubclassWindow(edit, inFrontProcedure, shellProcedure));
    EXPECT_TRUE(unsubclassWindow(edit, countingProcedure, previousProcedure));
}

} // namespace
} // namespace kelvane
