// The choice of the accelerated paths from the processor's features, and the
// detection of those features.
#include "CpuPaths.h"
#include "CpuFeatures.h"
#include "Platform.h"
#include "ShaBlocks.h"
#include "crc32Block.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvane {
namespace {

// Each path is chosen exactly when all its extensions are there, and only
// where it is compiled in.
TEST(CpuPathChoice, FollowsTheProcessorFeatures) {
    enum Crc { Table, Pclmul, Vpclmul };
    struct Case {
        bool sha, sse41, ssse3, avx2, bmi2, pclmul, vpclmulqdq;
        bool shaNi, avx2Path;
        Crc crc;
    } cases[] = {
        {false, false, false, false, false, false, false, false, false, Table},
        {true, true, true, false, false, false, false, true, false, Table},
        {true, false, true, false, false, false, false, false, false, Table},
        {true, true, false, false, false, false, false, false, false, Table},
        {false, true, true, true, true, false, false, false, true, Table},
        {false, false, false, true, false, false, false, false, false, Table},
        {false, false, false, false, true, false, false, false, false, Table},
        {true, true, true, true, true, false, false, true, true, Table},
        {false, true, false, false, false, true, false, false, false, Pclmul},
        {false, false, false, false, false, true, false, false, false, Table},
        {false, true, false, true, false, true, true, false, false, Vpclmul},
        {true, true, true, true, true, true, false, true, true, Pclmul},
        {true, true, true, true, true, true, true, true, true, Vpclmul},
    };
    for (const Case& c : cases) {
        CpuFeatures f;
        f.sha = c.sha;
        f.sse41 = c.sse41;
        f.ssse3 = c.ssse3;
        f.avx2 = c.avx2;
        f.bmi2 = c.bmi2;
        f.pclmul = c.pclmul;
        f.vpclmulqdq = c.vpclmulqdq;
        SCOPED_TRACE(::testing::Message()
                     << "sha " << c.sha << " sse4.1 " << c.sse41 << " ssse3 " << c.ssse3 << " avx2 "
                     << c.avx2 << " bmi2 " << c.bmi2 << " pclmul " << c.pclmul << " vpclmulqdq "
                     << c.vpclmulqdq);
#if KELVANE_X86
        EXPECT_EQ(sha::sha1BlocksFor(f), c.shaNi ? sha::sha1BlocksShaNi : sha::sha1BlocksPortable);
        EXPECT_EQ(sha::sha256BlocksFor(f),
                  c.shaNi ? sha::sha256BlocksShaNi : sha::sha256BlocksPortable);
#else
        EXPECT_EQ(sha::sha1BlocksFor(f), sha::sha1BlocksPortable);
        EXPECT_EQ(sha::sha256BlocksFor(f), sha::sha256BlocksPortable);
#endif
#if KELVANE_SHA512_ASM
        EXPECT_EQ(sha::sha512BlocksFor(f),
                  c.avx2Path ? sha::sha512BlocksAvx2 : sha::sha512BlocksPortable);
#else
        EXPECT_EQ(sha::sha512BlocksFor(f), sha::sha512BlocksPortable);
#endif
#if KELVANE_CRC32_FOLD
        const Crc32FoldFunction folds[] = {nullptr, crc32FoldPclmul, crc32FoldVpclmul};
        EXPECT_EQ(crc32FoldFor(f), folds[c.crc]);
#else
        EXPECT_EQ(crc32FoldFor(f), nullptr);
#endif
    }
}

// Each feature with the names that the compiler's and the kernel's lists give it.
struct Feature {
    const char* name;
    bool CpuFeatures::*detected;
    const char* cpuinfoFlag;
};

const Feature features[] = {
    {"ssse3", &CpuFeatures::ssse3, "ssse3"},
    {"sse4.1", &CpuFeatures::sse41, "sse4_1"},
    {"sha", &CpuFeatures::sha, "sha_ni"},
    {"pclmul", &CpuFeatures::pclmul, "pclmulqdq"},
    {"avx2", &CpuFeatures::avx2, "avx2"},
    {"bmi2", &CpuFeatures::bmi2, "bmi2"},
    {"vpclmulqdq", &CpuFeatures::vpclmulqdq, "vpclmulqdq"},
};

bool listed(const std::vector<std::string>& flags, const char* flag) {
    for (const std::string& f : flags)
        if (f == flag)
            return true;
    return false;
}

void expectAgreement(const std::vector<std::string>& flags, const char* source) {
    for (const Feature& feature : features)
        EXPECT_EQ(cpuFeatures().*feature.detected, listed(flags, feature.cpuinfoFlag))
            << feature.name << " against " << source;
}

// The flags that the test script takes from the kernel; under Wine too.
TEST(CpuFeatures, AgreeWithTheFlagsOfTheTestScript) {
    const std::vector<std::string> flags = testing::expectedCpuFlags();
    if (flags.empty())
        GTEST_SKIP() << "KELVANE_CPU_FLAGS is not set";
    expectAgreement(flags, "KELVANE_CPU_FLAGS");
}

#if defined(__linux__) && KELVANE_X86
TEST(CpuFeatures, AgreeWithTheKernel) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    ASSERT_TRUE(cpuinfo) << "cannot read /proc/cpuinfo";
    std::vector<std::string> flags;
    for (std::string line; flags.empty() && std::getline(cpuinfo, line);) {
        if (line.rfind("flags", 0) != 0)
            continue;
        std::istringstream in(line.substr(line.find(':') + 1));
        for (std::string flag; in >> flag;)
            flags.push_back(flag);
    }
    ASSERT_FALSE(flags.empty()) << "no flags line in /proc/cpuinfo";
    expectAgreement(flags, "/proc/cpuinfo");
}
#endif

#if (defined(__GNUC__) || defined(__clang__)) && KELVANE_X86 && !defined(_WIN32)
// The compiler's run-time library reads CPUID and XGETBV on its own.
TEST(CpuFeatures, AgreeWithTheCompiler) {
    __builtin_cpu_init();
    const CpuFeatures& cpu = cpuFeatures();
    EXPECT_EQ(cpu.ssse3, __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(cpu.sse41, __builtin_cpu_supports("sse4.1") != 0);
#if !defined(__clang__) // clang 14 does not know "sha"
    EXPECT_EQ(cpu.sha, __builtin_cpu_supports("sha") != 0);
#endif
    EXPECT_EQ(cpu.pclmul, __builtin_cpu_supports("pclmul") != 0);
    EXPECT_EQ(cpu.avx2, __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(cpu.bmi2, __builtin_cpu_supports("bmi2") != 0);
    EXPECT_EQ(cpu.vpclmulqdq, __builtin_cpu_supports("vpclmulqdq") != 0);
}
#endif

} // namespace
} // namespace kelvane
