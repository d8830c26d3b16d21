#include "HashThread.h"

#include "ExtendedPath.h"
#include "Handles.h"
#include "ProgressDialog.h"
#include "SystemError.h"
#include "SystemFile.h"
#include "UiHelpers.h"
#include "resource.h"

#include <commctrl.h>
#include <process.h>

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>

namespace kelvane {

BeginThreadFunction beginThread = _beginthreadex;

namespace {

void showWarning(DWORD error) {
    showSystemError(error, loadString(IDS_WARNING));
}

// The File source is what the user chose; a directory's files are walked.
const feed::FileRule ChosenFile{platform::Opening::Named, feed::Reading::SizeAtOpening, false};
const feed::FileRule ListedFile{platform::Opening::Walked, feed::Reading::SizeAtOpening, false};

} // namespace

HashThread::HashThread(HWND owner, const HashRequest& request)
    : cancelled(false), totalBytes(0), processedBytes(0), owner(owner), dialog(nullptr),
      thread(nullptr), request(request), result(nullptr), shownPosition(0), partialChunk(),
      partialLength(0) {}

HashThread::~HashThread() = default;

Hash* HashThread::run() {
    // Cleared first: the run time's own allocation can fail without setting it.
    SetLastError(ERROR_SUCCESS);
    // Not bound to a processor: on the user-interface thread's, the worker
    // would wait for every drawing of the bar.
    thread = reinterpret_cast<HANDLE>(
        beginThread(nullptr, 0, &HashThread::threadProc, this, CREATE_SUSPENDED, nullptr));
    if (!thread) {
        const DWORD error = GetLastError();
        showWarning(error != ERROR_SUCCESS ? error : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    INT_PTR code = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PROGRESS), owner,
                                   progressDialogProc, reinterpret_cast<LPARAM>(this));
    // The dialog reaps the worker when the job ends. A worker still here means
    // the dialog failed, whatever it returned: an invalid owner makes it return
    // 0, which would otherwise pass for a complete job.
    if (thread) {
        releaseWorker();
        code = JobFailed;
    }
    if (code != JobComplete) {
        delete result;
        result = nullptr;
        return nullptr;
    }
    return result; // the caller's now
}

void HashThread::releaseWorker() {
    cancel();
    ResumeThread(thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
    if (dialog)
        progressWindows().erase(dialog);
}

void HashThread::cancel() {
    cancelled = true;
}

bool HashThread::abandon(DWORD timeoutMilliseconds) {
    cancel();
    if (!waitForWorker(timeoutMilliseconds))
        return false;
    // A window destroyed around its modal loop can make the dialog call return
    // 0, so no digest is left for run() to hand out.
    delete result;
    result = nullptr;
    finish(JobFailed);
    return true;
}

bool HashThread::waitForWorker(DWORD timeoutMilliseconds) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMilliseconds;
    for (;;) {
        DWORD wait = INFINITE;
        if (timeoutMilliseconds != INFINITE) {
            const ULONGLONG now = GetTickCount64();
            wait = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        }
        // The worker may be waiting in a WM_HASH_PROGRESS for this thread: serve it.
        const DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, wait, QS_SENDMESSAGE);
        if (woken != WAIT_OBJECT_0 + 1)
            return woken == WAIT_OBJECT_0;
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void HashThread::finish(int code) {
    CloseHandle(thread);
    thread = nullptr;
    progressWindows().erase(dialog);
    EndDialog(dialog, code);
}

unsigned __stdcall HashThread::threadProc(void* job) {
    HashThread* self = static_cast<HashThread*>(job);
    const int code = self->work();
    PostMessageA(self->dialog, WM_HASH_DONE, static_cast<WPARAM>(code), 0);
    return 0;
}

int HashThread::work() {
    // Released by run() without a dialog: touch nothing.
    if (cancelled)
        return JobFailed;
    result = request.factory ? request.factory->create() : nullptr;
    if (!result) {
        showWarning(ERROR_NOT_ENOUGH_MEMORY);
        return JobFailed;
    }
    processedBytes = 0;
    shownPosition = 0;
    reportProgress();
    return hashSource();
}

int HashThread::hashSource() {
    try {
        switch (request.kind) {
        case SourceString: return hashString();
        case SourceFile: return hashFile();
        case SourceDirectory: return hashDirectory(extendedLengthPath(widen(request.text)));
        default: return JobComplete;
        }
    } catch (const std::bad_alloc&) {
        // A file list or path that outgrew memory: the job fails like any other.
        showWarning(ERROR_NOT_ENOUGH_MEMORY);
        return JobFailed;
    } catch (const std::system_error&) {
        // A thread that reads ahead could not start: the system is out of
        // the memory that threads take.
        showWarning(ERROR_NOT_ENOUGH_MEMORY);
        return JobFailed;
    }
}

void HashThread::reportProgress() {
    SendMessageA(dialog, WM_HASH_PROGRESS, 0, 0);
    // Should the user-interface thread share this processor, it draws the bar now.
    Sleep(0);
}

feed::Flow HashThread::feed(const char* data, unsigned length) {
    if (cancelled)
        return feed::Flow::Stop;
    result->update(data, length);
    processedBytes += length;
    // One message per step of the bar, not per chunk: a cross-thread send
    // costs far more than hashing a chunk.
    const int position = progressPosition(processedBytes, totalBytes);
    if (position != shownPosition) {
        shownPosition = position;
        reportProgress();
    }
    return feed::Flow::Go;
}

feed::Flow HashThread::feedChunks(const char* data, std::size_t length) {
    for (std::size_t offset = 0; offset < length; offset += ChunkSize) {
        const unsigned chunk =
            static_cast<unsigned>(std::min<std::size_t>(ChunkSize, length - offset));
        if (feed(data + offset, chunk) == feed::Flow::Stop)
            return feed::Flow::Stop;
    }
    return feed::Flow::Go;
}

int HashThread::hashString() {
    // The request is the job's own copy already, so it is fed in place.
    totalBytes = request.text.size();
    return feedChunks(request.text.data(), request.text.size()) == feed::Flow::Go ? JobComplete
                                                                                  : JobFailed;
}

int HashThread::hashFile() {
    const std::string path = utf8Text(extendedLengthPath(widen(request.text)));
    return feedFiles([&](const feed::ReadAhead::Add& add) { return add(path); }, false);
}

feed::Flow HashThread::feedPiece(const char* data, std::size_t length) {
    if (partialLength > 0) {
        const std::size_t taken = std::min<std::size_t>(ChunkSize - partialLength, length);
        std::copy(data, data + taken, partialChunk + partialLength);
        partialLength += static_cast<unsigned>(taken);
        data += taken;
        length -= taken;
        if (partialLength < ChunkSize)
            return feed::Flow::Go;
        partialLength = 0;
        if (feed(partialChunk, ChunkSize) == feed::Flow::Stop)
            return feed::Flow::Stop;
    }
    const std::size_t whole = length - length % ChunkSize;
    if (feedChunks(data, whole) == feed::Flow::Stop)
        return feed::Flow::Stop;
    std::copy(data + whole, data + length, partialChunk);
    partialLength = static_cast<unsigned>(length - whole);
    return feed::Flow::Go;
}

feed::Flow HashThread::feedLastChunk() {
    const unsigned length = partialLength;
    partialLength = 0;
    return length > 0 ? feed(partialChunk, length) : feed::Flow::Go;
}

// The job's side of the read-ahead, on the worker thread.
class HashThread::FileSink : public feed::Sink {
public:
    FileSink(HashThread& job, bool listed) : job(job), listed(listed) {}

    // Asked before every file, the empty ones too, so that a cancel stops a
    // folder of empty files; after the last file's last chunk it is too late.
    feed::Flow begin(const std::string&, std::uint64_t size) override {
        if (!listed)
            job.totalBytes = size;
        return job.cancelled ? feed::Flow::Stop : feed::Flow::Go;
    }
    feed::Flow bytes(const feed::Piece& piece) override {
        return job.feedPiece(piece.data, piece.length);
    }
    feed::Flow end(const walk::Outcome& outcome) override {
        if (!outcome.ok()) {
            // A file that failed is not fed to its last byte.
            job.partialLength = 0;
            reportFailure(outcome, listed);
            return feed::Flow::Stop;
        }
        return job.feedLastChunk();
    }

private:
    HashThread& job;
    const bool listed;
};

int HashThread::feedFiles(const feed::ReadAhead::Source& source, bool listed) {
    FileSink sink(*this, listed);
    // One reader: the job's files come one at a time from one source.
    feed::ReadAhead ahead(1, listed ? ListedFile : ChosenFile);
    return ahead.run(source, sink).ok() ? JobComplete : JobFailed;
}

void HashThread::reportFailure(const walk::Outcome& outcome, bool listed) {
    const std::wstring path = wideText(outcome.path);
    const std::wstring* const named = listed ? &path : nullptr;
    switch (outcome.failure) {
    case walk::Failure::None:
    case walk::Failure::Stopped: // cancelled: the placeholder says enough
        break;
    case walk::Failure::NotADirectory:
        showErrorBox(loadString(IDS_NOT_A_DIRECTORY), loadString(IDS_WARNING));
        break;
    case walk::Failure::NotAFile: reportAbout(loadString(IDS_NOT_ON_DISK), named); break;
    case walk::Failure::DanglingLink:
        // What the link leads to is not there.
        reportSystemError(static_cast<int>(ERROR_PATH_NOT_FOUND), named);
        break;
    case walk::Failure::EndedEarly:
        // A file that ended before its size at opening: no digest of a part of it.
        reportAbout(loadString(IDS_FILE_NOT_READ), named);
        break;
    case walk::Failure::CannotOpen:
        // A folder named as the File source: what opening it said, denied access.
        reportSystemError(platform::isADirectory(outcome.error)
                              ? static_cast<int>(ERROR_ACCESS_DENIED)
                              : outcome.error,
                          named);
        break;
    case walk::Failure::CannotList:
    case walk::Failure::CannotRead: reportSystemError(outcome.error, named); break;
    }
}

void HashThread::reportAbout(const std::string& text, const std::wstring* named) {
    // In a folder of thousands of files, the text alone leaves the user no
    // way to find the one it is about.
    showErrorBox(named ? text + "\n\n" + shownPath(*named) : text, loadString(IDS_WARNING));
}

void HashThread::reportSystemError(int error, const std::wstring* named) {
    reportAbout(ansiText(platform::systemErrorText(error)), named);
}

INT_PTR HashThread::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
    case WM_PAINT:
        // The first starts the suspended worker; later ones find it running.
        ResumeThread(thread);
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            EnableWindow(reinterpret_cast<HWND>(lParam), FALSE);
            cancel();
        }
        break;
    case WM_HASH_PROGRESS: {
        const int position = progressPosition(processedBytes, totalBytes);
        // The worker waits only for the counts to be read, not for the bar to
        // be drawn, which the bar may do at once and slowly.
        ReplyMessage(0);
        SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(position), 0);
        break;
    }
    case WM_HASH_DONE:
        // The worker posted its last message; after its end result is ours to read.
        WaitForSingleObject(thread, INFINITE);
        finish(static_cast<int>(wParam));
        break;
    default: break;
    }
    return 0;
}

} // namespace kelvane
