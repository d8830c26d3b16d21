#pragma once

#include <string>

namespace kelvane::cli {

// The name under which a walked file is listed: the start as the user gave
// it, then the names below it joined with '/' on every system, so that a
// listing made on Windows checks on Linux and back. separator is the one
// that the walk joined walkedPath with.
std::string listedName(const std::string& start, const std::string& walkedPath, char separator);

// A name as listed names are compared: leading "./" and doubled separators
// removed, separator read as '/'; letter case kept.
std::string comparableName(const std::string& name, char separator);

} // namespace kelvane::cli
