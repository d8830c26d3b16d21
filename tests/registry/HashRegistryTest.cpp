// Factories that are digest objects at the same time, and the map from menu
// command to factory.
#include "HashRegistry.h"
#include "Sha1Hash.h"
#include "Sha256Hash.h"
#include "Sha384Hash.h"
#include "Sha512Hash.h"
#include "md5Hash.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace {

using kelvane::Hash;
using kelvane::HashFactory;
using kelvane::HashRegistry;
using kelvane::IHashFactory;

constexpr unsigned md5Id = 40022;
constexpr unsigned sha256Id = 40050;
constexpr unsigned sha384Id = 40026;
constexpr unsigned sha512Id = 40027;

// The name of the digests that a factory makes.
std::string madeName(const IHashFactory& factory) {
    const std::unique_ptr<Hash> made(factory.create());
    return made ? made->name : "";
}

class Registry : public testing::Test {
protected:
    void SetUp() override {
        registry.registerFactory(md5Id, HashFactory<kelvane::md5Hash>());
        registry.registerFactory(sha256Id, HashFactory<kelvane::Sha256Hash>());
        registry.registerFactory(sha384Id, HashFactory<kelvane::Sha384Hash>());
        registry.registerFactory(sha512Id, HashFactory<kelvane::Sha512Hash>());
    }

    std::unique_ptr<IHashFactory> lookup(unsigned id) {
        return std::unique_ptr<IHashFactory>(registry.lookupFactory(id));
    }

    HashRegistry registry;
};

TEST_F(Registry, LookupsGiveDistinctFactoriesOwnedByTheCaller) {
    auto first = lookup(md5Id);
    auto second = lookup(md5Id);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    first.reset();
    EXPECT_EQ(madeName(*second), "MD5");
    EXPECT_EQ(madeName(*lookup(md5Id)), "MD5");
}

TEST_F(Registry, IdsOfNoAlgorithmGiveNull) {
    for (unsigned id : {40010u, 0u, 40025u, 40021u, 40051u, 0xffffffffu})
        EXPECT_EQ(lookup(id), nullptr) << id;
}

TEST_F(Registry, SameKindComparesTheAlgorithm) {
    struct Case {
        unsigned left, right;
        bool same;
    } cases[] = {
        {md5Id, md5Id, true},        {sha256Id, sha256Id, true},  {sha512Id, sha512Id, true},
        {md5Id, sha256Id, false},    {sha256Id, md5Id, false},    {sha384Id, sha512Id, false},
        {sha512Id, sha384Id, false}, {sha256Id, sha512Id, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup(c.left)->sameKind(*lookup(c.right)), c.same) << c.left << " " << c.right;
}

TEST(HashFactory, SameKindOfAnObjectThatIsNoDigestThrowsBadCast) {
    struct NotADigest : IHashFactory {
        Hash* create() const override { return nullptr; }
        IHashFactory* clone() const override { return nullptr; }
        bool sameKind(const IHashFactory&) const override { return false; }
    };
    const HashFactory<kelvane::Sha1Hash> factory;
    EXPECT_THROW(factory.sameKind(NotADigest()), std::bad_cast);
}

TEST(HashFactory, CreatedDigestIsAFreshFactoryToo) {
    const HashFactory<kelvane::Sha256Hash> prototype;
    Hash* made = prototype.create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "Sha256");
    EXPECT_EQ(made->digestSize, 32);
    EXPECT_THROW(made->digest(), std::logic_error) << "not fresh";

    IHashFactory* asFactory = dynamic_cast<IHashFactory*>(made);
    ASSERT_NE(asFactory, nullptr);
    EXPECT_TRUE(asFactory->sameKind(prototype));
    const std::unique_ptr<Hash> another(asFactory->create());
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(another->name, "Sha256");
    delete made; // through Hash*: frees the whole object (the sanitizer build checks it)
}

TEST(HashFactory, CloneCarriesNoStateOfItsOrigin) {
    HashFactory<kelvane::md5Hash> prototype;
    prototype.update("abc", 3);
    prototype.digest();
    const std::unique_ptr<IHashFactory> clone(prototype.clone());
    ASSERT_NE(clone, nullptr);
    Hash& digest = dynamic_cast<Hash&>(*clone);
    EXPECT_THROW(digest.digest(), std::logic_error) << "not fresh";
    digest.update(nullptr, 0);
    const unsigned char* empty = digest.digest();
    EXPECT_EQ(empty[0], 0xd4); // MD5 of the empty message: d41d8cd9...
    EXPECT_EQ(empty[1], 0x1d);
}

TEST(HashRegistryFirstWins, SecondRegistrationUnderAnIdIsIgnored) {
    HashRegistry registry;
    registry.registerFactory(md5Id, HashFactory<kelvane::md5Hash>());
    registry.registerFactory(md5Id, HashFactory<kelvane::Sha1Hash>());
    const std::unique_ptr<IHashFactory> found(registry.lookupFactory(md5Id));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(madeName(*found), "MD5");
}

TEST(HashRegistryFirstWins, RegistryKeepsItsOwnCopy) {
    HashRegistry registry;
    {
        const HashFactory<kelvane::Sha512Hash> prototype;
        registry.registerFactory(sha512Id, prototype);
    }
    const std::unique_ptr<IHashFactory> found(registry.lookupFactory(sha512Id));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(madeName(*found), "Sha512");
}

} // namespace
