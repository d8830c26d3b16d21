// The form in which both programs hand paths to the wide file functions, and
// the form in which the dialog's error boxes show them.
#include "ExtendedPath.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>

namespace kelvane::test {
namespace {

// While it exists, paths are made full as Windows documents it: a path
// of MAX_PATH characters or more only in extended form.
class DocumentedFullPathName {
public:
    DocumentedFullPathName();
    ~DocumentedFullPathName();

    DocumentedFullPathName(const DocumentedFullPathName&) = delete;
    DocumentedFullPathName& operator=(const DocumentedFullPathName&) = delete;

private:
    static DWORD WINAPI fullPathName(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* part);
    FullPathNameFunction previous;
};

DocumentedFullPathName::DocumentedFullPathName() : previous(kelvane::fullPathName) {
    kelvane::fullPathName = &DocumentedFullPathName::fullPathName;
}

DocumentedFullPathName::~DocumentedFullPathName() {
    kelvane::fullPathName = previous;
}

DWORD WINAPI DocumentedFullPathName::fullPathName(LPCWSTR path, DWORD size, LPWSTR buffer,
                                                  LPWSTR* part) {
    if (wcslen(path) >= MAX_PATH && wcsncmp(path, L"\\\\?\\", 4) != 0) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    return GetFullPathNameW(path, size, buffer, part);
}

TEST(ExtendedLengthPath, EveryFormOfPath) {
    const std::string longName(300, 'n');
    struct Case {
        const char* what;
        std::string path;
        std::wstring extended;
    };
    const Case cases[] = {
        {"a full path", "C:\\dir\\file", L"\\\\?\\C:\\dir\\file"},
        {"a root", "C:\\", L"\\\\?\\C:\\"},
        {"a trailing backslash kept", "C:\\dir\\", L"\\\\?\\C:\\dir\\"},
        {"forward slashes, . and ..", "C:/dir/./sub/../file", L"\\\\?\\C:\\dir\\file"},
        {"longer than MAX_PATH", "C:\\" + longName + "\\file",
         L"\\\\?\\C:\\" + std::wstring(longName.begin(), longName.end()) + L"\\file"},
        {"a share", "\\\\server\\share\\dir\\file", L"\\\\?\\UNC\\server\\share\\dir\\file"},
        {"a share with forward slashes", "//server/share/file", L"\\\\?\\UNC\\server\\share\\file"},
        {"already extended", "\\\\?\\C:\\dir\\file", L"\\\\?\\C:\\dir\\file"},
        {"a pipe", "\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
        {"a device name", "NUL", L"\\\\.\\NUL"},
        {"UTF-8 in any code page", "C:\\caf\xC3\xA9", L"\\\\?\\C:\\caf\u00E9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extendedLengthPath(c.path), c.extended) << c.what;
}

// Where only the extended form of a long path is made full, a path that
// names its drive or share is put in that form first.
TEST(ExtendedLengthPath, LongPathsWhereOnlyTheExtendedFormIsMadeFull) {
    DocumentedFullPathName documented;
    const std::string longName(300, 'n');
    const std::wstring wideName(longName.begin(), longName.end());
    struct Case {
        const char* what;
        std::string path;
        std::wstring extended;
    };
    const Case cases[] = {
        {"on a drive", "C:\\" + longName + "\\file", L"\\\\?\\C:\\" + wideName + L"\\file"},
        {"with forward slashes", "C:/" + longName + "/file", L"\\\\?\\C:\\" + wideName + L"\\file"},
        {"on a share", "\\\\server\\share\\" + longName, L"\\\\?\\UNC\\server\\share\\" + wideName},
        {"short, made full as ever", "C:\\dir\\..\\file", L"\\\\?\\C:\\file"},
        {"relative: no full form, left as typed", longName, wideName},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extendedLengthPath(c.path), c.extended) << c.what;
}

std::wstring currentDirectory() {
    std::wstring directory(GetCurrentDirectoryW(0, nullptr), L'\0');
    directory.resize(GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data()));
    return directory;
}

TEST(ExtendedLengthPath, FullPathsBehindThePrefixOfTheirKind) {
    const std::string deep = "C:\\" + std::string(300, 'd') + "\\f.MD5";
    const std::wstring wideDeep(deep.begin(), deep.end());
    struct Case {
        std::string path;
        std::wstring expected;
    };
    const Case cases[] = {
        {"C:\\data\\abc.MD5", L"\\\\?\\C:\\data\\abc.MD5"},
        {"C:/data/./old/../abc.MD5", L"\\\\?\\C:\\data\\abc.MD5"},
        {"\\\\server\\share\\abc.MD5", L"\\\\?\\UNC\\server\\share\\abc.MD5"},
        {"//server/share/sub/../abc.MD5", L"\\\\?\\UNC\\server\\share\\abc.MD5"},
        {"abc.MD5", L"\\\\?\\" + currentDirectory() + L"\\abc.MD5"},
        // Already past the parsing that would drop the dots or turn the slash.
        {"\\\\?\\C:\\data\\..\\a/b.", L"\\\\?\\C:\\data\\..\\a/b."},
        {"\\\\?\\UNC\\server\\share\\abc.MD5", L"\\\\?\\UNC\\server\\share\\abc.MD5"},
        {"\\\\.\\pipe\\kelvane", L"\\\\.\\pipe\\kelvane"},
        {"NUL", L"\\\\.\\NUL"},
        {"\\\\?\\" + deep, L"\\\\?\\" + wideDeep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extendedLengthPath(c.path), c.expected) << c.path;
}

// A name from a sums file keeps every part as it stands: trailing dots and
// blanks, which a full path would drop, name files of their own.
TEST(LiteralExtendedPath, EachPartAsItStands) {
    const std::wstring here = L"\\\\?\\" + currentDirectory();
    const std::wstring parent = here.substr(0, here.rfind(L'\\'));
    struct Case {
        std::wstring name;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"lit/a.", here + L"\\lit\\a."},
        {L"lit\\b ", here + L"\\lit\\b "},
        {L"./lit//sub./x", here + L"\\lit\\sub.\\x"},
        {L"lit/../a..", here + L"\\a.."},
        {L"../up", parent + L"\\up"},
        {L"C:/data/./a.", L"\\\\?\\C:\\data\\a."},
        {L"C:\\..\\..\\a", L"\\\\?\\C:\\a"},
        {L"C:/", L"\\\\?\\C:\\"},
        {L"//server/share/d./f ", L"\\\\?\\UNC\\server\\share\\d.\\f "},
        {L"\\\\server\\share\\..\\f", L"\\\\?\\UNC\\server\\share\\f"},
        {L"\\\\?\\C:\\a/b.", L"\\\\?\\C:\\a/b."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(literalExtendedPath(c.name), c.expected) << utf8Text(c.name);
}

TEST(ExtendedLengthPath, NoPathIsNoPath) {
    EXPECT_EQ(extendedLengthPath(""), L"");
}

// Names that are not valid UTF-16 keep every unit on the way to UTF-8 and
// back (WTF-8); shown, an unpaired surrogate is U+FFFD.
TEST(Utf8Text, KeepsUnpairedSurrogates) {
    struct Case {
        std::wstring wide;
        std::string utf8;
        std::wstring shown;
    };
    const Case cases[] = {
        {L"caf\u00E9", "caf\xC3\xA9", L"caf\u00E9"},
        {L"a\xD834\xDD1E", "a\xF0\x9D\x84\x9E", L"a\xD834\xDD1E"},
        {L"a\xD800", "a\xED\xA0\x80", L"a\xFFFD"},
        {L"\xDFFFz", "\xED\xBF\xBFz", L"\xFFFDz"},
        {L"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80", L"\xFFFD\xFFFD"},
        {L"a\xFFFD", "a\xEF\xBF\xBD", L"a\xFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8Text(c.wide), c.utf8) << c.utf8;
        EXPECT_EQ(extendedLengthPath("C:\\" + c.utf8), L"\\\\?\\C:\\" + c.wide) << c.utf8;
        EXPECT_EQ(wideText(c.utf8), c.shown) << c.utf8;
    }
    // A pair written as two surrogates is no WTF-8, nor are bytes that no
    // UTF-8 holds: such a path names nothing.
    for (const char* bad :
         {"C:\\\xED\xA0\xBD\xED\xB8\x80", "C:\\\xFF", "C:\\\xC0\x80", "C:\\\xED\xA0"})
        EXPECT_EQ(extendedLengthPath(bad), L"") << bad;
}

// "é" in the ANSI code page that the test runs in.
std::string eAcuteInAnsi() {
    return GetACP() == CP_UTF8 ? "\xC3\xA9" : "\xE9";
}

TEST(Widen, TextOfTheAnsiCodePage) {
    if (GetACP() != CP_UTF8 && GetACP() != 1252)
        GTEST_SKIP() << "the cases are written for code pages 65001 and 1252, not " << GetACP();
    EXPECT_EQ(widen(""), L"");
    EXPECT_EQ(widen("C:\\data\\abc.MD5"), L"C:\\data\\abc.MD5");
    EXPECT_EQ(widen(std::string(40000, 'a')), std::wstring(40000, L'a'));
    EXPECT_EQ(widen("caf" + eAcuteInAnsi() + ".MD5"), L"caf\x00E9.MD5");
    if (GetACP() == CP_UTF8) {
        EXPECT_EQ(widen("caf\xE9.MD5"), L"") << "a byte that UTF-8 does not define";
    }
}

// The system's messages and the walk's names reach the dialog's boxes so.
TEST(AnsiText, IsUtf8InTheAnsiCodePage) {
    if (GetACP() != CP_UTF8 && GetACP() != 1252)
        GTEST_SKIP() << "the cases are written for code pages 65001 and 1252, not " << GetACP();
    EXPECT_EQ(ansiText(""), "");
    EXPECT_EQ(ansiText("Access is denied."), "Access is denied.");
    EXPECT_EQ(ansiText("caf\xC3\xA9"), "caf" + eAcuteInAnsi());
}

TEST(ShownPath, IsThePathAsUsersWriteIt) {
    if (GetACP() != CP_UTF8 && GetACP() != 1252)
        GTEST_SKIP() << "the cases are written for code pages 65001 and 1252, not " << GetACP();
    struct Case {
        std::wstring path;
        std::string shown;
    };
    const Case cases[] = {
        {L"\\\\?\\C:\\dir\\file", "C:\\dir\\file"},
        {L"\\\\?\\UNC\\server\\share\\file", "\\\\server\\share\\file"},
        {L"\\\\.\\NUL", "\\\\.\\NUL"},
        {L"\\\\?\\C:\\caf\u00E9", "C:\\caf" + eAcuteInAnsi()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownPath(c.path), c.shown) << c.shown;
}

} // namespace
} // namespace kelvane::test
