// Names that Windows holds and UTF-16 does not define (an unpaired
// surrogate), which Wine cannot make: listed through the listing's seam and
// read from real files in their place, by kelvane-sum run in this process.
#include "AlgorithmTable.h"
#include "Console.h"
#include "InjectedListing.h"
#include "Options.h"
#include "Sum.h"
#include "TemporaryFiles.h"
#include "Win32Console.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace kelvane::cli {
namespace {

std::string outputWritten;

BOOL WINAPI recordOutput(HANDLE handle, LPCVOID data, DWORD size, LPDWORD written,
                         LPOVERLAPPED overlapped) {
    if (handle != GetStdHandle(STD_OUTPUT_HANDLE))
        return WriteFile(handle, data, size, written, overlapped);
    outputWritten.append(static_cast<const char*>(data), size);
    *written = size;
    return TRUE;
}

// A folder "tree" in the current directory that holds "a" with U+D800 alone
// after it and "a" with U+FFFD in its place.
class SurrogateNames : public testing::Test {
protected:
    void SetUp() override {
        DWORD mode;
        if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
            GTEST_SKIP() << "a console is written with WriteConsoleW, not through the seam";
        registerAlgorithms();
        saved = writeFileCall;
        writeFileCall = recordOutput;
        GetCurrentDirectoryW(MAX_PATH, previousDirectory);
        folder.makeDirectory("tree");
        SetCurrentDirectoryW(test::longPath(folder.path()).c_str());
    }
    void TearDown() override {
        if (!saved)
            return;
        writeFileCall = saved;
        SetCurrentDirectoryW(previousDirectory);
    }

    // kelvane-sum with arguments: its exit code, its output in outputWritten.
    static int kelvaneSum(std::vector<std::string> arguments) {
        outputWritten.clear();
        arguments.insert(arguments.begin(), "kelvane-sum");
        Options options;
        int code = parseOptions(arguments, options);
        if (code < 0)
            code = run(options);
        EXPECT_TRUE(flushOutput());
        return code;
    }

    const test::TempDirectory folder;
    const std::wstring lone = test::longPath(folder.make("lone", "lone surrogate"));
    const std::wstring replacement =
        test::longPath(folder.make("replacement", "replacement character"));
    const test::InjectedListing listing{{{L"a\xD800", FILE_ATTRIBUTE_ARCHIVE, 0, ERROR_SUCCESS},
                                         {L"a\xFFFD", FILE_ATTRIBUTE_ARCHIVE, 0, ERROR_SUCCESS}}};
    const test::OpenedInstead files{{{L"a\xD800", lone}, {L"a\xFFFD", replacement}}};
    WriteFileCall saved = nullptr;
    wchar_t previousDirectory[MAX_PATH] = L"";
};

// Ordered by their bytes (EF BF BD before ED A0 80), each read once: the
// digest of tests/oracle/folder_oracle.py over a tree of these names in
// those bytes, folder_digests(tree, False)["sha256"].
TEST_F(SurrogateNames, EachIsReadOnceInTheOrderOfItsBytes) {
    EXPECT_EQ(kelvaneSum({"--directory", "tree"}), 0);
    EXPECT_EQ(outputWritten, "SHA256-DIR (tree) = "
                             "aeff9d119e1b920ae38ac751d1c02f416b04ef40d03cdedc332340df7a896853\n");
}

// The listing names the surrogate by its escape, and checking the listing
// opens the same files again.
TEST_F(SurrogateNames, AListingOfThemChecks) {
    ASSERT_EQ(kelvaneSum({"-r", "tree"}), 0);
    const std::string listed = outputWritten;
    EXPECT_EQ(
        listed,
        "e9a03447f0a55982f090ff0f216d5b4850840a38c2905ea56e2e60fa3c43c83f  tree/a\xEF\xBF\xBD\n"
        "\\ac52f4bf97f6911ce0ffb0e1360bfbb46889ed9242a1869e8ef1c5a359f01eb4  tree/a\\uD800\n");
    folder.make("sums", listed);
    EXPECT_EQ(kelvaneSum({"--check", "sums"}), 0);
    EXPECT_EQ(outputWritten, "tree/a\xEF\xBF\xBD: OK\ntree/a\xED\xA0\x80: OK\n");
}

} // namespace
} // namespace kelvane::cli
