#include "MainDialogFixture.h"

#include "AlgorithmTable.h"
#include "Algorithms.h"
#include "Hash.h"
#include "MainDialog.h"
#include "Startup.h"
#include "UiHelpers.h"
#include "resource.h"

#include <commdlg.h>
#include <dlgs.h>

#include <memory>
#include <utility>
#include <vector>

namespace kelvane::test {
namespace {

class MainDialogTest : public MainDialogFixture {
protected:
    // Browse, with the open-file dialog answered by typing file's name in it.
    void browseTo(const std::string& file);
};

using digests::TestedAlgorithm;
using digests::testedAlgorithms;

HMENU optionsMenu(HWND dialog) {
    return GetSubMenu(GetMenu(dialog), OptionsMenuPosition);
}

// The algorithm items that carry the radio mark.
std::vector<unsigned> markedAlgorithms(HWND dialog) {
    std::vector<unsigned> marked;
    for (const TestedAlgorithm& algorithm : testedAlgorithms()) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | MIIM_FTYPE;
        GetMenuItemInfoA(optionsMenu(dialog), algorithm.commandId, FALSE, &info);
        if (info.fState & MFS_CHECKED) {
            EXPECT_TRUE(info.fType & MFT_RADIOCHECK) << algorithm.name;
            marked.push_back(algorithm.commandId);
        }
    }
    return marked;
}

int compareLimit(HWND dialog) {
    return static_cast<int>(SendDlgItemMessageA(dialog, IDC_COMPARE_FIELD, EM_GETLIMITTEXT, 0, 0));
}

std::wstring wide(const std::string& text) {
    std::wstring converted(text.size() + 1, L'\0');
    converted.resize(
        static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, converted.data(),
                                                     static_cast<int>(converted.size())) -
                                 1));
    return converted;
}

std::string placeholder() {
    return loadString(IDS_NO_HASH);
}

TEST_F(MainDialogTest, StartsWithMd5AndTheFileSource) {
    EXPECT_FALSE(checked(IDC_SOURCE_STRING));
    EXPECT_TRUE(checked(IDC_SOURCE_FILE));
    EXPECT_FALSE(checked(IDC_SOURCE_DIRECTORY));
    EXPECT_TRUE(enabled(IDC_BROWSE));
    EXPECT_FALSE(enabled(IDC_SUBDIRECTORIES));
    EXPECT_FALSE(checked(IDC_SUBDIRECTORIES));
    EXPECT_FALSE(enabled(IDC_CALCULATE));
    EXPECT_FALSE(enabled(IDC_COMPARE));
    EXPECT_EQ(text(IDC_RESULT_LABEL), "MD5");
    EXPECT_EQ(text(IDC_SOURCE_LABEL), "MD5 of...");
    EXPECT_EQ(text(IDC_RESULT), "[No hash calculated yet]");
    EXPECT_EQ(text(IDC_INPUT), "");
    EXPECT_EQ(compareLimit(dialog), 32);
    EXPECT_EQ(markedAlgorithms(dialog), std::vector<unsigned>{IDM_MD5});

    const MainDialogState& state = mainDialogState();
    EXPECT_EQ(state.request.kind, SourceFile);
    ASSERT_TRUE(state.request.factory);
    const std::unique_ptr<Hash> digest(state.request.factory->create());
    EXPECT_EQ(digest->name, "MD5");
    EXPECT_EQ(state.defaultSaveName, "");
    EXPECT_NE(state.compareEditOldProc, nullptr);
    // A Unicode dialog with Unicode controls, subclassed or not: on Windows
    // an ANSI edit control keeps its text in the code page.
    EXPECT_TRUE(IsWindowUnicode(dialog));
    for (const int id : {IDC_INPUT, IDC_RESULT, IDC_COMPARE_FIELD, IDC_CALCULATE}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(IsWindowUnicode(item(id)));
    }
}

TEST_F(MainDialogTest, ItalianTextsAfterStart) {
    EXPECT_EQ(text(IDC_SOURCE_LABEL), "MD5 di...");
    EXPECT_EQ(text(IDC_RESULT), "[Nessun hash]");
    EXPECT_EQ(text(IDC_BROWSE), "Ce&rca...");
}

