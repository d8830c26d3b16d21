#pragma once

// The seven algorithms as the tests and the benchmarks know them: the
// registry's row of each (menu command, tag, size), and beside it how its
// digest object names itself, the digests of three published messages, its
// vector files and how to make it.
#include "AlgorithmTable.h"
#include "Hash.h"
#include "HashFactory.h"
#include "RipeMd160Hash.h"
#include "Sha1Hash.h"
#include "Sha256Hash.h"
#include "Sha384Hash.h"
#include "Sha512Hash.h"
#include "crc32Hash.h"
#include "md5Hash.h"

#include <cctype>
#include <cstddef>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvane::digests {

struct DigestFacts {
    const char* name;             // as the digest object names itself
    const char* emptyDigest;      // of the empty message, as hex
    const char* abcDigest;        // of "abc"
    const char* millionADigest;   // of 1,000,000 times "a"
    const char* knownAnswers;     // file of lines: hex digest, TAB, "chars" or N*"chars"; or null
    std::size_t knownAnswerCount; // vectors in it, so that a short read cannot pass
    const char* shavsPrefix;      // of the NIST SHAVS response files, or null
};

struct TestedAlgorithm : Algorithm, DigestFacts {
    std::unique_ptr<IHashFactory> (*factory)();

    std::unique_ptr<Hash> make() const { return std::unique_ptr<Hash>(factory()->create()); }
};

// The registry's row of the algorithm with this tag.
inline const Algorithm& registered(const char* tag) {
    const Algorithm* row = findTag(tag);
    if (!row)
        throw std::logic_error(std::string("the registry has no algorithm tagged ") + tag);
    return *row;
}

template <class T> std::unique_ptr<IHashFactory> factoryOf() {
    return std::make_unique<HashFactory<T>>();
}

// Stands for the digest class T where a test derives from it.
template <class T> struct ClassOf { using type = T; };

template <class T, class Visit>
void visitAlgorithm(Visit& visit, const char* tag, const DigestFacts& facts) {
    visit(ClassOf<T>{}, TestedAlgorithm{{registered(tag)}, facts, factoryOf<T>});
}

// Calls visit(ClassOf<T>{}, algorithm) for each digest class T, in the order
// of the registry's algorithms(). The digests: RFC 1321, FIPS 180-2, the RIPEMD-160
// designers' list, and zlib's crc32.
template <class Visit> void forEachAlgorithm(Visit visit) {
    visitAlgorithm<md5Hash>(visit, "MD5",
                            {"MD5", "d41d8cd98f00b204e9800998ecf8427e",
                             "900150983cd24fb0d6963f7d28e17f72", "7707d6ae4e027c70eea2a935c2296f21",
                             "md5_rfc1321.txt", 7, nullptr});
    visitAlgorithm<Sha1Hash>(visit, "SHA1",
                             {"Sha-1", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
                              "a9993e364706816aba3e25717850c26c9cd0d89d",
                              "34aa973cd4c4daa4f61eeb2bdbad27316534016f", nullptr, 0, "SHA1"});
    visitAlgorithm<Sha256Hash>(
        visit, "SHA256",
        {"Sha256", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0", nullptr, 0, "SHA256"});
    visitAlgorithm<Sha384Hash>(visit, "SHA384",
                               {"Sha384",
                                "38b060a751ac96384cd9327eb1b1e36a21fdb71114be0743"
                                "4c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
                                "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded163"
                                "1a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
                                "9d0e1809716474cb086e834e310a4a1ced149e9c00f24852"
                                "7972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985",
                                nullptr, 0, "SHA384"});
    visitAlgorithm<Sha512Hash>(visit, "SHA512",
                               {"Sha512",
                                "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                                "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
                                "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
                                "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
                                "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b",
                                nullptr, 0, "SHA512"});
    visitAlgorithm<RipeMd160Hash>(visit, "RMD160",
                                  {"RipeMD-160", "9c1185a5c5e9fc54612808977ee8f548b2258d31",
                                   "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc",
                                   "52783243c1697bdbe16d37f97f68f08325dc1528", "ripemd160.txt", 9,
                                   nullptr});
    visitAlgorithm<crc32Hash>(
        visit, "CRC32", {"Crc32", "00000000", "352441c2", "dc25bfbc", "crc32.txt", 106, nullptr});
}

inline const std::vector<TestedAlgorithm>& testedAlgorithms() {
    static const std::vector<TestedAlgorithm> all = [] {
        std::vector<TestedAlgorithm> rows;
        forEachAlgorithm([&rows](auto, const TestedAlgorithm& row) { rows.push_back(row); });
        return rows;
    }();
    return all;
}

// The name as a test name: letters and digits only.
inline std::string testNameOf(const char* name) {
    std::string out;
    for (const char* c = name; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            out += *c;
    return out;
}

inline void PrintTo(const TestedAlgorithm& algorithm, std::ostream* out) {
    *out << algorithm.name;
}

} // namespace kelvane::digests
