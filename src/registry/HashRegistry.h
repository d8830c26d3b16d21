#pragma once

#include "HashFactory.h"

#include <map>
#include <memory>

namespace kelvane {

// Maps the menu command that selects an algorithm to its factory. The
// registry owns clones of what it is given; lookups hand out fresh clones.
class HashRegistry {
public:
    // The first factory registered under an id stays.
    void registerFactory(unsigned id, const IHashFactory& prototype);
    // A new clone owned by the caller, or null when id names no algorithm.
    IHashFactory* lookupFactory(unsigned id) const;

private:
    std::map<unsigned, std::unique_ptr<IHashFactory>> factories;
};

// The program's one registry, constructed on first use so that it exists
// before any other static object of the program needs it.
HashRegistry& hashRegistry();

} // namespace kelvane
