#include "MainDialogFixture.h"

#include "Calculation.h"
#include "DigestHex.h"
#include "HashThread.h"
#include "MainDialog.h"
#include "MessageBoxCatcher.h"
#include "UiHelpers.h"
#include "resource.h"

#include <functional>
#include <vector>

namespace kelvane::test {
namespace {

TEST(FormatDigestHex, TwoLowercaseDigitsPerByteHighNibbleFirst) {
    const unsigned char bytes[] = {0x00, 0x01, 0x0f, 0x10, 0x7f, 0x80, 0xa5, 0xff};
    EXPECT_EQ(formatDigestHex(bytes, 8), "00010f107f80a5ff");
    EXPECT_EQ(formatDigestHex(bytes + 1, 1), "01");
    EXPECT_EQ(formatDigestHex(bytes, 0), "");
}

// "abc" in every algorithm: the published test vectors (RFC 1321, FIPS 180,
// the RIPEMD-160 paper) and the CRC-32 of zlib.
struct Vector {
    unsigned command;
    const char* name;
    const char* abc;
};

const std::vector<Vector> abcVectors = {
    {IDM_MD5, "MD5", "900150983cd24fb0d6963f7d28e17f72"},
    {IDM_SHA1, "Sha-1", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {IDM_SHA256, "Sha256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {IDM_SHA384, "Sha384",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c8"
     "25a7"},
    {IDM_SHA512, "Sha512",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fe"
     "ebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {IDM_RIPEMD160, "RipeMD-160", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {IDM_CRC32, "Crc32", "352441c2"},
};

class CalculationTest : public MainDialogFixture {
protected:
    std::string placeholder() const { return loadString(IDS_NO_HASH); }
    const std::string& saveName() const { return mainDialogState().defaultSaveName; }
};

TEST_F(CalculationTest, StringInEveryAlgorithm) {
    for (const Vector& vector : abcVectors) {
        SCOPED_TRACE(vector.name);
        command(vector.command);
        calculateString("abc");
        EXPECT_EQ(text(IDC_RESULT), vector.abc);
        EXPECT_EQ(saveName(), std::string("abc.") + vector.name);
        EXPECT_EQ(mainDialogState().request.text, "abc");
    }
}

TEST_F(CalculationTest, FileAndDirectorySources) {
    TemporaryFile file("abc", "kelvane-calculate.txt");
    command(IDC_SOURCE_FILE);
    SetDlgItemTextA(dialog, IDC_INPUT, file.path.c_str());
    command(IDC_CALCULATE);
    EXPECT_EQ(text(IDC_RESULT), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(saveName(), file.path + ".MD5");

    // z.txt, then sub\y.bin and sub\x.bin, then a.txt: "a" "b" "c" in that order.
    {
        const TempDirectory tree;
        tree.make("z.txt", "a");
        tree.make("sub\\y.bin", "b");
        tree.make("sub\\x.bin", "");
        tree.make("a.txt", "c");
        const std::string& directory = tree.path();
        command(IDC_SOURCE_DIRECTORY);
        SetDlgItemTextA(dialog, IDC_INPUT, directory.c_str());
        CheckDlgButton(dialog, IDC_SUBDIRECTORIES, BST_CHECKED);
        command(IDC_CALCULATE);
        EXPECT_TRUE(mainDialogState().request.includeSubdirectories);
        EXPECT_EQ(text(IDC_RESULT), "900150983cd24fb0d6963f7d28e17f72"); // MD5 of "abc"
        CheckDlgButton(dialog, IDC_SUBDIRECTORIES, BST_UNCHECKED);
        command(IDC_CALCULATE);
        EXPECT_FALSE(mainDialogState().request.includeSubdirectories);
        EXPECT_EQ(text(IDC_RESULT), "e2075474294983e013ee4dd2201c7a73"); // MD5 of "ac"
        EXPECT_EQ(saveName(), directory + ".MD5");
    }
}

TEST_F(CalculationTest, NothingFedShowsTheCalculationErrorAndKeepsTheResult) {
    calculateString("abc");
    const std::string shown = text(IDC_RESULT);
    TemporaryFile empty("", "kelvane-empty.bin");
    struct Case {
        int source;
        std::string input;
    };
    for (const Case& c : {Case{IDC_SOURCE_STRING, ""}, Case{IDC_SOURCE_FILE, empty.path}}) {
        SCOPED_TRACE(c.source);
        SetDlgItemTextA(dialog, IDC_RESULT, shown.c_str());
        mainDialogState().request.kind = c.source; // the radio would reset the result field
        SetDlgItemTextA(dialog, IDC_INPUT, c.input.c_str());
        MessageBoxCatcher boxes;
        command(IDC_CALCULATE);
        const std::vector<CaughtBox> caught = boxes.caught();
        ASSERT_EQ(caught.size(), 1u);
        EXPECT_EQ(caught[0].caption, "Kelvane Error");
        EXPECT_EQ(caught[0].text, "An error occured during calculation. Please retry");
        EXPECT_EQ(caught[0].owner, dialog);
        EXPECT_EQ(text(IDC_RESULT), shown);
        EXPECT_EQ(saveName(), "abc.MD5");
    }
}

TEST_F(CalculationTest, AFailedJobShowsThePlaceholder) {
    calculateString("abc");
    command(IDC_SOURCE_FILE);
    SetDlgItemTextA(dialog, IDC_RESULT, "900150983cd24fb0d6963f7d28e17f72");
    SetDlgItemTextA(dialog, IDC_INPUT, (temporaryDirectory() + "kelvane-no-such-file").c_str());
    MessageBoxCatcher boxes; // the job's own report
    command(IDC_CALCULATE);
    EXPECT_EQ(boxes.caught().size(), 1u);
    EXPECT_EQ(text(IDC_RESULT), placeholder());
    EXPECT_EQ(saveName(), "abc.MD5");
}

// While it exists, presses Cancel in the first progress message that a
// progress dialog of this thread handles: the worker waits for the reply
// and has fed nothing yet.
class CancelAtFirstProgress {
public:
    CancelAtFirstProgress()
        : hook(SetWindowsHookExA(WH_CALLWNDPROC, onMessage, nullptr, GetCurrentThreadId())) {
        EXPECT_NE(hook, nullptr);
        pressed = false;
    }
    ~CancelAtFirstProgress() { UnhookWindowsHookEx(hook); }
    CancelAtFirstProgress(const CancelAtFirstProgress&) = delete;
    CancelAtFirstProgress& operator=(const CancelAtFirstProgress&) = delete;

    static inline bool pressed = false;

private:
    static LRESULT CALLBACK onMessage(int code, WPARAM wParam, LPARAM lParam) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && !pressed && sent->message == WM_HASH_PROGRESS &&
            GetDlgItem(sent->hwnd, IDC_PROGRESS) != nullptr) {
            pressed = true;
            SendMessageA(sent->hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(sent->hwnd, IDCANCEL)));
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    HHOOK hook;
};

TEST_F(CalculationTest, ACancelledJobShowsThePlaceholder) {
    calculateString("abc");
    TemporaryFile big(std::string(4u << 20, 'x'), "kelvane-big.bin");
    command(IDC_SOURCE_FILE);
    SetDlgItemTextA(dialog, IDC_RESULT, "900150983cd24fb0d6963f7d28e17f72");
    SetDlgItemTextA(dialog, IDC_INPUT, big.path.c_str());
    CancelAtFirstProgress cancel;
    command(IDC_CALCULATE);
    EXPECT_TRUE(cancel.pressed);
    EXPECT_EQ(text(IDC_RESULT), placeholder());
    EXPECT_EQ(saveName(), "abc.MD5");
}

// A file of these bytes made through the wide functions, removed with the object.
class WideFile {
public:
    WideFile(std::wstring path, const std::string& content) : path(std::move(path)) {
        HANDLE file =
            CreateFileW(this->path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_TRUE(
            WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
        CloseHandle(file);
    }
    ~WideFile() { DeleteFileW(path.c_str()); }
    WideFile(const WideFile&) = delete;
    WideFile& operator=(const WideFile&) = delete;

private:
    std::wstring path;
};

// The same text as typed, as the UTF-8 bytes it stands for, and as their MD5 (md5sum).
const wchar_t* const wideText = L"Kelvane \u00E8 \u20AC \U0001D11E";
const char* const utf8Text = "Kelvane \xC3\xA8 \xE2\x82\xAC \xF0\x9D\x84\x9E";
const char* const md5OfUtf8Text = "b001cc4f52a74b0c7e5042cef5ab14b2";

// Text and paths beyond ASCII, typed as Unicode, reach the digest and the
// default save name as their UTF-8 bytes.
TEST_F(CalculationTest, TextAndPathsBeyondAscii) {
    wchar_t temp[MAX_PATH];
    const std::wstring folder(temp, GetTempPathW(MAX_PATH, temp));
    const std::string utf8Folder = temporaryDirectory();
    const std::string bytes = utf8Text;

    // The text's first ten bytes in the file named U+00E8, fed first as its
    // name's bytes sort above "z.txt", which holds the rest.
    const std::wstring directory = folder + L"kelvane-\u00E8-dir";
    ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr));
    {
        WideFile file(folder + L"kelvane-\u20AC.txt", bytes);
        WideFile first(directory + L"\\\u00E8.txt", bytes.substr(0, 10));
        WideFile second(directory + L"\\z.txt", bytes.substr(10));
        struct Case {
            int source;
            std::wstring typed;
            std::string saveName;
        };
        const Case cases[] = {
            {IDC_SOURCE_STRING, wideText, bytes + ".MD5"},
            {IDC_SOURCE_FILE, folder + L"kelvane-\u20AC.txt",
             utf8Folder + "kelvane-\xE2\x82\xAC.txt.MD5"},
            {IDC_SOURCE_DIRECTORY, directory, utf8Folder + "kelvane-\xC3\xA8-dir.MD5"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.source);
            command(c.source);
            SetDlgItemTextW(dialog, IDC_INPUT, c.typed.c_str());
            MessageBoxCatcher boxes;
            command(IDC_CALCULATE);
            EXPECT_TRUE(boxes.caught().empty());
            EXPECT_EQ(text(IDC_RESULT), md5OfUtf8Text);
            EXPECT_EQ(saveName(), c.saveName);
        }
    }
    RemoveDirectoryW(directory.c_str());
}

// A paste far beyond an edit control's default limit, the way a user pastes
// a document to hash: "0123456789" 10,000 times, and its MD5 (hashlib).
class LongPasteTest : public CalculationTest {
protected:
    void pasteIntoTheInput(const std::string& pasted) {
        setClipboardText(pasted);
        ASSERT_TRUE(waitForClipboard());
        SendMessageW(item(IDC_INPUT), WM_PASTE, 0, 0);
    }

    void expectTheWholePasteHashed() {
        command(IDC_SOURCE_STRING);
        std::string pasted;
        for (int i = 0; i < 10000; ++i)
            pasted += "0123456789";
        MessageBoxCatcher boxes;
        pasteIntoTheInput(pasted);
        pump();
        EXPECT_EQ(GetWindowTextLengthW(item(IDC_INPUT)), 100000);
        command(IDC_CALCULATE);
        EXPECT_TRUE(boxes.caught().empty());
        EXPECT_EQ(text(IDC_RESULT), "13572e9e296cff52b79c52148313c3a5");
    }

    // A field that still refuses text (a limit the program did not lift)
    // tells so, and nothing is calculated until the user changes the text.
    void expectARefusedPasteTold(const std::string& caption, const std::string& told) {
        command(IDC_SOURCE_STRING);
        SendMessageW(item(IDC_INPUT), EM_SETLIMITTEXT, 10, 0);
        {
            MessageBoxCatcher boxes;
            pasteIntoTheInput("01234567890123456789");
            pump();
            ASSERT_TRUE(boxes.waitFor(1));
            EXPECT_EQ(boxes.caught()[0].caption, caption);
            EXPECT_EQ(boxes.caught()[0].text, told);
            EXPECT_EQ(boxes.caught()[0].owner, nullptr);
        }
        EXPECT_EQ(text(IDC_INPUT), "0123456789");
        EXPECT_FALSE(enabled(IDC_CALCULATE));
        {
            MessageBoxCatcher boxes;
            command(IDC_CALCULATE);
            EXPECT_TRUE(boxes.caught().empty());
        }
        EXPECT_EQ(text(IDC_RESULT), placeholder()) << "the cut text was hashed";
        type(IDC_INPUT, L"\b");
        EXPECT_TRUE(enabled(IDC_CALCULATE));
        command(IDC_CALCULATE);
        EXPECT_EQ(text(IDC_RESULT),
                  "22975d8a5ed1b91445f6c55ac121505b"); // MD5 of 012345678 (hashlib)
    }
};

// Enter and Ctrl+Enter insert no line break, a paste still does.
TEST_F(LongPasteTest, APastedLineBreakIsHashed) {
    command(IDC_SOURCE_STRING);
    MessageBoxCatcher boxes;
    pasteIntoTheInput("abc\r\ndef");
    pump();
    EXPECT_TRUE(boxes.caught().empty());
    EXPECT_EQ(text(IDC_INPUT), "abc\r\ndef");
    command(IDC_CALCULATE);
    EXPECT_EQ(text(IDC_RESULT),
              "ef48aeb68d58e89d00b438129a28326b"); // MD5 of abc CR LF def (hashlib)
}

TEST_F(LongPasteTest, IsHashedWhole) {
    expectTheWholePasteHashed();
}

TEST_F(LongPasteTest, ItalianIsHashedWhole) {
    expectTheWholePasteHashed();
}

TEST_F(LongPasteTest, ARefusedPasteIsToldAndNotHashed) {
    expectARefusedPasteTold("Warning", "The input field cannot hold all of this text. Nothing is "
                                       "calculated until the text is changed.");
}

TEST_F(LongPasteTest, ItalianARefusedPasteIsToldAndNotHashed) {
    expectARefusedPasteTold("Attenzione", "Il campo non può contenere tutto questo testo. Non "
                                          "viene calcolato nulla finché il testo non viene "
                                          "modificato.");
}

TEST_F(CalculationTest, CompareIsEnabledForAFullFieldBesideAResult) {
    struct Case {
        bool result;
        std::size_t digits;
        bool enabled;
    };
    for (const Case& c : {Case{true, 32, true}, Case{true, 31, false}, Case{true, 0, false},
                          Case{false, 32, false}, Case{false, 0, false}}) {
        SetDlgItemTextA(dialog, IDC_RESULT, c.result ? "00" : placeholder().c_str());
        // A program change of the single-line field reports EN_CHANGE too.
        SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, std::string(c.digits, '0').c_str());
        EXPECT_EQ(enabled(IDC_COMPARE), c.enabled) << c.result << ' ' << c.digits;
    }

    calculateString("abc");
    SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, "");
    type(IDC_COMPARE_FIELD, L"900150983cd24fb0d6963f7d28e17f7");
    EXPECT_FALSE(enabled(IDC_COMPARE));
    type(IDC_COMPARE_FIELD, L"2");
    EXPECT_TRUE(enabled(IDC_COMPARE));
    type(IDC_COMPARE_FIELD, L"\b");
    EXPECT_FALSE(enabled(IDC_COMPARE));
    type(IDC_COMPARE_FIELD, L"2");

    // Another algorithm brings the placeholder, and no result to compare with.
    command(IDM_CRC32);
    EXPECT_FALSE(enabled(IDC_COMPARE));
    SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, "352441c");
    EXPECT_FALSE(enabled(IDC_COMPARE));
    type(IDC_COMPARE_FIELD, L"2");
    EXPECT_FALSE(enabled(IDC_COMPARE));
    // A calculation runs the rule against its new result.
    calculateString("abc");
    EXPECT_TRUE(enabled(IDC_COMPARE));
}

class PlaceholderTest : public CalculationTest {
protected:
    // Each way to the placeholder, from a shown result beside a full compare field.
    void expectEachDisablesCompare() {
        const std::string hash = "900150983cd24fb0d6963f7d28e17f72";
        const std::string missing = temporaryDirectory() + "kelvane-no-such-file";
        struct Case {
            const char* name;
            std::function<void()> act;
        };
        const Case cases[] = {
            {"another algorithm", [&] { command(IDM_SHA1); }},
            {"the String source", [&] { command(IDC_SOURCE_STRING); }},
            {"the File source, already selected", [&] { command(IDC_SOURCE_FILE); }},
            {"the Directory source", [&] { command(IDC_SOURCE_DIRECTORY); }},
            {"a job without digest",
             [&] {
                 SetDlgItemTextA(dialog, IDC_INPUT, missing.c_str());
                 MessageBoxCatcher boxes; // the job's own report
                 command(IDC_CALCULATE);
                 EXPECT_EQ(boxes.caught().size(), 1u);
             }},
            {"Delete all", [&] { command(IDM_DELETE_ALL); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            command(IDM_MD5);
            command(IDC_SOURCE_FILE);
            SetDlgItemTextA(dialog, IDC_RESULT, hash.c_str());
            SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, hash.c_str());
            ASSERT_TRUE(enabled(IDC_COMPARE));
            c.act();
            EXPECT_EQ(text(IDC_RESULT), placeholder());
            EXPECT_FALSE(enabled(IDC_COMPARE));
        }
    }
};

TEST_F(PlaceholderTest, EveryWayToThePlaceholderDisablesCompare) {
    expectEachDisablesCompare();
}

TEST_F(PlaceholderTest, ItalianEveryWayToThePlaceholderDisablesCompare) {
    ASSERT_EQ(placeholder(), "[Nessun hash]");
    expectEachDisablesCompare();
}

struct CompareCase {
    const char* hash;
    const char* caption;
    const char* text;
    bool owned; // by the main dialog, or no owner
};

class CompareTest : public CalculationTest {
protected:
    void compareEach(const std::vector<CompareCase>& cases) {
        calculateString("abc");
        for (const CompareCase& c : cases) {
            SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, c.hash);
            MessageBoxCatcher boxes;
            command(IDC_COMPARE);
            const std::vector<CaughtBox> caught = boxes.caught();
            ASSERT_EQ(caught.size(), 1u) << c.hash;
            EXPECT_EQ(caught[0].caption, c.caption);
            EXPECT_EQ(caught[0].text, c.text);
            EXPECT_EQ(caught[0].owner, c.owned ? dialog : nullptr);
            EXPECT_EQ(text(IDC_RESULT), "900150983cd24fb0d6963f7d28e17f72");
        }
    }
};

TEST_F(CompareTest, TellsMatchAndDifference) {
    compareEach(
        {{"900150983cd24fb0d6963f7d28e17f72", "Kelvane - !Tovarin",
          "EXACT MATCH between the two hashes", true},
         {"900150983cd24fb0d6963f7d28e17f73", "Warning", "WARNING: the two hashes DIFFER", false},
         {"00000000000000000000000000000000", "Warning", "WARNING: the two hashes DIFFER", false}});
}

TEST_F(CompareTest, ItalianBoxes) {
    compareEach({{"900150983cd24fb0d6963f7d28e17f72", "Kelvane - !Tovarin",
                  "I due hashes sono IDENTICI", true},
                 {"900150983cd24fb0d6963f7d28e17f73", "Attenzione",
                  "ATTENZIONE: i due hashes sono DIVERSI", false}});
}

} // namespace
} // namespace kelvane::test
