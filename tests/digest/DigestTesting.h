#pragma once

// Helpers shared by the digest tests: feeding a message in pieces, hex text,
// and the known-answer files of the vectors folder.
#include "Hash.h"
#include "RipeMd160Hash.h"
#include "Sha1Hash.h"
#include "Sha256Hash.h"
#include "Sha384Hash.h"
#include "Sha512Hash.h"
#include "crc32Hash.h"
#include "md5Hash.h"

#include <cstddef>
#include <fstream>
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

struct KnownAnswer {
    int line;
    std::string message;
    std::string expected; // lowercase hex
};

// One vector per line: hex digest, TAB, then "chars" or N*"chars".
inline std::vector<KnownAnswer> readKnownAnswers(const std::string& file) {
    std::ifstream in(std::string(KELVANE_VECTORS_DIR) + "/" + file, std::ios::binary);
    std::vector<KnownAnswer> answers;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t tab = line.find('\t');
        const std::size_t open = line.find('"');
        const std::size_t close = line.rfind('"');
        if (tab == std::string::npos || open == std::string::npos || close <= open)
            continue;
        const std::string chars = line.substr(open + 1, close - open - 1);
        const std::size_t star = line.find('*', tab);
        const std::size_t repeat =
            star != std::string::npos && star < open ? std::stoul(line.substr(tab + 1)) : 1;
        std::string message;
        message.reserve(chars.size() * repeat);
        for (std::size_t i = 0; i < repeat; ++i)
            message += chars;
        answers.push_back({number, message, line.substr(0, tab)});
    }
    return answers;
}

} // namespace kelvane::testing
