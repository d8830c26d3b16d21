// Inputs that nobody planned for, through the running program: each ends
// with a digest or with the message that names the trouble, never with a
// hang or a crash.
#include "ProcessFigures.h"
#include "ProgramFixture.h"

#include "resource.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kelvane::test {
namespace {

constexpr DWORD Watchdog = 60000;

const std::string Md5OfAbc = "900150983cd24fb0d6963f7d28e17f72";
// "0123456789" 7,000 times, from Python's hashlib.
const std::string Md5OfLongString = "f91a28da786c611817111cec85a66344";

std::string systemText(DWORD error) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = text != nullptr ? text : "";
    LocalFree(text);
    // As a message box shows it: without the line break and blanks at its end.
    while (!result.empty() &&
           (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    return result;
}

// A drive letter that names no drive here.
std::string missingDrive() {
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Z'; ++letter) {
        if ((drives & (1u << (letter - 'A'))) == 0)
            return std::string(1, letter) + ":";
    }
    return "Q:";
}

struct Outcome {
    enum Kind {
        Digest,      // the result field shows `digest`
        SystemError, // a Warning box with the system's text for one of `errors`
        Message,     // a box of this caption and text
        Refused,     // a message box, whichever, and no digest
    } kind;
    std::string digest;
    std::vector<DWORD> errors;
    std::string caption;
    std::string text;
};

Outcome digestOf(const std::string& hex) {
    return {Outcome::Digest, hex, {}, {}, {}};
}
Outcome systemError(std::vector<DWORD> errors) {
    return {Outcome::SystemError, {}, std::move(errors), {}, {}};
}
Outcome message(const std::string& caption, const std::string& text) {
    return {Outcome::Message, {}, {}, caption, text};
}
const Outcome NotAFolder = message("Warning", "Not a directory!");
const Outcome NotOnDisk = message("Warning", "Only files stored on a disk can be hashed");
const Outcome Refused{Outcome::Refused, {}, {}, {}, {}};

struct Row {
    std::string what;
    int source;
    std::string input;
    Outcome expected;
};

class UnplannedPaths : public ProgramTest {
protected:
    void SetUp() override {
        writeFile(file, "abc");
        CreateDirectoryA(folder.c_str(), nullptr);
        writeFile(folder + "\\a", "abc");
        ProgramTest::SetUp();
    }
    void TearDown() override {
        ProgramTest::TearDown();
        DeleteFileA((folder + "\\a").c_str());
        RemoveDirectoryA(folder.c_str());
        DeleteFileA(file.c_str());
    }

    void check(const Row& row) {
        SCOPED_TRACE(row.what);
        program.send(row.source); // the placeholder
        program.setText(IDC_INPUT, row.input, Watchdog);
        ASSERT_TRUE(program.text(IDC_INPUT) == row.input) << "the input field did not take it";
        program.post(IDC_CALCULATE);
        ASSERT_TRUE(program.waitForJobEnd(placeholder, Watchdog)) << "the job did not end";
        std::optional<ProgramBox> box;
        if (program.window(isMessageBox) != nullptr) {
            box.emplace();
            ASSERT_TRUE(program.closeMessageBox(*box, Watchdog));
        }
        // Answered once Calculate is over.
        ASSERT_TRUE(program.answers(Watchdog)) << "the program no longer answers";
        ASSERT_EQ(program.window(isMessageBox), nullptr) << "a second message box";
        const std::string shown = program.text(IDC_RESULT);
        const Outcome& expected = row.expected;
        if (expected.kind == Outcome::Digest) {
            EXPECT_FALSE(box) << box->caption << ": " << box->text;
            EXPECT_EQ(shown, expected.digest);
            return;
        }
        ASSERT_TRUE(box) << "no message but " << shown;
        EXPECT_EQ(shown, placeholder);
        switch (expected.kind) {
        case Outcome::SystemError: {
            EXPECT_EQ(box->caption, "Warning");
            bool known = false;
            for (DWORD error : expected.errors)
                known = known || box->text == systemText(error);
            EXPECT_TRUE(known) << box->text;
            break;
        }
        default:
            printf("REFUSED %s: %s / %s\n", row.what.c_str(), box->caption.c_str(),
                   box->text.c_str());
            break;
        }
    }

