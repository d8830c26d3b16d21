#include "MainDialogFixture.h"

#include "Commands.h"
#include "DragData.h"
#include "HashDragDrop.h"
#include "MainDialog.h"
#include "ResultFile.h"
#include "UiHelpers.h"
#include "resource.h"

#include <windows.h>

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kelvane::test {
namespace {

// A plain edit field with its own drop target.
class HashDragDropTest : public testing::Test {
protected:
    void SetUp() override {
        field = CreateWindowA("Edit", "before", WS_POPUP, 0, 0, 200, 20, nullptr, nullptr, nullptr,
                              nullptr);
        target = new HashDragDrop(field, 16);
    }
    void TearDown() override {
        target->Release();
        DestroyWindow(field);
    }

    Drag drag(TestData&& data) { return dragOnto(*target, field, data); }

    HWND field = nullptr;
    HashDragDrop* target = nullptr;
};

const std::string Md5Hex = "900150983cd24fb0d6963f7d28e17f72";
const std::string Sha1Hex = "a9993e364706816aba3e25717850c26c9cd0d89d";

TEST_F(HashDragDropTest, DraggedTextIsJudgedByTheHexCheck) {
    struct Case {
        std::string text; // offered as ANSI text
        bool accepted;
        std::optional<std::wstring> unicode = std::nullopt; // offered beside it
    };
    // Characters whose best-fit ANSI forms are hex digits.
    const std::wstring bestFitHex = L"\xFF41\x0101\x03B1"
                                    L"12";
    const std::wstring fullwidthDigits = L"\xFF19\xFF10\xFF10\xFF11";
    const Case cases[] = {
        {Md5Hex, true},
        {"9001509", true}, // shorter: accepted, Compare stays off
        {"", true},
        {Sha1Hex, false}, // longer than MD5's
        {"900150983CD24FB0D6963F7D28E17F72", false},
        {Md5Hex + "\r\n", false},
        {Md5Hex + " ", false},
        {" " + Md5Hex, false},
        {"not a hash", false},
        {"aaa12", false, bestFitHex},
        {"9001", false, fullwidthDigits},
        {"9001509", true, L"9001509"},
        {Md5Hex, true, std::wstring(Md5Hex.begin(), Md5Hex.end())},
        {"aaa12", true}, // ANSI text alone is judged by its bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE('"' + c.text + '"' + (c.unicode ? " beside Unicode text" : ""));
        SetWindowTextA(field, "before");
        const Drag result = drag(TestData(std::nullopt, c.text, c.unicode));
        const DWORD effect = c.accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        EXPECT_EQ(result.entered, effect);
        EXPECT_EQ(result.over, effect);
        EXPECT_EQ(result.dropped, effect);
        EXPECT_EQ(result.text, c.accepted ? c.text : "before");
    }
}

// The effects that the source allows at each step decide with the data: the
// field takes a copy or nothing, never a move (the source would then remove
// what was dragged) or a link.
TEST_F(HashDragDropTest, OnlyACopyThatTheSourceAllowsIsOffered) {
    constexpr DWORD Copy = DROPEFFECT_COPY;
    constexpr DWORD Move = DROPEFFECT_MOVE;
    constexpr DWORD Link = DROPEFFECT_LINK;
    struct Case {
        DWORD enter, over, drop; // what the source allows at each step
        DWORD entered, overed, dropped;
    };
    const Case cases[] = {
        {Copy, Copy, Copy, Copy, Copy, Copy},
        {Copy | Move | Link, Copy | Move, Copy | Move, Copy, Copy, Copy},
        {Move, Move, Move, 0, 0, 0},
        {Link, Link, Link, 0, 0, 0},
        {Move | Link, Move | Link, Move | Link, 0, 0, 0},
        {Copy, Move, Move, Copy, 0, 0}, // the source narrowed what it allows
        {Move, Copy, Copy, 0, Copy, Copy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.enter) + " " + std::to_string(c.over) + " " +
                     std::to_string(c.drop));
        SetWindowTextA(field, "before");
        TestData data(std::nullopt, Md5Hex);
        DWORD effect = c.enter;
        target->DragEnter(asData(data), MK_LBUTTON, POINTL{1, 1}, &effect);
        EXPECT_EQ(effect, c.entered);
        effect = c.over;
        target->DragOver(MK_LBUTTON, POINTL{2, 2}, &effect);
        EXPECT_EQ(effect, c.overed);
        effect = c.drop;
        target->Drop(asData(data), 0, POINTL{2, 2}, &effect);
        EXPECT_EQ(effect, c.dropped);
        EXPECT_EQ(windowText(field), c.dropped == Copy ? Md5Hex : "before");
    }
}

TEST_F(HashDragDropTest, TheDigestSizeFollowsTheAlgorithm) {
    target->setDigestSize(20);
    EXPECT_EQ(drag(TestData(std::nullopt, Sha1Hex)).text, Sha1Hex);
    target->setDigestSize(4);
    EXPECT_EQ(drag(TestData(std::nullopt, Sha1Hex)).entered, DROPEFFECT_NONE);
    EXPECT_EQ(drag(TestData(std::nullopt, "cafe0123")).text, "cafe0123");
}

TEST_F(HashDragDropTest, AFileIsJudgedByItsFirstBytes) {
    TemporaryFile saved("", "kelvane-drag-saved.MD5");
    ASSERT_EQ(replaceFile(saved.path, Md5Hex), static_cast<DWORD>(ERROR_SUCCESS));
    TemporaryFile empty("", "kelvane-drag-empty");
    TemporaryFile checksum(Md5Hex + "  abc.txt\n", "kelvane-drag-checksum");
    TemporaryFile newline(Md5Hex + "\n", "kelvane-drag-newline");
    TemporaryFile zero(Md5Hex + std::string(1, '\0') + "rest", "kelvane-drag-zero");
    TemporaryFile upper("900150983CD24FB0D6963F7D28E17F72", "kelvane-drag-upper");
    const std::string missing = temporaryDirectory() + "kelvane-drag-missing";
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::optional<std::string> dropped; // the text a drop gives, or refused
    };
    const Case cases[] = {
        {"a file saved by Save", {saved.path}, Md5Hex},
        {"an empty file", {empty.path}, ""},
        {"a hash followed by a file name", {checksum.path}, std::nullopt},
        {"a hash followed by a line break", {newline.path}, std::nullopt},
        {"a hash ended by a zero byte", {zero.path}, Md5Hex},
        {"uppercase digits", {upper.path}, std::nullopt},
        {"a directory", {temporaryDirectory()}, std::nullopt},
        {"a file that does not exist", {missing}, std::nullopt},
        {"a device", {"NUL"}, std::nullopt},
        {"no name at all", {}, std::nullopt},
        {"two files: only the first counts", {saved.path, checksum.path}, Md5Hex},
        {"two files: a refused first", {checksum.path, saved.path}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowTextA(field, "before");
        const Drag result = drag(TestData(c.files, std::nullopt));
        EXPECT_EQ(result.entered, c.dropped ? DROPEFFECT_COPY : DROPEFFECT_NONE);
        EXPECT_EQ(result.text, c.dropped.value_or("before"));
    }
}

TEST_F(HashDragDropTest, AFileOf260HexDigitsIsRefusedForEveryAlgorithm) {
    TemporaryFile digits(std::string(300, 'a'), "kelvane-drag-digits");
    for (int bytes : {4, 16, 20, 32, 48, 64}) {
        target->setDigestSize(bytes);
        EXPECT_EQ(drag(TestData(std::vector<std::string>{digits.path}, std::nullopt)).entered,
                  DROPEFFECT_NONE)
            << bytes;
    }
    // Up to the longest digest a file of digits is taken.
    TemporaryFile longest(std::string(128, 'a'), "kelvane-drag-longest");
    EXPECT_EQ(drag(TestData(std::vector<std::string>{longest.path}, std::nullopt)).text,
              std::string(128, 'a'));
}

TEST_F(HashDragDropTest, AFileListIsNeverJudgedByTextBesideIt) {
    TemporaryFile checksum(Md5Hex + "\n", "kelvane-drag-beside");
    EXPECT_EQ(drag(TestData(std::vector<std::string>{checksum.path}, Md5Hex)).entered,
              DROPEFFECT_NONE);
    EXPECT_EQ(drag(TestData(std::nullopt, std::nullopt)).entered, DROPEFFECT_NONE);
}

// A folder chain under the temporary directory whose file path is exactly
// 259 characters long, the longest that a 260-character buffer holds.
class LongPath {
public:
    LongPath() {
        std::string folder = root.path();
        while (folder.size() < 200) {
            folder += '\\' + std::string(std::min<std::size_t>(100, 220 - folder.size()), 'd');
            CreateDirectoryA(folder.c_str(), nullptr);
        }
        file = folder + '\\' + std::string(259 - folder.size() - 1, 'f');
        HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(handle, Md5Hex.data(), static_cast<DWORD>(Md5Hex.size()), &written, nullptr);
        CloseHandle(handle);
    }
    LongPath(const LongPath&) = delete;
    LongPath& operator=(const LongPath&) = delete;

    std::string file;                                  // 259 characters, holds an MD5 hex digest
    std::string tooLong() const { return file + 'x'; } // cut to 259, it would name file

private:
    const TempDirectory root;
};

TEST_F(HashDragDropTest, ANameThatDoesNotFitIsRefusedRatherThanCut) {
    LongPath path;
    ASSERT_EQ(path.file.size(), 259u);
    ASSERT_NE(GetFileAttributesA(path.file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(drag(TestData(std::vector<std::string>{path.file}, std::nullopt)).text, Md5Hex);
    SetWindowTextA(field, "before");
    EXPECT_EQ(drag(TestData(std::vector<std::string>{path.tooLong()}, std::nullopt)).entered,
              DROPEFFECT_NONE);
    EXPECT_EQ(windowText(field), "before");
}

// Paths beyond 260 bytes, which ANSI buffers of MAX_PATH cut or refuse: a
// name of 80 characters of three UTF-8 bytes each (a file system's names
// hold 255 bytes), and a path beyond MAX_PATH characters.
struct FarPaths {
    static std::string name() {
        std::string made;
        for (int i = 0; i < 80; ++i)
            made += "\xE4\xB8\xAD"; // U+4E2D
        return made;
    }

    const TempDirectory root;
    const std::string folder = root.makeDirectory(name());
    const std::string file = root.make(name() + "\\a.MD5", Md5Hex);
    const std::string deepFile =
        root.make(std::string(150, 'd') + "\\" + std::string(150, 'e') + "\\a.MD5", Md5Hex);
};

TEST_F(HashDragDropTest, AFileBeyond260BytesIsJudged) {
    const FarPaths distant;
    for (const std::string& path : {distant.file, distant.deepFile}) {
        SCOPED_TRACE(path);
        SetWindowTextA(field, "before");
        EXPECT_EQ(drag(TestData(std::vector<std::string>{path}, std::nullopt)).text, Md5Hex);
    }
}

// The system as it is for files of a cloud provider that are stored online
// only: the attribute says so, and each opening (which would fetch the file)
// is counted.
int openings = 0;

DWORD WINAPI onlineOnlyAttributes(LPCWSTR path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes == INVALID_FILE_ATTRIBUTES ? attributes : attributes | 0x00400000;
}

HANDLE WINAPI countedOpen(LPCWSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE templateFile) {
    ++openings;
    return CreateFileW(path, access, sharing, security, disposition, flags, templateFile);
}

class OnlineOnlyFiles {
public:
    OnlineOnlyFiles() {
        draggedFileAttributes = onlineOnlyAttributes;
        openDraggedFile = countedOpen;
        openings = 0;
    }
    ~OnlineOnlyFiles() {
        draggedFileAttributes = GetFileAttributesW;
        openDraggedFile = CreateFileW;
    }
    OnlineOnlyFiles(const OnlineOnlyFiles&) = delete;
    OnlineOnlyFiles& operator=(const OnlineOnlyFiles&) = delete;
};

// Reading an online-only file waits for the network, and the shell's drag
// waits for the target meanwhile: the file is offered a copy unread and read
// once, when it is dropped.
TEST_F(HashDragDropTest, AnOnlineOnlyFileIsReadOnlyWhenDropped) {
    const OnlineOnlyFiles online;
    const TempDirectory folder;
    struct Case {
        std::string content;
        bool accepted;
    };
    const Case cases[] = {
        {Md5Hex, true},
        {"9001509", true},
        {Sha1Hex, false}, // longer than MD5's
        {"not a hash", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string path = folder.make("cloud.txt", c.content);
        SetWindowTextA(field, "before");
        openings = 0;
        TestData data(std::vector<std::string>{path}, std::nullopt);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        target->DragEnter(asData(data), MK_LBUTTON, POINTL{1, 1}, &effect);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        target->DragOver(MK_LBUTTON, POINTL{2, 2}, &effect);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
        EXPECT_EQ(openings, 0) << "opened before the drop";
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        target->Drop(asData(data), 0, POINTL{2, 2}, &effect);
        EXPECT_EQ(effect, static_cast<DWORD>(c.accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE));
        EXPECT_EQ(openings, 1);
        EXPECT_EQ(windowText(field), c.accepted ? c.content : "before");
    }
    // A folder is refused as before, and nothing is fetched for a drag that leaves.
    TestData directory(std::vector<std::string>{folder.path()}, std::nullopt);
    EXPECT_EQ(drag(std::move(directory)).entered, static_cast<DWORD>(DROPEFFECT_NONE));
    TestData left(std::vector<std::string>{folder.file("cloud.txt")}, std::nullopt);
    openings = 0;
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(asData(left), MK_LBUTTON, POINTL{1, 1}, &effect);
    target->DragLeave();
    EXPECT_EQ(openings, 0);
}

TEST_F(HashDragDropTest, ADropAfterARefusalChangesNothing) {
    TestData refused(std::nullopt, "NOT HEX");
    DWORD effect = DROPEFFECT_COPY;
    target->DragEnter(asData(refused), 0, POINTL{}, &effect);
    target->DragLeave();
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->Drop(asData(refused), 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(windowText(field), "before");
}

// Counts its own destruction.
class CountedDragDrop : public HashDragDrop {
public:
    CountedDragDrop(bool& destroyed) : HashDragDrop(nullptr, 16), destroyed(destroyed) {}
    ~CountedDragDrop() override { destroyed = true; }

private:
    bool& destroyed;
};

TEST(HashDragDropObject, IsACorrectComObject) {
    bool destroyed = false;
    auto* target = new CountedDragDrop(destroyed);
    IDropTarget* asTarget = target;

    void* found = reinterpret_cast<void*>(1);
    EXPECT_EQ(asTarget->QueryInterface(IID_IDataObject, &found), E_NOINTERFACE);
    EXPECT_EQ(found, nullptr) << "the out-pointer is cleared on failure";
    EXPECT_EQ(asTarget->QueryInterface(IID_IDropTarget, nullptr), E_POINTER);

    for (const IID* id : {&IID_IUnknown, &IID_IDropTarget}) {
        found = nullptr;
        ASSERT_EQ(asTarget->QueryInterface(*id, &found), S_OK);
        EXPECT_EQ(found, static_cast<void*>(asTarget));
    }
    // One reference from construction, two from the queries.
    EXPECT_EQ(asTarget->AddRef(), 4u);
    EXPECT_EQ(asTarget->Release(), 3u);
    EXPECT_EQ(asTarget->Release(), 2u);
    EXPECT_EQ(asTarget->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(asTarget->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

// The main dialog's two drop places.
class DropTest : public MainDialogFixture {
protected:
    // A WM_DROPFILES as the shell sends it to the input field.
    void dropOnInput(const std::vector<std::string>& paths, bool wide = true) {
        SendMessageA(item(IDC_INPUT), WM_DROPFILES,
                     reinterpret_cast<WPARAM>(makeFileList(paths, wide)), 0);
    }
};

TEST_F(DropTest, TheCompareFieldHasItsDropTargetForTheCurrentAlgorithm) {
    // Registered already: a second registration is refused.
    EXPECT_EQ(RegisterDragDrop(item(IDC_COMPARE_FIELD), mainDialogState().dragDrop),
              DRAGDROP_E_ALREADYREGISTERED);
    ASSERT_NE(mainDialogState().dragDrop, nullptr);
    HashDragDrop& target = *mainDialogState().dragDrop;

    calculateString("abc");
    TestData md5(std::nullopt, Md5Hex);
    EXPECT_EQ(dragOnto(target, item(IDC_COMPARE_FIELD), md5).text, Md5Hex);
    EXPECT_TRUE(enabled(IDC_COMPARE)) << "the drop runs the Compare enabling rule";

    SetDlgItemTextA(dialog, IDC_COMPARE_FIELD, "");
    TestData sha1(std::nullopt, Sha1Hex);
    EXPECT_EQ(dragOnto(target, item(IDC_COMPARE_FIELD), sha1).entered, DROPEFFECT_NONE);
    command(IDM_SHA1);
    TestData sha1Again(std::nullopt, Sha1Hex);
    EXPECT_EQ(dragOnto(target, item(IDC_COMPARE_FIELD), sha1Again).text, Sha1Hex);
    EXPECT_FALSE(enabled(IDC_COMPARE)) << "no result for SHA-1 yet";
}

TEST_F(DropTest, TheInputFieldTakesOnePathOfTheSelectedKind) {
    TemporaryFile file("abc", "kelvane-drop-file.txt");
    TemporaryFile other("abc", "kelvane-drop-other.txt");
    const TempDirectory made;
    const std::string& folder = made.path();
    const std::string missing = temporaryDirectory() + "kelvane-drop-missing";
    LongPath longPath;
    const FarPaths distant;
    struct Case {
        int source;
        std::vector<std::string> paths;
        bool accepted;
        bool wide;
    };
    const Case cases[] = {
        {IDC_SOURCE_FILE, {file.path}, true, true},
        {IDC_SOURCE_FILE, {file.path}, true, false},
        {IDC_SOURCE_FILE, {folder}, false, true},
        {IDC_SOURCE_FILE, {missing}, false, true}, // a failed query counts as a directory
        {IDC_SOURCE_FILE, {file.path, other.path}, false, true},
        {IDC_SOURCE_FILE, {}, false, true},
        {IDC_SOURCE_FILE, {longPath.file}, true, true},
        {IDC_SOURCE_FILE, {longPath.tooLong()}, false, true}, // names no file
        {IDC_SOURCE_FILE, {distant.file}, true, true},
        {IDC_SOURCE_FILE, {distant.deepFile}, true, true},
        {IDC_SOURCE_DIRECTORY, {distant.folder}, true, true},
        {IDC_SOURCE_DIRECTORY, {folder}, true, true},
        {IDC_SOURCE_DIRECTORY, {file.path}, false, true},
        {IDC_SOURCE_DIRECTORY, {folder, file.path}, false, true},
        {IDC_SOURCE_STRING, {file.path}, false, true},
        {IDC_SOURCE_STRING, {folder}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " " +
                     (c.paths.empty() ? std::string("nothing") : c.paths[0]) + " and " +
                     std::to_string(c.paths.size() - (c.paths.empty() ? 0 : 1)) + " more");
        command(c.source);
        SetDlgItemTextA(dialog, IDC_INPUT, "before");
        EnableWindow(item(IDC_CALCULATE), FALSE);
        SetDlgItemTextA(dialog, IDC_RESULT, "kept");
        dropOnInput(c.paths, c.wide);
        EXPECT_EQ(text(IDC_INPUT), c.accepted ? c.paths[0] : "before");
        EXPECT_EQ(enabled(IDC_CALCULATE), c.accepted);
        EXPECT_EQ(text(IDC_RESULT), "kept");
        EXPECT_TRUE(checked(c.source));
        EXPECT_EQ(mainDialogState().request.kind, c.source);
    }
}

} // namespace
} // namespace kelvane::test
