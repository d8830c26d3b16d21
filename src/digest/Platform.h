#pragma once

// What the target and the compiler offer the processor-specific digest paths.
// The paths are compiled where these say so and chosen at run time from
// cpuFeatures().

// x86 and x86-64: CPUID reports the extensions, and the SHA-NI paths exist.
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#define KELVANE_X86 1
#else
#define KELVANE_X86 0
#endif

// The carry-less-multiply CRC-32 paths, written for x86-64.
#if defined(__x86_64__) || defined(_M_X64)
#define KELVANE_CRC32_FOLD 1
#else
#define KELVANE_CRC32_FOLD 0
#endif

// The SHA-512 AVX2 compression is x86-64 assembly in the GNU syntax; the build
// assembles it where it can and then defines KELVANE_SHA512_ASM to 1.
#if !defined(KELVANE_SHA512_ASM)
#define KELVANE_SHA512_ASM 0
#endif

// Marks a function compiled for extensions beyond the baseline. MSVC needs no
// mark to use their intrinsics.
#if defined(__GNUC__)
#define KELVANE_TARGET(features) __attribute__((target(features)))
#else
#define KELVANE_TARGET(features)
#endif

#if defined(__GNUC__)
#define KELVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define KELVANE_ALWAYS_INLINE __forceinline
#else
#define KELVANE_ALWAYS_INLINE inline
#endif
