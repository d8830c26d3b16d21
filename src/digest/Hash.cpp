#include "Hash.h"

#include <stdexcept>

namespace kelvane {

namespace {
[[noreturn]] void throwInvalidState() {
    throw std::logic_error("Invalid state");
}
} // namespace

Hash::Hash(const std::string& name, int digestSize)
    : digestBuffer(nullptr), digestSize(digestSize), name(name), state(HashState::Fresh) {}

Hash::~Hash() = default;

void Hash::update(const char* data, unsigned length) {
    if (state == HashState::Finalised)
        throwInvalidState();
    state = HashState::Fed;
    doUpdate(data, length);
}

unsigned char* Hash::digest() {
    if (state == HashState::Fresh)
        throwInvalidState();
    if (digestBuffer) {
        state = HashState::Finalised;
        return digestBuffer.get();
    }
    // Allocate before changing anything, so that an exhausted heap leaves the
    // object fed and the digest can still be asked for later.
    digestBuffer.reset(new unsigned char[static_cast<size_t>(digestSize)]);
    state = HashState::Finalised;
    return doFinal();
}

void Hash::reset() {
    state = HashState::Fresh;
    doInit();
    digestBuffer.reset();
}

} // namespace kelvane
