#pragma once

// Helpers shared by the digest tests: the seven digests, feeding a message in
// pieces, hex text.
#include "Hash.h"
#include "RipeMd160Hash.h"
#include "Sha1Hash.h"
#include "Sha256Hash.h"
#include "Sha384Hash.h"
#include "Sha512Hash.h"
#include "crc32Hash.h"
#include "md5Hash.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvane::testing {

struct DigestKind {
    const char* name; // as the digest object names itself
    std::function<std::unique_ptr<Hash>()> make;
};

template <class T> DigestKind digestKind(const char* name) {
    return {name, [] { return std::make_unique<T>(); }};
}

inline std::vector<DigestKind> allDigests() {
    return {digestKind<md5Hash>("MD5"),       digestKind<Sha1Hash>("Sha-1"),
            digestKind<Sha256Hash>("Sha256"), digestKind<Sha384Hash>("Sha384"),
            digestKind<Sha512Hash>("Sha512"), digestKind<RipeMd160Hash>("RipeMD-160"),
            digestKind<crc32Hash>("Crc32")};
}

// The digest's name as a test name: letters and digits only.
inline std::string digestKindName(const ::testing::TestParamInfo<DigestKind>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

inline std::string toHex(const unsigned char* bytes, int size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

inline std::string digestHex(Hash& hash) {
    return toHex(hash.digest(), hash.digestSize);
}

// Resets `hash`, feeds `message` in pieces that end at each of the ascending
// `cuts` and then the rest, and returns the digest as hex.
inline std::string digestInPieces(Hash& hash, const std::string& message,
                                  const std::vector<std::size_t>& cuts) {
    hash.reset();
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        hash.update(message.data() + from, static_cast<unsigned>(cut - from));
        from = cut;
    }
    hash.update(message.data() + from, static_cast<unsigned>(message.size() - from));
    return digestHex(hash);
}

inline std::string digestWhole(Hash& hash, const std::string& message) {
    return digestInPieces(hash, message, {});
}

inline std::string digestByteByByte(Hash& hash, const std::string& message) {
    hash.reset();
    hash.update(message.data(), 0);
    for (char c : message)
        hash.update(&c, 1);
    return digestHex(hash);
}

} // namespace kelvane::testing
