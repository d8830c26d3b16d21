#include "MainDialogFixture.h"

#include "HexEdit.h"
#include "MainDialog.h"
#include "MessageBoxCatcher.h"
#include "UiHelpers.h"
#include "resource.h"

#include <imm.h>

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

namespace kelvane::test {
namespace {

TEST(CheckHexText, JudgesAlphabetAndLength) {
    struct Case {
        std::string text;
        unsigned digestBytes;
        HexCheck expected;
    };
    const std::vector<Case> cases = {
        {"", 16, HexCheck::Shorter},
        {"0123456789abcdef", 8, HexCheck::Exact},
        {"0123456789abcdef", 9, HexCheck::Shorter},
        {"0123456789abcdef", 7, HexCheck::Longer},
        {"", 0, HexCheck::Exact},
        {"0", 0, HexCheck::Longer},
        {std::string(128, 'f'), 64, HexCheck::Exact},
        {"0123456789ABCDEF", 8, HexCheck::Invalid},
        {"abcdeg", 3, HexCheck::Invalid},
        {"ab cd", 8, HexCheck::Invalid},
        {std::string(32, 'a') + "\r\n", 16, HexCheck::Invalid},
        {std::string(40, 'a') + "G", 16, HexCheck::Invalid}, // refused before it counts as longer
        {std::string("ab\0cd", 5), 8, HexCheck::Invalid},
        {"\xc3\xa1", 8, HexCheck::Invalid},
        {"\xe1", 8, HexCheck::Invalid},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkHexText(c.text, c.digestBytes), c.expected)
            << '"' << c.text << "\" for " << c.digestBytes << " bytes";
    }
    EXPECT_TRUE(acceptable(HexCheck::Exact));
    EXPECT_TRUE(acceptable(HexCheck::Shorter));
    EXPECT_FALSE(acceptable(HexCheck::Invalid));
    EXPECT_FALSE(acceptable(HexCheck::Longer));
}

class HexEditTest : public MainDialogFixture {
protected:
    HWND field() const { return item(IDC_COMPARE_FIELD); }
    std::wstring fieldText() const { return unicodeText(IDC_COMPARE_FIELD); }
    void setField(const std::string& text) { SetWindowTextA(field(), text.c_str()); }
};

struct CharacterCase {
    unsigned code;
    bool accepted;
};

std::vector<CharacterCase> characterCases() {
    std::vector<CharacterCase> cases;
    for (unsigned c = '0'; c <= '9'; ++c)
        cases.push_back({c, true});
    for (unsigned c = 'a'; c <= 'f'; ++c)
        cases.push_back({c, true});
    // Uppercase, blank, letters past f, control characters, and everything
    // outside ASCII, also where the low byte alone would be a hex digit.
    for (unsigned c : std::vector<unsigned>{
             'A',   'B',   'F',   ' ',   'g',   'z',    'G',    '-',    'x',    0x00,   0x03,
             0x0D,  0x0A,  0x09,  0x16,  0x18,  0x1A,   0x1B,   0x7F,   0x80,   0xE1,   0xFF,
             0x130, 0x161, 0x101, 0x3B1, 0x430, 0x3030, 0x6161, 0xFF10, 0xFF41, 0xD835, 0xDC30})
        cases.push_back({c, false});
    return cases;
}

TEST_F(HexEditTest, TypedCharactersPassOnlyWhenLowercaseHexDigits) {
    for (const CharacterCase& c : characterCases()) {
        setField("");
        SendMessageW(field(), WM_CHAR, c.code, 1);
        const std::wstring expected =
            c.accepted ? std::wstring(1, static_cast<wchar_t>(c.code)) : std::wstring();
        EXPECT_EQ(fieldText(), expected) << std::hex << "U+" << c.code;
        setField("");
        // The ANSI way too: an ANSI sender's characters are converted before they arrive.
        if (c.code < 0x80) {
            SendMessageA(field(), WM_CHAR, c.code, 1);
            EXPECT_EQ(fieldText().size(), c.accepted ? 1u : 0u) << std::hex << c.code;
        }
        // And as input tools send them, which the control inserts as well.
        setField("");
        SendMessageW(field(), WM_UNICHAR, c.code, 1);
        EXPECT_EQ(fieldText(), expected) << std::hex << "WM_UNICHAR U+" << c.code;
    }
    // Asked whether it takes WM_UNICHAR at all, the field still says yes.
    EXPECT_EQ(SendMessageW(field(), WM_UNICHAR, UNICODE_NOCHAR, 0), TRUE);
}

// The control behind the filter as Windows' edit control is: it inserts an
// input method's character itself, where Wine's turns it into a WM_CHAR.
WNDPROC editProc = nullptr;

LRESULT CALLBACK insertingImeChars(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_IME_CHAR)
        return CallWindowProcW(editProc, field, message, wParam, lParam);
    const wchar_t inserted[] = {static_cast<wchar_t>(wParam), L'\0'};
    CallWindowProcW(editProc, field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(inserted));
    return 0;
}

