// String and file jobs in real progress dialogs: what reaches the digest, the
// progress the dialog shows, cancellation, and the failures the user is told of.
#include "FailingStarts.h"
#include "HoldFile.h"
#include "JobTesting.h"
#include "MessageBoxCatcher.h"
#include "SystemMessage.h"

#include "FeedLimits.h"
#include "FileCalls.h"
#include "HashThread.h"
#include "ProgressDialog.h"
#include "UiHelpers.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <thread>

namespace kelvane::test {
namespace {

struct FeedCase {
    SourceKind kind;
    std::size_t length;
    std::vector<int> positions; // the bar after each progress message
};

void PrintTo(const FeedCase& c, std::ostream* out) {
    *out << (c.kind == SourceString ? "string of " : "file of ") << c.length << " bytes";
}

// While it exists, the process runs on one processor only, where the
// job's reading thread and its worker take turns.
class OneProcessor {
public:
    OneProcessor() {
        EXPECT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &previous, &system));
        EXPECT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), 1));
    }
    ~OneProcessor() { SetProcessAffinityMask(GetCurrentProcess(), previous); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    DWORD_PTR previous = 0;
    DWORD_PTR system = 0;
};

// Every byte in order, in chunks of full size but the last; one progress
// message at the start and one per step of the bar, never one per chunk.
void expectFedInChunks(const FeedCase& param) {
    TempDirectory temp;
    const std::string content = patternBytes(param.length);
    const std::string text =
        param.kind == SourceString ? content : temp.make("source.bin", content);

    MessageBoxCatcher boxes;
    ProgressWatcher watcher;
    JobOutcome outcome = runJob(makeRequest(param.kind, text));

    ASSERT_NE(outcome.recorded(), nullptr);
    EXPECT_TRUE(outcome.recorded()->fed == content);
    EXPECT_EQ(outcome.recorded()->chunks, expectedChunks(param.length));
    EXPECT_EQ(outcome.totalBytes, param.length);
    EXPECT_EQ(outcome.processedBytes, param.length);
    EXPECT_EQ(watcher.positions, param.positions);
    EXPECT_TRUE(boxes.caught().empty());
}

class Feeding : public testing::TestWithParam<FeedCase> {};

TEST_P(Feeding, ChunksAndProgress) {
    expectFedInChunks(GetParam());
}

// The reading thread and the worker take turns on one processor here.
class FeedingOnOneProcessor : public testing::TestWithParam<FeedCase> {};

TEST_P(FeedingOnOneProcessor, ChunksAndProgress) {
    OneProcessor oneProcessor;
    expectFedInChunks(GetParam());
}

const FeedCase feedCases[] = {
    FeedCase{SourceString, 0, {0}}, FeedCase{SourceString, 1, {0, 100}},
    FeedCase{SourceString, 4096, {0, 100}}, FeedCase{SourceString, 4097, {0, 99, 100}},
    FeedCase{SourceString, 3 * 4096, {0, 33, 66, 100}},
    FeedCase{SourceString, 3 * 4096 + 5, {0, 33, 66, 99, 100}}, FeedCase{SourceFile, 0, {0}},
    FeedCase{SourceFile, 4095, {0, 100}}, FeedCase{SourceFile, 4096, {0, 100}},
    FeedCase{SourceFile, 4097, {0, 99, 100}},
    // More than one read block, more than is read ahead, and a block
    // that is not a whole number of chunks: chunks still start at
    // multiples of 4096 in the file.
    FeedCase{SourceFile, feed::HeadBytesAhead + 1, everyPosition()},
    FeedCase{SourceFile, 4 * feed::BlockSize + 5000, everyPosition()},
    FeedCase{SourceFile, 10 << 20, everyPosition()}};

std::string feedCaseName(const testing::TestParamInfo<FeedCase>& info) {
    return std::string(info.param.kind == SourceString ? "String" : "File") +
           std::to_string(info.param.length);
}

INSTANTIATE_TEST_SUITE_P(Sources, Feeding, testing::ValuesIn(feedCases), feedCaseName);
INSTANTIATE_TEST_SUITE_P(Sources, FeedingOnOneProcessor, testing::ValuesIn(feedCases),
                         feedCaseName);

TEST(HashJob, UnknownSourceKindFeedsNothingAndCompletes) {
    JobOutcome outcome = runJob(makeRequest(0, "ignored"));
    ASSERT_NE(outcome.recorded(), nullptr);
    EXPECT_TRUE(outcome.recorded()->chunks.empty());
}

// A file of 400 chunks: the bar moves every 4 chunks.
constexpr std::size_t FourHundredChunks = 400 * 4096;

