#include "Win32Console.h"

#include "Console.h"
#include "SystemError.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvane::cli {
namespace {

std::string errorWritten;
int outputWrites = 0;

// Standard output on a full disk; standard error kept for the test.
BOOL WINAPI writeToFullDisk(HANDLE handle, LPCVOID data, DWORD size, LPDWORD written,
                            LPOVERLAPPED) {
    if (handle == GetStdHandle(STD_OUTPUT_HANDLE)) {
        ++outputWrites;
        *written = 0;
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    errorWritten.append(static_cast<const char*>(data), size);
    *written = size;
    return TRUE;
}

class Win32Console : public testing::Test {
protected:
    void SetUp() override {
        DWORD mode;
        if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
            GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode))
            GTEST_SKIP() << "a console is written with WriteConsoleW, not through the seam";
        saved = writeFileCall;
        writeFileCall = writeToFullDisk;
        errorWritten.clear();
        outputWrites = 0;
    }
    void TearDown() override {
        if (saved)
            writeFileCall = saved;
    }

    WriteFileCall saved = nullptr;
};

TEST_F(Win32Console, AFailedWriteOfTheOutputIsSaidWithTheSystemsText) {
    Console console(platformStreams());
    console.writeOutput("ba7816bf  f\n");
    EXPECT_FALSE(console.flush());
    console.writeOutput("more\n");
    EXPECT_FALSE(console.flush());
    EXPECT_EQ(outputWrites, 1);
    const std::string text = platform::systemErrorText(ERROR_DISK_FULL);
    EXPECT_EQ(text.rfind("error ", 0), std::string::npos) << text;
    EXPECT_EQ(errorWritten, "kelvane-sum: write error: " + text + "\n");
}

} // namespace
} // namespace kelvane::cli
