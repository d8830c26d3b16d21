#pragma once

#include "Options.h"

namespace kelvane::cli {

// Verifies the sums files that the options name.
int runCheck(const Options& options);

} // namespace kelvane::cli
