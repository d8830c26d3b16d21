#pragma once

#include "Hash.h"
#include "Sha512State.h"

namespace kelvane {

// SHA-512, "Sha512", 64 bytes.
class Sha512Hash : public Hash {
public:
    Sha512Hash();
    ~Sha512Hash() override;

protected:
    void doUpdate(const char* data, unsigned length) override;
    unsigned char* doFinal() override;
    void doInit() override;

private:
    Sha512State work;
};

} // namespace kelvane
