#pragma once

#include "Hash.h"
#include "Sha512State.h"

namespace kelvane {

// SHA-384, "Sha384", 48 bytes.
class Sha384Hash : public Hash {
public:
    Sha384Hash();
    ~Sha384Hash() override;

protected:
    void doUpdate(const char* data, unsigned length) override;
    unsigned char* doFinal() override;
    void doInit() override;

private:
    Sha512State work;
};

} // namespace kelvane
