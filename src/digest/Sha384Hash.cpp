#include "Sha384Hash.h"

namespace kelvane {

Sha384Hash::Sha384Hash() : Hash("Sha384", 48) {
    doInit();
}

Sha384Hash::~Sha384Hash() = default;

void Sha384Hash::doInit() {
    static const std::uint64_t initial[8] = {
        0xcbbb9d5dc1059ed8ull, 0x629a292a367cd507ull, 0x9159015a3070dd17ull, 0x152fecd8f70e5939ull,
        0x67332667ffc00b31ull, 0x8eb44a8768581511ull, 0xdb0c2e0d64f98fa7ull, 0x47b5481dbefa4fa4ull};
    work.init(initial);
}

void Sha384Hash::doUpdate(const char* data, unsigned length) {
    work.absorb(data, length);
}

unsigned char* Sha384Hash::doFinal() {
    work.finish(digestBuffer.get(), digestSize / 8);
    return digestBuffer.get();
}

} // namespace kelvane