TEST(HashJob, ProgressDialogIsTheRealOneOwnedByTheOwner) {
    TempDirectory temp;
    const std::string path = temp.make("source.bin", patternBytes(FourHundredChunks));
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    bool checked = false;
    ProgressWatcher watcher([&](HWND dialog, int position) {
        if (position != 50)
            return;
        checked = true;
        EXPECT_EQ(windowText(dialog), "Hashing...");
        EXPECT_EQ(windowText(GetDlgItem(dialog, IDCANCEL)), "Cancel");
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
        EXPECT_FALSE(IsWindowEnabled(owner)); // modal over it
        EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_GETRANGE, FALSE, 0), 100);
    });
    JobOutcome outcome = runJob(makeRequest(SourceFile, path), owner);
    EXPECT_NE(outcome.hash, nullptr);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST(HashJob, CancelMidFileStopsAfterTheChunkBeingFedAndClosesTheFile) {
    TempDirectory temp;
    const std::string path = temp.make("source.bin", patternBytes(FourHundredChunks));
    ProgressWatcher watcher([](HWND dialog, int position) {
        if (position != 1)
            return;
        clickCancel(dialog);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)));
        // A second press finds the button disabled and changes nothing.
        clickCancel(dialog);
    });
    JobOutcome outcome = runJob(makeRequest(SourceFile, path));

    EXPECT_EQ(outcome.hash, nullptr);
    EXPECT_EQ(outcome.processedBytes, 4u * 4096); // the worker waited in the message for 1%
    EXPECT_EQ(watcher.positions, (std::vector<int>{0, 1}));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << "the job left the file open";
    CloseHandle(file);
}

TEST(HashJob, CancelAfterTheLastChunkStillCompletes) {
    const std::string text = patternBytes(3 * 4096);
    ProgressWatcher watcher([](HWND dialog, int position) {
        if (position == 100)
            clickCancel(dialog);
    });
    JobOutcome outcome = runJob(makeRequest(SourceString, text));
    ASSERT_NE(outcome.recorded(), nullptr);
    EXPECT_TRUE(outcome.recorded()->fed == text);
}

struct CancelGesture {
    const char* name;
    void (*perform)(HWND dialog);
};

void PrintTo(const CancelGesture& gesture, std::ostream* out) {
    *out << gesture.name;
}

class CancelGestures : public testing::TestWithParam<CancelGesture> {};

// Handles what has been posted to this thread as the dialog's modal loop does.
void handlePosted(HWND dialog) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

// The dialog manager turns Escape and the close box into the Cancel command
// through the dialog's message loop; here the loop runs while the worker
// waits in its message for 1 %, so the job stops right after it.
TEST_P(CancelGestures, CancelTheJob) {
    TempDirectory temp;
    const std::string path = temp.make("source.bin", patternBytes(FourHundredChunks));
    const CancelGesture gesture = GetParam();
    ProgressWatcher watcher([gesture](HWND dialog, int position) {
        if (position != 1)
            return;
        gesture.perform(dialog);
        handlePosted(dialog);
    });
    JobOutcome outcome = runJob(makeRequest(SourceFile, path));
    EXPECT_EQ(outcome.hash, nullptr);
    EXPECT_TRUE(watcher.cancelDisabled);
    EXPECT_EQ(outcome.processedBytes, 4u * 4096);
    EXPECT_EQ(watcher.positions, (std::vector<int>{0, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, CancelGestures,
    testing::Values(
        CancelGesture{"EscapeKey",
                      [](HWND dialog) { PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0); }},
        CancelGesture{"CloseBox",
                      [](HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        CancelGesture{
            "ButtonClick",
            [](HWND dialog) { PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0); }}),
    [](const testing::TestParamInfo<CancelGesture>& info) { return info.param.name; });

TEST(HashJob, FileIsHashedOverItsSizeAtOpening) {
    TempDirectory temp;
    const std::string content = patternBytes(FourHundredChunks);
    const std::string path = temp.make("source.bin", content);
    ProgressWatcher watcher([&](HWND, int position) {
        if (position != 1)
            return;
        HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, "more", 4, &written, nullptr));
        CloseHandle(file);
    });
    JobOutcome outcome = runJob(makeRequest(SourceFile, path));
    ASSERT_NE(outcome.recorded(), nullptr);
    EXPECT_TRUE(outcome.recorded()->fed == content);
}

TEST(HashJob, FileThatOthersHoldOpenForWritingIsHashed) {
    TempDirectory temp;
    const std::string content = patternBytes(5000);
    const std::string path = temp.make("source.bin", content);
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    JobOutcome outcome = runJob(makeRequest(SourceFile, path));
    CloseHandle(writer);
    ASSERT_NE(outcome.recorded(), nullptr);
    EXPECT_TRUE(outcome.recorded()->fed == content);
}

TEST(HashJobFailure, MissingFile) {
    TempDirectory temp;
    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceFile, temp.path() + "\\missing.bin"));
    EXPECT_EQ(outcome.hash, nullptr);
    expectOneErrorBox(boxes, systemMessage(ERROR_FILE_NOT_FOUND));
}

