#include "Allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define REPLACES_ALLOCATIONS 0
#else
#define REPLACES_ALLOCATIONS 1
#endif

namespace {
std::atomic<long> allocations{0};
thread_local bool refusing = false;
} // namespace

// Kept out of line: inlined, the compiler would see free() applied to what
// operator new returned and warn.
#if REPLACES_ALLOCATIONS
#if defined(__GNUC__)
#define NOINLINE __attribute__((noinline))
#else
#define NOINLINE
#endif
NOINLINE void* operator new(std::size_t size) {
    ++allocations;
    if (refusing)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
NOINLINE void* operator new[](std::size_t size) {
    return operator new(size);
}
NOINLINE void operator delete(void* p) noexcept {
    std::free(p);
}
NOINLINE void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
NOINLINE void operator delete[](void* p) noexcept {
    std::free(p);
}
NOINLINE void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace kelvane::test {

bool allocationsReplaced() {
    return REPLACES_ALLOCATIONS != 0;
}

long allocationCount() {
    return allocations;
}

NoMemory::NoMemory() {
    refusing = true;
}

NoMemory::~NoMemory() {
    refusing = false;
}

} // namespace kelvane::test