TEST_F(MainDialogTest, ChoosingAnAlgorithmRelabelsMarksAndLimits) {
    const std::string kept(40, 'a'); // longer than CRC-32's limit, and kept all the same
    SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, kept.c_str());
    for (const TestedAlgorithm& algorithm : testedAlgorithms()) {
        SCOPED_TRACE(algorithm.name);
        SetDlgItemTextA(dialog, IDC_RESULT, "0123");
        command(algorithm.commandId);
        // MD5 is current at the first row: choosing it again changes nothing.
        EXPECT_EQ(text(IDC_RESULT), algorithm.commandId == IDM_MD5 ? "0123" : placeholder());
        EXPECT_EQ(text(IDC_RESULT_LABEL), algorithm.name);
        EXPECT_EQ(text(IDC_SOURCE_LABEL), std::string(algorithm.name) + " of...");
        EXPECT_EQ(compareLimit(dialog), 2 * algorithm.digestSize);
        EXPECT_EQ(markedAlgorithms(dialog), std::vector<unsigned>{algorithm.commandId});
        EXPECT_EQ(text(IDC_COMPARE_FIELD), kept);

        const std::unique_ptr<Hash> digest(mainDialogState().request.factory->create());
        EXPECT_EQ(digest->name, algorithm.name);
    }
}

TEST_F(MainDialogTest, TheCurrentAlgorithmAgainKeepsTheShownResult) {
    command(IDM_SHA1);
    SetDlgItemTextA(dialog, IDC_RESULT, "a9993e364706816aba3e25717850c26c9cd0d89d");
    IHashFactory* before = mainDialogState().request.factory.get();
    command(IDM_SHA1);
    EXPECT_EQ(text(IDC_RESULT), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(mainDialogState().request.factory.get(), before);
}

TEST_F(MainDialogTest, SelectionFunctionsRefuseWhatTheyDoNotKnow) {
    EXPECT_FALSE(selectAlgorithm(dialog, 40028));
    EXPECT_FALSE(selectAlgorithm(dialog, IDC_CALCULATE));
    EXPECT_TRUE(selectAlgorithm(dialog, IDM_CRC32));
    for (SourceKind kind : {0, 1017, IDC_SUBDIRECTORIES, 1022}) {
        EXPECT_FALSE(selectSource(dialog, kind)) << kind;
        EXPECT_EQ(mainDialogState().request.kind, SourceFile);
    }
    EXPECT_EQ(text(IDC_RESULT_LABEL), "Crc32");
}

struct SourceCase {
    int radio;
    bool browse;
    bool subdirectories;
};

class SourceRadioTest : public MainDialogFixture, public testing::WithParamInterface<SourceCase> {};

TEST_P(SourceRadioTest, SelectsTheSourceAndResetsTheResultAndCheckBox) {
    const SourceCase& source = GetParam();
    // From each of the three sources, the chosen one included.
    for (int from : {IDC_SOURCE_STRING, IDC_SOURCE_FILE, IDC_SOURCE_DIRECTORY}) {
        SCOPED_TRACE(from);
        command(from);
        SetDlgItemTextA(dialog, IDC_INPUT, "C:\\data");
        EnableWindow(item(IDC_CALCULATE), TRUE);
        CheckDlgButton(dialog, IDC_SUBDIRECTORIES, BST_CHECKED);
        SetDlgItemTextA(dialog, IDC_RESULT, "00ff");

        command(source.radio);
        for (int radio : {IDC_SOURCE_STRING, IDC_SOURCE_FILE, IDC_SOURCE_DIRECTORY})
            EXPECT_EQ(checked(radio), radio == source.radio) << radio;
        EXPECT_FALSE(checked(IDC_SUBDIRECTORIES));
        EXPECT_EQ(enabled(IDC_SUBDIRECTORIES), source.subdirectories);
        EXPECT_EQ(enabled(IDC_BROWSE), source.browse);
        EXPECT_EQ(text(IDC_RESULT), placeholder());
        EXPECT_EQ(mainDialogState().request.kind, source.radio);
        EXPECT_EQ(text(IDC_INPUT), "C:\\data");
        EXPECT_TRUE(enabled(IDC_CALCULATE));
    }
}

INSTANTIATE_TEST_SUITE_P(Radios, SourceRadioTest,
                         testing::Values(SourceCase{IDC_SOURCE_STRING, false, false},
                                         SourceCase{IDC_SOURCE_FILE, true, false},
                                         SourceCase{IDC_SOURCE_DIRECTORY, true, true}));

TEST_F(MainDialogTest, UserEditsOfTheInputFieldEnableCalculate) {
    type(IDC_INPUT, L"a");
    EXPECT_TRUE(enabled(IDC_CALCULATE));
    type(IDC_INPUT, L"b\b");
    EXPECT_TRUE(enabled(IDC_CALCULATE));
    type(IDC_INPUT, L"\b");
    EXPECT_EQ(text(IDC_INPUT), "");
    EXPECT_FALSE(enabled(IDC_CALCULATE));

    // Text set by the program is no user edit of a multi-line field.
    SetDlgItemTextA(dialog, IDC_INPUT, "abc");
    EXPECT_FALSE(enabled(IDC_CALCULATE));
    // Only EN_CHANGE counts among the field's notifications.
    command(IDC_INPUT, EN_UPDATE);
    EXPECT_FALSE(enabled(IDC_CALCULATE));
    command(IDC_INPUT, EN_CHANGE);
    EXPECT_TRUE(enabled(IDC_CALCULATE));
}

TEST_F(MainDialogTest, TypedCharactersReachTheInputFieldWhole) {
    // Typed text is hashed as the field holds it, in the ANSI code page.
    for (const std::wstring typed :
         {L"abc", L"\x00E8\x20AC", L"\x4E2D\x6587", L"\x03B1\x0436", L"\xD83D\xDE00"}) {
        SetDlgItemTextA(dialog, IDC_INPUT, "");
        type(IDC_INPUT, typed);
        wchar_t buffer[64];
        const int length = GetWindowTextW(item(IDC_INPUT), buffer, 64);
        EXPECT_EQ(std::wstring(buffer, length), typed);
        char narrow[64];
        const int bytes =
            WideCharToMultiByte(CP_ACP, 0, typed.data(), static_cast<int>(typed.size()), narrow,
                                sizeof narrow, nullptr, nullptr);
        EXPECT_EQ(text(IDC_INPUT), std::string(narrow, bytes));
    }
}

// Stands for MD5 but makes no digest object, as a factory does when memory is exhausted.
class NoDigestFactory : public IHashFactory, public Hash {
public:
    NoDigestFactory() : Hash("MD5", 16) {}
    Hash* create() const override { return nullptr; }
    IHashFactory* clone() const override { return new NoDigestFactory; }
    bool sameKind(const IHashFactory& other) const override {
        return dynamic_cast<const Hash&>(other).name == name;
    }

protected:
    void doUpdate(const char*, unsigned) override {}
    unsigned char* doFinal() override { return digestBuffer.get(); }
    void doInit() override {}
};

TEST(MainDialogWithoutDigest, OpensWithoutDropTargetAndCloses) {
    constructStaticObjects();
    registerAlgorithms();
    mainDialogState() = MainDialogState{};
    mainDialogState().request.factory = std::make_unique<NoDigestFactory>();
    HWND dialog = createMainDialog(GetModuleHandleA(nullptr));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(mainDialogState().dragDrop, nullptr);
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(dialog));
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    mainDialogState() = MainDialogState{};
}

