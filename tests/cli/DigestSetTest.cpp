#include "DigestSet.h"
#include "DigestLanes.h"
#include "FailingStarts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace kelvane;
using namespace kelvane::cli;

namespace {

std::vector<const Algorithm*> allSeven() {
    registerAlgorithms();
    std::vector<const Algorithm*> chosen;
    for (const Algorithm& algorithm : algorithms())
        chosen.push_back(&algorithm);
    return chosen;
}

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Each algorithm alone, fed the whole stream at once on this thread.
std::vector<std::string> oneByOne(const std::vector<const Algorithm*>& chosen,
                                  const std::string& data) {
    std::vector<std::string> hex;
    for (const Algorithm* algorithm : chosen) {
        feed::ThreadBudget none(0);
        DigestSet single({algorithm}, none);
        single.update(data.data(), data.size());
        hex.push_back(single.finish().front());
    }
    return hex;
}

constexpr std::size_t Block = feed::BlockSize;

// Feeds data in pieces of random sizes up to twice a block, as bytes
// outside any block.
template <class Sink> void feedInPieces(const std::string& data, unsigned seed, Sink&& sink) {
    std::mt19937 random(seed);
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t piece =
            std::min<std::size_t>(data.size() - at, random() % (2 * Block + 1));
        sink(data.data() + at, piece);
        at += piece;
    }
}

// Feeds data as the reading code does: copied into the blocks of a small
// pool, each block handed on in pieces of random sizes and let go at once,
// so that a block is filled again as soon as every holder is done with it.
template <class Sink> void feedInBlocks(const std::string& data, unsigned seed, Sink&& sink) {
    std::mt19937 random(seed);
    feed::BlockPool pool(3);
    for (std::size_t at = 0; at < data.size();) {
        feed::BlockRef block = pool.take();
        block->length = std::min(Block, data.size() - at);
        std::copy_n(data.data() + at, block->length, block->data());
        for (std::size_t in = 0; in < block->length;) {
            const std::size_t piece =
                std::min<std::size_t>(block->length - in, random() % Block + 1);
            sink(feed::Piece{block->data() + in, piece, block});
            in += piece;
        }
        at += block->length;
    }
}

std::vector<std::unique_ptr<Hash>> hashesOf(const std::vector<const Algorithm*>& chosen) {
    std::vector<std::unique_ptr<Hash>> hashes;
    for (const Algorithm* algorithm : chosen)
        hashes.push_back(makeHash(*algorithm));
    return hashes;
}

std::vector<std::string> digestsOf(const std::vector<std::unique_ptr<Hash>>& hashes) {
    std::vector<std::string> digests;
    for (const std::unique_ptr<Hash>& hash : hashes) {
        hash->update("", 0);
        digests.emplace_back(reinterpret_cast<char*>(hash->digest()),
                             static_cast<std::size_t>(hash->digestSize));
    }
    return digests;
}

} // namespace

TEST(DigestLanes, EachDigestAsIfAloneWhateverTheThreadsAndBlocks) {
    const std::vector<const Algorithm*> chosen = allSeven();
    const std::size_t sizes[] = {0,     1,         Block - 1,
                                 Block, Block + 1, (feed::BlocksInFlight + 3) * Block + 5};
    for (const unsigned extra : {0u, 1u, 2u, 6u, 15u}) {
        for (const std::size_t size : sizes) {
            for (const bool inBlocks : {false, true}) {
                SCOPED_TRACE(testing::Message() << extra << " threads, " << size << " bytes"
                                                << (inBlocks ? " in blocks" : ""));
                const std::string data = randomBytes(size, static_cast<unsigned>(size));
                const std::vector<std::unique_ptr<Hash>> hashes = hashesOf(chosen);
                std::vector<Hash*> fed;
                for (const std::unique_ptr<Hash>& hash : hashes)
                    fed.push_back(hash.get());
                DigestLanes lanes(fed, extra);
                if (inBlocks)
                    feedInBlocks(data, extra,
                                 [&](const feed::Piece& piece) { lanes.update(piece); });
                else
                    feedInPieces(data, extra, [&](const char* piece, std::size_t length) {
                        lanes.update(piece, length);
                    });
                lanes.finish();
                const std::vector<std::unique_ptr<Hash>> alone = hashesOf(chosen);
                for (const std::unique_ptr<Hash>& hash : alone)
                    hash->update(data.data(), static_cast<unsigned>(data.size()));
                EXPECT_EQ(digestsOf(hashes), digestsOf(alone));
            }
        }
    }
}

