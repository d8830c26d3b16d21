#pragma once

#include <string>

namespace kelvane::cli {

// A name that the user typed as a line writes it: separator written as '/',
// so that a listing made on Windows (.\tree) checks on Linux and back.
std::string writtenName(const std::string& typed, char separator);

// The name under which a walked file is listed: the start as writtenName
// writes it, then the names below it joined with '/'. separator is the one
// that the walk joined walkedPath with.
std::string listedName(const std::string& start, const std::string& walkedPath, char separator);

// A name as listed names are compared: separator read as '/', doubled and
// trailing separators and "." parts removed ("." for none left, "/" for the
// root); letter case kept.
std::string comparableName(const std::string& name, char separator);

} // namespace kelvane::cli
