#include "Algorithms.h"

#include "HashFactory.h"
#include "HashRegistry.h"
#include "RipeMd160Hash.h"
#include "Sha1Hash.h"
#include "Sha256Hash.h"
#include "Sha384Hash.h"
#include "Sha512Hash.h"
#include "SumsFormat.h"
#include "crc32Hash.h"
#include "md5Hash.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace kelvane::cli {

namespace {

// The command IDs of the dialog's Options menu, which key the registry.
enum : unsigned {
    IdMd5 = 40022,
    IdCrc32 = 40023,
    IdRipeMd160 = 40024,
    IdSha1 = 40025,
    IdSha384 = 40026,
    IdSha512 = 40027,
    IdSha256 = 40050,
};

std::string folded(const std::string& name) {
    std::string key;
    for (const char c : name) {
        if (c != '-' && c != '_')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

} // namespace

const std::vector<Algorithm>& algorithms() {
    static const std::vector<Algorithm> table = {
        {IdMd5, "MD5", "MD5", 16},           {IdSha1, "SHA1", "SHA-1", 20},
        {IdSha256, "SHA256", "SHA-256", 32}, {IdSha384, "SHA384", "SHA-384", 48},
        {IdSha512, "SHA512", "SHA-512", 64}, {IdRipeMd160, "RMD160", "RIPEMD-160", 20},
        {IdCrc32, "CRC32", "CRC-32", 4},
    };
    return table;
}

void registerAlgorithms() {
    HashRegistry& registry = hashRegistry();
    registry.registerFactory(IdMd5, HashFactory<md5Hash>());
    registry.registerFactory(IdSha1, HashFactory<Sha1Hash>());
    registry.registerFactory(IdSha256, HashFactory<Sha256Hash>());
    registry.registerFactory(IdSha384, HashFactory<Sha384Hash>());
    registry.registerFactory(IdSha512, HashFactory<Sha512Hash>());
    registry.registerFactory(IdRipeMd160, HashFactory<RipeMd160Hash>());
    registry.registerFactory(IdCrc32, HashFactory<crc32Hash>());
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

std::vector<std::vector<const Algorithm*>>
algorithmsInOrder(const std::vector<std::size_t>& hexDigits) {
    std::vector<const Algorithm*> order;
    for (const std::string& tag : rhashOrder())
        order.push_back(findTag(tag));
    // Every assignment of the digests to algorithms later in the order than
    // the one before; each digest keeps the union of its algorithms. Only
    // SHA-1 and RIPEMD-160 share a length, side by side in the order, so a
    // digest's choice never limits another's.
    std::vector<std::vector<const Algorithm*>> fitting(hexDigits.size());
    std::vector<const Algorithm*> path;
    const std::function<void(std::size_t)> assign = [&](std::size_t from) {
        const std::size_t digest = path.size();
        if (digest == hexDigits.size()) {
            for (std::size_t i = 0; i < path.size(); ++i) {
                if (std::find(fitting[i].begin(), fitting[i].end(), path[i]) == fitting[i].end())
                    fitting[i].push_back(path[i]);
            }
            return;
        }
        for (std::size_t k = from; k < order.size(); ++k) {
            if (static_cast<std::size_t>(order[k]->digestSize) * 2 != hexDigits[digest])
                continue;
            path.push_back(order[k]);
            assign(k + 1);
            path.pop_back();
        }
    };
    assign(0);
    if (hexDigits.empty() || fitting.front().empty())
        return {};
    return fitting;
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

} // namespace kelvane::cli
