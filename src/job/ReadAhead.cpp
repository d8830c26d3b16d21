#include "ReadAhead.h"

#include <process.h>

namespace kelvane {

ReadFileFunction readFile = ReadFile;

namespace {

// Waking a thread that sleeps costs tens of microseconds, as much as reading
// a block, so each side first spins a while for the other's step: the worker
// about as long as a block takes to read, the reader only for the moment in
// which the worker, given a block, begins the next.
constexpr double WorkerSpinSeconds = 200e-6;
constexpr double ReaderSpinSeconds = 20e-6;

LONGLONG ticksNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

} // namespace

ReadBlock readBlock(HANDLE file, char* into, DWORD length) {
    ReadBlock block;
    while (block.bytes < length) {
        DWORD got = 0;
        if (!readFile(file, into + block.bytes, length - block.bytes, &got, nullptr)) {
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
    settle();
    AcquireSRWLockExclusive(&lock);
    ending = true;
    ReleaseSRWLockExclusive(&lock);
    WakeAllConditionVariable(&changed);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

bool ReadAhead::start() {
    if (!thread && canRunBeside())
        thread = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, &ReadAhead::threadProc, this, 0, nullptr));
    return thread != nullptr;
}

bool ReadAhead::canRunBeside() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return false;
    return (process & (process - 1)) != 0; // more than one processor
}

void ReadAhead::begin(HANDLE file, char* into, DWORD length) {
    Request& request = requests[begun % Depth];
    request.file = file;
    request.into = into;
    request.length = length;
    announce(begun);
}

ReadBlock ReadAhead::wait() {
    if (taken == begun)
        return ReadBlock{};
    awaitChange([&] { return read.load(std::memory_order_acquire) != taken; }, WorkerSpinSeconds);
    return requests[taken++ % Depth].block;
}

void ReadAhead::settle() {
    while (taken != begun)
        wait();
}

unsigned __stdcall ReadAhead::threadProc(void* reader) {
    static_cast<ReadAhead*>(reader)->serve();
    return 0;
}

void ReadAhead::serve() {
    for (;;) {
        awaitChange([&] { return ending || begun.load(std::memory_order_acquire) != read; },
                    ReaderSpinSeconds);
        if (begun == read)
            return; // ending, with nothing in flight
        Request& request = requests[read % Depth];
        request.block = readBlock(request.file, request.into, request.length);
        announce(read);
    }
}

template <class Ready> void ReadAhead::awaitChange(Ready ready, double spinSeconds) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const LONGLONG until =
        ticksNow() + static_cast<LONGLONG>(spinSeconds * static_cast<double>(frequency.QuadPart));
    while (!ready() && ticksNow() < until)
        YieldProcessor();
    if (ready())
        return;
    AcquireSRWLockExclusive(&lock);
    while (!ready())
        SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&lock);
}

void ReadAhead::announce(std::atomic<unsigned>& count) {
    AcquireSRWLockExclusive(&lock);
    count.fetch_add(1, std::memory_order_release);
    ReleaseSRWLockExclusive(&lock);
    WakeAllConditionVariable(&changed);
}

} // namespace kelvane
