#pragma once

#include "Hash.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvane::cli {

// One digest algorithm as the command line names it.
struct Algorithm {
    unsigned commandId; // its key in the registry
    const char* tag;    // of the BSD form: SHA256 (NAME) = HEX
    const char* shown;  // as people write it: SHA-256
    int digestSize;     // bytes
};

const std::vector<Algorithm>& algorithms();
// Registers every algorithm's factory; once, before the first makeHash.
void registerAlgorithms();
std::unique_ptr<Hash> makeHash(const Algorithm& algorithm);

// By any name people use for it: in any letter case, with or without the
// hyphen, as the dialog shows it (Sha256, RipeMD-160), rmd160. Null when none.
const Algorithm* findAlgorithm(const std::string& name);
// By the tag of the BSD form, exactly.
const Algorithm* findTag(const std::string& tag);
// What each untagged digest of a sums line may have been made by, given
// their lengths in hex digits: they stand in rhash's order of algorithms, as
// a single digest does too. One of 40 digits fits SHA-1 and RIPEMD-160, but
// of two the first is SHA-1 and the second RIPEMD-160; 128 digits are read
// as SHA-512. Empty when no such order fits them all.
std::vector<std::vector<const Algorithm*>>
algorithmsInOrder(const std::vector<std::size_t>& hexDigits);

// Several names separated by commas; false when one is unknown.
bool parseAlgorithmList(const std::string& list, std::vector<const Algorithm*>& chosen,
                        std::string& unknown);

} // namespace kelvane::cli
