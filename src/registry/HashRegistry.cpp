#include "HashRegistry.h"

namespace kelvane {

void HashRegistry::registerFactory(unsigned id, const IHashFactory& prototype) {
    if (factories.count(id) != 0)
        return;
    IHashFactory* copy = prototype.clone();
    if (copy)
        factories.emplace(id, std::unique_ptr<IHashFactory>(copy));
}

IHashFactory* HashRegistry::lookupFactory(unsigned id) const {
    const auto found = factories.find(id);
    return found == factories.end() ? nullptr : found->second->clone();
}

HashRegistry& hashRegistry() {
    static HashRegistry registry;
    return registry;
}

} // namespace kelvane