TEST_F(MainDialogTest, IgnoresEscapeTheCheckBoxAndUnknownCommands) {
    SetDlgItemTextA(dialog, IDC_RESULT, "abcd");
    for (int id : {IDCANCEL, IDOK, IDC_SUBDIRECTORIES, 40011, 40028, 40051, 999})
        command(id);
    SendMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
    pump();
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(text(IDC_RESULT), "abcd");
    EXPECT_EQ(text(IDC_RESULT_LABEL), "MD5");
}

TEST_F(MainDialogTest, ClosingDestroysTheDialogAndQuitsWithZero) {
    HWND compareField = item(IDC_COMPARE_FIELD);
    pump();
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(IsWindow(compareField));
    EXPECT_EQ(mainDialogState().compareEditOldProc, nullptr);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
}

// The folder chooser and the open-file dialog, found by their controls.
bool isFolderChooser(HWND window) {
    return windowClassName(window) == "#32770" &&
           FindWindowExA(window, nullptr, "SysTreeView32", nullptr);
}
bool isOpenFileDialog(HWND window) {
    return isDialogWith(window, cmb1) && isDialogWith(window, IDOK);
}

void press(HWND window, int button) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
}

void MainDialogTest::browseTo(const std::string& file) {
    const std::wstring name = wide(file);
    DialogWatcher choose(isOpenFileDialog, [&name](HWND chooser) {
        SendMessageW(chooser, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(name.c_str()));
        press(chooser, IDOK);
    });
    command(IDC_BROWSE);
    EXPECT_TRUE(choose.acted());
}

