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
// from stay in memory, as the hash's, the message's and the counts do: the
// whole run of blocks is one assembly loop, so that the next pair's message is
// loaded among rounds and only half of the first pair's schedule is made
// before any rounds. ymm0..ymm7 are a ring of schedule pairs, ymm8..ymm10
// their scratch, ymm11 the byte shuffle of a rotate by 8, ymm12 that of a
// big-endian load.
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
    vpsllq $3, \w2, %ymm8
    vpxor %ymm8, %ymm10, %ymm10
    vpsrlq $6, \w2, %ymm8
    vpxor %ymm8, %ymm9, %ymm9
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

# Thirty-two rounds of one block and eight pairs of the schedule.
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

# \op applied to each hash word at r12 as source and its working variable as
# destination, or (SHA512_TO_HASH) the other way round.
.macro SHA512_FROM_HASH op
    \op (%r12), %rax
    \op 8(%r12), %rbx
    \op 16(%r12), %rcx
    \op 24(%r12), %rdx
    \op 32(%r12), %r8
    \op 40(%r12), %r9
    \op 48(%r12), %r10
    \op 56(%r12), %r11
.endm

.macro SHA512_TO_HASH op
    \op %rax, (%r12)
    \op %rbx, 8(%r12)
    \op %rcx, 16(%r12)
    \op %rdx, 24(%r12)
    \op %r8, 32(%r12)
    \op %r9, 40(%r12)
    \op %r10, 48(%r12)
    \op %r11, 56(%r12)
.endm

# b ^ c and b & c of the first round.
.macro SHA512_START_MAJ
    mov %rbx, %r14
    xor %rcx, %r14
    mov %rbx, %rdi
    and %rcx, %rdi
.endm

# The working variables from the hash whose address is in \hash.
.macro SHA512_START hash
    mov \hash, %r12
    SHA512_FROM_HASH mov
    SHA512_START_MAJ
.endm

# The end of one block and the start of the next: the hash is taken into the
# working variables and stored from them, so that the next block's first round
# waits for no load of what was just stored.
.macro SHA512_END_START hash
    mov \hash, %r12
    SHA512_FROM_HASH add
    SHA512_TO_HASH mov
    SHA512_START_MAJ
.endm

# Pair \k of the message words of the blocks whose addresses are in \first and
# \second, byte-swapped by ymm12, into \w, and K + W stored at 32 * \k bytes
# from the address in \dest; the constants are at the address in \constants.
# Only r12 is used, so it fits between rounds.
.macro SHA512_LOAD_PAIR k, w, first, second, constants, dest
    mov \first, %r12
    vmovdqu 16*\k(%r12), %xmm8
    mov \second, %r12
    vinserti128 $1, 16*\k(%r12), %ymm8, %ymm8
    vpshufb %ymm12, %ymm8, \w
    mov \constants, %r12
    vbroadcasti128 16*\k(%r12), %ymm9
    vpaddq \w, %ymm9, %ymm9
    mov \dest, %r12
    vmovdqa %ymm9, 32*\k(%r12)
.endm

.macro SHA512_LOAD_PAIRS first, second, constants, dest
    SHA512_LOAD_PAIR 0, %ymm0, \first, \second, \constants, \dest
    SHA512_LOAD_PAIR 1, %ymm1, \first, \second, \constants, \dest
    SHA512_LOAD_PAIR 2, %ymm2, \first, \second, \constants, \dest
    SHA512_LOAD_PAIR 3, %ymm3, \first, \second, \constants, \dest
    SHA512_LOAD_PAIR 4, %ymm4, \first, \second, \constants, \dest
    SHA512_LOAD_PAIR 5, %ymm5, \first, \second, \constants, \dest
    SHA512_LOAD_PAIR 6, %ymm6, \first, \second, \constants, \dest
    SHA512_LOAD_PAIR 7, %ymm7, \first, \second, \constants, \dest
.endm

