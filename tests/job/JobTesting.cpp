#include "JobTesting.h"

#include "HashThread.h"
#include "ProgressDialog.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <cwchar>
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

void clickCancel(HWND dialog) {
    SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
}

namespace {

// Through the wide functions and the \\?\ form, so that trees deeper than
// MAX_PATH go too.
void removeTree(const std::wstring& directory) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = directory + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(directory.c_str());
}

} // namespace

TempDirectory::TempDirectory() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static unsigned serial = 0;
    root = std::string(temp) + "kelvane-job-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(++serial);
    EXPECT_TRUE(CreateDirectoryA(root.c_str(), nullptr)) << root;
}

TempDirectory::~TempDirectory() {
    removeTree(longPath(root));
}

std::string TempDirectory::makeDirectory(const std::string& relative) const {
    std::string path = root;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('\\', start);
        if (end == std::string::npos)
            end = relative.size();
        path += "\\" + relative.substr(start, end - start);
        CreateDirectoryW(longPath(path).c_str(), nullptr);
        start = end + 1;
    }
    return path;
}

std::string TempDirectory::make(const std::string& relative, const std::string& content) const {
    const std::size_t slash = relative.rfind('\\');
    if (slash != std::string::npos)
        makeDirectory(relative.substr(0, slash));
    const std::string path = root + "\\" + relative;
    HANDLE file =
        CreateFileW(longPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
    EXPECT_EQ(written, content.size());
    CloseHandle(file);
    return path;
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

std::wstring longPath(const std::string& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    wide.resize(wcslen(wide.c_str()));
    return L"\\\\?\\" + wide;
}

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

std::string unixMadeTrees() {
    const char* trees = std::getenv("KELVANE_JOB_TREES");
    return trees ? trees : "";
}

} // namespace kelvane::test
