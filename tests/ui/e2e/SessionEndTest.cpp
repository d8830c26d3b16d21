// The end of a session, or a close, while a job reads a file: the program
// cancels the job, waits for its worker and ends as after any normal run.
#include "ProgramDriver.h"

#include "resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <ostream>
#include <vector>

namespace kelvane::test {
namespace {

constexpr UINT SendTimeout = 60000;

// A file of zeros long enough that its job runs for seconds: sparse, so it
// costs no disk.
class LongFile {
public:
    LongFile() {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER size;
        size.QuadPart = LONGLONG{2} << 30;
        SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
        CloseHandle(file);
    }
    ~LongFile() { DeleteFileA(path.c_str()); }
    LongFile(const LongFile&) = delete;
    LongFile& operator=(const LongFile&) = delete;

    // Nobody has it open: it opens without sharing.
    bool unused() const {
        HANDLE file =
            CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
        return true;
    }

    const std::string path = temporaryDirectory() + "kelvane-session-end.bin";
};

struct Ending {
    const char* what;
    // Messages sent to the main dialog one after the other, with the reply expected.
    struct Step {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT reply;
    };
    std::vector<Step> steps;
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.what;
}

class SessionEnd : public testing::TestWithParam<Ending> {};

TEST_P(SessionEnd, CancelsTheJobWaitsForItsWorkerAndExitsWithZero) {
    LongFile file;
    Program program;
    ASSERT_NE(program.waitForMainDialog(), nullptr);
    program.send(IDM_RIPEMD160); // the slowest digest: the longest job
    program.setText(IDC_INPUT, file.path);
    program.post(IDC_CALCULATE);
    // Reading for sure: the bar has moved.
    ASSERT_TRUE(waitUntil(
        [&] {
            HWND progress = program.progressDialog();
            return progress != nullptr &&
                   SendMessageA(GetDlgItem(progress, IDC_PROGRESS), PBM_GETPOS, 0, 0) > 0;
        },
        60000))
        << "the job did not start";
    ASSERT_FALSE(file.unused());

    for (const Ending::Step& step : GetParam().steps) {
        DWORD_PTR reply = 0;
        ASSERT_NE(SendMessageTimeoutA(program.dialog, step.message, step.wParam, step.lParam,
                                      SMTO_NORMAL, SendTimeout, &reply),
                  0)
            << "message " << step.message << " was not answered";
        EXPECT_EQ(static_cast<LRESULT>(reply), step.reply) << "message " << step.message;
    }
    // Once the last message is answered, no thread of the program reads the file.
    EXPECT_TRUE(file.unused());
    EXPECT_EQ(program.waitForExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(WhileAJobRuns, SessionEnd,
                         testing::Values(Ending{"Close", {{WM_CLOSE, 0, 0, 0}}},
                                         Ending{"Logoff",
                                                {{WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, TRUE},
                                                 {WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, 0}}}),
                         [](const testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.what);
                         });

// Windows tells the user that a program prevents the end of the session once
// it has taken about 5 s to answer; a worker that waits for the user to close
// its error box must not hold the program that long.
TEST(SessionEndWithAnErrorBox, IsAnsweredBeforeWindowsComplains) {
    Program program;
    ASSERT_NE(program.waitForMainDialog(), nullptr);
    program.setText(IDC_INPUT, temporaryDirectory() + "kelvane-no-such-file");
    program.post(IDC_CALCULATE);
    ASSERT_TRUE(waitUntil([&] { return program.window(isMessageBox) != nullptr; }, 30000))
        << "no error box about the missing file";
    ASSERT_NE(program.progressDialog(), nullptr);
    DWORD_PTR reply = 0;
    ASSERT_NE(SendMessageTimeoutA(program.dialog, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                  SMTO_NORMAL, SendTimeout, &reply),
              0);
    EXPECT_EQ(reply, static_cast<DWORD_PTR>(TRUE));
    EXPECT_NE(SendMessageTimeoutA(program.dialog, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                                  SMTO_NORMAL, 5000, &reply),
              0)
        << "the end of the session waited for the error box";
}

} // namespace
} // namespace kelvane::test
