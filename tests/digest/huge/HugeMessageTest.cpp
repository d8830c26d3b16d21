// Messages of 4 GiB and more, where every length count carries into its
// upper word (MD5 and SHA-1 count bits, so their low word overflows already
// at 512 MiB), against OpenSSL and zlib. Each digest and each reference runs
// on its own thread over one shared buffer, fed in large pieces, one of them
// larger than 512 MiB.
#include "../DigestTesting.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kelvane {
namespace {

using digests::TestedAlgorithm;
using digests::testedAlgorithms;
using testing::toHex;

constexpr std::uint64_t messageLength = (std::uint64_t{1} << 32) + 77;
constexpr std::size_t largePiece = std::size_t{640} << 20;
constexpr std::size_t smallPiece = (std::size_t{1} << 20) + 7;

// The message: the large piece first, then small pieces that start at
// shifting offsets of the buffer, so that blocks straddle every piece.
void feedMessage(const std::vector<unsigned char>& buffer,
                 const std::function<void(const unsigned char*, std::size_t)>& feed) {
    feed(buffer.data(), largePiece);
    std::uint64_t fed = largePiece;
    for (std::size_t offset = 0; fed < messageLength; offset = (offset + 4099) % largePiece) {
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(smallPiece, messageLength - fed));
        feed(buffer.data() + offset, piece);
        fed += piece;
    }
}

std::string reference(const std::string& name, const std::vector<unsigned char>& buffer) {
    if (name == "Crc32") {
        uLong crc = crc32(0, nullptr, 0);
        feedMessage(buffer,
                    [&](const unsigned char* p, std::size_t n) { crc = crc32_z(crc, p, n); });
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08lx", crc);
        return hex;
    }
    const EVP_MD* md = name == "MD5"          ? EVP_md5()
                       : name == "Sha-1"      ? EVP_sha1()
                       : name == "Sha256"     ? EVP_sha256()
                       : name == "Sha384"     ? EVP_sha384()
                       : name == "Sha512"     ? EVP_sha512()
                       : name == "RipeMD-160" ? EVP_ripemd160()
                                              : nullptr;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, md, nullptr);
    feedMessage(buffer,
                [&](const unsigned char* p, std::size_t n) { EVP_DigestUpdate(context, p, n); });
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_DigestFinal_ex(context, out, &size);
    EVP_MD_CTX_free(context);
    return toHex(out, static_cast<int>(size));
}

std::string ours(const TestedAlgorithm& kind, const std::vector<unsigned char>& buffer) {
    const std::unique_ptr<Hash> hash = kind.make();
    feedMessage(buffer, [&](const unsigned char* p, std::size_t n) {
        hash->update(reinterpret_cast<const char*>(p), static_cast<unsigned>(n));
    });
    return testing::digestHex(*hash);
}

TEST(HugeMessageTest, FourGibibytesAndMore) {
    std::vector<unsigned char> buffer(largePiece + smallPiece);
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (unsigned char& b : buffer) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        b = static_cast<unsigned char>(state >> 24);
    }

    const std::vector<TestedAlgorithm>& kinds = testedAlgorithms();
    std::vector<std::string> got(kinds.size()), expected(kinds.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        threads.emplace_back([&, i] { got[i] = ours(kinds[i], buffer); });
        threads.emplace_back([&, i] { expected[i] = reference(kinds[i].name, buffer); });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << kinds[i].name;
}

} // namespace
} // namespace kelvane