    const std::string file = temporaryDirectory() + "kelvane-paths.txt";
    const std::string folder = temporaryDirectory() + "kelvane-paths-folder";
};

TEST_F(UnplannedPaths, EndWithADigestOrAMessage) {
    const std::string longName = "C:\\" + std::string(70000, 'a');
    const std::vector<DWORD> tooLong = {ERROR_FILENAME_EXCED_RANGE, ERROR_PATH_NOT_FOUND,
                                        ERROR_FILE_NOT_FOUND, ERROR_INVALID_NAME};
    const std::vector<DWORD> notFound = {ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND};
    std::string longString;
    for (int i = 0; i < 7000; ++i)
        longString += "0123456789";
    const std::vector<Row> rows = {
        {"a string of 70,000 characters", IDC_SOURCE_STRING, longString, digestOf(Md5OfLongString)},
        {"a file path of 70,000 characters", IDC_SOURCE_FILE, longName, systemError(tooLong)},
        {"a folder path of 70,000 characters", IDC_SOURCE_DIRECTORY, longName, NotAFolder},
        // Devices: never a digest of what a device gives.
        // A program without a console cannot open CON.
        {"CON", IDC_SOURCE_FILE, "CON", Refused},
        {"NUL", IDC_SOURCE_FILE, "NUL", NotOnDisk},
        {"aux.txt", IDC_SOURCE_FILE, "aux.txt", NotOnDisk},
        // Windows drops trailing dots and blanks from a name.
        {"a name ending in a dot", IDC_SOURCE_FILE, file + ".", digestOf(Md5OfAbc)},
        {"a name ending in blanks", IDC_SOURCE_FILE, file + "  ", digestOf(Md5OfAbc)},
        {"a name ending in dots and blanks", IDC_SOURCE_FILE, file + ". .", digestOf(Md5OfAbc)},
        {"the \\\\?\\ form of a file", IDC_SOURCE_FILE, "\\\\?\\" + file, digestOf(Md5OfAbc)},
        {"the \\\\.\\ form of a file", IDC_SOURCE_FILE, "\\\\.\\" + file, digestOf(Md5OfAbc)},
        {"the \\\\?\\ form of a folder", IDC_SOURCE_DIRECTORY, "\\\\?\\" + folder,
         digestOf(Md5OfAbc)},
        {"a folder as the File source", IDC_SOURCE_FILE, folder,
         systemError({ERROR_ACCESS_DENIED})},
        {"a file as the Directory source", IDC_SOURCE_DIRECTORY, file, NotAFolder},
        {"a drive that does not exist", IDC_SOURCE_FILE, missingDrive() + "\\kelvane.txt",
         systemError(notFound)},
        {"a folder on a drive that does not exist", IDC_SOURCE_DIRECTORY, missingDrive() + "\\",
         NotAFolder},
        {"a path through a file", IDC_SOURCE_FILE, file + "\\x",
         systemError({ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY})},
        {"a path through win.ini", IDC_SOURCE_FILE, "C:\\windows\\win.ini\\x",
         systemError({ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY})},
        {"a folder path through a file", IDC_SOURCE_DIRECTORY, file + "\\x", NotAFolder},
    };
    for (const Row& row : rows) {
        check(row);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(UnplannedPaths, ASerialPortIsRefused) {
    if (underWine())
        GTEST_SKIP() << "under Wine COM1 is the machine's serial device, whose opening can wait "
                        "for a line that never comes";
    check({"COM1", IDC_SOURCE_FILE, "COM1", Refused});
}

} // namespace
} // namespace kelvane::test
