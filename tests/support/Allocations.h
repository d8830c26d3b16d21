#pragma once

// This test program's allocation functions, replaced: every allocation is
// counted, and a thread can make its own fail, as they do when memory has
// run out. Not under the sanitizers, which own the allocation functions.
namespace kelvane::test {

// Whether the replaced functions are in use.
bool allocationsReplaced();
// Allocations of every thread so far.
long allocationCount();

// While it lives, every allocation of the thread that made it fails with
// std::bad_alloc.
class NoMemory {
public:
    NoMemory();
    ~NoMemory();
    NoMemory(const NoMemory&) = delete;
    NoMemory& operator=(const NoMemory&) = delete;
};

} // namespace kelvane::test
