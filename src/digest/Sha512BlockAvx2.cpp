#include "ShaBlocks.h"

#if KELVANE_SHA_X86

#if !defined(__x86_64__) || !defined(__GNUC__)
#error "the SHA-512 AVX2 compression is written in x86-64 GNU assembly"
#endif

// The compression in assembly: with its 8 working variables, the scratch of
// a round, the 8 schedule registers and their scratch the hot loop needs every
// register, and the compiler spilled some of them inside it. Registers are
// fixed: a..h start in rax, rbx, rcx, rdx, r8, r9, r10, r11 and are renamed by
// rotating macro arguments; r12 and r13 are a round's scratch, r14 holds the
// b ^ c of the round before (r13 and r14 swap roles each round) and rdi its
// b & c; rsi points to the prepared words K[t] + W[t] that the rounds read.
// The addresses that the schedule stores to and takes the round constants
// from stay in memory, as the hash's does. ymm0..ymm7 are a ring of schedule
// pairs, ymm8..ymm10 their scratch, ymm11 the byte shuffle of a rotate by 8.
// Before the rounds start, r12, r13, rdi and r14 serve to load the message.
//
// Each 128-bit lane of a schedule register holds two consecutive words W[2k],
// W[2k+1], of the first block of a pair in the low lane and of the second in
// the high one. K + W goes to the stack in the same order, 32 bytes per pair
// of words: the first block's round t reads byte 32 * (t / 2) + 8 * (t % 2),
// the second's 16 more.
__asm__(R"(
# One round, FIPS 180-4 6.4.2:
#   T1 = h + Sigma1(e) + Ch(e, f, g) + K[t] + W[t],  T2 = Sigma0(a) + Maj(a, b, c),
#   then d + T1 becomes the next e and T1 + T2 the next a, in the registers of
#   d and h. Ch(e, f, g) = (e & f) + (~e & g): the two have no bit in common.
#   Maj(a, b, c) = (a & (b ^ c)) + (b & c): where b and c differ a decides, and
#   where they agree b & c does. b ^ c and b & c are the a ^ b and a & b of the
#   round before, in \bc and \bAndC; this round's go to \t1 and \bAndC. So the
#   path from a to the next a is Sigma0 and one addition.
.macro SHA512_ROUND a, b, c, d, e, f, g, h, kw, t0, t1, bc, bAndC
    add \kw, \h
    andn \g, \e, \t0
    add \t0, \h
    rorx $14, \e, \t0
    rorx $18, \e, \t1
    xor \t1, \t0
    mov \f, \t1
    and \e, \t1
    add \t1, \h
    rorx $41, \e, \t1
    xor \t1, \t0
    add \t0, \h
    add \h, \d
    add \bAndC, \h
    and \a, \bc
    add \bc, \h
    rorx $28, \a, \t0
    rorx $34, \a, \t1
    xor \t1, \t0
    rorx $39, \a, \t1
    xor \t1, \t0
    add \t0, \h
    mov \a, \t1
    xor \b, \t1
    mov \a, \bAndC
    and \b, \bAndC
.endm

# Two rounds from the prepared words at \kw(%rsi); after them b ^ c is back
# in r14 (b & c stays in rdi).
.macro SHA512_ROUNDS2 a, b, c, d, e, f, g, h, kw
    SHA512_ROUND \a, \b, \c, \d, \e, \f, \g, \h, \kw(%rsi), %r12, %r13, %r14, %rdi
    SHA512_ROUND \h, \a, \b, \c, \d, \e, \f, \g, 8+\kw(%rsi), %r12, %r14, %r13, %rdi
.endm

# Sixteen rounds from the prepared words around rsi, which points 128 bytes
# into them so that every displacement takes a single byte; after eight
# rounds the names are back in place.
.macro SHA512_ROUNDS16
    SHA512_ROUNDS2 %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, -128
    SHA512_ROUNDS2 %r10, %r11, %rax, %rbx, %rcx, %rdx, %r8, %r9, -96
    SHA512_ROUNDS2 %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, -64
    SHA512_ROUNDS2 %rcx, %rdx, %r8, %r9, %r10, %r11, %rax, %rbx, -32
    SHA512_ROUNDS2 %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, 0
    SHA512_ROUNDS2 %r10, %r11, %rax, %rbx, %rcx, %rdx, %r8, %r9, 32
    SHA512_ROUNDS2 %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, 64
    SHA512_ROUNDS2 %rcx, %rdx, %r8, %r9, %r10, %r11, %rax, %rbx, 96
.endm

# Pair k of the schedule (FIPS 180-4 6.4.2 step 1), both words of both blocks:
#   W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16],  t = 2k, 2k + 1,
# in two halves. \w16 holds pair k - 8 and receives pair k, \w14 is pair k - 7.
# The first half adds sigma0(W[t-15]) = ROTR 1 ^ ROTR 8 ^ SHR 7.
.macro SHA512_SCHEDULE_SIGMA0 w16, w14
    vpalignr $8, \w16, \w14, %ymm8
    vpsrlq $1, %ymm8, %ymm9
    vpsllq $63, %ymm8, %ymm10
    vpxor %ymm10, %ymm9, %ymm9
    vpsrlq $7, %ymm8, %ymm10
    vpxor %ymm10, %ymm9, %ymm9
    vpshufb %ymm11, %ymm8, %ymm10
    vpxor %ymm10, %ymm9, %ymm9
    vpaddq %ymm9, \w16, \w16
.endm

# The second half adds W[t-7] from pairs k - 4 and k - 3 and sigma1(W[t-2]) =
# ROTR 19 ^ ROTR 61 ^ SHR 6 from pair k - 1, and stores K + W: the constants
# of pair k are at 16 * \j bytes from the address in \constants, its prepared
# words at 32 * \j - 128 bytes from the address in \store (r12 is free
# between rounds).
.macro SHA512_SCHEDULE_SIGMA1 w16, w8, w6, w2, j, store, constants
    vpalignr $8, \w8, \w6, %ymm8
    vpaddq %ymm8, \w16, \w16
    vpsrlq $19, \w2, %ymm9
    vpsllq $45, \w2, %ymm10
    vpxor %ymm10, %ymm9, %ymm9
    vpsrlq $61, \w2, %ymm10
    vpxor %ymm10, %ymm9, %ymm9
    vpsllq $3, \w2, %ymm10
    vpxor %ymm10, %ymm9, %ymm9
    vpsrlq $6, \w2, %ymm10
    vpxor %ymm10, %ymm9, %ymm9
    vpaddq %ymm9, \w16, \w16
    mov \constants, %r12
    vbroadcasti128 16*\j(%r12), %ymm10
    vpaddq \w16, %ymm10, %ymm10
    mov \store, %r12
    vmovdqa %ymm10, 32*\j-128(%r12)
.endm

.macro SHA512_SCHEDULE j, w16, w14, w8, w6, w2, store, constants
    SHA512_SCHEDULE_SIGMA0 \w16, \w14
    SHA512_SCHEDULE_SIGMA1 \w16, \w8, \w6, \w2, \j, \store, \constants
.endm

# Eight pairs, one turn of the ring.
.macro SHA512_SCHEDULE8 store, constants
    SHA512_SCHEDULE 0, %ymm0, %ymm1, %ymm4, %ymm5, %ymm7, \store, \constants
    SHA512_SCHEDULE 1, %ymm1, %ymm2, %ymm5, %ymm6, %ymm0, \store, \constants
    SHA512_SCHEDULE 2, %ymm2, %ymm3, %ymm6, %ymm7, %ymm1, \store, \constants
    SHA512_SCHEDULE 3, %ymm3, %ymm4, %ymm7, %ymm0, %ymm2, \store, \constants
    SHA512_SCHEDULE 4, %ymm4, %ymm5, %ymm0, %ymm1, %ymm3, \store, \constants
    SHA512_SCHEDULE 5, %ymm5, %ymm6, %ymm1, %ymm2, %ymm4, \store, \constants
    SHA512_SCHEDULE 6, %ymm6, %ymm7, %ymm2, %ymm3, %ymm5, \store, \constants
    SHA512_SCHEDULE 7, %ymm7, %ymm0, %ymm3, %ymm4, %ymm6, \store, \constants
.endm

# Four rounds from the prepared words at \kw(%rsi) with pair \j + 8 of another
# pair of blocks split among them: the rounds run fastest with the vector work
# mixed in finely.
.macro SHA512_ROUNDS4_SCHEDULE a, b, c, d, e, f, g, h, kw, j, w16, w14, w8, w6, w2, store, constants
    SHA512_ROUND \a, \b, \c, \d, \e, \f, \g, \h, \kw(%rsi), %r12, %r13, %r14, %rdi
    SHA512_SCHEDULE_SIGMA0 \w16, \w14
    SHA512_ROUND \h, \a, \b, \c, \d, \e, \f, \g, 8+\kw(%rsi), %r12, %r14, %r13, %rdi
    SHA512_ROUND \g, \h, \a, \b, \c, \d, \e, \f, 32+\kw(%rsi), %r12, %r13, %r14, %rdi
    SHA512_SCHEDULE_SIGMA1 \w16, \w8, \w6, \w2, \j, \store, \constants
    SHA512_ROUND \f, \g, \h, \a, \b, \c, \d, \e, 40+\kw(%rsi), %r12, %r14, %r13, %rdi
.endm

# Thirty-two rounds of one block and eight pairs of the next pair of blocks.
.macro SHA512_ROUNDS32_SCHEDULE store, constants
    SHA512_ROUNDS4_SCHEDULE %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, -128, 0, %ymm0, %ymm1, %ymm4, %ymm5, %ymm7, \store, \constants
    SHA512_ROUNDS4_SCHEDULE %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, -64, 1, %ymm1, %ymm2, %ymm5, %ymm6, %ymm0, \store, \constants
    SHA512_ROUNDS4_SCHEDULE %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, 0, 2, %ymm2, %ymm3, %ymm6, %ymm7, %ymm1, \store, \constants
    SHA512_ROUNDS4_SCHEDULE %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, 64, 3, %ymm3, %ymm4, %ymm7, %ymm0, %ymm2, \store, \constants
    add $256, %rsi
    SHA512_ROUNDS4_SCHEDULE %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, -128, 4, %ymm4, %ymm5, %ymm0, %ymm1, %ymm3, \store, \constants
    SHA512_ROUNDS4_SCHEDULE %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, -64, 5, %ymm5, %ymm6, %ymm1, %ymm2, %ymm4, \store, \constants
    SHA512_ROUNDS4_SCHEDULE %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, 0, 6, %ymm6, %ymm7, %ymm2, %ymm3, %ymm5, \store, \constants
    SHA512_ROUNDS4_SCHEDULE %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, 64, 7, %ymm7, %ymm0, %ymm3, %ymm4, %ymm6, \store, \constants
.endm

# Pair \k of the message words: 16 bytes of each block (r12: the first, r13:
# the second) byte-swapped by ymm10, and K + W (constants at rdi) stored at r14.
.macro SHA512_LOAD k, w
    vmovdqu 16*\k(%r12), %xmm8
    vinserti128 $1, 16*\k(%r13), %ymm8, %ymm8
    vpshufb %ymm10, %ymm8, \w
    vbroadcasti128 16*\k(%rdi), %ymm9
    vpaddq \w, %ymm9, %ymm9
    vmovdqa %ymm9, 32*\k(%r14)
.endm

.macro SHA512_LOAD_BLOCKS
    SHA512_LOAD 0, %ymm0
    SHA512_LOAD 1, %ymm1
    SHA512_LOAD 2, %ymm2
    SHA512_LOAD 3, %ymm3
    SHA512_LOAD 4, %ymm4
    SHA512_LOAD 5, %ymm5
    SHA512_LOAD 6, %ymm6
    SHA512_LOAD 7, %ymm7
.endm

# The working variables from the hash whose address is in \hash, b ^ c and
# b & c.
.macro SHA512_START hash
    mov \hash, %r12
    mov (%r12), %rax
    mov 8(%r12), %rbx
    mov 16(%r12), %rcx
    mov 24(%r12), %rdx
    mov 32(%r12), %r8
    mov 40(%r12), %r9
    mov 48(%r12), %r10
    mov 56(%r12), %r11
    mov %rbx, %r14
    xor %rcx, %r14
    mov %rbx, %rdi
    and %rcx, %rdi
.endm

.macro SHA512_END hash
    mov \hash, %r12
    add %rax, (%r12)
    add %rbx, 8(%r12)
    add %rcx, 16(%r12)
    add %rdx, 24(%r12)
    add %r8, 32(%r12)
    add %r9, 40(%r12)
    add %r10, 48(%r12)
    add %r11, 56(%r12)
.endm
)");

