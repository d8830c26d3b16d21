// The program under real key presses: xdotool types on the X display as a
// keyboard does, and Wine hands the keys to the program's focused window.
#include "Clipboard.h"
#include "ProgramDriver.h"

#include "resource.h"

#include <gtest/gtest.h>

#include <dlgs.h>

#include <cstring>
#include <string>
#include <vector>

namespace kelvane::test {
namespace {

// Runs xdotool on the display and waits for its end. Wine starts Unix
// programs like its own but cannot wait for them, so the shell that runs
// xdotool leaves a file behind when it is done.
void xdotool(const std::string& arguments) {
    static int run = 0;
    const std::string done = "/tmp/kelvane-xdotool-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++run);
    std::string commandLine = "/bin/sh -c \"/usr/bin/xdotool " + arguments + "; : > " + done + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << commandLine;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const std::string windowsDone = "Z:" + done;
    ASSERT_TRUE(waitUntil(
        [&] { return GetFileAttributesA(windowsDone.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000))
        << commandLine << " did not end";
    DeleteFileA(windowsDone.c_str());
}

void press(const std::string& keys) {
    xdotool("key --delay 30 " + keys);
}

// A click in the middle of the window, which also gives it the focus.
void click(HWND window) {
    RECT area;
    GetWindowRect(window, &area);
    xdotool("mousemove " + std::to_string((area.left + area.right) / 2) + " " +
            std::to_string((area.top + area.bottom) / 2) + " click 1");
}

HWND focusOf(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
    return info.hwndFocus;
}

struct Found {
    DWORD process;
    HWND window;
};

BOOL CALLBACK findSaveDialog(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<Found*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != found->process || !isSaveDialog(window))
        return TRUE;
    found->window = window;
    return FALSE;
}

const std::string Md5OfAbc = "900150983cd24fb0d6963f7d28e17f72";

class KeyPressTest : public testing::Test {
protected:
    void SetUp() override {
        dialog = program.waitForMainDialog();
        ASSERT_NE(dialog, nullptr);
        // The first click makes the program the one that the keyboard reaches.
        focusOn(IDC_INPUT);
    }

    // Clicks the control and waits until it has the focus.
    void focusOn(int id) {
        click(program.item(id));
        ASSERT_TRUE(waitUntil([&] { return focusOf(dialog) == program.item(id); }, 10000))
            << "the click gave control " << id << " no focus";
    }
    // Types a marker into the input field and waits for it: the keys pressed
    // before it have then been handled.
    void settle() {
        const std::string before = program.text(IDC_INPUT);
        focusOn(IDC_INPUT);
        press("End q");
        ASSERT_TRUE(waitUntil([&] { return program.text(IDC_INPUT) == before + "q"; }, 10000));
    }
    HWND saveDialog() const {
        Found found{processId(), nullptr};
        EnumWindows(findSaveDialog, reinterpret_cast<LPARAM>(&found));
        return found.window;
    }
    DWORD processId() const {
        DWORD process = 0;
        GetWindowThreadProcessId(dialog, &process);
        return process;
    }
    void calculateAbc() {
        program.send(IDC_SOURCE_STRING);
        program.setText(IDC_INPUT, "abc");
        ASSERT_EQ(program.calculate(), Md5OfAbc);
    }

    Program program;
    HWND dialog = nullptr;
};

TEST_F(KeyPressTest, ClipboardKeysInTheInputField) {
    struct Case {
        const char* keys;
        std::string before;
        std::string clipboard;
        std::string after;
        std::string clipboardAfter;
    };
    const Case cases[] = {
        {"ctrl+a ctrl+c", "hello world", "old", "hello world", "hello world"},
        {"ctrl+a ctrl+x", "hello world", "old", "", "hello world"},
        {"ctrl+a ctrl+v", "hello world", "pasted", "pasted", "pasted"},
        {"ctrl+a ctrl+v ctrl+z", "hello world", "pasted", "hello world", "pasted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        setClipboardText(c.clipboard);
        ASSERT_TRUE(waitForClipboard());
        program.setText(IDC_INPUT, c.before);
        focusOn(IDC_INPUT);
        press(c.keys);
        EXPECT_TRUE(waitUntil([&] { return program.text(IDC_INPUT) == c.after; }, 5000))
            << program.text(IDC_INPUT);
        EXPECT_TRUE(waitUntil([&] { return clipboardText() == c.clipboardAfter; }, 5000))
            << clipboardText();
    }
}

TEST_F(KeyPressTest, CopyFromTheResultAndPasteIntoTheCompareField) {
    calculateAbc();
    focusOn(IDC_RESULT);
    press("ctrl+a ctrl+c");
    EXPECT_TRUE(waitUntil([] { return clipboardText() == Md5OfAbc; }, 10000)) << clipboardText();

    setClipboardText("900150983CD24FB0");
    ASSERT_TRUE(waitForClipboard());
    focusOn(IDC_COMPARE_FIELD);
    press("ctrl+v");
    settle();
    EXPECT_EQ(program.text(IDC_COMPARE_FIELD), "") << "uppercase is refused";

    setClipboardText(Md5OfAbc);
    ASSERT_TRUE(waitForClipboard());
    focusOn(IDC_COMPARE_FIELD);
    press("ctrl+v");
    EXPECT_TRUE(waitUntil([&] { return program.text(IDC_COMPARE_FIELD) == Md5OfAbc; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return program.enabled(IDC_COMPARE); }, 10000));
}

TEST_F(KeyPressTest, CtrlSSavesOnlyBesideAResult) {
    focusOn(IDC_INPUT);
    press("ctrl+s");
    settle();
    EXPECT_EQ(saveDialog(), nullptr) << "Save is greyed before a result";

    calculateAbc();
    focusOn(IDC_INPUT);
    press("ctrl+s");
    ASSERT_TRUE(waitUntil([&] { return saveDialog() != nullptr; }, 10000)) << "no save dialog";
    const HWND chooser = saveDialog();
    PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitUntil([&] { return saveDialog() == nullptr; }, 10000));
}

TEST_F(KeyPressTest, TabVisitsTheEnabledStopsAndEscapeKeepsTheDialog) {
    focusOn(IDC_INPUT);
    press("End x"); // a user's edit enables Calculate
    ASSERT_TRUE(waitUntil([&] { return program.enabled(IDC_CALCULATE); }, 10000));
    for (int id : {IDC_BROWSE, IDC_CALCULATE, IDC_COMPARE_FIELD}) {
        press("Tab");
        EXPECT_TRUE(waitUntil([&] { return focusOf(dialog) == program.item(id); }, 10000))
            << "Tab did not reach " << id << " but " << GetDlgCtrlID(focusOf(dialog));
    }
    // Past the disabled Compare to the source radios, where the focus lands
    // on the checked one; past the disabled check box round to the input field.
    press("Tab");
    EXPECT_TRUE(waitUntil([&] { return focusOf(dialog) == program.item(IDC_SOURCE_FILE); }, 10000))
        << "Tab reached " << GetDlgCtrlID(focusOf(dialog));
    press("Tab");
    EXPECT_TRUE(waitUntil([&] { return focusOf(dialog) == program.item(IDC_INPUT); }, 10000))
        << "Tab reached " << GetDlgCtrlID(focusOf(dialog));
    press("Escape");
    settle();
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(program.waitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
}

// The arrow keys move the focus round the three source radios, which checks
// each as it comes, and never out to the check box after them.
TEST_F(KeyPressTest, TheArrowKeysGoRoundTheSourceRadios) {
    focusOn(IDC_SOURCE_FILE);
    const std::pair<const char*, int> steps[] = {
        {"Right", IDC_SOURCE_DIRECTORY}, {"Right", IDC_SOURCE_STRING}, {"Down", IDC_SOURCE_FILE},
        {"Left", IDC_SOURCE_STRING},     {"Up", IDC_SOURCE_DIRECTORY},
    };
    for (const auto& step : steps) {
        const char* const key = step.first;
        const int source = step.second;
        SCOPED_TRACE(std::string(key) + " to " + std::to_string(source));
        press(key);
        EXPECT_TRUE(waitUntil(
            [&] {
                return focusOf(dialog) == program.item(source) &&
                       IsDlgButtonChecked(dialog, source) == BST_CHECKED;
            },
            10000))
            << "the focus is on " << GetDlgCtrlID(focusOf(dialog));
        EXPECT_EQ(program.enabled(IDC_SUBDIRECTORIES), source == IDC_SOURCE_DIRECTORY);
        EXPECT_EQ(program.enabled(IDC_BROWSE), source != IDC_SOURCE_STRING);
    }
}

// Alt and a letter reach one label each: in the dialog, with the menu bar
// beside it, and in the open Options menu.
class MnemonicTest : public KeyPressTest {
protected:
    bool onTop() const { return (GetWindowLongPtrA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
    bool boxShown() {
        ProgramBox box;
        return program.closeMessageBox(box, 0);
    }
    // With Compare enabled, Alt+O still opens the Options menu, whose item
    // `onTopKey` keeps the window on top.
    void expectAltOOpensTheOptions(const char* onTopKey) {
        program.setText(IDC_COMPARE_FIELD, Md5OfAbc);
        ASSERT_TRUE(waitUntil([&] { return program.enabled(IDC_COMPARE); }, 10000));
        focusOn(IDC_INPUT);
        press(std::string("alt+o ") + onTopKey);
        EXPECT_TRUE(waitUntil([&] { return onTop(); }, 10000)) << "the window is not on top";
        settle();
        EXPECT_FALSE(boxShown()) << "Alt+O pressed Compare";
    }
};

TEST_F(MnemonicTest, AltOOpensTheOptionsWhoseKeysEachPickOneItem) {
    calculateAbc();
    expectAltOOpensTheOptions("t");
    press("alt+o a");
    EXPECT_TRUE(waitUntil([&] { return program.text(IDC_RESULT_LABEL) == "Sha-1"; }, 10000))
        << "Alt+O, A did not pick Sha-1: " << program.text(IDC_RESULT_LABEL);
}

TEST_F(MnemonicTest, ItalianAltCCalculatesAndAltOOpensTheOptions) {
    TemporaryFile file("abc", "kelvane-alt-c.txt");
    program.setText(IDC_INPUT, file.path);
    focusOn(IDC_INPUT);
    press("End x BackSpace"); // the user's edit enables Calcola
    ASSERT_TRUE(waitUntil([&] { return program.enabled(IDC_CALCULATE); }, 10000));
    press("alt+c");
    EXPECT_TRUE(waitUntil([&] { return program.text(IDC_RESULT) == Md5OfAbc; }, 10000))
        << "Alt+C did not calculate";
    // The open-file dialog has the save dialog's name box.
    if (HWND chooser = program.window(isSaveDialog))
        PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    ASSERT_EQ(program.text(IDC_RESULT), Md5OfAbc);
    expectAltOOpensTheOptions("s");
}

// How a key reaches the program: pressed on the keyboard, or posted into its
// queue as the keyboard's messages, which its own message loop serves.
enum class Delivery { Pressed, Posted };

struct Key {
    const char* name; // for xdotool
    WORD code;
};
const Key Escape{"Escape", VK_ESCAPE};
const Key Enter{"Return", VK_RETURN};
const Key Tab{"Tab", VK_TAB};

class FieldKeyTest : public KeyPressTest {
protected:
    void deliver(Delivery how, int id, const Key& key) {
        focusOn(id);
        if (how == Delivery::Pressed)
            press(key.name);
        else
            program.pressKey(id, key.code);
    }
    // Waits until the key and what followed from it have been handled. A
    // pressed key is followed by the marker that settle() types into the
    // input field, which returns here.
    std::string settleAfter(Delivery how) {
        if (how == Delivery::Pressed) {
            settle();
            return "q";
        }
        EXPECT_TRUE(program.settle()) << "the program no longer answers";
        return "";
    }
    // Typed, so that the field reports its change as a user's edit does.
    void typeInput(const std::wstring& characters) {
        program.setText(IDC_INPUT, "");
        for (wchar_t c : L"x\b" + characters)
            program.typeChar(IDC_INPUT, c);
        ASSERT_TRUE(waitUntil([&] { return program.enabled(IDC_CALCULATE) == !characters.empty(); },
                              10000));
    }
    bool boxShown() {
        ProgramBox box;
        return program.closeMessageBox(box, 0);
    }
    void expectEnterComparesOnlyWhenItCan(const std::string& matchText) {
        calculateAbc();
        for (Delivery how : {Delivery::Pressed, Delivery::Posted}) {
            SCOPED_TRACE(how == Delivery::Pressed ? "pressed" : "posted");
            program.setText(IDC_COMPARE_FIELD, Md5OfAbc.substr(1));
            ASSERT_TRUE(waitUntil([&] { return !program.enabled(IDC_COMPARE); }, 10000));
            deliver(how, IDC_COMPARE_FIELD, Enter);
            settleAfter(how);
            EXPECT_FALSE(boxShown());

            program.setText(IDC_COMPARE_FIELD, Md5OfAbc);
            ASSERT_TRUE(waitUntil([&] { return program.enabled(IDC_COMPARE); }, 10000));
            deliver(how, IDC_COMPARE_FIELD, Enter);
            ProgramBox box;
            ASSERT_TRUE(program.closeMessageBox(box)) << "Enter did not compare";
            EXPECT_EQ(box.text, matchText);
            EXPECT_TRUE(box.owned);
            EXPECT_EQ(program.text(IDC_COMPARE_FIELD), Md5OfAbc);
        }
    }
};

const Delivery deliveries[] = {Delivery::Pressed, Delivery::Posted};

TEST_F(FieldKeyTest, EscapeInEitherFieldKeepsTheProgramAndItsTexts) {
    for (Delivery how : deliveries) {
        for (int id : {IDC_INPUT, IDC_COMPARE_FIELD}) {
            SCOPED_TRACE(std::string(how == Delivery::Pressed ? "pressed" : "posted") + " in " +
                         std::to_string(id));
            program.setText(IDC_INPUT, "abc");
            program.setText(IDC_COMPARE_FIELD, "0123");
            deliver(how, id, Escape);
            const std::string mark = settleAfter(how);
            ASSERT_EQ(program.waitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
            EXPECT_TRUE(IsWindowVisible(dialog));
            EXPECT_EQ(program.text(IDC_INPUT), "abc" + mark);
            EXPECT_EQ(program.text(IDC_COMPARE_FIELD), "0123");
        }
    }
}

TEST_F(FieldKeyTest, EnterInTheInputFieldCalculatesOnlyWhenItCan) {
    for (Delivery how : deliveries) {
        SCOPED_TRACE(how == Delivery::Pressed ? "pressed" : "posted");
        program.send(IDC_SOURCE_STRING); // the placeholder
        const std::string placeholder = program.text(IDC_RESULT);
        typeInput(L"");
        deliver(how, IDC_INPUT, Enter);
        const std::string mark = settleAfter(how);
        EXPECT_EQ(program.text(IDC_RESULT), placeholder);
        EXPECT_FALSE(boxShown());
        EXPECT_EQ(program.text(IDC_INPUT), mark) << "Enter adds no line";

        typeInput(L"abc");
        deliver(how, IDC_INPUT, Enter);
        EXPECT_TRUE(waitUntil([&] { return program.text(IDC_RESULT) == Md5OfAbc; }, 30000))
            << program.text(IDC_RESULT);
        EXPECT_EQ(program.text(IDC_INPUT), "abc");
    }
}

TEST_F(FieldKeyTest, CtrlEnterInTheInputFieldCalculatesAndAddsNoLine) {
    program.send(IDC_SOURCE_STRING);
    typeInput(L"abc");
    focusOn(IDC_INPUT);
    press("ctrl+Return");
    EXPECT_TRUE(waitUntil([&] { return program.text(IDC_RESULT) == Md5OfAbc; }, 30000))
        << program.text(IDC_RESULT);
    EXPECT_FALSE(boxShown());
    settle();
    EXPECT_EQ(program.text(IDC_INPUT), "abcq") << "Ctrl+Enter added a line";
}

TEST_F(FieldKeyTest, EnterInTheCompareFieldComparesOnlyWhenItCan) {
    expectEnterComparesOnlyWhenItCan("EXACT MATCH between the two hashes");
}

TEST_F(FieldKeyTest, ItalianEnterInTheCompareFieldComparesOnlyWhenItCan) {
    expectEnterComparesOnlyWhenItCan("I due hashes sono IDENTICI");
}

TEST_F(FieldKeyTest, TabLeavesEitherFieldAndChangesNoText) {
    for (Delivery how : deliveries) {
        SCOPED_TRACE(how == Delivery::Pressed ? "pressed" : "posted");
        program.setText(IDC_INPUT, "abc");
        program.setText(IDC_COMPARE_FIELD, "0123");
        deliver(how, IDC_INPUT, Tab);
        EXPECT_TRUE(waitUntil([&] { return focusOf(dialog) == program.item(IDC_BROWSE); }, 10000))
            << "Tab reached " << GetDlgCtrlID(focusOf(dialog));
        deliver(how, IDC_COMPARE_FIELD, Tab);
        EXPECT_TRUE(waitUntil(
            [&] {
                const HWND focus = focusOf(dialog);
                return focus != nullptr && focus != program.item(IDC_COMPARE_FIELD);
            },
            10000));
        EXPECT_EQ(program.text(IDC_INPUT), "abc");
        EXPECT_EQ(program.text(IDC_COMPARE_FIELD), "0123");
    }
}

TEST(ProgramEnd, TheCloseKeysAndFileExitStillEndTheProgram) {
    // Alt+F4 as the close box does; Alt+F, E opens File and picks Exit ("&Esci" in Italian).
    for (const char* keys : {"alt+F4", "alt+f e"}) {
        SCOPED_TRACE(keys);
        Program program;
        const HWND dialog = program.waitForMainDialog();
        ASSERT_NE(dialog, nullptr);
        click(program.item(IDC_INPUT));
        ASSERT_TRUE(waitUntil([&] { return focusOf(dialog) == program.item(IDC_INPUT); }, 10000));
        press(keys);
        EXPECT_EQ(program.waitForExit(), 0u);
    }
}

} // namespace
} // namespace kelvane::test
