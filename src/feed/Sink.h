#pragma once

#include "BlockPool.h"
#include "Flow.h"
#include "Walk.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvane::feed {

// The digest's side of reading: each file of a source in the source's
// order, on the thread that feeds the digest. Any call may stop the
// reading.
class Sink {
public:
    virtual ~Sink() = default;
    // The file's bytes follow; size: its size at opening, 0 when it has none.
    virtual Flow begin(const std::string& path, std::uint64_t size) = 0;
    virtual Flow bytes(const Piece& piece) = 0;
    // The file is read, or failed as outcome says.
    virtual Flow end(const walk::Outcome& outcome) = 0;
};

} // namespace kelvane::feed
