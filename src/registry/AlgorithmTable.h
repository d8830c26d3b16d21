#pragma once

#include "Hash.h"

#include <memory>
#include <string>
#include <vector>

// The seven algorithms, the one table that both programs take them from.
namespace kelvane {

class HashRegistry;

// One digest algorithm, as the dialog's menu and the command line name it.
struct Algorithm {
    unsigned commandId; // its Options-menu command, its key in the registry
    const char* tag;    // of the BSD form: SHA256 (NAME) = HEX
    const char* shown;  // as people write it: SHA-256
    int digestSize;     // bytes
    void (*registerFactory)(HashRegistry& registry, unsigned commandId);
};

const std::vector<Algorithm>& algorithms();
// Registers every algorithm's factory under its command; before the first makeHash.
void registerAlgorithms();
std::unique_ptr<Hash> makeHash(const Algorithm& algorithm);

// By any name people use for it: in any letter case, with or without the
// hyphen, as the dialog shows it (Sha256, RipeMD-160), rmd160. Null when none.
const Algorithm* findAlgorithm(const std::string& name);
// By the tag of the BSD form, exactly.
const Algorithm* findTag(const std::string& tag);
// Several names separated by commas; false when one is unknown.
bool parseAlgorithmList(const std::string& list, std::vector<const Algorithm*>& chosen,
                        std::string& unknown);

} // namespace kelvane
