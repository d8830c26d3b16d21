#include "Sha512Hash.h"

namespace kelvane {

Sha512Hash::Sha512Hash() : Hash("Sha512", 64) {
    doInit();
}

Sha512Hash::~Sha512Hash() = default;

void Sha512Hash::doInit() {
    static const std::uint64_t initial[8] = {
        0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull, 0xa54ff53a5f1d36f1ull,
        0x510e527fade682d1ull, 0x9b05688c2b3e6c1full, 0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull};
    work.init(initial);
}

void Sha512Hash::doUpdate(const char* data, unsigned length) {
    work.absorb(data, length);
}

unsigned char* Sha512Hash::doFinal() {
    work.finish(digestBuffer.get(), digestSize / 8);
    return digestBuffer.get();
}

} // namespace kelvane
