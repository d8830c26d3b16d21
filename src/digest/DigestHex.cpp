#include "DigestHex.h"

#include <cstddef>

namespace kelvane {

std::string formatDigestHex(const unsigned char* digest, int size) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * static_cast<std::size_t>(size > 0 ? size : 0));
    for (int i = 0; i < size; ++i) {
        hex.push_back(Digits[digest[i] >> 4]);
        hex.push_back(Digits[digest[i] & 0x0F]);
    }
    return hex;
}

} // namespace kelvane
