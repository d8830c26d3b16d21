#include "CpuFeatures.h"

#include "Platform.h"

#if KELVANE_X86
#if defined(_MSC_VER)
#include <immintrin.h>
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#endif

namespace kelvane {

namespace {

#if KELVANE_X86
struct CpuidRegisters {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegisters cpuid(unsigned leaf, unsigned subleaf) {
    CpuidRegisters r;
#if defined(_MSC_VER)
    int regs[4];
    __cpuidex(regs, static_cast<int>(leaf), static_cast<int>(subleaf));
    r.eax = static_cast<unsigned>(regs[0]);
    r.ebx = static_cast<unsigned>(regs[1]);
    r.ecx = static_cast<unsigned>(regs[2]);
    r.edx = static_cast<unsigned>(regs[3]);
#else
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
#endif
    return r;
}

unsigned long long xgetbv0() {
#if defined(_MSC_VER)
    return _xgetbv(0);
#else
    unsigned eax, edx;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
#endif
}

bool bit(unsigned value, int n) {
    return (value >> n) & 1u;
}

CpuFeatures detect() {
    CpuFeatures f;
    const unsigned maxLeaf = cpuid(0, 0).eax;
    if (maxLeaf < 1)
        return f;
    const CpuidRegisters l1 = cpuid(1, 0);
    f.ssse3 = bit(l1.ecx, 9);
    f.sse41 = bit(l1.ecx, 19);
    f.pclmul = bit(l1.ecx, 1);
    // AVX state usable only when the system saves XMM and YMM on a switch.
    const bool osxsave = bit(l1.ecx, 27);
    const bool avx = bit(l1.ecx, 28);
    const bool ymmSaved = osxsave && (xgetbv0() & 0x6) == 0x6;
    if (maxLeaf >= 7) {
        const CpuidRegisters l7 = cpuid(7, 0);
        f.sha = bit(l7.ebx, 29);
        f.bmi2 = bit(l7.ebx, 8);
        f.avx2 = avx && ymmSaved && bit(l7.ebx, 5);
        f.vpclmulqdq = f.avx2 && f.pclmul && bit(l7.ecx, 10);
    }
    return f;
}
#else
CpuFeatures detect() {
    return {};
}
#endif

} // namespace

const CpuFeatures& cpuFeatures() {
    static const CpuFeatures features = detect();
    return features;
}

} // namespace kelvane
