#pragma once

#include "DigestSet.h"
#include "Progress.h"
#include "ReadAhead.h"
#include "SystemListing.h"
#include "Walk.h"

namespace kelvane::cli {

// Feeds every file of source into one set of digests, read ahead on other
// threads that take turns at each disk as turns says; the first file that
// fails stops it.
walk::Outcome feedAhead(const feed::ReadAhead::Source& source, const feed::FileRule& rule,
                        const feed::TurnRule& turns, DigestSet& digests, Counters& counters);
// The folder digest, read ahead.
walk::Outcome feedFolder(const platform::WalkStart& start, bool recursive,
                         const feed::TurnRule& turns, DigestSet& digests, Counters& counters);

} // namespace kelvane::cli
