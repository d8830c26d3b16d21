#pragma once

#include "ReadFile.h"

namespace kelvane::cli {

// How kelvane-sum reads a file that the user named: to its end, whatever it
// is, "-" for standard input.
extern const feed::FileRule NamedFile;
// How it reads the files of a walked folder.
extern const feed::FileRule WalkedFile;

} // namespace kelvane::cli
