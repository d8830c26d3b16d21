#pragma once

#include <memory>
#include <string>

namespace kelvane {

// Where a digest object stands in its life cycle.
enum class HashState : int {
    Fresh = 0,     // nothing fed since construction or the last reset()
    Fed = 1,       // update() called at least once, with any length, 0 included
    Finalised = 2, // digest() has completed the message
};

// A message digest. Feed the message in any number of pieces with update(),
// then digest() ends it and returns digestSize bytes that stay valid until
// reset() or destruction; reset() starts a new message. update() after
// digest(), and digest() before any update(), throw std::logic_error
// "Invalid state" and leave the object as it was.
class Hash {
public:
    Hash(const std::string& name, int digestSize);
    virtual ~Hash();

    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    // Never allocates.
    void update(const char* data, unsigned length);
    unsigned char* digest();
    void reset();

protected:
    // The algorithm: absorb bytes, write digestSize bytes into digestBuffer
    // (which exists when doFinal runs) and return it, or start over.
    virtual void doUpdate(const char* data, unsigned length) = 0;
    virtual unsigned char* doFinal() = 0;
    virtual void doInit() = 0;

    std::unique_ptr<unsigned char[]> digestBuffer; // null until the first digest()

public:
    const int digestSize;
    const std::string name;

protected:
    HashState state;
};

} // namespace kelvane
