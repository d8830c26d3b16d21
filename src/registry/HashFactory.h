#pragma once

#include "Hash.h"

#include <new>

namespace kelvane {

// Stands for one digest algorithm: makes fresh digest objects of it.
class IHashFactory {
public:
    virtual ~IHashFactory() = default;
    // A new digest object in the fresh state, owned by the caller; null when
    // memory is exhausted.
    virtual Hash* create() const = 0;
    // A new factory of the same algorithm, owned by the caller; null when
    // memory is exhausted.
    virtual IHashFactory* clone() const = 0;
    // Whether other makes the same algorithm (digest names compared exactly).
    virtual bool sameKind(const IHashFactory& other) const = 0;
};

// A factory that is at the same time a fresh digest object of T, and whose
// digest objects are factories too: that double nature is what clone() and
// sameKind() rely on.
template <class T> class HashFactory : public IHashFactory, public T {
public:
    HashFactory() = default;
    ~HashFactory() override = default;

    Hash* create() const override {
        try {
            T* made = new (std::nothrow) HashFactory<T>();
            return made;
        } catch (const std::bad_alloc&) {
            return nullptr; // the digest's own members could not be allocated
        }
    }

    IHashFactory* clone() const override {
        // Cross-cast within the new object, from its Hash view to its factory view.
        Hash* made = create();
        return made ? dynamic_cast<IHashFactory*>(made) : nullptr;
    }

    bool sameKind(const IHashFactory& other) const override {
        const Hash& otherDigest = dynamic_cast<const Hash&>(other);
        return otherDigest.name == this->T::name;
    }
};

} // namespace kelvane
