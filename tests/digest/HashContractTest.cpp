// The life cycle that every digest class shares: misuse throws "Invalid state"
// and leaves the object usable, digest() computes once and keeps its buffer,
// reset() starts over, and feeding allocates nothing.
#include "Allocations.h"
#include "DigestTesting.h"
#include "Hash.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kelvane::Hash;

// Counts the runs of the algorithm's finalisation.
template <class T> class CountingFinal : public T {
public:
    explicit CountingFinal(int& finals) : finals(finals) {}

protected:
    unsigned char* doFinal() override {
        ++finals;
        return T::doFinal();
    }

private:
    int& finals;
};

struct Kind {
    kelvane::digests::TestedAlgorithm algorithm;
    std::function<Hash*(int& finals)> make;
};

std::vector<Kind> kinds() {
    std::vector<Kind> all;
    kelvane::digests::forEachAlgorithm([&all](auto digestClass, const auto& algorithm) {
        using T = typename decltype(digestClass)::type;
        all.push_back({algorithm, [](int& finals) { return new CountingFinal<T>(finals); }});
    });
    return all;
}

using kelvane::testing::toHex;

std::string digestHex(Hash& hash) {
    return toHex(hash.digest(), hash.digestSize);
}

void feed(Hash& hash, const std::string& text) {
    hash.update(text.data(), static_cast<unsigned>(text.size()));
}

// Expects the call to throw logic_error "Invalid state".
void expectInvalidState(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Invalid state");
    }
}

class HashContract : public testing::TestWithParam<Kind> {
protected:
    std::unique_ptr<Hash> make() { return std::unique_ptr<Hash>(GetParam().make(finals)); }
    int finals = 0;
};

TEST_P(HashContract, NameAndSize) {
    const auto hash = make();
    EXPECT_EQ(hash->name, GetParam().algorithm.name);
    EXPECT_EQ(hash->digestSize, GetParam().algorithm.digestSize);
}

TEST_P(HashContract, DigestOfFreshObjectThrowsAndLeavesItFresh) {
    const auto hash = make();
    expectInvalidState([&] { hash->digest(); });
    expectInvalidState([&] { hash->digest(); });
    EXPECT_EQ(finals, 0);
    hash->update(nullptr, 0);
    EXPECT_EQ(digestHex(*hash), GetParam().algorithm.emptyDigest);
}

TEST_P(HashContract, ZeroLengthUpdateGivesEmptyMessageDigest) {
    const std::string text = "ignored";
    const auto hash = make();
    hash->update(text.data(), 0);
    EXPECT_EQ(digestHex(*hash), GetParam().algorithm.emptyDigest);
}

TEST_P(HashContract, SecondDigestReturnsSameBufferWithoutRecomputing) {
    const auto hash = make();
    feed(*hash, "abc");
    unsigned char* first = hash->digest();
    const std::string bytes = toHex(first, hash->digestSize);
    unsigned char* second = hash->digest();
    EXPECT_EQ(second, first);
    EXPECT_EQ(toHex(second, hash->digestSize), bytes);
    EXPECT_EQ(finals, 1);
}

TEST_P(HashContract, UpdateAfterDigestThrowsAndKeepsResult) {
    const auto hash = make();
    feed(*hash, "abc");
    unsigned char* result = hash->digest();
    const std::string bytes = toHex(result, hash->digestSize);
    expectInvalidState([&] { feed(*hash, "more"); });
    expectInvalidState([&] { hash->update(nullptr, 0); });
    EXPECT_EQ(hash->digest(), result);
    EXPECT_EQ(toHex(result, hash->digestSize), bytes);
    EXPECT_EQ(finals, 1);
}

TEST_P(HashContract, ResetStartsANewMessage) {
    int otherFinals = 0;
    const std::unique_ptr<Hash> reference(GetParam().make(otherFinals));
    feed(*reference, "xyz");
    const std::string xyz = digestHex(*reference);

    const auto hash = make();
    feed(*hash, "abc");
    digestHex(*hash);
    hash->reset();
    expectInvalidState([&] { hash->digest(); });
    feed(*hash, "xyz");
    EXPECT_EQ(digestHex(*hash), xyz) << "after reset of a finished object";
    EXPECT_EQ(finals, 2);

    hash->reset();
    feed(*hash, std::string(1000, 'q')); // fed, not finished
    hash->reset();
    feed(*hash, "xyz");
    EXPECT_EQ(digestHex(*hash), xyz) << "after reset of a fed object";
}

TEST_P(HashContract, FeedingAllocatesNothingAndDigestOnlyItsBuffer) {
    if (!kelvane::test::allocationsReplaced())
        GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
    const auto hash = make();
    const std::string data(70000, 'z');
    const long before = kelvane::test::allocationCount();
    for (unsigned length : {0u, 1u, 55u, 63u, 64u, 65u, 127u, 128u, 4096u, 70000u})
        hash->update(data.data(), length);
    EXPECT_EQ(kelvane::test::allocationCount() - before, 0) << "in update";
    hash->digest();
    EXPECT_EQ(kelvane::test::allocationCount() - before, 1) << "in the first digest";
    hash->digest();
    EXPECT_EQ(kelvane::test::allocationCount() - before, 1) << "in the second digest";
}

INSTANTIATE_TEST_SUITE_P(Digests, HashContract, testing::ValuesIn(kinds()),
                         [](const testing::TestParamInfo<Kind>& info) {
                             return kelvane::digests::testNameOf(info.param.algorithm.name);
                         });

} // namespace
