#pragma once

#include <string>

namespace kelvane {

// A digest as both programs show it: two lowercase hex digits per byte,
// high nibble first.
std::string formatDigestHex(const unsigned char* digest, int size);

} // namespace kelvane
