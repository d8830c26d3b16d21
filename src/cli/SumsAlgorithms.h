#pragma once

#include "AlgorithmTable.h"

#include <cstddef>
#include <vector>

namespace kelvane::cli {

// What each untagged digest of a sums line may have been made by, given
// their lengths in hex digits: they stand in rhash's order of algorithms, as
// a single digest does too. One of 40 digits fits SHA-1 and RIPEMD-160, but
// of two the first is SHA-1 and the second RIPEMD-160; 128 digits are read
// as SHA-512. Empty when no such order fits them all.
std::vector<std::vector<const Algorithm*>>
algorithmsInOrder(const std::vector<std::size_t>& hexDigits);

} // namespace kelvane::cli
