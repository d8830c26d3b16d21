// The Windows listing and file access on real files, in the code page that
// the build declares and in the ANSI code page of a system before Windows 10
// version 1903 (the build without the manifest's UTF-8 code page).
#include "FileCalls.h"
#include "SystemFile.h"
#include "SystemListing.h"
#include "TemporaryFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace kelvane::platform {
namespace {

using test::TempDirectory;

TEST(CodePage, IsTheOneThisBuildDeclares) {
#ifdef KELVANE_ANSI_CODE_PAGE
    EXPECT_NE(GetACP(), static_cast<UINT>(CP_UTF8));
#else
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
#endif
}

void writeWide(const std::wstring& path, const std::string& content) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

// The walk's paths are UTF-8 whatever the code page: a folder "中" holding
// "né" is listed and its file opened.
TEST(Win32Paths, NonAsciiNamesAreUtf8) {
    TempDirectory temp;
    const std::wstring folder = test::longPath(temp.path()) + L"\\\u4E2D";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    writeWide(folder + L"\\n\u00E9", "e");
    const std::string utf8Folder = temp.path() + "\\\xE4\xB8\xAD";
    SystemListing listing;
    EXPECT_TRUE(listing.isDirectory(utf8Folder));
    std::vector<walk::Entry> entries;
    ASSERT_EQ(listing.list(utf8Folder, entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "n\xC3\xA9");
    EXPECT_EQ(entries[0].kind, walk::EntryKind::File);
    SystemFile file;
    ASSERT_EQ(file.open(utf8Folder + "\\n\xC3\xA9", Opening::Named), 0);
    EXPECT_TRUE(file.isRegular());
    EXPECT_EQ(file.size(), 1u);
    EXPECT_EQ(regularFileSize(utf8Folder + "\\n\xC3\xA9"), 1u);
}

// Opened as a file, a directory gives its own error, not a denied access.
TEST(Win32Files, ADirectoryOpensAsNoFile) {
    TempDirectory temp;
    temp.makeDirectory("dir");
    temp.make("plain", "x");
    for (const Opening how : {Opening::Named, Opening::Walked}) {
        SystemFile directory;
        EXPECT_TRUE(isADirectory(directory.open(temp.file("dir"), how)));
    }
    SystemFile plain;
    EXPECT_EQ(plain.open(temp.file("plain"), Opening::Named), 0);
    SystemFile missing;
    const int error = missing.open(temp.file("missing"), Opening::Named);
    EXPECT_TRUE(isNotFound(error));
    EXPECT_FALSE(isADirectory(error));
}

// A read at the end of a file that fails with error instead of giving 0
// bytes, as a pipe whose writer closed it and some file systems end one.
class FailingAtTheEnd {
public:
    explicit FailingAtTheEnd(DWORD error) : previous(readFileCall) {
        ending = error;
        readFileCall = read;
    }
    ~FailingAtTheEnd() { readFileCall = previous; }
    FailingAtTheEnd(const FailingAtTheEnd&) = delete;
    FailingAtTheEnd& operator=(const FailingAtTheEnd&) = delete;

private:
    static BOOL WINAPI read(HANDLE file, LPVOID buffer, DWORD length, LPDWORD got,
                            LPOVERLAPPED overlapped) {
        if (!ReadFile(file, buffer, length, got, overlapped) || *got > 0)
            return *got > 0;
        SetLastError(ending);
        return FALSE;
    }

    static DWORD ending;
    const ReadFileFunction previous;
};

DWORD FailingAtTheEnd::ending = ERROR_SUCCESS;

// ERROR_HANDLE_EOF and ERROR_BROKEN_PIPE at the end are the end: every byte
// read, no error; any other error is the read's failure.
TEST(Win32Files, TheEndOfAFileMayComeAsAnError) {
    TempDirectory temp;
    const std::string path = temp.make("data", "0123456789");
    struct Case {
        DWORD ending;
        int error; // of the read at the end
    };
    for (const Case& c :
         {Case{ERROR_HANDLE_EOF, 0}, Case{ERROR_BROKEN_PIPE, 0}, Case{ERROR_CRC, ERROR_CRC}}) {
        SCOPED_TRACE(c.ending);
        const FailingAtTheEnd reads(c.ending);
        SystemFile file;
        ASSERT_EQ(file.open(path, Opening::Named), 0);
        std::string content;
        char buffer[4];
        std::size_t got = 0;
        int error = 0;
        while ((error = file.read(buffer, sizeof buffer, got)) == 0 && got > 0)
            content.append(buffer, got);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(content, "0123456789");
    }
}

} // namespace
} // namespace kelvane::platform
