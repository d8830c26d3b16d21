#include "HashThread.h"

#include "ExtendedPath.h"
#include "Handles.h"
#include "ProgressDialog.h"
#include "ReadAhead.h"
#include "UiHelpers.h"
#include "resource.h"

#include <commctrl.h>
#include <process.h>

#include <algorithm>
#include <memory>
#include <new>

namespace kelvane {

static_assert(ReadBlockSize * ReadAhead::Depth == ReadBufferSize, "the buffer holds the queue");

BeginThreadFunction beginThread = _beginthreadex;

namespace {

void showWarning(DWORD error) {
    showSystemError(error, loadString(IDS_WARNING));
}

// The length of the block at offset: a whole block but at the end of the file.
DWORD blockAt(std::uint64_t offset, std::uint64_t size, DWORD block) {
    return static_cast<DWORD>(std::min<std::uint64_t>(block, size - offset));
}

} // namespace

HashThread::HashThread(HWND owner, const HashRequest& request)
    : cancelled(false), totalBytes(0), processedBytes(0), owner(owner), dialog(nullptr),
      thread(nullptr), request(request), result(nullptr), shownPosition(0), readCapacity(0) {}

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

    INT_PTR code = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS), owner,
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
    const int code = hashSource();
    readAhead.reset();
    readBuffer.reset();
    readCapacity = 0;
    return code;
}

int HashThread::hashSource() {
    try {
        switch (request.kind) {
        case SourceString: return hashString();
        case SourceFile: return hashFile();
        case SourceDirectory: return hashDirectory(extendedLengthPath(request.text));
        default: return JobComplete;
        }
    } catch (const std::bad_alloc&) {
        // A file list or path that outgrew memory: the job fails like any other.
        showWarning(ERROR_NOT_ENOUGH_MEMORY);
        return JobFailed;
    }
}

bool HashThread::reserveReadBuffer(std::size_t capacity) {
    if (capacity <= readCapacity)
        return true;
    readBuffer.reset();
    readCapacity = 0;
    readBuffer.reset(new (std::nothrow) char[capacity]);
    if (!readBuffer)
        return false;
    readCapacity = capacity;
    return true;
}

void HashThread::reportProgress() {
    SendMessageA(dialog, WM_HASH_PROGRESS, 0, 0);
    // Should the user-interface thread share this processor, it draws the bar now.
    Sleep(0);
}

bool HashThread::feed(const char* data, unsigned length) {
    if (cancelled)
        return true;
    result->update(data, length);
    processedBytes += length;
    // One message per step of the bar, not per chunk: a cross-thread send
    // costs far more than hashing a chunk.
    const int position = progressPosition(processedBytes, totalBytes);
    if (position != shownPosition) {
        shownPosition = position;
        reportProgress();
    }
    return false;
}

bool HashThread::feedChunks(const char* data, std::size_t length) {
    for (std::size_t offset = 0; offset < length; offset += ChunkSize) {
        const unsigned chunk =
            static_cast<unsigned>(std::min<std::size_t>(ChunkSize, length - offset));
        if (feed(data + offset, chunk))
            return true;
    }
    return false;
}

int HashThread::hashString() {
    // The request is the job's own copy already, so it is fed in place.
    totalBytes = request.text.size();
    return feedChunks(request.text.data(), request.text.size()) ? JobFailed : JobComplete;
}

int HashThread::hashFile() {
    return feedFile(extendedLengthPath(request.text), false);
}

int HashThread::feedFile(const std::wstring& path, bool listed) {
    const std::wstring* const named = listed ? &path : nullptr;
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.valid()) {
        reportAbout(systemErrorText(GetLastError()), named);
        return JobFailed;
    }
    if (!isStoredOnDisk(file.get())) {
        reportAbout(loadString(IDS_NOT_ON_DISK), named);
        return JobFailed;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size)) {
        reportAbout(systemErrorText(GetLastError()), named);
        return JobFailed;
    }
    if (!listed)
        totalBytes = static_cast<std::uint64_t>(size.QuadPart);
    return feedOpenFile(file.get(), static_cast<std::uint64_t>(size.QuadPart), named);
}

