// Keys in the main dialog's two edit fields, delivered as the keyboard
// delivers them: WM_KEYDOWN in the thread's queue, served by the program's
// own message loop (accelerators, dialog manager, dispatch).
#include "MainDialogFixture.h"

#include "Keys.h"

#include "MainDialog.h"
#include "MessageBoxCatcher.h"
#include "Startup.h"
#include "UiHelpers.h"
#include "resource.h"

#include <functional>
#include <string>
#include <vector>

namespace kelvane::test {
namespace {

const std::string Md5OfAbc = "900150983cd24fb0d6963f7d28e17f72";

constexpr UINT WM_PROBE_FIRST = WM_APP + 1;
constexpr UINT WM_PROBE_LAST = WM_APP + 2;

BOOL CALLBACK findOtherDialog(HWND window, LPARAM found) {
    if (windowClassName(window) != "#32770" || isDialogWith(window, IDC_COMPARE_FIELD))
        return TRUE;
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

// Whether a dialog other than the main dialog exists, shown or not yet: a
// modal loop of its own (a message box, the progress dialog) serves the queue then.
bool modalLoopRuns() {
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), findOtherDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Posted messages are handled in order: a first probe behind the posted keys
// shows that they have been handled; a second, posted by the first, that what
// they posted in turn (an edit's WM_CLOSE) has been handled too. The second
// ends the program's message loop, once no modal loop runs inside it.
LRESULT CALLBACK probeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PROBE_FIRST) {
        PostMessageW(window, WM_PROBE_LAST, 0, 0);
        return 0;
    }
    if (message == WM_PROBE_LAST) {
        if (modalLoopRuns())
            PostMessageW(window, WM_PROBE_FIRST, 0, 0);
        else
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A stand-in for the shell's auto-completion, which Wine's SHAutoComplete
// does not provide: it subclasses the field once, opens its list when a
// character is typed, closes it when the field loses the focus or on Enter,
// and while the list is open takes Escape to close it.
struct Completion {
    HWND field = nullptr;
    WNDPROC previous = nullptr;
    bool listOpen = false;
    bool sawDestruction = false; // still in place when the field went
};
Completion completion;

LRESULT CALLBACK completionProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR:
        if (wParam >= L' ')
            completion.listOpen = true;
        break;
    case WM_KILLFOCUS: completion.listOpen = false; break;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && completion.listOpen) {
            completion.listOpen = false;
            return 0;
        }
        if (wParam == VK_RETURN)
            completion.listOpen = false;
        break;
    case WM_NCDESTROY: completion.sawDestruction = true; break;
    default: break;
    }
    return CallWindowProcW(completion.previous, field, message, wParam, lParam);
}

HRESULT WINAPI fakeAutoComplete(HWND field, DWORD) {
    if (completion.field != field) {
        completion.field = field;
        completion.previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(completionProc)));
    }
    return S_OK;
}

class KeyboardTest : public MainDialogFixture {
protected:
    void SetUp() override {
        MainDialogFixture::SetUp();
        WNDCLASSW probeClass{};
        probeClass.lpfnWndProc = probeProc;
        probeClass.hInstance = GetModuleHandleW(nullptr);
        probeClass.lpszClassName = L"KelvaneKeyProbe";
        RegisterClassW(&probeClass); // fails harmlessly when the class exists
        probe = CreateWindowExW(0, probeClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, probeClass.hInstance, nullptr);
        ASSERT_NE(probe, nullptr);
        accelerators =
            LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ACCELERATORS));
    }
    void TearDown() override {
        DestroyWindow(probe);
        MainDialogFixture::TearDown();
    }

    // Posts the key to the field that has the focus, then runs the program's
    // message loop until it has been handled with all that followed from it.
    void press(int id, WORD key) {
        SetFocus(item(id));
        postKey(item(id), key);
        PostMessageW(probe, WM_PROBE_FIRST, 0, 0);
        runMessageLoop(dialog, accelerators);
    }
    // Typed by the user, so that the field reports its change.
    void typeInput(const std::wstring& characters) {
        SetDlgItemTextA(dialog, IDC_INPUT, "");
        type(IDC_INPUT, L"x\b" + characters);
    }

    HWND probe = nullptr;
    HACCEL accelerators = nullptr;
};

