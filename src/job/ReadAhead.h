#pragma once

#include <windows.h>

#include <atomic>

namespace kelvane {

// What reading one block brought: its bytes, and why it stopped short.
struct ReadBlock {
    DWORD bytes = 0;
    // The failed read's code; ERROR_HANDLE_EOF when the file ended first.
    DWORD error = ERROR_SUCCESS;
};

// ReadFile, replaceable by tests: a read that fails other than at the end
// of the file is otherwise hard to bring about.
using ReadFileFunction = BOOL(WINAPI*)(HANDLE file, LPVOID buffer, DWORD length, LPDWORD read,
                                       LPOVERLAPPED overlapped);
extern ReadFileFunction readFile;

// Reads length bytes from the file's current position, in as many reads as it takes.
ReadBlock readBlock(HANDLE file, char* into, DWORD length);

// A thread of its own that reads the next blocks of a file, in order, while
// the worker feeds the ones before, so that copying blocks in overlaps
// hashing and goes on while the worker waits for its progress reports. Up to
// Depth blocks are in flight; each one's buffer and file stay in use until
// wait() has returned it.
class ReadAhead {
public:
    static constexpr unsigned Depth = 4;

    ReadAhead() = default;
    ~ReadAhead(); // waits for the blocks in flight, then ends the thread

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // False when the thread cannot be created, or could only take turns with
    // the worker on one processor; the caller then reads in place.
    bool start();
    // The process may run on more than one processor.
    static bool canRunBeside();
    // Queues a block; at most Depth may be in flight.
    void begin(HANDLE file, char* into, DWORD length);
    // The oldest block in flight, once it is read; at once when none is.
    ReadBlock wait();
    // Waits for every block in flight and drops them.
    void settle();

private:
    struct Request {
        HANDLE file = nullptr;
        char* into = nullptr;
        DWORD length = 0;
        ReadBlock block;
    };

    static unsigned __stdcall threadProc(void* reader);
    void serve();
    // Spins up to spinSeconds for ready() to hold, then sleeps on the lock
    // until it does.
    template <class Ready> void awaitChange(Ready ready, double spinSeconds);
    // Under the lock, so that a side about to sleep cannot miss the change.
    void announce(std::atomic<unsigned>& count);

    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    HANDLE thread = nullptr;
    Request requests[Depth];
    // Blocks begun and read since the start; the worker's own count of those taken.
    std::atomic<unsigned> begun{0};
    std::atomic<unsigned> read{0};
    unsigned taken = 0;
    std::atomic<bool> ending{false};
};

} // namespace kelvane
