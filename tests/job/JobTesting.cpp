#include "JobTesting.h"

#include "HashThread.h"
#include "ProgressDialog.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <numeric>

namespace kelvane::test {

HashRequest makeRequest(SourceKind kind, const std::string& text, bool includeSubdirectories,
                        std::unique_ptr<IHashFactory> factory) {
    HashRequest request;
    request.factory = factory ? std::move(factory) : std::make_unique<HashFactory<RecordingHash>>();
    request.kind = kind;
    request.text = text;
    request.includeSubdirectories = includeSubdirectories;
    return request;
}

const RecordingHash* JobOutcome::recorded() const {
    return dynamic_cast<const RecordingHash*>(hash.get());
}

JobOutcome runJob(const HashRequest& request, HWND owner) {
    HashThread job(owner, request);
    JobOutcome outcome;
    outcome.hash.reset(job.run());
    outcome.totalBytes = job.totalBytes;
    outcome.processedBytes = job.processedBytes;
    EXPECT_EQ(job.thread, nullptr);
    EXPECT_TRUE(progressWindows().empty());
    return outcome;
}

void expectOneErrorBox(const MessageBoxCatcher& boxes, const std::string& text,
                       const std::string& caption) {
    const std::vector<CaughtBox> caught = boxes.caught();
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0].caption, caption);
    EXPECT_EQ(caught[0].text, text);
    EXPECT_EQ(caught[0].owner, nullptr);
    EXPECT_NE(caught[0].threadId, GetCurrentThreadId());
}

namespace {
ProgressWatcher* activeWatcher = nullptr;
} // namespace

ProgressWatcher::ProgressWatcher(Action onProgress)
    : onProgress(std::move(onProgress)),
      before(SetWindowsHookExA(WH_CALLWNDPROC, beforeProc, nullptr, GetCurrentThreadId())),
      after(SetWindowsHookExA(WH_CALLWNDPROCRET, afterProc, nullptr, GetCurrentThreadId())) {
    EXPECT_NE(before, nullptr);
    EXPECT_NE(after, nullptr);
    activeWatcher = this;
}

ProgressWatcher::~ProgressWatcher() {
    activeWatcher = nullptr;
    UnhookWindowsHookEx(after);
    UnhookWindowsHookEx(before);
}

// Before the dialog handles the message, so the worker still waits for the reply.
LRESULT CALLBACK ProgressWatcher::beforeProc(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && activeWatcher && activeWatcher->onProgress &&
        sent->message == WM_HASH_PROGRESS) {
        const auto found = progressWindows().find(sent->hwnd);
        if (found != progressWindows().end())
            activeWatcher->onProgress(sent->hwnd, progressPosition(found->second->processedBytes,
                                                                   found->second->totalBytes));
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK ProgressWatcher::afterProc(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && activeWatcher && sent->message == WM_ENABLE && !sent->wParam &&
        GetDlgCtrlID(sent->hwnd) == IDCANCEL)
        activeWatcher->cancelDisabled = true;
    if (code == HC_ACTION && activeWatcher && sent->message == WM_HASH_PROGRESS)
        activeWatcher->positions.push_back(
            static_cast<int>(SendDlgItemMessageA(sent->hwnd, IDC_PROGRESS, PBM_GETPOS, 0, 0)));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::vector<int> everyPosition() {
    std::vector<int> positions(101);
    std::iota(positions.begin(), positions.end(), 0);
    return positions;
}

std::vector<unsigned> expectedChunks(std::size_t length) {
    std::vector<unsigned> chunks(length / ChunkSize, ChunkSize);
    if (length % ChunkSize != 0)
        chunks.push_back(static_cast<unsigned>(length % ChunkSize));
    return chunks;
}

void clickCancel(HWND dialog) {
    SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
}

std::string patternBytes(std::size_t length, unsigned seed) {
    std::string bytes(length, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 23);
    }
    return bytes;
}

std::string unixMadeTrees() {
    const char* trees = std::getenv("KELVANE_JOB_TREES");
    return trees ? trees : "";
}

} // namespace kelvane::test