TEST_F(KeyboardTest, EscapeInEitherFieldKeepsTheDialogAndItsTexts) {
    calculateString("abc");
    typeInput(L"abc");
    SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, "0123");
    for (int id : {IDC_INPUT, IDC_COMPARE_FIELD}) {
        SCOPED_TRACE(id);
        MessageBoxCatcher boxes;
        press(id, VK_ESCAPE);
        ASSERT_TRUE(IsWindow(dialog));
        EXPECT_EQ(text(IDC_INPUT), "abc");
        EXPECT_EQ(text(IDC_COMPARE_FIELD), "0123");
        EXPECT_EQ(text(IDC_RESULT), Md5OfAbc);
        EXPECT_TRUE(boxes.caught().empty());
    }
}

TEST_F(KeyboardTest, EnterInTheInputFieldCalculatesWhenCalculateIsEnabled) {
    command(IDC_SOURCE_STRING);
    typeInput(L"");
    ASSERT_FALSE(enabled(IDC_CALCULATE));
    {
        MessageBoxCatcher boxes;
        press(IDC_INPUT, VK_RETURN);
        EXPECT_TRUE(boxes.caught().empty());
    }
    EXPECT_EQ(text(IDC_RESULT), loadString(IDS_NO_HASH));
    EXPECT_EQ(text(IDC_INPUT), "");

    typeInput(L"abc");
    ASSERT_TRUE(enabled(IDC_CALCULATE));
    // While a modal dialog has the main dialog disabled, a key that still
    // reaches the field starts nothing.
    EnableWindow(dialog, FALSE);
    press(IDC_INPUT, VK_RETURN);
    EnableWindow(dialog, TRUE);
    EXPECT_EQ(text(IDC_RESULT), loadString(IDS_NO_HASH));

    press(IDC_INPUT, VK_RETURN);
    EXPECT_EQ(text(IDC_RESULT), Md5OfAbc);
    EXPECT_EQ(text(IDC_INPUT), "abc") << "Enter adds no line";
}

// What reaches the input field's own procedure as characters. Windows'
// multi-line edit inserts a line break for a carriage return and for the
// line feed of Ctrl+Enter (Wine's drops the line feed), so neither may reach it.
std::vector<WPARAM> charactersToTheField;
WNDPROC fieldProcedure = nullptr;

LRESULT CALLBACK recordCharacters(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR)
        charactersToTheField.push_back(wParam);
    return CallWindowProcW(fieldProcedure, field, message, wParam, lParam);
}

TEST_F(KeyboardTest, CtrlEnterInTheInputFieldCalculatesAndInsertsNothing) {
    command(IDC_SOURCE_STRING);
    typeInput(L"abc");
    fieldProcedure = mainDialogState().pathEditOldProc;
    mainDialogState().pathEditOldProc = recordCharacters;
    charactersToTheField.clear();
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE control = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80; // held down, as TranslateMessage finds it
    SetKeyboardState(keys);
    for (WORD key : {VK_RETURN, VK_RETURN}) {
        MessageBoxCatcher boxes;
        press(IDC_INPUT, key);
        EXPECT_TRUE(boxes.caught().empty());
    }
    keys[VK_CONTROL] = control;
    SetKeyboardState(keys);
    mainDialogState().pathEditOldProc = fieldProcedure;
    EXPECT_EQ(text(IDC_RESULT), Md5OfAbc);
    EXPECT_EQ(text(IDC_INPUT), "abc");
    for (WPARAM c : charactersToTheField)
        EXPECT_TRUE(c != L'\n' && c != L'\r') << "the field received character " << c;
}

