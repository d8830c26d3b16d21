#include "SumsAlgorithms.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvane::cli {
namespace {

TEST(SumsAlgorithms, ByLengthInRhashOrder) {
    const struct {
        std::vector<std::size_t> digits;
        std::vector<std::vector<std::string>> tags;
    } cases[] = {
        {{8}, {{"CRC32"}}},
        {{32}, {{"MD5"}}},
        {{40}, {{"SHA1", "RMD160"}}},
        {{64}, {{"SHA256"}}},
        {{96}, {{"SHA384"}}},
        {{128}, {{"SHA512"}}},
        {{56}, {}},
        {{8, 32, 40, 64}, {{"CRC32"}, {"MD5"}, {"SHA1", "RMD160"}, {"SHA256"}}},
        {{40, 40}, {{"SHA1"}, {"RMD160"}}},
        {{40, 64, 128}, {{"SHA1", "RMD160"}, {"SHA256"}, {"SHA512"}}},
        {{8, 32, 40, 40, 64, 96, 128},
         {{"CRC32"}, {"MD5"}, {"SHA1"}, {"RMD160"}, {"SHA256"}, {"SHA384"}, {"SHA512"}}},
        {{32, 32}, {}},     // rhash --md4 --md5
        {{64, 8}, {}},      // not in rhash's order
        {{40, 40, 40}, {}}, // rhash --sha1 --btih --ripemd160
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<std::string>> tags;
        for (const auto& fitting : algorithmsInOrder(c.digits)) {
            tags.emplace_back();
            for (const Algorithm* algorithm : fitting)
                tags.back().push_back(algorithm->tag);
        }
        EXPECT_EQ(tags, c.tags) << c.digits.size() << " digests, the first of "
                                << (c.digits.empty() ? 0 : c.digits.front());
    }
}

} // namespace
} // namespace kelvane::cli