int HashThread::feedOpenFile(HANDLE file, std::uint64_t size, const std::wstring* named) {
    if (size == 0)
        return JobComplete;
    // Every block but the last is a whole number of chunks, so chunks start at
    // multiples of ChunkSize from the start of the file.
    const DWORD block = static_cast<DWORD>(std::min<std::uint64_t>(size, ReadBlockSize));
    // A file of more than one block is read ahead into the buffer's other
    // blocks; without the thread it is read in place, block by block.
    if (size > block && startReadAhead())
        return feedReadAhead(file, size, block, named);
    return feedInPlace(file, size, block, named);
}

int HashThread::feedInPlace(HANDLE file, std::uint64_t size, DWORD block,
                            const std::wstring* named) {
    if (!reserveReadBuffer(block)) {
        showWarning(ERROR_NOT_ENOUGH_MEMORY);
        return JobFailed;
    }
    for (std::uint64_t offset = 0; offset < size; offset += block) {
        const ReadBlock read = readBlock(file, readBuffer.get(), blockAt(offset, size, block));
        if (read.error != ERROR_SUCCESS) {
            reportReadError(read.error, named);
            return JobFailed;
        }
        if (feedChunks(readBuffer.get(), read.bytes))
            return JobFailed;
    }
    return JobComplete;
}

int HashThread::feedReadAhead(HANDLE file, std::uint64_t size, DWORD block,
                              const std::wstring* named) {
    const std::uint64_t blocks = (size + block - 1) / block;
    const unsigned slots = static_cast<unsigned>(std::min<std::uint64_t>(blocks, ReadAhead::Depth));
    if (!reserveReadBuffer(std::size_t{slots} * block)) {
        showWarning(ERROR_NOT_ENOUGH_MEMORY);
        return JobFailed;
    }
    const int outcome = feedBlocksAhead(file, size, block, slots, named);
    // However the feed ended, no block stays in flight into the buffer or from the file.
    readAhead->settle();
    return outcome;
}

int HashThread::feedBlocksAhead(HANDLE file, std::uint64_t size, DWORD block, unsigned slots,
                                const std::wstring* named) {
    std::uint64_t asked = 0; // bytes of the file that reads have been begun for
    for (unsigned slot = 0; slot < slots; ++slot, asked += block)
        readAhead->begin(file, readBuffer.get() + std::size_t{slot} * block,
                         blockAt(asked, size, block));
    // The blocks come back in the order they were begun, so block n is in slot n % slots.
    for (std::uint64_t offset = 0, index = 0; offset < size; offset += block, ++index) {
        char* const into = readBuffer.get() + static_cast<std::size_t>(index % slots) * block;
        const ReadBlock read = readAhead->wait();
        if (read.error != ERROR_SUCCESS) {
            reportReadError(read.error, named);
            return JobFailed;
        }
        if (feedChunks(into, read.bytes))
            return JobFailed;
        if (asked < size) {
            readAhead->begin(file, into, blockAt(asked, size, block));
            asked += block;
        }
    }
    return JobComplete;
}

bool HashThread::startReadAhead() {
    if (!readAhead)
        readAhead.reset(new (std::nothrow) ReadAhead);
    return readAhead && readAhead->start();
}

void HashThread::reportReadError(DWORD error, const std::wstring* named) {
    // A file that ended before its size at opening: no digest of a part of it.
    reportAbout(error == ERROR_HANDLE_EOF ? loadString(IDS_FILE_NOT_READ) : systemErrorText(error),
                named);
}

void HashThread::reportAbout(const std::string& text, const std::wstring* named) {
    // In a folder of thousands of files, the text alone leaves the user no
    // way to find the one it is about.
    showErrorBox(named ? text + "\n\n" + shownPath(*named) : text, loadString(IDS_WARNING));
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