TEST_F(HexEditTest, CharactersOfAnInputMethodPassOnlyWhenLowercaseHexDigits) {
    WNDPROC& behind = mainDialogState().compareEditOldProc;
    editProc = std::exchange(behind, insertingImeChars);
    for (const CharacterCase& c : characterCases()) {
        setField("");
        SendMessageW(field(), WM_IME_CHAR, c.code, 1);
        pump(); // Wine's control posts the character
        const std::wstring expected =
            c.accepted ? std::wstring(1, static_cast<wchar_t>(c.code)) : std::wstring();
        EXPECT_EQ(fieldText(), expected) << std::hex << "U+" << c.code;
    }
    behind = editProc;
}

TEST_F(HexEditTest, NoInputMethodServesTheField) {
    // A composition's result would be inserted without a character message.
    const HIMC context = ImmGetContext(field());
    EXPECT_EQ(context, nullptr);
    if (context != nullptr)
        ImmReleaseContext(field(), context);
    // The input field keeps the thread's input method.
    const HIMC input = ImmGetContext(item(IDC_INPUT));
    EXPECT_NE(input, nullptr);
    ImmReleaseContext(item(IDC_INPUT), input);
}

TEST_F(HexEditTest, BackspaceAndSelectAllWork) {
    type(IDC_COMPARE_FIELD, L"abc\b");
    EXPECT_EQ(fieldText(), L"ab");
    SendMessageW(field(), EM_SETSEL, 1, 1);
    type(IDC_COMPARE_FIELD, L"\x01");
    pump();
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(field(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2u);
    EXPECT_EQ(fieldText(), L"ab");
}

TEST_F(HexEditTest, TypingStopsAtTheLimitOfTheAlgorithm) {
    struct Case {
        unsigned command;
        std::size_t limit;
    };
    for (const Case& c :
         {Case{IDM_MD5, 32}, Case{IDM_CRC32, 8}, Case{IDM_SHA512, 128}, Case{IDM_SHA1, 40}}) {
        SendMessageA(dialog, WM_COMMAND, c.command, 0);
        setField("");
        type(IDC_COMPARE_FIELD, std::wstring(c.limit + 5, L'e'));
        EXPECT_EQ(fieldText().size(), c.limit) << c.command;
    }
}

TEST_F(HexEditTest, PasteJudgesByTheLimitOfTheCurrentAlgorithm) {
    struct Case {
        unsigned command;
        std::size_t digits;
    };
    for (const Case& c : {Case{IDM_CRC32, 8}, Case{IDM_SHA1, 40}, Case{IDM_SHA512, 128}}) {
        SendMessageA(dialog, WM_COMMAND, c.command, 0);
        setField("");
        setClipboardText(std::wstring(c.digits, L'9'));
        EXPECT_EQ(checkPaste(field()), HexCheck::Exact) << c.command;
        setClipboardText(std::wstring(c.digits + 1, L'9'));
        EXPECT_EQ(checkPaste(field()), HexCheck::Longer) << c.command;
    }
}

struct PasteCase {
    const char* what;
    std::wstring clipboard; // empty: a clipboard without text
    std::string before;
    bool selectAll;
    HexCheck verdict;
    std::wstring after;
    bool tooLongBox;
};

class PasteTest : public HexEditTest, public testing::WithParamInterface<PasteCase> {};

TEST_P(PasteTest, JudgesThePasteBeforeTheControlPerformsIt) {
    const PasteCase& c = GetParam();
    setClipboardText(c.clipboard);
    setField(c.before);
    const int end = static_cast<int>(c.before.size());
    SendMessageW(field(), EM_SETSEL, c.selectAll ? 0 : end, end);
    EXPECT_EQ(checkPaste(field()), c.verdict);

    // The paste message, and the Shift+Insert key, which pastes as well.
    for (const bool shiftInsert : {false, true}) {
        SCOPED_TRACE(shiftInsert ? "Shift+Insert" : "WM_PASTE");
        setField(c.before);
        SendMessageW(field(), EM_SETSEL, c.selectAll ? 0 : end, end);
        MessageBoxCatcher boxes;
        LRESULT result = 0;
        if (shiftInsert) {
            BYTE keys[256];
            GetKeyboardState(keys);
            keys[VK_SHIFT] = 0x80;
            SetKeyboardState(keys);
            SendMessageW(field(), WM_KEYDOWN, VK_INSERT, 1);
            keys[VK_SHIFT] = 0;
            SetKeyboardState(keys);
        } else {
            result = SendMessageW(field(), WM_PASTE, 0, 0);
        }
        EXPECT_EQ(fieldText(), c.after);
        const std::vector<CaughtBox> caught = boxes.caught();
        if (c.tooLongBox) {
            ASSERT_EQ(caught.size(), 1u);
            EXPECT_EQ(caught[0].text, loadString(IDS_PASTE_TOO_LONG));
            EXPECT_EQ(caught[0].caption, "Warning");
            EXPECT_EQ(caught[0].owner, dialog);
        } else {
            EXPECT_TRUE(caught.empty());
        }
        if (c.verdict == HexCheck::Invalid && !shiftInsert) {
            EXPECT_EQ(result, 1);
        }
    }
}

const std::wstring md5Hash = L"900150983cd24fb0d6963f7d28e17f72";

INSTANTIATE_TEST_SUITE_P(
    Clipboard, PasteTest,
    testing::Values(
        PasteCase{"lowercase", L"abcdef", "", false, HexCheck::Shorter, L"abcdef", false},
        PasteCase{"uppercase", L"ABCDEF", "", false, HexCheck::Invalid, L"", false},
        PasteCase{"exact hash", md5Hash, "", false, HexCheck::Exact, md5Hash, false},
        PasteCase{"hash and line break", md5Hash + L"\r\n", "", false, HexCheck::Invalid, L"",
                  false},
        PasteCase{"hash and file name", md5Hash + L"  a.txt", "", false, HexCheck::Invalid, L"",
                  false},
        PasteCase{"forty digits", std::wstring(40, L'1'), "", false, HexCheck::Longer,
                  std::wstring(32, L'1'), true},
        PasteCase{"completes thirty", L"22", std::string(30, '1'), false, HexCheck::Exact,
                  std::wstring(30, L'1') + L"22", false},
        PasteCase{"three past thirty", L"222", std::string(30, '1'), false, HexCheck::Longer,
                  std::wstring(30, L'1') + L"22", true},
        PasteCase{"over a selected full field", md5Hash, std::string(32, '0'), true,
                  HexCheck::Longer, md5Hash, true},
        PasteCase{"non-ASCII whose low bytes are hex",
                  L"\xFF41\x0101\x03B1"
                  L"12",
                  "", false, HexCheck::Invalid, L"", false},
        PasteCase{"one U+0161", L"\x0161", "", false, HexCheck::Invalid, L"", false},
        PasteCase{"old text invalid", L"12", "g", false, HexCheck::Invalid, L"g", false},
        PasteCase{"no text", L"", "ab", false, HexCheck::Invalid, L"ab", false}),
    [](const testing::TestParamInfo<PasteCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(HexEditTest, PasteOfAnsiTextJudgesItsBytes) {
    setClipboardText(std::string("0a1b"));
    EXPECT_EQ(checkPaste(field()), HexCheck::Shorter);
    SendMessageW(field(), WM_PASTE, 0, 0);
    EXPECT_EQ(fieldText(), L"0a1b");
}

// A clipboard that another program holds open for the next `busy` attempts.
int busy = 0;
int attempts = 0;

BOOL WINAPI busyClipboard(HWND owner) {
    ++attempts;
    if (busy > 0) {
        --busy;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return OpenClipboard(owner);
}

class BusyClipboardTest : public HexEditTest {
protected:
    void SetUp() override {
        HexEditTest::SetUp();
        setClipboardText(std::wstring(L"0a1b"));
        ASSERT_TRUE(waitForClipboard());
        openClipboardCall = busyClipboard;
    }
    void TearDown() override {
        openClipboardCall = OpenClipboard;
        HexEditTest::TearDown();
    }
    // Whether the Edit menu offers Paste for the field that has the focus.
    bool pasteOffered(HWND focus) {
        SetFocus(focus);
        const HMENU edit = GetSubMenu(GetMenu(dialog), EditMenuPosition);
        SendMessageA(dialog, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit),
                     MAKELPARAM(EditMenuPosition, 0));
        return (GetMenuState(edit, IDM_PASTE, MF_BYCOMMAND) & MF_GRAYED) == 0;
    }
};

TEST_F(BusyClipboardTest, APasteWaitsBrieflyForTheClipboard) {
    busy = ClipboardAttempts - 1;
    attempts = 0;
    SendMessageW(field(), WM_PASTE, 0, 0);
    EXPECT_EQ(fieldText(), L"0a1b");
    EXPECT_EQ(attempts, ClipboardAttempts);
    for (HWND focus : {field(), item(IDC_INPUT)}) {
        busy = ClipboardAttempts - 1;
        EXPECT_TRUE(pasteOffered(focus)) << GetDlgCtrlID(focus);
    }
}

TEST_F(BusyClipboardTest, AClipboardThatStaysBusyGivesUpInTime) {
    busy = 1000;
    attempts = 0;
    SetWindowTextA(field(), "");
    SendMessageW(field(), WM_PASTE, 0, 0);
    EXPECT_EQ(fieldText(), L"") << "nothing to paste";
    EXPECT_EQ(attempts, ClipboardAttempts);
    attempts = 0;
    EXPECT_FALSE(pasteOffered(field())) << "its check reads the text";
    EXPECT_EQ(attempts, ClipboardAttempts);
    // The input field's Paste asks whether text is announced, which needs no
    // opening: the clipboard's text is there, however busy.
    attempts = 0;
    EXPECT_TRUE(pasteOffered(item(IDC_INPUT)));
    EXPECT_EQ(attempts, 0);
    busy = 0;
}

TEST_F(HexEditTest, ItalianTooLongPasteMessage) {
    setClipboardText(std::wstring(33, L'a'));
    MessageBoxCatcher boxes;
    SendMessageW(field(), WM_PASTE, 0, 0);
    ASSERT_EQ(boxes.caught().size(), 1u);
    EXPECT_EQ(boxes.caught()[0].caption, "Attenzione");
    EXPECT_EQ(boxes.caught()[0].text.rfind("La stringa inserita", 0), 0u);
    EXPECT_EQ(fieldText(), std::wstring(32, L'a'));
}

} // namespace
} // namespace kelvane::test