TEST_F(KeyboardTest, EnterInTheCompareFieldComparesWhenCompareIsEnabled) {
    calculateString("abc");
    struct Case {
        std::string hash;
        std::vector<std::string> boxes; // the texts of the boxes shown
    };
    const Case cases[] = {
        {Md5OfAbc.substr(1), {}},
        {Md5OfAbc, {"EXACT MATCH between the two hashes"}},
        {"900150983cd24fb0d6963f7d28e17f73", {"WARNING: the two hashes DIFFER"}},
    };
    // The template has two default buttons; which one the dialog manager
    // keeps (Wine: the last, Compare) must not matter.
    for (int defaultButton : {IDC_COMPARE, IDC_CALCULATE}) {
        SendMessageA(dialog, DM_SETDEFID, defaultButton, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.hash + " beside default button " + std::to_string(defaultButton));
            SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, c.hash.c_str());
            SetDlgItemTextA(dialog, IDC_INPUT, "");
            MessageBoxCatcher boxes;
            press(IDC_COMPARE_FIELD, VK_RETURN);
            std::vector<std::string> shown;
            for (const CaughtBox& box : boxes.caught())
                shown.push_back(box.text);
            EXPECT_EQ(shown, c.boxes);
            EXPECT_EQ(text(IDC_COMPARE_FIELD), c.hash);
            EXPECT_EQ(text(IDC_RESULT), Md5OfAbc);
        }
    }
}

TEST_F(KeyboardTest, TabLeavesEitherFieldAndChangesNoText) {
    typeInput(L"abc");
    SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, "0123");
    press(IDC_INPUT, VK_TAB);
    EXPECT_EQ(GetFocus(), item(IDC_BROWSE));
    press(IDC_COMPARE_FIELD, VK_TAB);
    EXPECT_NE(GetFocus(), item(IDC_COMPARE_FIELD));
    EXPECT_TRUE(IsChild(dialog, GetFocus()));
    EXPECT_EQ(text(IDC_INPUT), "abc");
    EXPECT_EQ(text(IDC_COMPARE_FIELD), "0123");
}

// The main dialog with the stand-in completion on its input field.
class CompletionTest : public KeyboardTest {
protected:
    void SetUp() override {
        completion = Completion{};
        shAutoComplete = fakeAutoComplete;
        KeyboardTest::SetUp();
    }
    void TearDown() override {
        KeyboardTest::TearDown();
        shAutoComplete = nullptr;
    }
};

TEST_F(CompletionTest, TheCompletionSeesTheKeysOfTheInputFieldFirst) {
    ASSERT_EQ(completion.field, item(IDC_INPUT));
    command(IDC_SOURCE_STRING);
    struct Case {
        WORD key;
        std::function<void()> expect;
    };
    const Case cases[] = {
        {VK_ESCAPE, [&] { EXPECT_TRUE(IsWindow(dialog)); }},
        {VK_RETURN, [&] { EXPECT_EQ(text(IDC_RESULT), Md5OfAbc); }},
        {VK_TAB, [&] { EXPECT_EQ(GetFocus(), item(IDC_CALCULATE)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        command(IDC_SOURCE_STRING); // the placeholder again
        typeInput(L"abc");
        ASSERT_TRUE(completion.listOpen);
        press(IDC_INPUT, c.key);
        ASSERT_TRUE(IsWindow(dialog));
        EXPECT_FALSE(completion.listOpen);
        c.expect();
        EXPECT_EQ(text(IDC_INPUT), "abc");
    }
    // With the list closed, Escape goes on to the field's own procedure,
    // which keeps it from closing the dialog.
    press(IDC_INPUT, VK_ESCAPE);
    EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(CompletionTest, ClosingLeavesTheCompletionInPlaceUntilTheFieldGoes) {
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(completion.sawDestruction);
}

// The procedure that the input field has when it is destroyed.
HWND watchedField = nullptr;
LONG_PTR procedureAtDestruction = 0;
HHOOK destructionHook = nullptr;

LRESULT CALLBACK watchDestruction(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->hwnd == watchedField && sent->message == WM_DESTROY)
        procedureAtDestruction = GetWindowLongPtrW(sent->hwnd, GWLP_WNDPROC);
    return CallNextHookEx(destructionHook, code, wParam, lParam);
}

TEST_F(KeyboardTest, WithoutCompletionTheInputFieldGoesWithItsOwnProcedure) {
    const WNDPROC previous = mainDialogState().pathEditOldProc;
    watchedField = item(IDC_INPUT);
    destructionHook =
        SetWindowsHookExW(WH_CALLWNDPROC, watchDestruction, nullptr, GetCurrentThreadId());
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    UnhookWindowsHookEx(destructionHook);
    EXPECT_EQ(procedureAtDestruction, reinterpret_cast<LONG_PTR>(previous));
    EXPECT_EQ(mainDialogState().pathEditOldProc, nullptr);
}

} // namespace
} // namespace kelvane::test
