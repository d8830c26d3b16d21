#include "LongPath.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace kelvane::test {
namespace {

std::wstring currentDirectory() {
    std::wstring directory(GetCurrentDirectoryW(0, nullptr), L'\0');
    directory.resize(GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data()));
    return directory;
}

TEST(ExtendedLengthPath, FullPathsBehindThePrefixOfTheirKind) {
    const std::wstring deep = L"C:\\" + std::wstring(300, L'd') + L"\\f.MD5";
    struct Case {
        std::wstring path;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"C:\\data\\abc.MD5", L"\\\\?\\C:\\data\\abc.MD5"},
        {L"C:/data/./old/../abc.MD5", L"\\\\?\\C:\\data\\abc.MD5"},
        {L"\\\\server\\share\\abc.MD5", L"\\\\?\\UNC\\server\\share\\abc.MD5"},
        {L"//server/share/sub/../abc.MD5", L"\\\\?\\UNC\\server\\share\\abc.MD5"},
        {L"abc.MD5", L"\\\\?\\" + currentDirectory() + L"\\abc.MD5"},
        // Already past the parsing that would drop the dots or turn the slash.
        {L"\\\\?\\C:\\data\\..\\a/b.", L"\\\\?\\C:\\data\\..\\a/b."},
        {L"\\\\?\\UNC\\server\\share\\abc.MD5", L"\\\\?\\UNC\\server\\share\\abc.MD5"},
        {L"\\\\.\\pipe\\kelvane", L"\\\\.\\pipe\\kelvane"},
        {L"NUL", L"\\\\.\\NUL"},
        {L"\\\\?\\" + deep, L"\\\\?\\" + deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(extendedLengthPath(c.path), c.expected);
    }
}

TEST(ExtendedLengthPath, NoPathIsNoPath) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(extendedLengthPath(L""), L"");
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(Widen, TextOfTheAnsiCodePage) {
    EXPECT_EQ(widen(""), L"");
    EXPECT_EQ(widen("C:\\data\\abc.MD5"), L"C:\\data\\abc.MD5");
    EXPECT_EQ(widen(std::string(40000, 'a')), std::wstring(40000, L'a'));
    if (GetACP() != CP_UTF8)
        GTEST_SKIP() << "the UTF-8 cases need the UTF-8 code page, not " << GetACP();
    EXPECT_EQ(widen("caf\xC3\xA9.MD5"), L"caf\x00E9.MD5");
    EXPECT_EQ(widen("caf\xE9.MD5"), L"") << "a byte that UTF-8 does not define";
}

} // namespace
} // namespace kelvane::test
