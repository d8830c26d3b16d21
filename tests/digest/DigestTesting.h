#pragma once

// Helpers shared by the digest tests: feeding a message in pieces, hex text.
#include "Algorithms.h"
#include "Hash.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kelvane::testing {

// The algorithm's name as a test name.
inline std::string
algorithmTestName(const ::testing::TestParamInfo<digests::TestedAlgorithm>& info) {
    return digests::testNameOf(info.param.name);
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
// positions `cuts` and then the rest, and returns the digest as hex.
inline std::string digestCutAt(Hash& hash, const std::string& message,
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
    return digestCutAt(hash, message, {});
}

inline std::string digestByteByByte(Hash& hash, const std::string& message) {
    hash.reset();
    hash.update(message.data(), 0);
    for (char c : message)
        hash.update(&c, 1);
    return digestHex(hash);
}

} // namespace kelvane::testing
