#include "ReadAhead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace kelvane::cli {
namespace {

class ReadAheadFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerAlgorithms(); }
    void SetUp() override {
        root = ::testing::TempDir() + "read-ahead-" + std::to_string(std::rand());
        ASSERT_EQ(std::system(("mkdir -p '" + root + "'").c_str()), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    std::string file(const std::string& name, std::size_t size, std::string& all) {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>(random() >> 3);
        std::ofstream(root + "/" + name, std::ios::binary) << content;
        all += content;
        return root + "/" + name;
    }

    static std::string digestOf(const std::string& bytes) {
        DigestSet digests({findTag("SHA256")});
        digests.update(bytes.data(), bytes.size());
        return digests.finish().front();
    }

    walk::Outcome feed(const std::vector<std::string>& paths, unsigned readers, DigestSet& digests,
                       Counters& counters) {
        ReadAhead ahead(readers, false, counters);
        return ahead.run(
            [&](const auto& add) {
                for (const std::string& path : paths) {
                    const walk::Outcome outcome = add(path);
                    if (!outcome.ok())
                        return outcome;
                }
                return walk::Outcome{};
            },
            digests);
    }

    std::string root;
    std::mt19937 random{7};
};

// Sizes around the block and the buffer limits, in an order that lets
// later small files finish before earlier large ones.
TEST_F(ReadAheadFiles, FeedsInTheSourcesOrder) {
    const std::size_t sizes[] = {0,    1, 65535,  65536, 65537,   3 << 20, 17,     5 << 20,
                                 4096, 0, 131072, 1,     9 << 20, 131071,  131073, (1 << 20) + 1};
    for (unsigned readers : {1u, 2u, 4u}) {
        std::string all;
        std::vector<std::string> paths;
        for (int copy = 0; copy < 20; ++copy) {
            for (std::size_t i = 0; i < std::size(sizes); ++i) {
                if (sizes[i] < (1 << 20) || copy == 0)
                    paths.push_back(
                        file(std::to_string(copy) + "-" + std::to_string(i), sizes[i], all));
            }
        }
        DigestSet digests({findTag("SHA256")});
        Counters counters;
        ASSERT_TRUE(feed(paths, readers, digests, counters).ok()) << readers;
        EXPECT_EQ(digests.finish().front(), digestOf(all)) << readers;
        EXPECT_EQ(counters.files, paths.size());
        EXPECT_EQ(counters.bytes, all.size());
    }
}

TEST_F(ReadAheadFiles, StopsAtTheFirstFailureInOrder) {
    std::string before;
    std::string after;
    std::vector<std::string> paths = {file("a", 100, before), file("b", 3 << 20, before),
                                      root + "/missing"};
    for (int i = 0; i < 40; ++i)
        paths.push_back(file("c" + std::to_string(i), 1000, after));
    DigestSet digests({findTag("SHA256")});
    Counters counters;
    const walk::Outcome outcome = feed(paths, 2, digests, counters);
    EXPECT_EQ(outcome.failure, walk::Failure::CannotOpen);
    EXPECT_EQ(outcome.path, root + "/missing");
    EXPECT_EQ(digests.finish().front(), digestOf(before));
}

// The finder is far ahead, waiting for room, when the digest stops.
TEST_F(ReadAheadFiles, AFailureStopsTheFinderAheadOfIt) {
    std::string all;
    const std::string small = file("a", 10, all);
    std::vector<std::string> paths = {root + "/missing"};
    paths.insert(paths.end(), 5000, small);
    for (unsigned readers : {1u, 2u}) {
        DigestSet digests({findTag("SHA256")});
        Counters counters;
        const walk::Outcome outcome = feed(paths, readers, digests, counters);
        EXPECT_EQ(outcome.failure, walk::Failure::CannotOpen) << readers;
        EXPECT_EQ(counters.files, 0u) << readers;
    }
}

TEST_F(ReadAheadFiles, ASourceFailureComesAfterItsFiles) {
    std::string all;
    const std::string only = file("a", 70000, all);
    DigestSet digests({findTag("SHA256")});
    Counters counters;
    ReadAhead ahead(2, false, counters);
    const walk::Outcome outcome = ahead.run(
        [&](const auto& add) {
            add(only);
            return walk::Outcome{walk::Failure::CannotList, root, 13};
        },
        digests);
    EXPECT_EQ(outcome.failure, walk::Failure::CannotList);
    EXPECT_EQ(digests.finish().front(), digestOf(all));
}

} // namespace
} // namespace kelvane::cli