namespace kelvane::sha {

namespace {

// Byte shuffles within each 64-bit word: big-endian load, rotate right by 8.
alignas(32) const unsigned char shuffles[2][32] = {
    {7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
     7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8},
    {1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8,
     1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8},
};

// The prepared words of a pair of blocks: 80 rounds of 32 bytes.
using PairWords = std::uint64_t[160];

// Where the schedule stores pair 8 and on, and takes their constants from;
// each turn of the ring moves both on by eight pairs. The store address is
// 128 bytes ahead, as the macros expect.
struct ScheduleCursor {
    std::uint64_t* store;
    const std::uint64_t* constants;
};

ScheduleCursor scheduleFrom(PairWords& kw) {
    return {kw + 48, sha512RoundConstants + 16};
}

// The whole schedule of a pair of blocks, for the first pair of a run.
__attribute__((noinline)) void schedulePair(PairWords& kw, const unsigned char* first,
                                            const unsigned char* second) {
    register const unsigned char* firstBlock asm("r12") = first;
    register const unsigned char* secondBlock asm("r13") = second;
    register const std::uint64_t* loadConstants asm("rdi") = sha512RoundConstants;
    register std::uint64_t* words asm("r14") = kw;
    ScheduleCursor cursor = scheduleFrom(kw);
    int turns = 4;
    __asm__ volatile("vmovdqa %[byteSwap], %%ymm10\n\t"
                     "vmovdqa %[rotate8], %%ymm11\n\t"
                     "SHA512_LOAD_BLOCKS\n"
                     ".p2align 6\n"
                     "1:\n\t"
                     "SHA512_SCHEDULE8 %[store], %[constants]\n\t"
                     "addq $128, %[constants]\n\t"
                     "addq $256, %[store]\n\t"
                     "decl %[turns]\n\t"
                     "jnz 1b\n\t"
                     "vzeroupper"
                     : "+r"(firstBlock), "+r"(secondBlock), "+r"(loadConstants),
                       "+r"(words), [store] "+m"(cursor.store), [constants] "+m"(cursor.constants),
                       [turns] "+m"(turns)
                     : [byteSwap] "m"(shuffles[0]), [rotate8] "m"(shuffles[1])
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",
                       "xmm9", "xmm10", "xmm11", "cc", "memory");
}

// The rounds of both blocks of a pair, and among them the schedule of the
// next pair (whose blocks are first and second), so that vector and scalar
// units work side by side all the way: eight pairs in every 32 rounds, over
// the first 64 rounds of each block.
void pairWithNextSchedule(std::uint64_t* hash, const PairWords& kw, PairWords& next,
                          const unsigned char* first, const unsigned char* second) {
    register const unsigned char* firstBlock asm("r12") = first;
    register const unsigned char* secondBlock asm("r13") = second;
    register const std::uint64_t* loadConstants asm("rdi") = sha512RoundConstants;
    register std::uint64_t* nextWords asm("r14") = next;
    register const std::uint64_t* words asm("rsi") = kw + 16;
    ScheduleCursor cursor = scheduleFrom(next);
    int quarters = 4;
    __asm__ volatile(
        "vmovdqa %[byteSwap], %%ymm10\n\t"
        "vmovdqa %[rotate8], %%ymm11\n\t"
        "SHA512_LOAD_BLOCKS\n\t"
        "SHA512_START %[hash]\n\t"
        // The loop starts on a page boundary, the padding jumped over: at some
        // other addresses, a cache line apart, it ran up to 4 % slower.
        "jmp 1f\n\t"
        ".p2align 12\n"
        "1:\n\t"
        "SHA512_ROUNDS32_SCHEDULE %[store], %[constants]\n\t"
        "add $256, %%rsi\n\t"
        "addq $128, %[constants]\n\t"
        "addq $256, %[store]\n\t"
        "decl %[quarters]\n\t"
        "testb $1, %[quarters]\n\t"
        "jnz 1b\n\t"
        "SHA512_ROUNDS16\n\t"
        "SHA512_END %[hash]\n\t"
        "cmpl $0, %[quarters]\n\t"
        "je 2f\n\t"
        // From the end of the first block's words to the start of the second's.
        "sub $1008, %%rsi\n\t"
        "SHA512_START %[hash]\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "vzeroupper"
        : "+r"(firstBlock), "+r"(secondBlock), "+r"(loadConstants), "+r"(nextWords), "+r"(words),
          [store] "+m"(cursor.store), [constants] "+m"(cursor.constants), [quarters] "+m"(quarters)
        : [hash] "m"(hash), [byteSwap] "m"(shuffles[0]), [rotate8] "m"(shuffles[1])
        : "rax", "rbx", "rcx", "rdx", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2", "xmm3",
          "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "cc", "memory");
}

// Eighty rounds of one block from its prepared words, 32 bytes apart from kw.
// Out of line, as the two calls would otherwise each get a copy of the rounds.
__attribute__((noinline)) void blockRounds(std::uint64_t* hash, const std::uint64_t* kw) {
    register const std::uint64_t* words asm("rsi") = kw + 16;
    int sixteens = 5;
    __asm__ volatile("SHA512_START %[hash]\n"
                     ".p2align 6\n"
                     "1:\n\t"
                     "SHA512_ROUNDS16\n\t"
                     "add $256, %%rsi\n\t"
                     "decl %[sixteens]\n\t"
                     "jnz 1b\n\t"
                     "SHA512_END %[hash]"
                     : "+r"(words), [sixteens] "+m"(sixteens)
                     : [hash] "m"(hash)
                     : "rax", "rbx", "rcx", "rdx", "rdi", "r8", "r9", "r10", "r11", "r12", "r13",
                       "r14", "cc", "memory");
}

} // namespace

// Blocks go in pairs, one in each 128-bit lane of the schedule; a lone last
// block is scheduled twice and its copy left unused.
void sha512BlocksAvx2(std::uint64_t* hash, const unsigned char* data, std::size_t blocks) {
    if (blocks == 0)
        return;
    alignas(32) PairWords kw[2];
    schedulePair(kw[0], data, blocks >= 2 ? data + 128 : data);
    for (int current = 0;; current ^= 1) {
        if (blocks <= 2) {
            blockRounds(hash, kw[current]);
            if (blocks == 2)
                blockRounds(hash, kw[current] + 2);
            return;
        }
        blocks -= 2;
        data += 256;
        pairWithNextSchedule(hash, kw[current], kw[current ^ 1], data,
                             blocks >= 2 ? data + 128 : data);
    }
}

} // namespace kelvane::sha

#endif