TEST(DigestLanes, EndedByItsDestructorWithoutFinish) {
    const std::vector<const Algorithm*> chosen = allSeven();
    std::vector<std::unique_ptr<Hash>> hashes;
    std::vector<Hash*> fed;
    for (const Algorithm* algorithm : chosen) {
        hashes.push_back(makeHash(*algorithm));
        fed.push_back(hashes.back().get());
    }
    const std::string data = randomBytes(3 * Block + 7, 3);
    DigestLanes lanes(fed, 2);
    lanes.update(data.data(), data.size());
    feedInBlocks(data, 1, [&](const feed::Piece& piece) { lanes.update(piece); });
}

TEST(DigestSet, ManyDigestsAroundTheLaneLimitEqualEachAlone) {
    const std::vector<const Algorithm*> chosen = allSeven();
    const std::uint64_t from = DigestSet::LanesFrom;
    const std::size_t sizes[] = {static_cast<std::size_t>(from - 1), static_cast<std::size_t>(from),
                                 static_cast<std::size_t>(from + 1),
                                 static_cast<std::size_t>(3 * from + Block / 2)};
    for (const unsigned threads : {0u, 1u, 2u, 6u, 16u}) {
        for (const std::size_t size : sizes) {
            const std::string data = randomBytes(size, static_cast<unsigned>(size) + threads);
            feed::ThreadBudget budget(threads);
            DigestSet together(chosen, budget);
            feedInBlocks(data, static_cast<unsigned>(size),
                         [&](const feed::Piece& piece) { together.update(piece); });
            EXPECT_EQ(together.finish(), oneByOne(chosen, data)) << threads << " " << size;
        }
    }
    const std::vector<const Algorithm*> two = {chosen[0], chosen[5]};
    const std::string data = randomBytes(2 * from, 9);
    feed::ThreadBudget budget(1);
    DigestSet pair(two, budget);
    pair.update(data.data(), data.size());
    EXPECT_EQ(pair.finish(), oneByOne(two, data));
}

// The lanes take one thread per digest beyond the first, as many as the
// budget has free, from the limit on until the digests are done.
TEST(DigestSet, LanesTakeTheirThreadsFromTheBudgetAndGiveThemBack) {
    const std::vector<const Algorithm*> chosen = allSeven();
    const std::string data = randomBytes(static_cast<std::size_t>(DigestSet::LanesFrom), 5);
    struct Case {
        unsigned budget;
        std::size_t digests;
        unsigned leftWhileDigesting;
    };
    const Case cases[] = {{0, 7, 0}, {1, 2, 0}, {3, 7, 0}, {10, 3, 8}, {10, 1, 10}, {6, 7, 0}};
    for (const Case& c : cases) {
        feed::ThreadBudget budget(c.budget);
        const std::vector<const Algorithm*> some(chosen.begin(),
                                                 chosen.begin() + static_cast<long>(c.digests));
        DigestSet digests(some, budget);
        digests.update(data.data(), data.size() - 1);
        const unsigned before = budget.take(100);
        budget.giveBack(before);
        EXPECT_EQ(before, c.budget) << "before the limit: " << c.budget << " " << c.digests;
        digests.update(data.data() + data.size() - 1, 1);
        const unsigned left = budget.take(100);
        budget.giveBack(left);
        EXPECT_EQ(left, c.leftWhileDigesting) << c.budget << " " << c.digests;
        EXPECT_EQ(digests.finish(), oneByOne(some, data));
        const unsigned after = budget.take(100);
        EXPECT_EQ(after, c.budget) << "after finish: " << c.budget << " " << c.digests;
    }
}

// A lane that cannot start reaches the caller as the exception that says
// so, the lanes already started ended, so that it can be reported.
TEST(DigestSet, ALaneThatCannotStartIsThrownToTheCaller) {
    const std::vector<const Algorithm*> chosen = allSeven();
    const std::string data = randomBytes(static_cast<std::size_t>(DigestSet::LanesFrom), 8);
    for (const int started : {0, 2, 5}) {
        const feed::FailingStarts failing(started);
        feed::ThreadBudget budget(16);
        DigestSet digests(chosen, budget);
        EXPECT_THROW(digests.update(data.data(), data.size()), std::system_error) << started;
    }
}
