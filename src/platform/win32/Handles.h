#pragma once

#include <windows.h>

namespace kelvane {

// Owns a kernel handle that is invalid when it equals Invalid, so that every
// early return of a source closes what it opened.
template <class Traits> class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle) : handle(handle) {}
    ~ScopedHandle() {
        if (valid())
            Traits::close(handle);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    bool valid() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
    HANDLE get() const { return handle; }

private:
    HANDLE handle;
};

struct KernelHandleTraits {
    static void close(HANDLE handle) { CloseHandle(handle); }
};

using FileHandle = ScopedHandle<KernelHandleTraits>;

// Whether an open file is stored on a disk. A read from a pipe, a console or
// another device can wait for ever, and no Cancel reaches it there.
inline bool isStoredOnDisk(HANDLE file) {
    return GetFileType(file) == FILE_TYPE_DISK;
}

} // namespace kelvane
