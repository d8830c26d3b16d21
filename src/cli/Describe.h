#pragma once

#include "Walk.h"

#include <string>

namespace kelvane::cli {

// "PATH: why", as error lines give it.
std::string describe(const walk::Outcome& outcome);

// Whether the failure says the file or folder is not there (what
// --ignore-missing skips).
bool isMissing(const walk::Outcome& outcome);

} // namespace kelvane::cli
