#pragma once

#include "Options.h"
#include "ReadingTurns.h"

namespace kelvane::cli {

// The processors of this machine, at least one.
unsigned processors();

// The threads that may digest at once: -j N, or one per processor.
unsigned jobs(const Options& options);
// Those beyond the running threads that a mode digests on itself: what its
// thread budget holds for the digests' lanes.
unsigned jobsBeyond(const Options& options, unsigned running);

// How many threads read from one disk at once: --readers N on every disk,
// else one on a disk with a seek penalty.
feed::TurnRule turnRule(const Options& options);

} // namespace kelvane::cli