TEST(HashJobFailure, FileThatAnotherProcessHoldsWithoutReadSharing) {
    TempDirectory temp;
    const std::string path = temp.make("locked.bin", "locked");
    FileHolder holder(path);
    ASSERT_TRUE(holder.holding());
    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceFile, path));
    EXPECT_EQ(outcome.hash, nullptr);
    expectOneErrorBox(boxes, systemMessage(ERROR_SHARING_VIOLATION));
}

void expectShrinkingFileFails() {
    // While the first block is fed, the file may be read that far ahead.
    TempDirectory temp;
    const std::string path =
        temp.make("shrinking.bin", patternBytes(feed::HeadBytesAhead + 2 * feed::BlockSize));
    ProgressWatcher watcher([&](HWND, int position) {
        if (position != 1)
            return;
        // Leaves the next block after those a few bytes that are no whole chunk, then nothing.
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER end;
        end.QuadPart = feed::HeadBytesAhead + 100;
        EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
        EXPECT_TRUE(SetEndOfFile(file));
        CloseHandle(file);
    });
    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceFile, path));
    EXPECT_EQ(outcome.hash, nullptr);
    EXPECT_EQ(outcome.processedBytes, feed::HeadBytesAhead);
    expectOneErrorBox(boxes, "The file could not be read to its end");
}

TEST(HashJobFailure, FileThatShrinksWhileItIsRead) {
    expectShrinkingFileFails();
}

TEST(HashJobFailure, FileThatShrinksWhileItIsReadOnOneProcessor) {
    OneProcessor oneProcessor;
    expectShrinkingFileFails();
}

// A factory whose digest objects cannot be made, as when memory is exhausted.
class NoDigestFactory : public IHashFactory {
public:
    Hash* create() const override { return nullptr; }
    IHashFactory* clone() const override { return new NoDigestFactory; }
    bool sameKind(const IHashFactory& other) const override {
        return dynamic_cast<const NoDigestFactory*>(&other) != nullptr;
    }
};

TEST(HashJobFailure, DigestObjectThatCannotBeMade) {
    const std::string text = patternBytes(3 * 4096);
    MessageBoxCatcher boxes;
    ProgressWatcher watcher;
    JobOutcome outcome =
        runJob(makeRequest(SourceString, text, false, std::make_unique<NoDigestFactory>()));
    EXPECT_EQ(outcome.hash, nullptr);
    EXPECT_EQ(outcome.processedBytes, 0u);
    EXPECT_TRUE(watcher.positions.empty());
    expectOneErrorBox(boxes, systemMessage(ERROR_NOT_ENOUGH_MEMORY));
}

// While it exists, no worker thread can be created; the failed call sets
// `error` as the last error, or leaves it alone when `error` is 0.
class NoWorkerThread {
public:
    explicit NoWorkerThread(DWORD error) : previous(beginThread) {
        failure = error;
        beginThread = &NoWorkerThread::begin;
    }
    ~NoWorkerThread() { beginThread = previous; }
    NoWorkerThread(const NoWorkerThread&) = delete;
    NoWorkerThread& operator=(const NoWorkerThread&) = delete;

private:
    static std::uintptr_t __cdecl begin(void*, unsigned, unsigned(__stdcall*)(void*), void*,
                                        unsigned, unsigned*) {
        if (failure != 0)
            SetLastError(failure);
        return 0;
    }
    static inline DWORD failure = 0;
    BeginThreadFunction previous;
};

