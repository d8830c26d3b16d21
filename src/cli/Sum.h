#pragma once

#include "AlgorithmTable.h"
#include "Options.h"
#include "Walk.h"

#include <string>

namespace kelvane::cli {

// Runs what the options ask for and returns the exit code.
int run(const Options& options);

// A result line: HEX  NAME (HEX *NAME with --binary), or TAG (NAME) = HEX
// when tagged; a name that needs escaping is escaped and its line starts
// with a backslash, except with --zero, whose lines end with NUL.
std::string sumLine(const std::string& tag, const std::string& hex, const std::string& name,
                    bool tagged, const Options& options);
// kelvane-sum: MESSAGE, on standard error.
void complain(const std::string& message);
void complain(const walk::Outcome& outcome);

} // namespace kelvane::cli
