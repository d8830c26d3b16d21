#pragma once

namespace kelvane {

// The processor extensions that the accelerated digest paths use, read once
// by CPUID (and XGETBV for the register state that the system saves). The
// digests choose their block functions from this and nothing else.
struct CpuFeatures {
    bool ssse3 = false;
    bool sse41 = false;
    bool sha = false;    // SHA-1 and SHA-256 instructions
    bool pclmul = false; // 128-bit carry-less multiply
    bool avx2 = false;   // includes the system saving the YMM state
    bool bmi2 = false;
    bool vpclmulqdq = false; // 256-bit carry-less multiply; needs avx2
};

const CpuFeatures& cpuFeatures();

} // namespace kelvane