// No progress dialog: the box, on the user-interface thread, says why.
TEST(HashJobFailure, WorkerThatCannotBeCreated) {
    struct Case {
        const char* what;
        DWORD error; // the last error the failed call sets
        DWORD told;
    };
    const Case cases[] = {
        {"the call's own reason", ERROR_NOT_ENOUGH_QUOTA, ERROR_NOT_ENOUGH_QUOTA},
        // A failure in the run time's own allocation sets no last error.
        {"no reason given", 0, ERROR_NOT_ENOUGH_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoWorkerThread noWorker(c.error);
        MessageBoxCatcher boxes;
        ProgressWatcher watcher;
        HashThread job(nullptr, makeRequest(SourceString, "abc"));
        SetLastError(ERROR_ACCESS_DENIED); // left over from an earlier call
        EXPECT_EQ(job.run(), nullptr);
        EXPECT_EQ(job.thread, nullptr);
        EXPECT_EQ(job.dialog, nullptr);
        EXPECT_TRUE(watcher.positions.empty());
        EXPECT_TRUE(progressWindows().empty());
        const std::vector<CaughtBox> caught = boxes.caught();
        ASSERT_EQ(caught.size(), 1u);
        EXPECT_EQ(caught[0].caption, "Warning");
        EXPECT_EQ(caught[0].text, systemMessage(c.told));
        EXPECT_EQ(caught[0].owner, nullptr);
        EXPECT_EQ(caught[0].threadId, GetCurrentThreadId());
    }
}

// A thread that reads ahead and cannot start fails the job with a box, as
// a worker that cannot be created does; nothing escapes the worker.
TEST(HashJobFailure, ReadingThreadThatCannotStart) {
    TempDirectory temp;
    const std::string file = temp.make("tree\\a", patternBytes(5000));
    for (const HashRequest& request :
         {makeRequest(SourceFile, file), makeRequest(SourceDirectory, temp.path() + "\\tree")}) {
        const feed::FailingStarts failing(1);
        MessageBoxCatcher boxes;
        JobOutcome outcome = runJob(request);
        EXPECT_EQ(outcome.hash, nullptr);
        expectOneErrorBox(boxes, systemMessage(ERROR_NOT_ENOUGH_MEMORY));
    }
}

// While it exists, every read from beyond a file's first block fails with
// error: a data error as a damaged disk gives it, or the end of the file as
// a file cut short gives it.
class DamagedAfterFirstBlock {
public:
    explicit DamagedAfterFirstBlock(DWORD error) : previous(platform::readFileCall) {
        failure = error;
        platform::readFileCall = &DamagedAfterFirstBlock::read;
    }
    ~DamagedAfterFirstBlock() { platform::readFileCall = previous; }
    DamagedAfterFirstBlock(const DamagedAfterFirstBlock&) = delete;
    DamagedAfterFirstBlock& operator=(const DamagedAfterFirstBlock&) = delete;

private:
    static BOOL WINAPI read(HANDLE file, LPVOID buffer, DWORD length, LPDWORD got,
                            LPOVERLAPPED overlapped) {
        LARGE_INTEGER position{};
        SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT);
        if (position.QuadPart >= static_cast<LONGLONG>(feed::BlockSize)) {
            *got = 0;
            SetLastError(failure);
            return FALSE;
        }
        return ReadFile(file, buffer, length, got, overlapped);
    }
    static DWORD failure;
    platform::ReadFileFunction previous;
};

DWORD DamagedAfterFirstBlock::failure = ERROR_SUCCESS;

// The first block is fed; the failed read of the next ends the job with its
// reason, and a file that ends before its size is never taken as complete.
TEST(HashJobFailure, ReadErrorBeforeTheEnd) {
    TempDirectory temp;
    const std::string path = temp.make("damaged.bin", patternBytes(3 * feed::BlockSize));
    const struct {
        DWORD error;
        std::string text;
    } cases[] = {{ERROR_CRC, systemMessage(ERROR_CRC)},
                 {ERROR_HANDLE_EOF, "The file could not be read to its end"}};
    for (const auto& c : cases) {
        for (const bool oneOnly : {false, true}) {
            SCOPED_TRACE(c.text + (oneOnly ? ", one processor" : ", every processor"));
            std::unique_ptr<OneProcessor> oneProcessor(oneOnly ? new OneProcessor : nullptr);
            DamagedAfterFirstBlock damaged(c.error);
            MessageBoxCatcher boxes;
            JobOutcome outcome = runJob(makeRequest(SourceFile, path));
            EXPECT_EQ(outcome.hash, nullptr);
            EXPECT_EQ(outcome.processedBytes, feed::BlockSize);
            expectOneErrorBox(boxes, c.text);
        }
    }
}

