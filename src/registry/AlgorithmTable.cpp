#include "AlgorithmTable.h"

#include "HashFactory.h"
#include "HashRegistry.h"
#include "RipeMd160Hash.h"
#include "Sha1Hash.h"
#include "Sha256Hash.h"
#include "Sha384Hash.h"
#include "Sha512Hash.h"
#include "crc32Hash.h"
#include "md5Hash.h"
#include "resource.h"

#include <algorithm>
#include <cctype>

namespace kelvane {

namespace {

std::string folded(const std::string& name) {
    std::string key;
    for (const char c : name) {
        if (c != '-' && c != '_')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

template <class T> void registerAs(HashRegistry& registry, unsigned commandId) {
    registry.registerFactory(commandId, HashFactory<T>());
}

} // namespace

const std::vector<Algorithm>& algorithms() {
    static const std::vector<Algorithm> table = {
        {IDM_MD5, "MD5", "MD5", 16, &registerAs<md5Hash>},
        {IDM_SHA1, "SHA1", "SHA-1", 20, &registerAs<Sha1Hash>},
        {IDM_SHA256, "SHA256", "SHA-256", 32, &registerAs<Sha256Hash>},
        {IDM_SHA384, "SHA384", "SHA-384", 48, &registerAs<Sha384Hash>},
        {IDM_SHA512, "SHA512", "SHA-512", 64, &registerAs<Sha512Hash>},
        {IDM_RIPEMD160, "RMD160", "RIPEMD-160", 20, &registerAs<RipeMd160Hash>},
        {IDM_CRC32, "CRC32", "CRC-32", 4, &registerAs<crc32Hash>},
    };
    return table;
}

void registerAlgorithms() {
    for (const Algorithm& algorithm : algorithms())
        algorithm.registerFactory(hashRegistry(), algorithm.commandId);
}

std::unique_ptr<Hash> makeHash(const Algorithm& algorithm) {
    const std::unique_ptr<IHashFactory> factory(hashRegistry().lookupFactory(algorithm.commandId));
    if (!factory)
        throw std::bad_alloc();
    std::unique_ptr<Hash> made(factory->create());
    if (!made)
        throw std::bad_alloc();
    return made;
}

const Algorithm* findAlgorithm(const std::string& name) {
    const std::string key = folded(name);
    if (key == "rmd160")
        return findTag("RMD160");
    for (const Algorithm& algorithm : algorithms()) {
        if (key == folded(algorithm.shown))
            return &algorithm;
    }
    return nullptr;
}

const Algorithm* findTag(const std::string& tag) {
    for (const Algorithm& algorithm : algorithms()) {
        if (tag == algorithm.tag)
            return &algorithm;
    }
    return nullptr;
}

bool parseAlgorithmList(const std::string& list, std::vector<const Algorithm*>& chosen,
                        std::string& unknown) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma - start);
        const Algorithm* algorithm = findAlgorithm(name);
        if (!algorithm) {
            unknown = name;
            return false;
        }
        bool known = false;
        for (const Algorithm* already : chosen)
            known = known || already == algorithm;
        if (!known)
            chosen.push_back(algorithm);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

} // namespace kelvane
