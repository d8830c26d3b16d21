#pragma once

#include "ExtendedPath.h"
#include "HashFactory.h"
#include "HashRequest.h"
#include "MessageBoxCatcher.h"
#include "TemporaryFiles.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvane::test {

// A digest that keeps what it was fed, chunk by chunk.
class RecordingHash : public Hash {
public:
    RecordingHash() : Hash("Recording", 4) {}

    std::string fed;
    std::vector<unsigned> chunks; // the length of every update

protected:
    void doUpdate(const char* data, unsigned length) override {
        fed.append(data, length);
        chunks.push_back(length);
    }
    unsigned char* doFinal() override {
        std::fill(digestBuffer.get(), digestBuffer.get() + digestSize, 0);
        return digestBuffer.get();
    }
    void doInit() override {
        fed.clear();
        chunks.clear();
    }
};

// What a test asks a job for; the factory makes RecordingHash objects unless given one.
HashRequest makeRequest(SourceKind kind, const std::string& text,
                        bool includeSubdirectories = false,
                        std::unique_ptr<IHashFactory> factory = nullptr);

struct JobOutcome {
    std::unique_ptr<Hash> hash; // null when run() returned null
    std::uint64_t totalBytes;
    std::uint64_t processedBytes;

    // What the job fed, when it completed with a RecordingHash.
    const RecordingHash* recorded() const;
};

// Runs one job as the main dialog does and checks that it leaves nothing
// behind: the worker reaped and the window table empty.
JobOutcome runJob(const HashRequest& request, HWND owner = nullptr);

// Checks the one error box that a failed job showed: no owner, on the
// job's worker thread.
void expectOneErrorBox(const MessageBoxCatcher& boxes, const std::string& text,
                       const std::string& caption = "Warning");

// While it exists, records the position of the progress bar after each
// WM_HASH_PROGRESS that a progress dialog of this thread handles; calls
// onProgress (if any) with the position the message brings just before the
// dialog handles it, while the worker waits for the reply; and notes when
// the dialog disables its Cancel button.
class ProgressWatcher {
public:
    using Action = std::function<void(HWND dialog, int position)>;
    explicit ProgressWatcher(Action onProgress = nullptr);
    ~ProgressWatcher();

    ProgressWatcher(const ProgressWatcher&) = delete;
    ProgressWatcher& operator=(const ProgressWatcher&) = delete;

    std::vector<int> positions;
    bool cancelDisabled = false; // the dialog disabled its Cancel button: it took the command

private:
    static LRESULT CALLBACK beforeProc(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK afterProc(int code, WPARAM wParam, LPARAM lParam);

    Action onProgress;
    HHOOK before;
    HHOOK after;
};

// 0 to 100: what the bar shows when every chunk is less than 1 % of the source.
std::vector<int> everyPosition();

// The lengths of the updates that a string or file of length bytes reaches
// its digest in: ChunkSize each, but the last, which holds the rest.
std::vector<unsigned> expectedChunks(std::size_t length);

// Presses the dialog's Cancel button as a click does.
void clickCancel(HWND dialog);

// Deterministic bytes of every value, different for different seeds.
std::string patternBytes(std::size_t length, unsigned seed = 1);

// The directory that the test run's setup filled with what only the Unix side
// can make (names that differ only in case, symbolic links); empty when the
// test runs without that setup.
std::string unixMadeTrees();

} // namespace kelvane::test
