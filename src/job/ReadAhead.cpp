#include "ReadAhead.h"

#include <process.h>

namespace kelvane {

namespace {

// Waking a thread that sleeps costs tens of microseconds, as much as reading
// a block, so each side first spins a while for the other's step: the worker
// about as long as a block takes to read, the reader only for the moment in
// which the worker, given a block, begins the next.
constexpr double WorkerSpinSeconds = 200e-6;
constexpr double ReaderSpinSeconds = 20e-6;

double secondsNow() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

} // namespace

ReadBlock readBlock(HANDLE file, char* into, DWORD length) {
    ReadBlock block;
    while (block.bytes < length) {
        DWORD got = 0;
        if (!ReadFile(file, into + block.bytes, length - block.bytes, &got, nullptr)) {
            block.error = GetLastError();
            break;
        }
        if (got == 0) {
            block.error = ERROR_HANDLE_EOF;
            break;
        }
        block.bytes += got;
    }
    return block;
}

ReadAhead::~ReadAhead() {
    if (!thread)
        return;
    wait();
    setState(State::Ending);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

bool ReadAhead::start() {
    if (!thread)
        thread = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, &ReadAhead::threadProc, this, 0, nullptr));
    return thread != nullptr;
}

void ReadAhead::begin(HANDLE blockFile, char* blockInto, DWORD blockLength) {
    file = blockFile;
    into = blockInto;
    length = blockLength;
    setState(State::Reading);
}

ReadBlock ReadAhead::wait() {
    awaitChange(State::Reading, State::Reading, WorkerSpinSeconds);
    const ReadBlock read = state == State::Read ? block : ReadBlock{};
    state = State::Idle;
    ReleaseSRWLockExclusive(&lock);
    return read;
}

unsigned __stdcall ReadAhead::threadProc(void* reader) {
    static_cast<ReadAhead*>(reader)->serve();
    return 0;
}

void ReadAhead::serve() {
    for (;;) {
        awaitChange(State::Idle, State::Read, ReaderSpinSeconds);
        const State next = state;
        ReleaseSRWLockExclusive(&lock);
        if (next == State::Ending)
            return;
        block = readBlock(file, into, length);
        setState(State::Read);
    }
}

void ReadAhead::awaitChange(State from, State alsoFrom, double spinSeconds) {
    const auto waiting = [&] {
        const State now = state.load(std::memory_order_acquire);
        return now == from || now == alsoFrom;
    };
    const double until = secondsNow() + spinSeconds;
    while (waiting() && secondsNow() < until)
        YieldProcessor();
    AcquireSRWLockExclusive(&lock);
    while (waiting())
        SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
}

// Under the lock, so that a side about to sleep cannot miss the change.
void ReadAhead::setState(State next) {
    AcquireSRWLockExclusive(&lock);
    state.store(next, std::memory_order_release);
    ReleaseSRWLockExclusive(&lock);
    WakeAllConditionVariable(&changed);
}

} // namespace kelvane
