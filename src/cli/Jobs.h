#pragma once

#include "Options.h"

namespace kelvane::cli {

// The processors of this machine, at least one.
unsigned processors();

// The threads that may digest at once: -j N, or one per processor.
unsigned jobs(const Options& options);
// Those beyond the running threads that a mode digests on itself: what its
// thread budget holds for the digests' lanes.
unsigned jobsBeyond(const Options& options, unsigned running);

} // namespace kelvane::cli