# The last sixteen rounds of a pair's first block, where the vector units are
# otherwise idle, with the message words of the next pair loaded among them.
.macro SHA512_ROUNDS16_LOAD first, second, constants, dest
    SHA512_ROUNDS2 %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, -128
    SHA512_LOAD_PAIR 0, %ymm0, \first, \second, \constants, \dest
    SHA512_ROUNDS2 %r10, %r11, %rax, %rbx, %rcx, %rdx, %r8, %r9, -96
    SHA512_LOAD_PAIR 1, %ymm1, \first, \second, \constants, \dest
    SHA512_ROUNDS2 %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, -64
    SHA512_LOAD_PAIR 2, %ymm2, \first, \second, \constants, \dest
    SHA512_ROUNDS2 %rcx, %rdx, %r8, %r9, %r10, %r11, %rax, %rbx, -32
    SHA512_LOAD_PAIR 3, %ymm3, \first, \second, \constants, \dest
    SHA512_ROUNDS2 %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, 0
    SHA512_LOAD_PAIR 4, %ymm4, \first, \second, \constants, \dest
    SHA512_ROUNDS2 %r10, %r11, %rax, %rbx, %rcx, %rdx, %r8, %r9, 32
    SHA512_LOAD_PAIR 5, %ymm5, \first, \second, \constants, \dest
    SHA512_ROUNDS2 %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, 64
    SHA512_LOAD_PAIR 6, %ymm6, \first, \second, \constants, \dest
    SHA512_ROUNDS2 %rcx, %rdx, %r8, %r9, %r10, %r11, %rax, %rbx, 96
    SHA512_LOAD_PAIR 7, %ymm7, \first, \second, \constants, \dest
.endm

.macro SHA512_END hash
    mov \hash, %r12
    SHA512_TO_HASH add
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

