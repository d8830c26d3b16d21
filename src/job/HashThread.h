#pragma once

#include "FeedLimits.h"
#include "Hash.h"
#include "HashRequest.h"
#include "ReadAhead.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvane {

// From a job's worker to its progress dialog. WM_HASH_PROGRESS is sent (the
// worker waits until the bar has moved); WM_HASH_DONE is posted with the
// outcome code in wParam and is the worker's last act.
constexpr UINT WM_HASH_PROGRESS = WM_USER + 16;
constexpr UINT WM_HASH_DONE = WM_USER + 17;

// Job outcome codes, also the progress dialog's end codes.
constexpr int JobComplete = 0;
constexpr int JobFailed = 1; // cancelled, or failed after reporting why

// Every chunk fed into the digest is this long, but the last of a string or file.
constexpr unsigned ChunkSize = feed::ChunkSize;

// _beginthreadex, replaceable by tests: a worker that cannot be created is
// otherwise hard to bring about.
using BeginThreadFunction = std::uintptr_t(__cdecl*)(void* security, unsigned stackSize,
                                                     unsigned(__stdcall* start)(void*),
                                                     void* argument, unsigned flags,
                                                     unsigned* threadId);
extern BeginThreadFunction beginThread;

// One hashing job: feeds a string, a file or a directory into one digest
// object on a worker thread, while the modal progress dialog on the
// user-interface thread shows how far it is and offers Cancel.
//
// The worker writes the counts and result; the dialog reads the counts only
// while it handles the worker's synchronous WM_HASH_PROGRESS, and result
// only after the worker has ended. cancelled is the one shared flag.
class HashThread {
public:
    HashThread(HWND owner, const HashRequest& request);
    virtual ~HashThread();

    HashThread(const HashThread&) = delete;
    HashThread& operator=(const HashThread&) = delete;

    // Runs the job on the user-interface thread and returns when it is over:
    // the fed digest object, now the caller's, or null when the job was
    // cancelled or failed (failures have been reported in error boxes).
    Hash* run();
    void cancel();
    // For a program that must end while the job runs (its main window closes,
    // or the session ends): cancels, waits up to timeoutMilliseconds for the
    // worker's end, and then ends the progress dialog so that run() returns
    // null. False when the worker still runs (it may wait for the user to
    // close its error box): then nothing has changed but the cancel.
    bool abandon(DWORD timeoutMilliseconds = INFINITE);

    // The progress dialog's side of the job, for the dialog's own window.
    INT_PTR handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    std::atomic<bool> cancelled;
    std::uint64_t totalBytes;
    std::uint64_t processedBytes;
    HWND owner;
    HWND dialog;   // null until the progress dialog initialises
    HANDLE thread; // null before run() and once the worker has been reaped
    HashRequest request;
    Hash* result; // the job's until run() returns; the destructor leaves it alone

private:
    static unsigned __stdcall threadProc(void* job);
    int work();
    int hashSource();
    void releaseWorker();
    // False when the worker still runs after timeoutMilliseconds.
    bool waitForWorker(DWORD timeoutMilliseconds);
    // After the worker's end: its handle closed, the table entry gone, the
    // dialog ended with code.
    void finish(int code);

    // Worker thread only: Stop when the job was cancelled and the source must stop.
    feed::Flow feed(const char* data, unsigned length);
    feed::Flow feedChunks(const char* data, std::size_t length);
    // A file's bytes as they are read, in pieces of any length: fed in
    // chunks that start at multiples of ChunkSize from the file's start.
    feed::Flow feedPiece(const char* data, std::size_t length);
    feed::Flow feedLastChunk();
    void reportProgress();

    int hashString();
    int hashFile();
    // Paths of files and directories are in extended-length form from here on.
    int hashDirectory(const std::wstring& path);
    // Lists the whole tree before the first file is fed, so that the bar
    // knows the total; false after reporting why it cannot be walked, or
    // when the job was cancelled meanwhile.
    bool collectFiles(const std::wstring& directory, std::vector<std::string>& list,
                      std::uint64_t& total);
    // Feeds the files of source, read ahead on another thread. The File
    // source's size at opening is the job's total; listed files of a
    // directory are named in their error boxes.
    int feedFiles(const feed::ReadAhead::Source& source, bool listed);
    // The error box for a failure of the source, naming its path when listed.
    static void reportFailure(const walk::Outcome& outcome, bool listed);
    // The error box about one file or directory: the text, and below a blank
    // line the path when there is one to name.
    static void reportAbout(const std::string& text, const std::wstring* named);
    // The same with the system's text for an error code.
    static void reportSystemError(int error, const std::wstring* named);

    int shownPosition; // the bar's position in the worker's last WM_HASH_PROGRESS
    // The start of a chunk that a file's next piece completes.
    char partialChunk[ChunkSize];
    unsigned partialLength;

    class FileSink;
};

} // namespace kelvane
