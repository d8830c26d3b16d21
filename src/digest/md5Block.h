#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvane {

// Compresses `blocks` consecutive 64-byte blocks into the MD5 chaining value.
// Portable C++ only: it is bound by the dependency chain of the rounds, which
// the processor extensions do not shorten.
void md5Blocks(std::uint32_t state[4], const unsigned char* data, std::size_t blocks);

} // namespace kelvane