// The pairs of blocks go through the schedule in halves: pairs 8 to 23 of the
// words during the rounds of the pair before (its second block's), pairs 24 to
// 39 during the pair's own first block, which needs them no sooner than 16
// rounds after they are made. So every block has 16 pairs of the schedule
// among its first 64 rounds, and only the first half of the first pair of a
// run is made before any rounds.
void pairs(std::uint64_t* hash, const unsigned char* data, std::size_t blocks) {
    alignas(32) PairWords kw[2];
    const unsigned char* first = data;
    const unsigned char* second = blocks >= 2 ? data + 128 : data;
    // Moved on to the pair after the first inside, where a lone block makes no
    // pointer beyond the data.
    const unsigned char* nextData = data;
    // Blocks after the pair last loaded, so signed: a lone last block leaves -1.
    std::ptrdiff_t toLoad = static_cast<std::ptrdiff_t>(blocks) - 2;
    std::uint64_t* current = kw[0];
    std::uint64_t* next = kw[1];
    const std::uint64_t* roundConstants = sha512RoundConstants;
    std::uint64_t* store;
    const std::uint64_t* constants;
    int quarters;
    __asm__ volatile("addq $256, %[nextData]\n\t"
                     "vmovdqa %[byteSwap], %%ymm12\n\t"
                     "vmovdqa %[rotate8], %%ymm11\n\t"
                     "SHA512_LOAD_PAIRS %[first], %[second], %[roundConstants], %[current]\n\t"
                     "mov %[current], %%r12\n\t"
                     "add $384, %%r12\n\t"
                     "mov %%r12, %[store]\n\t"
                     "mov %[roundConstants], %%r12\n\t"
                     "add $128, %%r12\n\t"
                     "mov %%r12, %[constants]\n\t"
                     "SHA512_SCHEDULE8 %[store], %[constants]\n\t"
                     "addq $128, %[constants]\n\t"
                     "addq $256, %[store]\n\t"
                     "SHA512_SCHEDULE8 %[store], %[constants]\n\t"
                     "SHA512_START %[hash]\n\t"
                     "mov %[current], %%rsi\n\t"
                     "add $128, %%rsi\n"
                     // A pair's first block, its words up to pair 23 prepared.
                     "3:\n\t"
                     "mov %%rsi, %%r12\n\t"
                     "add $768, %%r12\n\t"
                     "mov %%r12, %[store]\n\t"
                     "mov %[roundConstants], %%r12\n\t"
                     "add $384, %%r12\n\t"
                     "mov %%r12, %[constants]\n\t"
                     "movl $4, %[quarters]\n\t"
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
                     "cmpl $0, %[quarters]\n\t"
                     "je 2f\n\t"
                     "cmpq $0, %[toLoad]\n\t"
                     "jle 2f\n\t"
                     // The end of the first block, with the next pair's message words
                     // loaded among the rounds, then the second block with the first half
                     // of that pair's schedule.
                     "mov %[nextData], %%r12\n\t"
                     "mov %%r12, %[first]\n\t"
                     "lea 128(%%r12), %%r13\n\t"
                     "cmpq $2, %[toLoad]\n\t"
                     "cmovl %%r12, %%r13\n\t"
                     "mov %%r13, %[second]\n\t"
                     "addq $256, %[nextData]\n\t"
                     "subq $2, %[toLoad]\n\t"
                     "SHA512_ROUNDS16_LOAD %[first], %[second], %[roundConstants], %[next]\n\t"
                     "SHA512_END_START %[hash]\n\t"
                     // From the end of the first block's words to the start of the second's.
                     "sub $1008, %%rsi\n\t"
                     "mov %[next], %%r12\n\t"
                     "add $384, %%r12\n\t"
                     "mov %%r12, %[store]\n\t"
                     "mov %[roundConstants], %%r12\n\t"
                     "add $128, %%r12\n\t"
                     "mov %%r12, %[constants]\n\t"
                     "jmp 1b\n"
                     "2:\n\t"
                     "SHA512_ROUNDS16\n\t"
                     "SHA512_END_START %[hash]\n\t"
                     "cmpl $0, %[quarters]\n\t"
                     "je 4f\n\t"
                     "sub $1008, %%rsi\n\t"
                     "cmpq $0, %[toLoad]\n\t"
                     "jl 9f\n\t"
                     "jmp 6f\n"
                     "4:\n\t"
                     "mov %[current], %%r12\n\t"
                     "mov %[next], %%rsi\n\t"
                     "mov %%r12, %[next]\n\t"
                     "mov %%rsi, %[current]\n\t"
                     "add $128, %%rsi\n\t"
                     "jmp 3b\n"
                     // The last pair's second block: rounds alone.
                     "6:\n\t"
                     "movl $5, %[quarters]\n"
                     "7:\n\t"
                     "SHA512_ROUNDS16\n\t"
                     "add $256, %%rsi\n\t"
                     "decl %[quarters]\n\t"
                     "jnz 7b\n\t"
                     "SHA512_END %[hash]\n"
                     "9:\n\t"
                     "vzeroupper"
                     : [first] "+m"(first), [second] "+m"(second), [nextData] "+m"(nextData),
                       [toLoad] "+m"(toLoad), [current] "+m"(current), [next] "+m"(next),
                       [store] "=m"(store), [constants] "=m"(constants), [quarters] "=m"(quarters)
                     : [hash] "m"(hash), [roundConstants] "m"(roundConstants),
                       [byteSwap] "m"(shuffles[0]), [rotate8] "m"(shuffles[1])
                     : "rax", "rbx", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "r12",
                       "r13", "r14", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
                       "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "cc", "memory");
}

} // namespace

// Blocks go in pairs, one in each 128-bit lane of the schedule; a lone last
// block is scheduled twice and its copy left unused.
void sha512BlocksAvx2(std::uint64_t* hash, const unsigned char* data, std::size_t blocks) {
    if (blocks != 0)
        pairs(hash, data, blocks);
}

} // namespace kelvane::sha

#endif