TEST_F(MainDialogTest, BrowseForAFileShowsOneFilterAndFillsTheInputField) {
    SetDlgItemTextA(dialog, IDC_INPUT, "before");
    std::string filter;
    {
        DialogWatcher cancel(isOpenFileDialog, [&filter](HWND chooser) {
            filter = windowText(GetDlgItem(chooser, cmb1));
            const LRESULT count = SendMessageA(GetDlgItem(chooser, cmb1), CB_GETCOUNT, 0, 0);
            EXPECT_EQ(count, 1);
            press(chooser, IDCANCEL);
        });
        command(IDC_BROWSE);
        EXPECT_TRUE(cancel.acted());
    }
    EXPECT_EQ(filter, "All files (*.*)");
    EXPECT_EQ(text(IDC_INPUT), "before");
    EXPECT_FALSE(enabled(IDC_CALCULATE));

    TemporaryFile chosen("abc", "kelvane-browse.txt");
    browseTo(chosen.path);
    EXPECT_EQ(text(IDC_INPUT), chosen.path);
    EXPECT_TRUE(enabled(IDC_CALCULATE));
}

// Names beyond 260 bytes, which ANSI buffers of MAX_PATH cut or refuse:
// 80 characters of three UTF-8 bytes each (a file system's names hold 255 bytes).
std::string farName() {
    std::string name;
    for (int i = 0; i < 80; ++i)
        name += "\xE4\xB8\xAD"; // U+4E2D
    return name;
}

TEST_F(MainDialogTest, BrowseTakesAFileBeyond260Bytes) {
    const TempDirectory root;
    const std::string file = root.make(farName() + "\\" + farName() + ".txt", "abc");
    ASSERT_GT(file.size(), static_cast<std::size_t>(2 * MAX_PATH));
    SetDlgItemTextA(dialog, IDC_INPUT, "before");
    browseTo(file);
    EXPECT_EQ(text(IDC_INPUT), file);
    EXPECT_TRUE(enabled(IDC_CALCULATE));
}

std::wstring farFolder;

PIDLIST_ABSOLUTE WINAPI chooseFarFolder(LPBROWSEINFOW) {
    return ILCreateFromPathW(farFolder.c_str());
}

// Wine's folder chooser cannot be steered to a folder; the chooser is played.
TEST_F(MainDialogTest, BrowseTakesAFolderBeyond260Bytes) {
    const TempDirectory root;
    const std::string folder = root.makeDirectory(farName());
    ASSERT_GT(folder.size(), static_cast<std::size_t>(MAX_PATH));
    farFolder = wide(folder);
    command(IDC_SOURCE_DIRECTORY);
    SetDlgItemTextA(dialog, IDC_INPUT, "before");
    const FolderChooserFunction platform = showFolderChooser;
    showFolderChooser = chooseFarFolder;
    command(IDC_BROWSE);
    showFolderChooser = platform;
    EXPECT_EQ(text(IDC_INPUT), folder);
    EXPECT_TRUE(enabled(IDC_CALCULATE));
}

TEST_F(MainDialogTest, BrowseForADirectoryUsesTheFolderChooser) {
    command(IDC_SOURCE_DIRECTORY);
    SetDlgItemTextA(dialog, IDC_INPUT, "before");
    {
        DialogWatcher cancel(isFolderChooser, [](HWND chooser) { press(chooser, IDCANCEL); });
        command(IDC_BROWSE);
        EXPECT_TRUE(cancel.acted());
    }
    EXPECT_EQ(text(IDC_INPUT), "before");
    EXPECT_FALSE(enabled(IDC_CALCULATE));

    {
        DialogWatcher choose(isFolderChooser, [](HWND chooser) { press(chooser, IDOK); });
        command(IDC_BROWSE);
        EXPECT_TRUE(choose.acted());
    }
    const std::string path = text(IDC_INPUT);
    EXPECT_NE(path, "before");
    EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u) << path;
    EXPECT_TRUE(enabled(IDC_CALCULATE));
}

std::string currentDirectory() {
    char directory[4 * MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof directory, directory);
    return directory;
}

