#include "MainDialogFixture.h"

#include "Commands.h"
#include "HoldFile.h"
#include "MainDialog.h"
#include "MessageBoxCatcher.h"
#include "ResultFile.h"
#include "SystemMessage.h"
#include "UiHelpers.h"
#include "Waiting.h"
#include "resource.h"

#include <cderr.h>
#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <atomic>

#include <cstring>
#include <cwctype>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelvane::test {
namespace {

const std::string Md5OfAbc = "900150983cd24fb0d6963f7d28e17f72";

std::optional<std::string> fileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The temporary files that a save left in folder.
int leftovers(const std::string& folder) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\kel*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

TEST(ResultFile, WritesExactlyTheTextAndReplacesWhatWasThere) {
    TempDirectory folder;
    struct Case {
        const char* what;
        std::optional<std::string> before;
        std::string text;
    };
    const Case cases[] = {
        {"a new file", std::nullopt, Md5OfAbc},
        {"a longer file", std::string(1000, 'x'), Md5OfAbc},
        {"a shorter file", std::string("ab"), std::string(128, 'f')},
        {"nothing to write", std::string("old"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("result.MD5");
        DeleteFileA(path.c_str());
        if (c.before)
            std::ofstream(path, std::ios::binary) << *c.before;
        EXPECT_EQ(replaceFile(path, c.text), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(fileContent(path), c.text);
        EXPECT_EQ(leftovers(folder.path()), 0);
    }
}

TEST(ResultFile, AFailureLeavesTheFolderAsItWas) {
    TempDirectory folder;
    const std::string kept = folder.file("kept.MD5");
    std::ofstream(kept, std::ios::binary) << "precious";
    CreateDirectoryA(folder.file("sub").c_str(), nullptr);
    {
        HeldOpen editor(longPath(kept));
        ASSERT_TRUE(editor.open());
        EXPECT_EQ(replaceFile(kept, Md5OfAbc), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(fileContent(kept), "precious");
    EXPECT_NE(replaceFile(folder.file("sub"), Md5OfAbc), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(GetFileAttributesA(folder.file("sub").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(replaceFile(folder.file("missing\\a.MD5"), Md5OfAbc),
              static_cast<DWORD>(ERROR_SUCCESS));
    // A folder in which nothing can be created, also for root.
    EXPECT_NE(replaceFile("Z:\\proc\\self\\abc.MD5", Md5OfAbc), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetFileAttributesA("Z:\\proc\\self\\abc.MD5"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(leftovers(folder.path()), 0);
    RemoveDirectoryA(folder.file("sub").c_str());
}

std::optional<std::string> wideFileContent(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    char buffer[4096];
    DWORD read = 0;
    const BOOL done = ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    return done ? std::optional<std::string>(std::string(buffer, read)) : std::nullopt;
}

void writeWideFile(const std::wstring& path, const std::string& content) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

// The names of the entries of a folder given in the \\?\ form, but . and ..
std::vector<std::wstring> entries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// A folder under the temporary directory whose path is `length` characters
// long, made a component at a time in the \\?\ form, which the A functions
// cannot reach beyond 248 characters. Removed again with its files.
class DeepFolder {
public:
    explicit DeepFolder(std::size_t length) : path(deepPath(length)) {
        for (std::size_t end = path.find('\\', temporaryDirectory().size());;
             end = path.find('\\', end + 1)) {
            levels.push_back(longPath(path.substr(0, end)));
            EXPECT_TRUE(CreateDirectoryW(levels.back().c_str(), nullptr) ||
                        GetLastError() == ERROR_ALREADY_EXISTS)
                << GetLastError();
            if (end == std::string::npos)
                break;
        }
    }
    ~DeepFolder() { removeTree(levels.front()); }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    std::string file(const std::string& name) const { return path + '\\' + name; }
    std::wstring extendedFile(const std::string& name) const { return longPath(file(name)); }
    std::vector<std::wstring> files() const { return entries(levels.back()); }

    const std::string path;

private:
    // Components of at most 100 characters.
    static std::string deepPath(std::size_t length) {
        std::string deep = temporaryDirectory() + "kelvane-deep";
        while (deep.size() < length) {
            deep += deep.size() % 101 == 0 ? '\\' : 'd';
            if (deep.size() == length && deep.back() == '\\')
                deep.back() = 'd';
        }
        return deep;
    }

    std::vector<std::wstring> levels; // from the top one down, in the \\?\ form
};

TEST(ResultFile, SavesIntoFoldersOfAnyDepth) {
    // The first folder still reaches the save dialog's names; a temporary
    // file name of the A functions needs one of 246 characters at most.
    for (const std::size_t length : {250u, 300u, 700u}) {
        SCOPED_TRACE(length);
        DeepFolder folder(length);
        ASSERT_EQ(folder.path.size(), length);
        ASSERT_NE(GetFileAttributesW(longPath(folder.path).c_str()), INVALID_FILE_ATTRIBUTES);
        const std::string path = folder.file("a.MD5");
        EXPECT_EQ(replaceFile(path, Md5OfAbc), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(wideFileContent(folder.extendedFile("a.MD5")), Md5OfAbc);
        // Also named in the \\?\ form, over a longer file.
        writeWideFile(folder.extendedFile("b.MD5"), std::string(300, 'x'));
        const std::wstring wide = folder.extendedFile("b.MD5");
        EXPECT_EQ(replaceFile(std::string(wide.begin(), wide.end()), Md5OfAbc),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(wideFileContent(wide), Md5OfAbc);
        EXPECT_EQ(folder.files(), (std::vector<std::wstring>{L"a.MD5", L"b.MD5"}));
    }
}

TEST(ResultFile, AFailureDeepDownLeavesTheFileAsItWas) {
    DeepFolder folder(400);
    writeWideFile(folder.extendedFile("kept.MD5"), "precious");
    {
        HeldOpen editor(folder.extendedFile("kept.MD5"));
        ASSERT_TRUE(editor.open());
        EXPECT_EQ(replaceFile(folder.file("kept.MD5"), Md5OfAbc),
                  static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(wideFileContent(folder.extendedFile("kept.MD5")), "precious");
    EXPECT_EQ(folder.files(), std::vector<std::wstring>{L"kept.MD5"}) << "no temporary file left";
}

TEST(ResultFile, TemporaryNamesInUseAreSkippedAndKept) {
    TempDirectory folder;
    constexpr DWORD seed = 0xFFFFFFF0; // the names wrap around
    const auto taken = [&folder](unsigned attempt) {
        const std::wstring name = temporaryName(seed, attempt);
        return folder.file(std::string(name.begin(), name.end()));
    };
    for (unsigned attempt = 0; attempt + 1 < TemporaryAttempts; ++attempt)
        std::ofstream(taken(attempt), std::ios::binary) << "someone else's";
    EXPECT_EQ(replaceFile(folder.file("a.MD5"), Md5OfAbc, seed), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(fileContent(folder.file("a.MD5")), Md5OfAbc);

    std::ofstream(taken(TemporaryAttempts - 1), std::ios::binary) << "someone else's";
    EXPECT_EQ(replaceFile(folder.file("b.MD5"), Md5OfAbc, seed),
              static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(fileContent(folder.file("b.MD5")), std::nullopt);
    for (unsigned attempt = 0; attempt < TemporaryAttempts; ++attempt)
        EXPECT_EQ(fileContent(taken(attempt)), "someone else's") << attempt;
    EXPECT_EQ(leftovers(folder.path()), static_cast<int>(TemporaryAttempts));
    EXPECT_NE(temporaryName(seed, 0), temporaryName(seed + 1, 0));
}

// The file behind a name: its volume and index, the same for all its names.
std::pair<DWORD, ULONGLONG> identity(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    return {information.dwVolumeSerialNumber,
            (ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

TEST(ResultFile, EveryNameOfTheReplacedFileSeesTheNewText) {
    TempDirectory folder;
    const std::string saved = folder.file("a.MD5");
    const std::string other = folder.file("b.MD5");
    std::ofstream(saved, std::ios::binary) << std::string(100, 'x');
    ASSERT_TRUE(CreateHardLinkA(other.c_str(), saved.c_str(), nullptr)) << GetLastError();
    EXPECT_EQ(replaceFile(saved, Md5OfAbc), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(fileContent(saved), Md5OfAbc);
    EXPECT_EQ(fileContent(other), Md5OfAbc) << "the other name kept the old text";
    EXPECT_EQ(identity(saved), identity(other));
    EXPECT_EQ(leftovers(folder.path()), 0);
}

constexpr DWORD Marked = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

std::string markedFile(const TempDirectory& folder, const std::string& name) {
    const std::string path = folder.file(name);
    std::ofstream(path, std::ios::binary) << "old";
    EXPECT_TRUE(SetFileAttributesA(path.c_str(), Marked | FILE_ATTRIBUTE_ARCHIVE));
    return path;
}

// Whether the system's ReplaceFileW carries the replaced file's attributes
// over to the file that takes its place, as Windows documents.
bool replacementKeepsAttributes(const TempDirectory& folder) {
    const std::string replaced = markedFile(folder, "probe-replaced");
    const std::string replacement = folder.file("probe-replacement");
    std::ofstream(replacement, std::ios::binary) << "new";
    ReplaceFileA(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr);
    const bool kept = (GetFileAttributesA(replaced.c_str()) & Marked) == Marked;
    SetFileAttributesA(replaced.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(replaced.c_str());
    DeleteFileA(replacement.c_str());
    return kept;
}

TEST(ResultFile, TheReplacedFileKeepsItsAttributes) {
    TempDirectory folder;
    if (!replacementKeepsAttributes(folder))
        GTEST_SKIP() << "Wine's ReplaceFileW keeps none of the replaced file's attributes "
                        "(ResultFile.AnExistingFileIsReplacedThroughReplaceFile shows the call)";
    const std::string saved = markedFile(folder, "a.MD5");
    EXPECT_EQ(replaceFile(saved, Md5OfAbc), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(fileContent(saved), Md5OfAbc);
    EXPECT_EQ(GetFileAttributesA(saved.c_str()) & Marked, Marked);
    SetFileAttributesA(saved.c_str(), FILE_ATTRIBUTE_NORMAL);
}

std::vector<std::pair<std::wstring, std::wstring>> replacements;

BOOL WINAPI recordReplacement(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                              LPVOID exclude, LPVOID reserved) {
    replacements.emplace_back(replaced, replacement);
    return ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}

// Only ReplaceFileW keeps what Windows keeps of a replaced file (attributes,
// security, streams, identity); a new file needs none of it.
TEST(ResultFile, AnExistingFileIsReplacedThroughReplaceFile) {
    TempDirectory folder;
    const std::string existing = folder.file("existing.MD5");
    std::ofstream(existing, std::ios::binary) << "old";
    const ReplaceFileFunction platform = replaceExistingFile;
    replaceExistingFile = recordReplacement;
    replacements.clear();
    EXPECT_EQ(replaceFile(existing, Md5OfAbc), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(replaceFile(folder.file("new.MD5"), Md5OfAbc), static_cast<DWORD>(ERROR_SUCCESS));
    replaceExistingFile = platform;
    ASSERT_EQ(replacements.size(), 1u);
    EXPECT_EQ(replacements[0].first, longPath(existing));
    const std::wstring temporary = replacements[0].second;
    EXPECT_EQ(temporary.substr(0, temporary.rfind(L'\\')), longPath(folder.path()));
    EXPECT_EQ(fileContent(existing), Md5OfAbc);
    EXPECT_EQ(fileContent(folder.file("new.MD5")), Md5OfAbc);
    EXPECT_EQ(leftovers(folder.path()), 0);
}

HMENU popup(HWND dialog, int position) {
    return GetSubMenu(GetMenu(dialog), position);
}

// Opens pop-up `position` as far as the dialog can tell, and tells whether item id is enabled.
bool offered(HWND dialog, int position, UINT id) {
    const HMENU menu = popup(dialog, position);
    SendMessageA(dialog, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(position, 0));
    return (GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
}

bool isSaveDialog(HWND window) {
    return isDialogWith(window, cmb13) && isDialogWith(window, IDOK);
}

void press(HWND window, int button) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
}

constexpr DWORD WatchdogMilliseconds = 60000;

// Counts the markers that a message loop of this thread takes from its queue.
class MarkerCount {
public:
    MarkerCount() : hook(SetWindowsHookExA(WH_GETMESSAGE, count, nullptr, GetCurrentThreadId())) {
        EXPECT_NE(hook, nullptr);
    }
    ~MarkerCount() { UnhookWindowsHookEx(hook); }
    MarkerCount(const MarkerCount&) = delete;
    MarkerCount& operator=(const MarkerCount&) = delete;

    static constexpr WPARAM Marker = 0x4B454C; // WM_NULL's wParam, for no window
    static std::atomic<unsigned> taken;

private:
    static LRESULT CALLBACK count(int code, WPARAM removal, LPARAM lParam) {
        const MSG* message = reinterpret_cast<const MSG*>(lParam);
        if (code == HC_ACTION && removal == PM_REMOVE && message->hwnd == nullptr &&
            message->message == WM_NULL && message->wParam == Marker)
            ++taken;
        return CallNextHookEx(nullptr, code, removal, lParam);
    }

    const HHOOK hook;
};

std::atomic<unsigned> MarkerCount::taken{0};

// Whether the modal loop of a dialog whose last command has been handled
// still runs, told by the dialog's thread (under a MarkerCount) taking two
// markers posted one after the other. A dialog that has ended takes no
// message after that command's handler; its loop may have taken the first
// marker already, but the second only reaches a later loop, once the dialog
// is gone.
bool keepsRunning(HWND dialog) {
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    for (int round = 0; round < 2; ++round) {
        const unsigned expected = MarkerCount::taken + 1;
        PostThreadMessageA(thread, WM_NULL, MarkerCount::Marker, 0);
        waitUntil([&] { return MarkerCount::taken >= expected || !IsWindow(dialog); },
                  WatchdogMilliseconds);
        if (!IsWindow(dialog))
            return false;
    }
    return true;
}

class CommandsTest : public MainDialogFixture {
protected:
    // Saves through the real save dialog under the name `path`, or cancels it
    // when path is empty; returns the name that the dialog proposed.
    std::string saveAs(const std::string& path) {
        SaveDialogRun run = runSaveDialog(path);
        EXPECT_TRUE(run.shown) << "no save dialog";
        EXPECT_FALSE(run.refused) << "the save dialog refused " << path;
        EXPECT_EQ(run.owner, dialog);
        return run.proposed;
    }

    struct SaveDialogRun {
        bool shown = false;
        bool refused = false; // the dialog kept itself open and was cancelled
        std::string proposed;
        HWND owner = nullptr;
    };
    SaveDialogRun runSaveDialog(const std::string& path) {
        SaveDialogRun run;
        DialogWatcher watcher(isSaveDialog, [&run, &path](HWND chooser) {
            run.shown = true;
            run.proposed = windowText(GetDlgItem(chooser, cmb13));
            run.owner = GetWindow(chooser, GW_OWNER);
            if (path.empty()) {
                press(chooser, IDCANCEL);
                return;
            }
            SendMessageA(chooser, CDM_SETCONTROLTEXT, cmb13,
                         reinterpret_cast<LPARAM>(path.c_str()));
            // Sent, so that it returns once the dialog has handled the name.
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDOK)), SMTO_NORMAL,
                                WatchdogMilliseconds, &ignored);
            // A dialog that refuses the name is cancelled, so that no test hangs.
            if (keepsRunning(chooser) && IsWindowEnabled(chooser)) {
                run.refused = true;
                press(chooser, IDCANCEL);
            }
        });
        const MarkerCount counting;
        command(IDM_SAVE);
        return run;
    }
};

TEST_F(CommandsTest, SaveWritesTheResultAndAsksBeforeOverwriting) {
    TempDirectory folder;
    calculateString("abc");
    ASSERT_EQ(text(IDC_RESULT), Md5OfAbc);
    const std::string path = folder.file("abc.MD5");

    EXPECT_EQ(saveAs(""), "abc.MD5");
    EXPECT_EQ(fileContent(path), std::nullopt) << "cancelled";

    {
        MessageBoxCatcher boxes(IDYES);
        EXPECT_EQ(saveAs(path), "abc.MD5");
        EXPECT_TRUE(boxes.caught().empty()) << "a new file needs no question";
    }
    EXPECT_EQ(fileContent(path), Md5OfAbc);

    std::ofstream(path, std::ios::binary) << "older and longer content";
    {
        MessageBoxCatcher boxes(IDYES);
        saveAs(path);
        ASSERT_EQ(boxes.caught().size(), 1u) << "the overwrite question";
        EXPECT_FALSE(boxes.caught()[0].text.empty());
        EXPECT_NE(boxes.caught()[0].owner, dialog) << "owned by the save dialog";
    }
    EXPECT_EQ(fileContent(path), Md5OfAbc);
    EXPECT_EQ(leftovers(folder.path()), 0);
    EXPECT_EQ(text(IDC_RESULT), Md5OfAbc);
    EXPECT_EQ(mainDialogState().defaultSaveName, "abc.MD5");
}

TEST_F(CommandsTest, SaveLeavesTheCurrentDirectory) {
    const TempDirectory start;
    const TempDirectory elsewhere;
    char before[4 * MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof before, before);
    ASSERT_TRUE(SetCurrentDirectoryA(start.path().c_str()));
    calculateString("abc");
    saveAs(elsewhere.file("abc.MD5"));
    char after[4 * MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof after, after);
    SetCurrentDirectoryA(before);
    EXPECT_EQ(fileContent(elsewhere.file("abc.MD5")), Md5OfAbc);
    EXPECT_EQ(std::string(after), start.path());
}

TEST_F(CommandsTest, SaveProposesTheHashedFilesPath) {
    TempDirectory folder;
    const std::string hashed = folder.file("data.txt");
    std::ofstream(hashed, std::ios::binary) << "abc";
    SetDlgItemTextA(dialog, IDC_INPUT, hashed.c_str());
    command(IDC_CALCULATE);
    ASSERT_EQ(text(IDC_RESULT), Md5OfAbc);
    EXPECT_EQ(mainDialogState().defaultSaveName, hashed + ".MD5");
    // The dialog shows the name in the proposed folder.
    EXPECT_EQ(saveAs(hashed + ".MD5"), "data.txt.MD5");
    EXPECT_EQ(fileContent(hashed + ".MD5"), Md5OfAbc);
}

TEST_F(CommandsTest, AFailedSaveIsReportedAndChangesNothing) {
    calculateString("abc");
    // Nothing can be created under /proc, also for root.
    const std::string unwritable = "Z:\\proc\\self\\abc.MD5";
    {
        MessageBoxCatcher boxes;
        const SaveDialogRun run = runSaveDialog(unwritable);
        ASSERT_TRUE(run.shown);
        if (run.refused)
            GTEST_SKIP() << "Wine's save dialog says that the path under Z:\\proc does not exist";
        ASSERT_EQ(boxes.caught().size(), 1u);
        const CaughtBox box = boxes.caught()[0];
        EXPECT_EQ(box.caption, "Warning");
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_FALSE(box.text.empty());
    }
    EXPECT_EQ(GetFileAttributesA(unwritable.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(text(IDC_RESULT), Md5OfAbc);
    EXPECT_EQ(mainDialogState().defaultSaveName, "abc.MD5");
}

TEST_F(CommandsTest, AnExistingFileSurvivesAFailedSave) {
    TempDirectory folder;
    const std::string path = folder.file("abc.MD5");
    std::ofstream(path, std::ios::binary) << "precious";
    calculateString("abc");
    {
        HeldOpen editor(longPath(path));
        ASSERT_TRUE(editor.open());
        MessageBoxCatcher boxes(IDYES);
        saveAs(path);
        ASSERT_EQ(boxes.caught().size(), 2u) << "the overwrite question, then the failure";
        EXPECT_EQ(boxes.caught()[1].caption, "Warning");
        EXPECT_EQ(boxes.caught()[1].text, systemMessage(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(fileContent(path), "precious");
    EXPECT_EQ(leftovers(folder.path()), 0);
}

DWORD diskFull(HANDLE, const std::string&) {
    return ERROR_DISK_FULL;
}

// A disk that fills up while the result is written, played through the
// write, which a test cannot make fail otherwise: the failure is told and
// the old file, alone or with another name, keeps its bytes.
class DiskFullTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        writeResult = diskFull;
    }
    void TearDown() override {
        writeResult = platformWrite;
        CommandsTest::TearDown();
    }

    void expectTheOldFilesKept(const std::string& caption) {
        TempDirectory folder;
        const std::string alone = folder.file("abc.MD5");
        const std::string linked = folder.file("linked.MD5");
        for (const std::string& path : {alone, linked})
            std::ofstream(path, std::ios::binary) << "precious";
        ASSERT_TRUE(CreateHardLinkA(folder.file("other.MD5").c_str(), linked.c_str(), nullptr));
        calculateString("abc");
        for (const std::string& path : {alone, linked}) {
            SCOPED_TRACE(path);
            {
                MessageBoxCatcher boxes(IDYES);
                saveAs(path);
                ASSERT_EQ(boxes.caught().size(), 2u) << "the overwrite question, then the failure";
                EXPECT_EQ(boxes.caught()[1].caption, caption);
                EXPECT_EQ(boxes.caught()[1].text, systemMessage(ERROR_DISK_FULL));
                EXPECT_EQ(boxes.caught()[1].owner, nullptr);
            }
            EXPECT_EQ(fileContent(path), "precious");
            EXPECT_EQ(leftovers(folder.path()), 0);
        }
        EXPECT_EQ(fileContent(folder.file("other.MD5")), "precious");
        EXPECT_EQ(text(IDC_RESULT), Md5OfAbc);
    }

    const ResultWriteFunction platformWrite = writeResult;
};

TEST_F(DiskFullTest, TheFailureIsToldAndTheOldFileKept) {
    expectTheOldFilesKept("Warning");
}

TEST_F(DiskFullTest, ItalianTheFailureIsToldAndTheOldFileKept) {
    expectTheOldFilesKept("Attenzione");
}

// A disk that fills up after the first write, which is the temporary file's:
// the next write puts down half of its bytes and fails, as do all after it
// unless the old bytes can be written back (they fit where they were).
class FillingDisk {
public:
    explicit FillingDisk(bool restorable) : previous(writeResult) {
        platformWrite = writeResult;
        writesBackOldBytes = restorable;
        calls = 0;
        writeResult = write;
    }
    ~FillingDisk() { writeResult = previous; }
    FillingDisk(const FillingDisk&) = delete;
    FillingDisk& operator=(const FillingDisk&) = delete;

private:
    static DWORD write(HANDLE file, const std::string& text) {
        ++calls;
        if (calls == 1 || (calls > 2 && writesBackOldBytes))
            return platformWrite(file, text);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size() / 2), &written, nullptr);
        return ERROR_DISK_FULL;
    }

    static ResultWriteFunction platformWrite;
    static bool writesBackOldBytes;
    static int calls;
    const ResultWriteFunction previous;
};

ResultWriteFunction FillingDisk::platformWrite = nullptr;
bool FillingDisk::writesBackOldBytes = false;
int FillingDisk::calls = 0;

// A file with two names is written in place; a write that fails part of the
// way gives it its old bytes back, and when even that fails the box says
// that the file was left changed.
class InPlaceWriteTest : public CommandsTest {
protected:
    void expectInPlaceFailures(const std::string& leftChanged);
};

void InPlaceWriteTest::expectInPlaceFailures(const std::string& leftChanged) {
    TempDirectory folder;
    const std::string linked = folder.file("linked.MD5");
    const std::string other = folder.file("other.MD5");
    calculateString("abc");
    for (const bool restorable : {true, false}) {
        SCOPED_TRACE(restorable ? "old bytes written back" : "left changed");
        DeleteFileA(other.c_str());
        std::ofstream(linked, std::ios::binary | std::ios::trunc) << "precious old text";
        ASSERT_TRUE(CreateHardLinkA(other.c_str(), linked.c_str(), nullptr));
        {
            const FillingDisk disk(restorable);
            MessageBoxCatcher boxes(IDYES);
            saveAs(linked);
            ASSERT_EQ(boxes.caught().size(), 2u) << "the overwrite question, then the failure";
            const std::string reason = systemMessage(ERROR_DISK_FULL);
            EXPECT_EQ(boxes.caught()[1].text, restorable ? reason : reason + "\n\n" + leftChanged);
        }
        for (const std::string& path : {linked, other})
            EXPECT_EQ(fileContent(path) == "precious old text", restorable) << path;
        EXPECT_EQ(leftovers(folder.path()), 0);
    }
}

TEST_F(InPlaceWriteTest, TheOldBytesComeBackWhenAWriteFails) {
    expectInPlaceFailures("The file was left changed: it holds neither its old text nor "
                          "the new one.");
}

TEST_F(InPlaceWriteTest, ItalianTheOldBytesComeBackWhenAWriteFails) {
    expectInPlaceFailures("Il file \xC3\xA8 rimasto modificato: non contiene n\xC3\xA9 il "
                          "testo precedente n\xC3\xA9 quello nuovo.");
}

// ReplaceFileW's end states that its documentation gives for a call with a
// backup name, played on the real files: ERROR_UNABLE_TO_REMOVE_REPLACED and
// ERROR_UNABLE_TO_MOVE_REPLACEMENT leave each file under its own name,
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 leaves the replaced file under the
// backup's name only; any other failure changes nothing. Without a backup
// name the last two leave the replaced file under a name of the system's.
class ReplacementEnd {
public:
    explicit ReplacementEnd(DWORD error) : previous(replaceExistingFile) {
        ending = error;
        backups.clear();
        replaceExistingFile = replace;
    }
    ~ReplacementEnd() { replaceExistingFile = previous; }
    ReplacementEnd(const ReplacementEnd&) = delete;
    ReplacementEnd& operator=(const ReplacementEnd&) = delete;

    struct Backup {
        std::wstring name; // empty when none was given
        bool existed;      // before the call
    };
    static std::vector<Backup> backups;

private:
    static BOOL WINAPI replace(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                               LPVOID exclude, LPVOID reserved) {
        backups.push_back({backup ? backup : L"",
                           backup && GetFileAttributesW(backup) != INVALID_FILE_ATTRIBUTES});
        if (ending == ERROR_SUCCESS)
            return ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
        const bool moved = ending == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 ||
                           (ending == ERROR_UNABLE_TO_MOVE_REPLACEMENT && !backup);
        if (moved)
            MoveFileExW(replaced, backup ? backup : (std::wstring(replaced) + L"~").c_str(),
                        MOVEFILE_REPLACE_EXISTING);
        SetLastError(ending);
        return FALSE;
    }

    static DWORD ending;
    const ReplaceFileFunction previous;
};

std::vector<ReplacementEnd::Backup> ReplacementEnd::backups;
DWORD ReplacementEnd::ending = ERROR_SUCCESS;

bool isTemporaryName(const std::wstring& name) {
    if (name.size() != 15 || name.compare(0, 3, L"kel") != 0 || name.compare(11, 4, L".tmp") != 0)
        return false;
    return std::all_of(name.begin() + 3, name.begin() + 11,
                       [](wchar_t c) { return std::iswdigit(c) || (c >= L'A' && c <= L'F'); });
}

TEST_F(CommandsTest, AFailedReplacementKeepsTheOldFile) {
    TempDirectory folder;
    const std::string path = folder.file("abc.MD5");
    calculateString("abc");
    for (const DWORD ending :
         {DWORD{ERROR_SUCCESS}, DWORD{ERROR_UNABLE_TO_REMOVE_REPLACED},
          DWORD{ERROR_UNABLE_TO_MOVE_REPLACEMENT}, DWORD{ERROR_UNABLE_TO_MOVE_REPLACEMENT_2},
          DWORD{ERROR_ACCESS_DENIED}}) {
        SCOPED_TRACE(ending);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "old";
        {
            const ReplacementEnd replacement(ending);
            MessageBoxCatcher boxes(IDYES);
            saveAs(path);
            const std::vector<CaughtBox> caught = boxes.caught();
            ASSERT_EQ(caught.size(), ending == ERROR_SUCCESS ? 1u : 2u);
            if (ending != ERROR_SUCCESS) {
                EXPECT_EQ(caught[1].text, systemMessage(ending));
            }
            ASSERT_EQ(ReplacementEnd::backups.size(), 1u);
            const std::wstring backup = ReplacementEnd::backups[0].name;
            EXPECT_EQ(backup.substr(0, backup.rfind(L'\\') + 1), longPath(folder.path()) + L"\\");
            EXPECT_TRUE(isTemporaryName(backup.substr(backup.rfind(L'\\') + 1)));
            EXPECT_TRUE(ReplacementEnd::backups[0].existed) << "the backup's name was not made new";
        }
        EXPECT_EQ(fileContent(path), ending == ERROR_SUCCESS ? Md5OfAbc : "old");
        EXPECT_EQ(entries(longPath(folder.path())), std::vector<std::wstring>{L"abc.MD5"})
            << "a temporary or backup file was left";
    }
}

TEST_F(CommandsTest, SaveWritesNothingUnderANameThatDoesNotFit) {
    // 140 characters of two UTF-8 bytes each in a folder of 70: fewer than 260
    // characters, more than 260 bytes.
    if (GetACP() != CP_UTF8)
        GTEST_SKIP() << "the ANSI code page " << GetACP() << " holds the name in 260 bytes";
    wchar_t temporary[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    const std::wstring folder = temporary + std::wstring(70, L'\x00E9');
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring file = folder + L"\\" + std::wstring(70, L'\x00E9') + L".MD5";
    char name[4 * MAX_PATH];
    WideCharToMultiByte(CP_ACP, 0, file.c_str(), -1, name, sizeof name, nullptr, nullptr);
    ASSERT_GT(std::strlen(name), static_cast<std::size_t>(MAX_PATH));
    calculateString("abc");
    {
        MessageBoxCatcher boxes;
        saveAs(name);
        ASSERT_EQ(boxes.caught().size(), 1u);
        EXPECT_EQ(boxes.caught()[0].caption, "Warning");
        EXPECT_EQ(boxes.caught()[0].text, systemMessage(ERROR_FILENAME_EXCED_RANGE));
        EXPECT_EQ(boxes.caught()[0].owner, nullptr);
    }
    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*.*").c_str(), &found);
    int entries = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            ++entries;
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(entries, 2) << "only . and .. in the folder, no file under a cut name";
    RemoveDirectoryW(folder.c_str());
}

// Windows makes temporary names with GetTempFileNameA in folders of 246
// characters at most (Wine in longer ones too); the save dialog's names reach
// folders of 258.
TEST_F(CommandsTest, SaveIntoAFolderBeyondTheTemporaryNameLimit) {
    DeepFolder folder(250);
    calculateString("abc");
    {
        MessageBoxCatcher boxes;
        saveAs(folder.file("a.MD5"));
        EXPECT_TRUE(boxes.caught().empty());
    }
    EXPECT_EQ(wideFileContent(folder.extendedFile("a.MD5")), Md5OfAbc);
    EXPECT_EQ(folder.files(), std::vector<std::wstring>{L"a.MD5"});
}

TEST_F(CommandsTest, SaveOpensForAProposalThatIsNoFileName) {
    calculateString("http://example.com/a?b=<c>|*");
    const SaveDialogRun run = runSaveDialog("");
    EXPECT_TRUE(run.shown);
}

// One answer of the save dialog as a test plays it: whether a name was
// chosen, the extended error code, and what is left in the file-name buffer.
struct DialogAnswer {
    bool chosen;
    DWORD error;
    std::string buffer;
};

struct DialogCall {
    std::string proposed;
    HWND owner;
    DWORD bufferSize;
    DWORD flags;
};

std::vector<DialogAnswer> dialogAnswers;
std::vector<DialogCall> dialogCalls;

SaveDialogAnswer playedSaveDialog(OPENFILENAMEA& chooser) {
    dialogCalls.push_back({chooser.lpstrFile, chooser.hwndOwner, chooser.nMaxFile, chooser.Flags});
    if (dialogCalls.size() > dialogAnswers.size())
        return {false, 0};
    const DialogAnswer& answer = dialogAnswers[dialogCalls.size() - 1];
    std::memcpy(chooser.lpstrFile, answer.buffer.data(),
                std::min<std::size_t>(answer.buffer.size(), chooser.nMaxFile));
    return {answer.chosen, answer.error};
}

// What Save tells after the dialog's answers.
enum class Told { Nothing, NameTooLong, DialogError };

struct SaveDialogCase {
    const char* what;
    std::vector<DialogAnswer> answers;  // "target" in a buffer: the path to save into
    std::vector<std::string> proposals; // one for each time the dialog opens
    Told told;
    const char* code; // of a dialog error
    bool written;
};

// Windows' answer to a name longer than the buffer: the size that it needs.
const std::string NeededSize("\x2C\x01", 2);

const SaveDialogCase saveDialogCases[] = {
    {"a cancel", {{false, 0, ""}}, {"abc.MD5"}, Told::Nothing, "", false},
    {"a name", {{true, 0, "target"}}, {"abc.MD5"}, Told::Nothing, "", true},
    {"no valid proposal, then a cancel",
     {{false, FNERR_INVALIDFILENAME, ""}, {false, 0, ""}},
     {"abc.MD5", ""},
     Told::Nothing,
     "",
     false},
    {"no valid proposal, then a name",
     {{false, FNERR_INVALIDFILENAME, ""}, {true, 0, "target"}},
     {"abc.MD5", ""},
     Told::Nothing,
     "",
     true},
    {"no valid name even without a proposal",
     {{false, FNERR_INVALIDFILENAME, ""}, {false, FNERR_INVALIDFILENAME, ""}},
     {"abc.MD5", ""},
     Told::DialogError,
     "0x3002",
     false},
    {"a name longer than the buffer",
     {{false, FNERR_BUFFERTOOSMALL, NeededSize}},
     {"abc.MD5"},
     Told::NameTooLong,
     "",
     false},
    {"a name longer than the buffer, the target left in it",
     {{false, FNERR_BUFFERTOOSMALL, "target"}},
     {"abc.MD5"},
     Told::NameTooLong,
     "",
     false},
    {"a name cut to the buffer",
     {{true, 0, std::string(MAX_PATH, 'a')}},
     {"abc.MD5"},
     Told::NameTooLong,
     "",
     false},
    {"a dialog that cannot be created",
     {{false, CDERR_DIALOGFAILURE, "target"}},
     {"abc.MD5"},
     Told::DialogError,
     "0xFFFF",
     false},
    {"a failed initialisation",
     {{false, CDERR_INITIALIZATION, ""}},
     {"abc.MD5"},
     Told::DialogError,
     "0x0002",
     false},
    {"a failed subclass",
     {{false, FNERR_SUBCLASSFAILURE, ""}},
     {"abc.MD5"},
     Told::DialogError,
     "0x3001",
     false},
};

// The save dialog's failures that only Windows gives, played through the
// replaceable dialog call.
class SaveDialogFailureTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        platformDialog = showSaveDialog;
        showSaveDialog = playedSaveDialog;
    }
    void TearDown() override {
        showSaveDialog = platformDialog;
        dialogAnswers.clear();
        dialogCalls.clear();
        CommandsTest::TearDown();
    }

    void expectEachCase(const std::string& caption, const std::string& dialogError) {
        TempDirectory folder;
        const std::string target = folder.file("abc.MD5");
        calculateString("abc");
        for (const SaveDialogCase& c : saveDialogCases) {
            SCOPED_TRACE(c.what);
            dialogAnswers = c.answers;
            for (DialogAnswer& answer : dialogAnswers) {
                if (answer.buffer == "target")
                    answer.buffer = target + '\0';
            }
            dialogCalls.clear();
            {
                MessageBoxCatcher boxes;
                command(IDM_SAVE);
                const std::vector<CaughtBox> caught = boxes.caught();
                ASSERT_EQ(caught.size(), c.told == Told::Nothing ? 0u : 1u);
                if (c.told != Told::Nothing) {
                    EXPECT_EQ(caught[0].text, c.told == Told::NameTooLong
                                                  ? systemMessage(ERROR_FILENAME_EXCED_RANGE)
                                                  : dialogError + ' ' + c.code);
                    EXPECT_EQ(caught[0].caption, caption);
                    EXPECT_EQ(caught[0].owner, nullptr);
                }
            }
            ASSERT_EQ(dialogCalls.size(), c.proposals.size());
            for (std::size_t i = 0; i < dialogCalls.size(); ++i) {
                EXPECT_EQ(dialogCalls[i].proposed, c.proposals[i]) << i;
                EXPECT_EQ(dialogCalls[i].owner, dialog);
                EXPECT_EQ(dialogCalls[i].bufferSize, static_cast<DWORD>(MAX_PATH));
                EXPECT_EQ(dialogCalls[i].flags,
                          static_cast<DWORD>(OFN_EXPLORER | OFN_PATHMUSTEXIST |
                                             OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR));
            }
            EXPECT_EQ(fileContent(target), c.written ? std::optional(Md5OfAbc) : std::nullopt);
            DeleteFileA(target.c_str());
            EXPECT_EQ(text(IDC_RESULT), Md5OfAbc);
        }
    }

    SaveDialogCall platformDialog = nullptr;
};

TEST_F(SaveDialogFailureTest, EachFailureIsToldAndNothingWritten) {
    expectEachCase("Warning", "Dialog error");
}

TEST_F(SaveDialogFailureTest, ItalianFailures) {
    expectEachCase("Attenzione", "Errore della finestra di dialogo");
}

TEST_F(CommandsTest, SaveIsOfferedOnlyBesideAResult) {
    EXPECT_FALSE(offered(dialog, 0, IDM_SAVE));
    {
        DialogWatcher none(isSaveDialog, [](HWND chooser) { press(chooser, IDCANCEL); });
        command(IDM_SAVE);
        EXPECT_FALSE(none.acted()) << "Save without a result shows no dialog";
    }
    calculateString("abc");
    EXPECT_TRUE(offered(dialog, 0, IDM_SAVE));
    EXPECT_TRUE(offered(dialog, 0, IDM_EXIT));
    command(IDC_SOURCE_FILE); // back to the placeholder
    EXPECT_FALSE(offered(dialog, 0, IDM_SAVE));
    EXPECT_TRUE(offered(dialog, 0, IDM_EXIT));
}

TEST_F(CommandsTest, DeleteAllEmptiesTheFields) {
    calculateString("abc");
    type(IDC_INPUT, L"d"); // an edit of the user's enables Calculate
    SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, Md5OfAbc.c_str());
    ASSERT_TRUE(enabled(IDC_COMPARE));
    ASSERT_TRUE(enabled(IDC_CALCULATE));
    command(IDM_DELETE_ALL);
    EXPECT_EQ(text(IDC_RESULT), "[No hash calculated yet]");
    EXPECT_EQ(text(IDC_COMPARE_FIELD), "");
    EXPECT_EQ(text(IDC_INPUT), "");
    EXPECT_FALSE(enabled(IDC_COMPARE));
    EXPECT_TRUE(enabled(IDC_CALCULATE)) << "a text set by the program is no edit";
    EXPECT_FALSE(offered(dialog, 0, IDM_SAVE));
    EXPECT_EQ(mainDialogState().defaultSaveName, "abc.MD5");
}

TEST_F(CommandsTest, AlwaysOnTopTogglesWithItsCheckMark) {
    const HMENU options = popup(dialog, 2);
    for (bool onTop : {true, false, true, false}) {
        command(IDM_ALWAYS_ON_TOP);
        EXPECT_EQ((GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, onTop);
        EXPECT_EQ((GetMenuState(options, IDM_ALWAYS_ON_TOP, MF_BYCOMMAND) & MF_CHECKED) != 0,
                  onTop);
    }
}

// The styles that error boxes were shown with, then the boxes themselves.
// Wine shows a box asked for with MB_TOPMOST without WS_EX_TOPMOST, which
// Windows gives it, so the style is read where the box is asked for.
std::mutex errorStylesMutex;
std::vector<UINT> errorStyles;

int WINAPI recordErrorBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    {
        std::lock_guard<std::mutex> lock(errorStylesMutex);
        errorStyles.push_back(style);
    }
    return MessageBoxA(owner, text, caption, style);
}

std::vector<UINT> recordedErrorStyles() {
    std::lock_guard<std::mutex> lock(errorStylesMutex);
    return std::exchange(errorStyles, {});
}

TEST_F(CommandsTest, ErrorBoxesWithoutOwnerAreTopmostExactlyWhileTheDialogIs) {
    const MessageBoxFunction systemBox = errorBox;
    errorBox = recordErrorBox;
    calculateString("abc");
    SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, "900150983cd24fb0d6963f7d28e17f73");
    const std::string missing = temporaryDirectory() + "kelvane-no-such-file";
    for (bool onTop : {true, false}) {
        command(IDM_ALWAYS_ON_TOP);
        ASSERT_EQ((GetMenuState(popup(dialog, 2), IDM_ALWAYS_ON_TOP, MF_BYCOMMAND) & MF_CHECKED) !=
                      0,
                  onTop);
        // One from this thread, one from a job's worker.
        MessageBoxCatcher boxes;
        command(IDC_COMPARE);
        command(IDC_SOURCE_FILE);
        SetDlgItemTextA(dialog, IDC_INPUT, missing.c_str());
        command(IDC_CALCULATE);
        const std::vector<CaughtBox> caught = boxes.caught();
        ASSERT_EQ(caught.size(), 2u);
        EXPECT_EQ(caught[0].owner, nullptr);
        EXPECT_EQ(caught[1].owner, nullptr);
        EXPECT_NE(caught[0].threadId, caught[1].threadId);
        const std::vector<UINT> styles = recordedErrorStyles();
        ASSERT_EQ(styles.size(), 2u);
        for (UINT style : styles)
            EXPECT_EQ((style & MB_TOPMOST) != 0, onTop) << std::hex << style;
        command(IDC_SOURCE_STRING);
        calculateString("abc");
    }
    errorBox = systemBox;
}

TEST_F(CommandsTest, ExitClosesTheDialog) {
    command(IDM_EXIT);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(mainDialogState().dragDrop, nullptr);
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(CommandsTest, AboutOpensOverTheMainDialog) {
    HWND owner = nullptr;
    {
        DialogWatcher about([](HWND window) { return isDialogWith(window, IDC_MAIL_LINK); },
                            [&owner](HWND window) {
                                owner = GetWindow(window, GW_OWNER);
                                press(window, IDOK);
                            });
        command(IDM_ABOUT);
        EXPECT_TRUE(about.acted());
    }
    EXPECT_EQ(owner, dialog);
    EXPECT_TRUE(IsWindowEnabled(dialog));
}

TEST_F(CommandsTest, CommandsWithoutAnItemDoNothing) {
    calculateString("abc");
    SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, "12");
    for (int id : {40006, 40009, 40011, 40015, 40020, 40028, 40049, 40051}) {
        command(id);
        EXPECT_EQ(text(IDC_RESULT), Md5OfAbc) << id;
        EXPECT_EQ(text(IDC_COMPARE_FIELD), "12") << id;
        EXPECT_EQ(text(IDC_INPUT), "abc") << id;
    }
}

void putBitmapOnClipboard() {
    ASSERT_TRUE(openClipboard());
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, CreateBitmap(2, 2, 1, 1, nullptr)); // the clipboard's now
    CloseClipboard();
}

TEST_F(CommandsTest, EditCommandsGoToTheFocus) {
    calculateString("abc");
    struct Case {
        const char* what;
        int focus;
        std::string before;
        std::wstring clipboard;
        int command;
        std::string after;
        std::optional<std::string> clipboardAfter; // unchecked where the platforms differ
    };
    const Case cases[] = {
        {"copy from the result", IDC_RESULT, Md5OfAbc, L"x", IDM_COPY, Md5OfAbc, Md5OfAbc},
        {"cut from the read-only result", IDC_RESULT, Md5OfAbc, L"x", IDM_CUT, Md5OfAbc,
         std::nullopt},
        {"paste into the read-only result", IDC_RESULT, Md5OfAbc, L"x", IDM_PASTE, Md5OfAbc, "x"},
        {"cut from the input", IDC_INPUT, "hello", L"x", IDM_CUT, "", "hello"},
        {"paste into the input", IDC_INPUT, "hello", L"world", IDM_PASTE, "world", "world"},
        {"paste hex into the compare field", IDC_COMPARE_FIELD, "", L"abc123", IDM_PASTE, "abc123",
         "abc123"},
        {"paste uppercase into the compare field", IDC_COMPARE_FIELD, "", L"ABC123", IDM_PASTE, "",
         "ABC123"},
        {"copy from a button", IDC_SOURCE_STRING, "String", L"x", IDM_COPY, "String", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDlgItemTextA(dialog, c.focus, c.before.c_str());
        setClipboardText(c.clipboard);
        waitForClipboard();
        SetFocus(item(c.focus));
        ASSERT_EQ(GetFocus(), item(c.focus));
        SendMessageA(item(c.focus), EM_SETSEL, 0, -1);
        command(c.command);
        EXPECT_EQ(text(c.focus), c.after);
        if (c.clipboardAfter) {
            EXPECT_EQ(clipboardText(), *c.clipboardAfter);
        }
    }
}

TEST_F(CommandsTest, SelectAllAndUndoInTheFocus) {
    SetFocus(item(IDC_INPUT));
    type(IDC_INPUT, L"hello");
    SendMessageA(item(IDC_INPUT), EM_SETSEL, 2, 2);
    command(IDM_SELECT_ALL);
    DWORD start = 1;
    DWORD end = 0;
    SendMessageA(item(IDC_INPUT), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 5u);
    command(IDM_UNDO);
    EXPECT_EQ(text(IDC_INPUT), "");
}

TEST_F(CommandsTest, EditMenuFollowsTheFocusAndTheClipboard) {
    calculateString("abc");
    enum class Clip { Hex, LongHex, Upper, Words, Nothing, Image };
    struct Case {
        int focus; // 0: no focus
        Clip clipboard;
        bool paste;
    };
    const Case cases[] = {
        {IDC_COMPARE_FIELD, Clip::Hex, true},
        {IDC_COMPARE_FIELD, Clip::LongHex, true},
        {IDC_COMPARE_FIELD, Clip::Upper, false},
        {IDC_COMPARE_FIELD, Clip::Words, false},
        {IDC_COMPARE_FIELD, Clip::Nothing, false},
        {IDC_COMPARE_FIELD, Clip::Image, false},
        {IDC_INPUT, Clip::Words, true},
        {IDC_INPUT, Clip::Upper, true},
        {IDC_INPUT, Clip::Nothing, false},
        {IDC_INPUT, Clip::Image, false},
        {IDC_RESULT, Clip::Words, true},
        {IDC_RESULT, Clip::Nothing, false},
        {IDC_SOURCE_STRING, Clip::Hex, false},
        {0, Clip::Hex, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.focus) + " with clipboard kind " +
                     std::to_string(static_cast<int>(c.clipboard)));
        switch (c.clipboard) {
        case Clip::Hex: setClipboardText(L"0123abcd"); break;
        case Clip::LongHex: setClipboardText(std::wstring(40, L'a')); break;
        case Clip::Upper: setClipboardText(L"0123ABCD"); break;
        case Clip::Words: setClipboardText(L"plain words"); break;
        case Clip::Nothing: setClipboardText(L""); break;
        case Clip::Image: putBitmapOnClipboard(); break;
        }
        waitForClipboard();
        SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, "");
        SetFocus(c.focus != 0 ? item(c.focus) : nullptr);
        EXPECT_EQ(offered(dialog, 1, IDM_PASTE), c.paste);
        EXPECT_TRUE(offered(dialog, 1, IDM_DELETE_ALL));
        EXPECT_TRUE(offered(dialog, 1, IDM_SELECT_ALL));
    }
}

// A program that puts text on the clipboard for delayed rendering and then
// hangs: its thread serves no message until the test releases it (or a
// watchdog of a few seconds does), so a WM_RENDERFORMAT sent to it meanwhile
// waits, and is recorded once it is served.
class UnansweringClipboardOwner {
public:
    UnansweringClipboardOwner() : thread([this] { run(); }) {
        WaitForSingleObject(offered, INFINITE);
    }
    ~UnansweringClipboardOwner() {
        SetEvent(release);
        thread.join();
        CloseHandle(offered);
        CloseHandle(release);
    }
    UnansweringClipboardOwner(const UnansweringClipboardOwner&) = delete;
    UnansweringClipboardOwner& operator=(const UnansweringClipboardOwner&) = delete;

    static bool askedToRender() { return renderAsked; }

private:
    static constexpr DWORD WatchdogMilliseconds = 5000;
    static inline std::atomic<bool> renderAsked{false};

    static LRESULT CALLBACK ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_RENDERFORMAT) {
            renderAsked = true;
            return 0; // renders nothing: the text stays unavailable
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void run() {
        renderAsked = false;
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ownerProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"KelvaneUnansweringOwner";
        RegisterClassW(&windowClass);
        const HWND owner = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0,
                                           HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
        if (waitUntil([owner] { return OpenClipboard(owner) != FALSE; }, WatchdogMilliseconds)) {
            EmptyClipboard();
            SetClipboardData(CF_UNICODETEXT, nullptr); // rendered when asked for
            CloseClipboard();
        }
        SetEvent(offered);
        WaitForSingleObject(release, WatchdogMilliseconds);
        // Serves what was sent meanwhile, then gives the clipboard up.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        if (waitUntil([owner] { return OpenClipboard(owner) != FALSE; }, WatchdogMilliseconds)) {
            EmptyClipboard();
            CloseClipboard();
        }
        DestroyWindow(owner);
        UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
    }

    HANDLE offered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread thread;
};

// The Edit menu asks whether the clipboard holds text without making its
// owner render it: an owner that hangs would hang the dialog with it.
TEST_F(CommandsTest, TheEditMenuOpensAtOnceBesideAClipboardOwnerThatHangs) {
    const UnansweringClipboardOwner owner;
    waitForClipboard();
    SetFocus(item(IDC_INPUT));
    EXPECT_TRUE(offered(dialog, EditMenuPosition, IDM_PASTE)) << "text is announced";
    EXPECT_FALSE(UnansweringClipboardOwner::askedToRender());
}

TEST_F(CommandsTest, CopyCutAndUndoFollowTheSelectionAndTheEdits) {
    calculateString("abc");
    SetFocus(item(IDC_RESULT));
    SendMessageA(item(IDC_RESULT), EM_SETSEL, 3, 3);
    EXPECT_FALSE(offered(dialog, 1, IDM_COPY));
    EXPECT_FALSE(offered(dialog, 1, IDM_CUT));
    EXPECT_FALSE(offered(dialog, 1, IDM_UNDO));
    SendMessageA(item(IDC_RESULT), EM_SETSEL, 3, 9);
    EXPECT_TRUE(offered(dialog, 1, IDM_COPY));
    EXPECT_TRUE(offered(dialog, 1, IDM_CUT));

    SetFocus(item(IDC_INPUT));
    SetDlgItemTextA(dialog, IDC_INPUT, "");
    SendMessageA(item(IDC_INPUT), EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(offered(dialog, 1, IDM_UNDO));
    type(IDC_INPUT, L"xyz");
    EXPECT_TRUE(offered(dialog, 1, IDM_UNDO));
    EXPECT_FALSE(offered(dialog, 1, IDM_COPY)) << "the caret after the typed text";

    SetFocus(item(IDC_SOURCE_STRING));
    EXPECT_FALSE(offered(dialog, 1, IDM_COPY));
    EXPECT_FALSE(offered(dialog, 1, IDM_CUT));
    EXPECT_FALSE(offered(dialog, 1, IDM_UNDO));
}

TEST_F(CommandsTest, TheWindowMenuAndTheOtherPopupsAreLeftAlone) {
    const HMENU edit = popup(dialog, 1);
    EnableMenuItem(edit, IDM_PASTE, MF_BYCOMMAND | MF_ENABLED);
    SetFocus(item(IDC_BROWSE));
    ASSERT_EQ(GetFocus(), item(IDC_BROWSE));
    // The window menu says so in the high word.
    SendMessageA(dialog, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), MAKELPARAM(1, 1));
    EXPECT_EQ(GetMenuState(edit, IDM_PASTE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    const HMENU options = popup(dialog, 2);
    const UINT before = GetMenuState(options, IDM_ALWAYS_ON_TOP, MF_BYCOMMAND);
    SendMessageA(dialog, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(options), MAKELPARAM(2, 0));
    EXPECT_EQ(GetMenuState(options, IDM_ALWAYS_ON_TOP, MF_BYCOMMAND), before);
}

} // namespace
} // namespace kelvane::test
