// Names beyond ASCII dropped on the main dialog, in the code page that the
// program runs in: UTF-8 in ui_test, whose manifest declares it, and in
// ui_test_ansi, whose manifest does not, the ANSI code page of Windows
// before version 1903 (1252 here). The shell gives a drop's names in UTF-16.
#include "MainDialogFixture.h"

#include "DragData.h"
#include "HashDragDrop.h"
#include "MainDialog.h"
#include "MessageBoxCatcher.h"
#include "resource.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace kelvane::test {
namespace {

const std::string Md5OfAbc = "900150983cd24fb0d6963f7d28e17f72";
// The MD5 of the 32 characters above as a file's text (Python's hashlib).
const std::string Md5OfMd5OfAbc = "ec0405c5aef93e771cd80e0db180b88b";

// Whether the code page that the program runs in writes the name: UTF-8
// writes every name, 1252 these of Latin-1 only.
bool codePageWrites(const std::wstring& name) {
    if (GetACP() == CP_UTF8)
        return true;
    for (const wchar_t c : name) {
        if (c > 0xFF)
            return false;
    }
    return true;
}

std::wstring asciiWide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// For each name a file that holds a hash and a folder that holds "abc", made
// through the wide functions in a folder of the test's own.
class DroppedNamesTest : public MainDialogFixture {
protected:
    std::wstring makeFile(const std::wstring& path, const std::string& content) {
        const HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
        DWORD written = 0;
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }
    std::wstring makeFolder(const std::wstring& path) {
        EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << GetLastError();
        makeFile(path + L"\\x.txt", "abc");
        return path;
    }

    void dropOnInput(const std::wstring& path) {
        SendMessageW(item(IDC_INPUT), WM_DROPFILES,
                     reinterpret_cast<WPARAM>(makeFileList(std::vector<std::wstring>{path})), 0);
    }

    const TempDirectory folder; // removed with what is made in it
    const std::wstring root = asciiWide(folder.path());
};

TEST_F(DroppedNamesTest, EachNameThatTheCodePageWritesIsTakenAsWhatItIs) {
    const std::wstring names[] = {L"plain", L"caf\u00E9", L"\u4E2D\u6587"};
    for (const std::wstring& name : names) {
        const std::wstring file = makeFile(root + L"\\" + name + L".txt", Md5OfAbc);
        const std::wstring directory = makeFolder(root + L"\\" + name);
        const bool writable = codePageWrites(name);
        struct Case {
            const char* what;
            int source;
            const std::wstring& dropped;
            bool accepted;
            const std::string& digest; // of the dropped path, when accepted
        };
        const Case cases[] = {
            {"a file with the File source", IDC_SOURCE_FILE, file, writable, Md5OfMd5OfAbc},
            {"a folder with the Directory source", IDC_SOURCE_DIRECTORY, directory, writable,
             Md5OfAbc},
            // A name that does not reach the file system is no folder.
            {"a file with the Directory source", IDC_SOURCE_DIRECTORY, file, false, Md5OfAbc},
            {"a folder with the File source", IDC_SOURCE_FILE, directory, false, Md5OfAbc},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(name.size()) + "-character name " +
                         std::to_string(static_cast<unsigned>(name[0])) + ": " + c.what);
            command(c.source);
            SetDlgItemTextW(dialog, IDC_INPUT, L"before");
            EnableWindow(item(IDC_CALCULATE), FALSE);
            dropOnInput(c.dropped);
            EXPECT_EQ(unicodeText(IDC_INPUT), c.accepted ? c.dropped : L"before");
            EXPECT_EQ(enabled(IDC_CALCULATE), c.accepted);
            if (!c.accepted)
                continue;
            const MessageBoxCatcher boxes;
            command(IDC_CALCULATE);
            EXPECT_EQ(text(IDC_RESULT), c.digest);
            EXPECT_TRUE(boxes.caught().empty()) << boxes.caught()[0].text;
        }
        // The compare field reads the file through its name as the drop gives it.
        SCOPED_TRACE(std::to_string(static_cast<unsigned>(name[0])) + ": the compare field");
        SetDlgItemTextW(dialog, IDC_COMPARE_FIELD, L"");
        ASSERT_NE(mainDialogState().dragDrop, nullptr);
        TestData data(makeFileList(std::vector<std::wstring>{file}));
        const Drag drag = dragOnto(*mainDialogState().dragDrop, item(IDC_COMPARE_FIELD), data);
        EXPECT_EQ(drag.entered, static_cast<DWORD>(DROPEFFECT_COPY));
        EXPECT_EQ(drag.text, Md5OfAbc);
    }
}

} // namespace
} // namespace kelvane::test
