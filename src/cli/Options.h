#pragma once

#include "AlgorithmTable.h"

#include <string>
#include <vector>

namespace kelvane::cli {

// The exit codes: coreutils uses 1 for both kinds of trouble; here a
// mismatch and an input that could not be read are told apart.
enum ExitCode : int {
    ExitOk = 0,
    ExitMismatch = 1, // a digest did not match, or a sums file verified nothing
    ExitTrouble = 2,  // a usage error, or an input that could not be read
};

struct Options {
    std::vector<std::string> files;
    std::vector<const Algorithm*> algorithms; // empty: SHA-256, or as each sums line says
    bool tag = false;
    bool binary = false;    // the binary marker * in untagged lines
    bool zero = false;      // output lines end with NUL, names unescaped
    bool sfv = false;       // NAME HEX lines, as rhash --sfv writes them
    bool uppercase = false; // hex digits in upper case
    bool stringGiven = false;
    std::string text;
    bool directoryGiven = false;
    std::string directory;
    bool recursive = false;
    bool listing = false; // -r without --directory: every file of each DIR
    bool check = false;
    // Of --quiet, --status and --warn the last one given holds.
    bool quiet = false;
    bool status = false;
    bool warn = false;
    bool strict = false;
    bool ignoreMissing = false;
    bool unlistedGiven = false;
    std::string unlisted; // with --check: the folder whose unlisted files are NEW
    bool compareGiven = false;
    std::string compare;
    unsigned jobs = 0; // 0: one per processor
    // Readers of one disk at once, on every disk; 0: one on a disk with a
    // seek penalty, any number elsewhere.
    unsigned readers = 0;
    bool progress = true;
};

// Fills options from the arguments (the program's name first). -1 to run;
// otherwise the exit code once help, the version or a usage error has been
// written.
int parseOptions(const std::vector<std::string>& arguments, Options& options);

} // namespace kelvane::cli
