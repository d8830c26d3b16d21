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

// Reads length bytes from the file's current position, in as many reads as it takes.
ReadBlock readBlock(HANDLE file, char* into, DWORD length);

// A thread of its own that reads the next block of a file while the worker
// feeds the one before, so that copying a block in overlaps hashing the
// last. One block is in flight at a time; wait() ends it, so its buffer and
// file stay in use only until then.
class ReadAhead {
public:
    ReadAhead() = default;
    ~ReadAhead(); // waits for a block in flight, then ends the thread

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // False when the thread cannot be created; the caller then reads in place.
    bool start();
    void begin(HANDLE file, char* into, DWORD length);
    // The block begun last, once it is read; at once when none is in flight.
    ReadBlock wait();

private:
    enum class State { Idle, Reading, Read, Ending };

    static unsigned __stdcall threadProc(void* reader);
    void serve();
    // Spins up to spinSeconds for the state to become neither `from` nor
    // alsoFrom, then sleeps on the lock until it does; returns with the lock held.
    void awaitChange(State from, State alsoFrom, double spinSeconds);
    void setState(State next);

    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    std::atomic<State> state{State::Idle};
    HANDLE thread = nullptr;
    HANDLE file = nullptr;
    char* into = nullptr;
    DWORD length = 0;
    ReadBlock block;
};

} // namespace kelvane