// A named pipe of this process that a client can open and never read from:
// a thread serves it and writes nothing. Should a read wait on it all the
// same, the thread ends the connection after a watchdog's time, so that the
// read fails instead of waiting for ever.
class ServedPipe {
public:
    ServedPipe()
        : name("\\\\.\\pipe\\kelvane-job-test-" + std::to_string(GetCurrentProcessId())),
          pipe(CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                ChunkSize, ChunkSize, 0, nullptr)),
          ending(CreateEventA(nullptr, TRUE, FALSE, nullptr)), server([this] {
              WaitForSingleObject(ending, WatchdogMilliseconds);
              DisconnectNamedPipe(pipe);
          }) {
        EXPECT_NE(pipe, INVALID_HANDLE_VALUE);
    }
    ~ServedPipe() {
        SetEvent(ending);
        server.join();
        CloseHandle(ending);
        CloseHandle(pipe);
    }
    ServedPipe(const ServedPipe&) = delete;
    ServedPipe& operator=(const ServedPipe&) = delete;

    const std::string& path() const { return name; }

private:
    static constexpr DWORD WatchdogMilliseconds = 60000;
    std::string name;
    HANDLE pipe;
    HANDLE ending;
    std::thread server;
};

// While it exists, this process has a console whose input "CON" opens. A test
// program that Wine starts without a terminal has a console that it cannot
// open, so it is given a new one.
class OpenableConsole {
public:
    OpenableConsole() {
        HANDLE input = CreateFileA("CONIN$", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
        if (input != INVALID_HANDLE_VALUE) {
            CloseHandle(input);
            return;
        }
        FreeConsole();
        made = AllocConsole() != FALSE;
        EXPECT_TRUE(made);
    }
    ~OpenableConsole() {
        if (made)
            FreeConsole();
    }
    OpenableConsole(const OpenableConsole&) = delete;
    OpenableConsole& operator=(const OpenableConsole&) = delete;

private:
    bool made = false;
};

// Devices and pipes open like files, but a read from them can wait beyond a
// Cancel's reach: the job fails before it reads.
TEST(HashJobFailure, PathsOfNoFileOnADisk) {
    ServedPipe pipe;
    OpenableConsole console;
    for (const std::string& path :
         {std::string("NUL"), std::string("\\\\.\\NUL"), std::string("CON"), pipe.path()}) {
        SCOPED_TRACE(path);
        MessageBoxCatcher boxes;
        JobOutcome outcome = runJob(makeRequest(SourceFile, path));
        EXPECT_EQ(outcome.hash, nullptr);
        EXPECT_EQ(outcome.processedBytes, 0u);
        expectOneErrorBox(boxes, "Only files stored on a disk can be hashed");
    }
}

TEST(HashJobFailure, ItalianPathOfNoFileOnADisk) {
    MessageBoxCatcher boxes;
    JobOutcome outcome = runJob(makeRequest(SourceFile, "NUL"));
    EXPECT_EQ(outcome.hash, nullptr);
    expectOneErrorBox(boxes, "Si può calcolare l'hash solo di file su disco", "Attenzione");
}

// However the path is typed, and however long it is, the file is found.
TEST(HashJob, TypedFilePaths) {
    TempDirectory temp;
    const std::string folder(100, 'f');
    const std::string content = patternBytes(5000);
    const std::string relative = folder + "\\" + folder + "\\" + folder + "\\source.bin";
    const std::string path = temp.make(relative, content);
    ASSERT_GT(path.size(), static_cast<std::size_t>(MAX_PATH));
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    struct Case {
        const char* what;
        std::string typed;
    };
    const Case cases[] = {
        {"longer than MAX_PATH", path},
        {"with forward slashes", slashed},
        {"through . and ..", temp.path() + "\\" + folder + "\\.\\..\\" + folder + "\\" + folder +
                                 "\\" + folder + "\\source.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBoxCatcher boxes;
        JobOutcome outcome = runJob(makeRequest(SourceFile, c.typed));
        ASSERT_NE(outcome.recorded(), nullptr);
        EXPECT_TRUE(outcome.recorded()->fed == content);
        EXPECT_EQ(outcome.totalBytes, content.size());
        EXPECT_TRUE(boxes.caught().empty());
    }
}

TEST(HashJobFailure, DialogThatCannotBeShownReleasesTheWorker) {
    // A window that no longer exists makes the dialog call fail; it then
    // returns 0, the code of a complete job.
    HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
    DestroyWindow(gone);
    TempDirectory temp;
    MessageBoxCatcher boxes;
    ProgressWatcher watcher;
    HashThread job(gone, makeRequest(SourceFile, temp.path() + "\\missing.bin"));

    EXPECT_EQ(job.run(), nullptr);

    EXPECT_EQ(job.thread, nullptr);
    EXPECT_EQ(job.result, nullptr);
    EXPECT_TRUE(progressWindows().empty());
    EXPECT_TRUE(watcher.positions.empty());
    // The released worker, waited for, did not even try the file.
    EXPECT_TRUE(boxes.caught().empty());
}

} // namespace
} // namespace kelvane::test
