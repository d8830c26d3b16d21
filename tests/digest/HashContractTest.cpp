// The life cycle that every digest class shares: misuse throws "Invalid state"
// and leaves the object usable, digest() computes once and keeps its buffer,
// reset() starts over, and feeding allocates nothing.
#include "DigestTesting.h"
#include "Hash.h"
#include "RipeMd160Hash.h"
#include "Sha1Hash.h"
#include "Sha256Hash.h"
#include "Sha384Hash.h"
#include "Sha512Hash.h"
#include "crc32Hash.h"
#include "md5Hash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// Counts every allocation of this test program, to show that feeding a
// digest allocates nothing. Not under AddressSanitizer, which owns the
// allocation functions of the standard library as well. Kept out of line:
// inlined, the compiler would see free() applied to what operator new
// returned and warn.
#if defined(__SANITIZE_ADDRESS__)
#define COUNTS_ALLOCATIONS 0
#else
#define COUNTS_ALLOCATIONS 1
#endif

namespace {
std::atomic<long> allocations{0};
}

#if COUNTS_ALLOCATIONS
#if defined(__GNUC__)
#define NOINLINE __attribute__((noinline))
#else
#define NOINLINE
#endif
NOINLINE void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
NOINLINE void* operator new[](std::size_t size) {
    return operator new(size);
}
NOINLINE void operator delete(void* p) noexcept {
    std::free(p);
}
NOINLINE void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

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
    const char* name;
    int digestSize;
    const char* emptyDigest; // of the empty message, as hex
    std::function<Hash*(int& finals)> make;
};

template <class T> Kind kind(const char* name, int digestSize, const char* emptyDigest) {
    return {name, digestSize, emptyDigest,
            [](int& finals) { return new CountingFinal<T>(finals); }};
}

const Kind kinds[] = {
    kind<kelvane::md5Hash>("MD5", 16, "d41d8cd98f00b204e9800998ecf8427e"),
    kind<kelvane::Sha1Hash>("Sha-1", 20, "da39a3ee5e6b4b0d3255bfef95601890afd80709"),
    kind<kelvane::Sha256Hash>("Sha256", 32,
                              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"),
    kind<kelvane::Sha384Hash>("Sha384", 48,
                              "38b060a751ac96384cd9327eb1b1e36a21fdb71114be0743"
                              "4c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"),
    kind<kelvane::Sha512Hash>("Sha512", 64,
                              "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                              "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"),
    kind<kelvane::RipeMd160Hash>("RipeMD-160", 20, "9c1185a5c5e9fc54612808977ee8f548b2258d31"),
    kind<kelvane::crc32Hash>("Crc32", 4, "00000000"),
};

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
    EXPECT_EQ(hash->name, GetParam().name);
    EXPECT_EQ(hash->digestSize, GetParam().digestSize);
}

TEST_P(HashContract, DigestOfFreshObjectThrowsAndLeavesItFresh) {
    const auto hash = make();
    expectInvalidState([&] { hash->digest(); });
    expectInvalidState([&] { hash->digest(); });
    EXPECT_EQ(finals, 0);
    hash->update(nullptr, 0);
    EXPECT_EQ(digestHex(*hash), GetParam().emptyDigest);
}

TEST_P(HashContract, ZeroLengthUpdateGivesEmptyMessageDigest) {
    const std::string text = "ignored";
    const auto hash = make();
    hash->update(text.data(), 0);
    EXPECT_EQ(digestHex(*hash), GetParam().emptyDigest);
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
    if (!COUNTS_ALLOCATIONS)
        GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
    const auto hash = make();
    const std::string data(70000, 'z');
    const long before = allocations;
    for (unsigned length : {0u, 1u, 55u, 63u, 64u, 65u, 127u, 128u, 4096u, 70000u})
        hash->update(data.data(), length);
    EXPECT_EQ(allocations - before, 0) << "in update";
    hash->digest();
    EXPECT_EQ(allocations - before, 1) << "in the first digest";
    hash->digest();
    EXPECT_EQ(allocations - before, 1) << "in the second digest";
}

INSTANTIATE_TEST_SUITE_P(Digests, HashContract, testing::ValuesIn(kinds),
                         [](const testing::TestParamInfo<Kind>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

} // namespace