// The program's current directory is a folder of its own while a test runs.
class CurrentDirectoryTest : public MainDialogTest {
protected:
    void SetUp() override {
        before = currentDirectory();
        ASSERT_TRUE(SetCurrentDirectoryA(start.path().c_str()));
        MainDialogTest::SetUp();
    }
    void TearDown() override {
        MainDialogTest::TearDown();
        SetCurrentDirectoryA(before.c_str());
    }

    const TempDirectory start;
    const TempDirectory elsewhere;
    std::string before;
};

std::wstring playedFolder;

// A dialog that leaves the folder it showed as the current directory, as
// Windows documents for the open-file dialog whatever its flags.
BOOL WINAPI openElsewhere(LPOPENFILENAMEW chooser) {
    SetCurrentDirectoryW(playedFolder.c_str());
    lstrcpynW(chooser->lpstrFile, (playedFolder + L"\\a.txt").c_str(),
              static_cast<int>(chooser->nMaxFile));
    return TRUE;
}

PIDLIST_ABSOLUTE WINAPI chooseElsewhere(LPBROWSEINFOW) {
    SetCurrentDirectoryW(playedFolder.c_str());
    return ILCreateFromPathW(playedFolder.c_str());
}

TEST_F(CurrentDirectoryTest, BrowseLeavesTheCurrentDirectory) {
    const std::string file = elsewhere.make("chosen.txt", "abc");
    browseTo(file);
    EXPECT_EQ(text(IDC_INPUT), file);
    EXPECT_EQ(currentDirectory(), start.path()) << "after the open-file dialog";

    playedFolder = wide(elsewhere.path());
    const OpenDialogFunction platformOpen = showOpenDialog;
    showOpenDialog = openElsewhere;
    command(IDC_BROWSE);
    showOpenDialog = platformOpen;
    EXPECT_EQ(text(IDC_INPUT), elsewhere.file("a.txt"));
    EXPECT_EQ(currentDirectory(), start.path()) << "after a dialog that changed it";

    command(IDC_SOURCE_DIRECTORY);
    const FolderChooserFunction platformChooser = showFolderChooser;
    showFolderChooser = chooseElsewhere;
    command(IDC_BROWSE);
    showFolderChooser = platformChooser;
    EXPECT_EQ(text(IDC_INPUT), elsewhere.path());
    EXPECT_EQ(currentDirectory(), start.path()) << "after the folder chooser";
}

// Every auto-completion call: the field and the flags.
std::vector<std::pair<HWND, DWORD>> completionCalls;

HRESULT WINAPI recordCompletion(HWND field, DWORD flags) {
    completionCalls.emplace_back(field, flags);
    return S_OK;
}

class AutoCompletionTest : public MainDialogTest {
protected:
    void SetUp() override {
        completionCalls.clear();
        shAutoComplete = recordCompletion;
        MainDialogTest::SetUp();
    }
    void TearDown() override {
        MainDialogTest::TearDown();
        shAutoComplete = nullptr;
    }
    std::vector<std::pair<HWND, DWORD>> on(std::vector<DWORD> flags) const {
        std::vector<std::pair<HWND, DWORD>> calls;
        for (DWORD each : flags)
            calls.emplace_back(item(IDC_INPUT), each);
        return calls;
    }
};

// File system paths completed and appended for File and Directory, the
// shell's default sources never appended for String; at start-up, after the
// File source's call, suggestions forced on.
TEST_F(AutoCompletionTest, FlagsFollowTheSource) {
    constexpr DWORD AtStart = 0x10000001;
    constexpr DWORD ForString = 0x80000000;
    constexpr DWORD ForPath = 0x40000001;
    EXPECT_EQ(completionCalls, on({ForPath, AtStart}));
    const std::pair<int, DWORD> cases[] = {
        {IDC_SOURCE_STRING, ForString},  {IDC_SOURCE_STRING, ForString},
        {IDC_SOURCE_DIRECTORY, ForPath}, {IDC_SOURCE_FILE, ForPath},
        {IDC_SOURCE_STRING, ForString},  {IDC_SOURCE_DIRECTORY, ForPath},
    };
    for (const auto& [source, flags] : cases) {
        SCOPED_TRACE(source);
        completionCalls.clear();
        command(source);
        EXPECT_EQ(completionCalls, on({flags}));
    }
    completionCalls.clear();
    command(IDC_SUBDIRECTORIES);
    EXPECT_TRUE(completionCalls.empty());
}

} // namespace
} // namespace kelvane::test
