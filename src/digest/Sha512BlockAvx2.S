// The SHA-512 compression with BMI2 rounds and an AVX2 message schedule
// (FIPS 180-4, 6.4.2), for x86-64 under both the System V and the Windows
// calling conventions:
//
//   void kelvaneSha512BlocksAvx2(uint64_t* hash, const unsigned char* data,
//                                size_t blocks);   blocks > 0
//
// A function of its own rather than assembly inside a C++ function: the rounds
// are bound by how many instructions the processor can issue, and with every
// register its own the schedule keeps its constants' address in one instead of
// reloading it at each of its steps (the compiler needs a register of its own
// for the operands of inline assembly under the address sanitizer).
//
// Registers: a..h start in rax, rbx, rcx, rdx, r8, r9, r10, r11 and are
// renamed by rotating macro arguments; r12 and r13 are a round's scratch; r14
// and rdi take turns holding the b ^ c of a round (the a ^ b of the round
// before); rsi points to the prepared words K[t] + W[t] that the rounds read
// and rbp to the constants that the schedule adds to the words it makes. The
// address where it stores them stays in the frame and is loaded at each store:
// measured, the rounds ran 1.5 % slower with it in a register. Pointers into the
// prepared words and the constants are biased by 128 bytes, so that most
// displacements take a single byte. While the message words of a pair are
// loaded, rbp and r15 point to its two blocks.
// ymm0..ymm7 are a ring of schedule pairs, ymm8..ymm10 their scratch, ymm11
// the byte shuffle of a rotate by 8, ymm12 that of a big-endian load.
//
// Each 128-bit lane of a schedule register holds two consecutive words W[2k],
// W[2k+1], of the first block of a pair in the low lane and of the second in
// the high one. K + W goes to a buffer in the same order, 32 bytes per pair of
// words: the first block's round t reads byte 32 * (t / 2) + 8 * (t % 2), the
// second's 16 more. Two buffers take turns: while a pair's second block runs,
// the schedule of the next pair is made into the other one.

#if defined(_WIN32)
#define HASH %rcx
#define DATA %rdx
#define BLOCKS %r8
#else
#define HASH %rdi
#define DATA %rsi
#define BLOCKS %rdx
#endif

// The stack frame: the loop's state, then the two buffers of prepared words
// (aligned to 64 bytes inside their area), then under Windows the callee-saved
// xmm6..xmm12. QUARTERS counts the runs of 32 rounds with the schedule that a
// pair has still to go (4 to 0), or is -1 in the last pair's second block;
// COUNT counts runs of rounds without it.
#define STORE 0
#define NEXT_DATA 8
#define TO_LOAD 16
#define CURRENT 24
#define NEXT 32
#define HASH_AT 40
#define QUARTERS 48
#define COUNT 56
#define BUFFERS 64
// The prepared words of one pair of words of both blocks, the second block's
// half of them SECOND_BLOCK bytes in; pointers into them and into the
// constants are biased by BIAS.
#define PAIR_SIZE 32
#define SECOND_BLOCK 16
#define BIAS 128
#define BUFFER_SIZE (40 * PAIR_SIZE)
#define BLOCK_SIZE 128
#define XMM_SAVE (BUFFERS + 2 * BUFFER_SIZE + 64)
#if defined(_WIN32)
#define FRAME (XMM_SAVE + 7 * 16 + 8)
#else
#define FRAME (XMM_SAVE + 8)
#endif

// One round:
//   T1 = h + Sigma1(e) + Ch(e, f, g) + K[t] + W[t],  T2 = Sigma0(a) + Maj(a, b, c),
// then d + T1 becomes the next e and T1 + T2 the next a, in the registers of d
// and h. Ch(e, f, g) = (e & f) + (~e & g): the two have no bit in common.
// Maj(a, b, c) = ((a ^ b) & (b ^ c)) ^ b: where a and b agree it is b, where
// they differ c decides. b ^ c is the a ^ b of the round before, in \bc; this
// round's goes to \ab, which is the next round's \bc.
// Sigma0 and Maj are made side by side and then added: in this order, found by
// measuring the orders that the dependences allow, the rounds ran about 6 %
// faster than with either made and added before the other.
.macro SHA512_ROUND a, b, c, d, e, f, g, h, kw, t0, t1, bc, ab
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
    rorx $28, \a, \t0
    rorx $34, \a, \t1
    mov \a, \ab
    xor \b, \ab
    xor \t1, \t0
    rorx $39, \a, \t1
    and \ab, \bc
    xor \t1, \t0
    xor \b, \bc
    add \t0, \h
    add \bc, \h
.endm

// Two rounds from the prepared words at \kw(%rsi); after them b ^ c is back in
// r14.
.macro SHA512_ROUNDS2 a, b, c, d, e, f, g, h, kw
    SHA512_ROUND \a, \b, \c, \d, \e, \f, \g, \h, \kw(%rsi), %r12, %r13, %r14, %rdi
    SHA512_ROUND \h, \a, \b, \c, \d, \e, \f, \g, 8+\kw(%rsi), %r12, %r13, %rdi, %r14
.endm

// Sixteen rounds from the prepared words around rsi, which points 128 bytes
// into them; after eight rounds the names are back in place.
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

// Pair k of the schedule (FIPS 180-4 6.4.2 step 1), both words of both blocks:
//   W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16],  t = 2k, 2k + 1,
// in two halves. \w16 holds pair k - 8 and receives pair k, \w14 is pair k - 7.
// The first half adds sigma0(W[t-15]) = ROTR 1 ^ ROTR 8 ^ SHR 7.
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

// The second half adds W[t-7] from pairs k - 4 and k - 3 and sigma1(W[t-2]) =
// ROTR 19 ^ ROTR 61 ^ SHR 6 from pair k - 1, and stores K + W: pair k is the
// \j-th from the store address and from where rbp points.
.macro SHA512_SCHEDULE_SIGMA1 w16, w8, w6, w2, j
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
    vpaddq 32*\j-128(%rbp), \w16, %ymm10
    mov STORE(%rsp), %r12
    vmovdqa %ymm10, 32*\j-128(%r12)
.endm

.macro SHA512_SCHEDULE j, w16, w14, w8, w6, w2
    SHA512_SCHEDULE_SIGMA0 \w16, \w14
    SHA512_SCHEDULE_SIGMA1 \w16, \w8, \w6, \w2, \j
.endm

// Eight pairs, one turn of the ring.
.macro SHA512_SCHEDULE8
    SHA512_SCHEDULE 0, %ymm0, %ymm1, %ymm4, %ymm5, %ymm7
    SHA512_SCHEDULE 1, %ymm1, %ymm2, %ymm5, %ymm6, %ymm0
    SHA512_SCHEDULE 2, %ymm2, %ymm3, %ymm6, %ymm7, %ymm1
    SHA512_SCHEDULE 3, %ymm3, %ymm4, %ymm7, %ymm0, %ymm2
    SHA512_SCHEDULE 4, %ymm4, %ymm5, %ymm0, %ymm1, %ymm3
    SHA512_SCHEDULE 5, %ymm5, %ymm6, %ymm1, %ymm2, %ymm4
    SHA512_SCHEDULE 6, %ymm6, %ymm7, %ymm2, %ymm3, %ymm5
    SHA512_SCHEDULE 7, %ymm7, %ymm0, %ymm3, %ymm4, %ymm6
.endm

// Four rounds from the prepared words at \kw(%rsi) with pair \j of the ring
// split among them: the rounds run fastest with the vector work mixed in finely.
.macro SHA512_ROUNDS4_SCHEDULE a, b, c, d, e, f, g, h, kw, j, w16, w14, w8, w6, w2
    SHA512_ROUND \a, \b, \c, \d, \e, \f, \g, \h, \kw(%rsi), %r12, %r13, %r14, %rdi
    SHA512_SCHEDULE_SIGMA0 \w16, \w14
    SHA512_ROUND \h, \a, \b, \c, \d, \e, \f, \g, 8+\kw(%rsi), %r12, %r13, %rdi, %r14
    SHA512_ROUND \g, \h, \a, \b, \c, \d, \e, \f, 32+\kw(%rsi), %r12, %r13, %r14, %rdi
    SHA512_SCHEDULE_SIGMA1 \w16, \w8, \w6, \w2, \j
    SHA512_ROUND \f, \g, \h, \a, \b, \c, \d, \e, 40+\kw(%rsi), %r12, %r13, %rdi, %r14
.endm

// Thirty-two rounds of one block and eight pairs of the schedule.
.macro SHA512_ROUNDS32_SCHEDULE
    SHA512_ROUNDS4_SCHEDULE %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, -128, 0, %ymm0, %ymm1, %ymm4, %ymm5, %ymm7
    SHA512_ROUNDS4_SCHEDULE %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, -64, 1, %ymm1, %ymm2, %ymm5, %ymm6, %ymm0
    SHA512_ROUNDS4_SCHEDULE %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, 0, 2, %ymm2, %ymm3, %ymm6, %ymm7, %ymm1
    SHA512_ROUNDS4_SCHEDULE %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, 64, 3, %ymm3, %ymm4, %ymm7, %ymm0, %ymm2
    add $256, %rsi
    SHA512_ROUNDS4_SCHEDULE %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, -128, 4, %ymm4, %ymm5, %ymm0, %ymm1, %ymm3
    SHA512_ROUNDS4_SCHEDULE %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, -64, 5, %ymm5, %ymm6, %ymm1, %ymm2, %ymm4
    SHA512_ROUNDS4_SCHEDULE %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, 0, 6, %ymm6, %ymm7, %ymm2, %ymm3, %ymm5
    SHA512_ROUNDS4_SCHEDULE %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, 64, 7, %ymm7, %ymm0, %ymm3, %ymm4, %ymm6
.endm

// \op applied to each hash word at r12 as source and its working variable as
// destination, or (SHA512_TO_HASH) the other way round.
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

// The working variables from the hash, and b ^ c for the first round.
.macro SHA512_START
    mov HASH_AT(%rsp), %r12
    SHA512_FROM_HASH mov
    mov %rbx, %r14
    xor %rcx, %r14
.endm

// The end of one block and the start of the next: the hash is taken into the
// working variables and stored from them, so that the next block's first round
// waits for no load of what was just stored.
.macro SHA512_END_START
    mov HASH_AT(%rsp), %r12
    SHA512_FROM_HASH add
    SHA512_TO_HASH mov
    mov %rbx, %r14
    xor %rcx, %r14
.endm

// Pair \k of the message words of the blocks at r15 and rbp, byte-swapped by
// ymm12 into \w, and K + W stored. Only r12 is used, so it fits between rounds.
.macro SHA512_LOAD_PAIR k, w
    vmovdqu 16*\k(%r15), %xmm8
    vinserti128 $1, 16*\k(%rbp), %ymm8, %ymm8
    vpshufb %ymm12, %ymm8, \w
    vpaddq kelvaneSha512PairedConstants+32*\k(%rip), \w, %ymm9
    mov STORE(%rsp), %r12
    vmovdqa %ymm9, 32*\k-128(%r12)
.endm

.macro SHA512_LOAD_PAIRS
    SHA512_LOAD_PAIR 0, %ymm0
    SHA512_LOAD_PAIR 1, %ymm1
    SHA512_LOAD_PAIR 2, %ymm2
    SHA512_LOAD_PAIR 3, %ymm3
    SHA512_LOAD_PAIR 4, %ymm4
    SHA512_LOAD_PAIR 5, %ymm5
    SHA512_LOAD_PAIR 6, %ymm6
    SHA512_LOAD_PAIR 7, %ymm7
.endm

// The last sixteen rounds of a pair's first block, where the vector units are
// otherwise idle, with the message words of the next pair loaded among them.
.macro SHA512_ROUNDS16_LOAD
    SHA512_ROUNDS2 %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, -128
    SHA512_LOAD_PAIR 0, %ymm0
    SHA512_ROUNDS2 %r10, %r11, %rax, %rbx, %rcx, %rdx, %r8, %r9, -96
    SHA512_LOAD_PAIR 1, %ymm1
    SHA512_ROUNDS2 %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, -64
    SHA512_LOAD_PAIR 2, %ymm2
    SHA512_ROUNDS2 %rcx, %rdx, %r8, %r9, %r10, %r11, %rax, %rbx, -32
    SHA512_LOAD_PAIR 3, %ymm3
    SHA512_ROUNDS2 %rax, %rbx, %rcx, %rdx, %r8, %r9, %r10, %r11, 0
    SHA512_LOAD_PAIR 4, %ymm4
    SHA512_ROUNDS2 %r10, %r11, %rax, %rbx, %rcx, %rdx, %r8, %r9, 32
    SHA512_LOAD_PAIR 5, %ymm5
    SHA512_ROUNDS2 %r8, %r9, %r10, %r11, %rax, %rbx, %rcx, %rdx, 64
    SHA512_LOAD_PAIR 6, %ymm6
    SHA512_ROUNDS2 %rcx, %rdx, %r8, %r9, %r10, %r11, %rax, %rbx, 96
    SHA512_LOAD_PAIR 7, %ymm7
.endm

// The callee-saved registers; under Windows also rsi, rdi and xmm6..xmm12,
// with the unwind information that Windows requires of every function that
// changes them.
#if defined(_WIN32)
.macro PUSH_SAVED reg
    push \reg
    .seh_pushreg \reg
.endm

.macro SAVE_XMM n
    vmovdqa %xmm\n, XMM_SAVE+16*(\n-6)(%rsp)
    .seh_savexmm %xmm\n, XMM_SAVE+16*(\n-6)
.endm

.macro RESTORE_XMM n
    vmovdqa XMM_SAVE+16*(\n-6)(%rsp), %xmm\n
.endm
#else
.macro PUSH_SAVED reg
    push \reg
.endm
#endif

#if defined(_WIN32)
    .section .rdata,"dr"
#else
    .section .rodata
#endif
    .p2align 5
// Byte shuffles within each 64-bit word: big-endian load, rotate right by 8.
byte_swap:
    .byte 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8
    .byte 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8
rotate_8:
    .byte 1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8
    .byte 1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 11, 12, 13, 14, 15, 8

    .text
    .globl kelvaneSha512BlocksAvx2
#if defined(_WIN32)
    .def kelvaneSha512BlocksAvx2
    .scl 2
    .type 32
    .endef
    .seh_proc kelvaneSha512BlocksAvx2
#else
    .type kelvaneSha512BlocksAvx2, @function
#endif
    .p2align 4
kelvaneSha512BlocksAvx2:
    PUSH_SAVED %rbp
    PUSH_SAVED %rbx
    PUSH_SAVED %r12
    PUSH_SAVED %r13
    PUSH_SAVED %r14
    PUSH_SAVED %r15
#if defined(_WIN32)
    PUSH_SAVED %rdi
    PUSH_SAVED %rsi
    sub $FRAME, %rsp
    .seh_stackalloc FRAME
    SAVE_XMM 6
    SAVE_XMM 7
    SAVE_XMM 8
    SAVE_XMM 9
    SAVE_XMM 10
    SAVE_XMM 11
    SAVE_XMM 12
    .seh_endprologue
#else
    sub $FRAME, %rsp
#endif
    // The run of blocks, taken as pairs (a lone last block pairs with itself,
    // its copy's rounds never run); P is the current pair, N the next:
    //
    //   load P's message: pairs 0-7 of its words; make pairs 8-23
    //   pair:
    //     P's first block: rounds 0-63 making P's pairs 24-39
    //     if N exists:
    //       rounds 64-79 loading N's message into the other buffer
    //       P's second block: rounds 0-63 making N's pairs 8-23, rounds 64-79
    //       swap the buffers, P = N, go to pair
    //     rounds 64-79
    //     if P has a second block: its 80 rounds, all without schedule
    //
    // So every block has 16 pairs of the schedule among its first 64 rounds,
    // which need them no sooner than 16 rounds after they are made, and only
    // the first half of the first pair's is made before any rounds.
    mov HASH, HASH_AT(%rsp)
    lea BUFFERS+63(%rsp), %rax
    and $-64, %rax
    mov %rax, CURRENT(%rsp)
    add $BUFFER_SIZE, %rax
    mov %rax, NEXT(%rsp)
    mov DATA, %r15
    lea BLOCK_SIZE(DATA), %rbp
    cmp $2, BLOCKS
    cmovb DATA, %rbp
    lea 2*BLOCK_SIZE(DATA), %rax
    mov %rax, NEXT_DATA(%rsp)
    // Blocks after the pair last loaded, so signed: a lone last block leaves -1.
    lea -2(BLOCKS), %rax
    mov %rax, TO_LOAD(%rsp)
    vmovdqa byte_swap(%rip), %ymm12
    vmovdqa rotate_8(%rip), %ymm11
    mov CURRENT(%rsp), %rax
    add $BIAS, %rax
    mov %rax, STORE(%rsp)
    SHA512_LOAD_PAIRS
    addq $8*PAIR_SIZE, STORE(%rsp)
    lea kelvaneSha512PairedConstants+8*PAIR_SIZE+BIAS(%rip), %rbp
    movl $2, COUNT(%rsp)
.Lschedule_first_pair:
    SHA512_SCHEDULE8
    addq $8*PAIR_SIZE, STORE(%rsp)
    add $8*PAIR_SIZE, %rbp
    decl COUNT(%rsp)
    jnz .Lschedule_first_pair
    SHA512_START
    mov CURRENT(%rsp), %rsi
    add $BIAS, %rsi
    // A pair's first block, its words up to pair 23 prepared.
.Lpair:
    lea 24*PAIR_SIZE(%rsi), %r12
    mov %r12, STORE(%rsp)
    lea kelvaneSha512PairedConstants+24*PAIR_SIZE+BIAS(%rip), %rbp
    movl $4, QUARTERS(%rsp)
    // The loop starts on a page boundary, the padding jumped over: at some
    // other addresses, a cache line apart, it ran up to 4 % slower.
    jmp .Lrounds_with_schedule
    .p2align 12
.Lrounds_with_schedule:
    SHA512_ROUNDS32_SCHEDULE
    add $8*PAIR_SIZE, %rsi
    addq $8*PAIR_SIZE, STORE(%rsp)
    add $8*PAIR_SIZE, %rbp
    // QUARTERS 3 or 1: the block's second run of 32 rounds. 2: the first
    // block at round 64, 0: the second block there.
    decl QUARTERS(%rsp)
    testb $1, QUARTERS(%rsp)
    jnz .Lrounds_with_schedule
    cmpl $0, QUARTERS(%rsp)
    je .Lblock_end
    cmpq $0, TO_LOAD(%rsp)
    jle .Lblock_end
    // The end of the first block, with the next pair's message words loaded
    // among the rounds, then the second block with the first half of that
    // pair's schedule.
    mov NEXT_DATA(%rsp), %r15
    lea BLOCK_SIZE(%r15), %rbp
    cmpq $2, TO_LOAD(%rsp)
    cmovl %r15, %rbp
    addq $2*BLOCK_SIZE, NEXT_DATA(%rsp)
    subq $2, TO_LOAD(%rsp)
    mov NEXT(%rsp), %r12
    add $BIAS, %r12
    mov %r12, STORE(%rsp)
    SHA512_ROUNDS16_LOAD
    SHA512_END_START
    // From round 64 of the first block's words to round 0 of the second's.
    sub $32*PAIR_SIZE-SECOND_BLOCK, %rsi
    addq $8*PAIR_SIZE, STORE(%rsp)
    lea kelvaneSha512PairedConstants+8*PAIR_SIZE+BIAS(%rip), %rbp
    jmp .Lrounds_with_schedule
    // The last sixteen rounds of a block, or all 80 of the last pair's second
    // block, which has no next pair to schedule.
.Lblock_end:
    movl $1, COUNT(%rsp)
.Lrounds16:
    SHA512_ROUNDS16
    add $8*PAIR_SIZE, %rsi
    decl COUNT(%rsp)
    jnz .Lrounds16
    SHA512_END_START
    // QUARTERS 0: a second block whose next pair is scheduled, so on to that
    // pair; -1: the last pair's second block, so the end. Else (2) the last
    // pair's first block: the end if it is a lone block (TO_LOAD -1), or its
    // second block's 80 rounds (TO_LOAD 0), from round 80 of the first
    // block's words back to round 0 of the second's.
    cmpl $0, QUARTERS(%rsp)
    je .Lnext_pair
    jl .Ldone
    cmpq $0, TO_LOAD(%rsp)
    jl .Ldone
    sub $BUFFER_SIZE-SECOND_BLOCK, %rsi
    movl $-1, QUARTERS(%rsp)
    movl $5, COUNT(%rsp)
    jmp .Lrounds16
    // The buffers change roles for the next pair.
.Lnext_pair:
    mov CURRENT(%rsp), %r12
    mov NEXT(%rsp), %rsi
    mov %r12, NEXT(%rsp)
    mov %rsi, CURRENT(%rsp)
    add $BIAS, %rsi
    jmp .Lpair
.Ldone:
    vzeroupper
#if defined(_WIN32)
    RESTORE_XMM 6
    RESTORE_XMM 7
    RESTORE_XMM 8
    RESTORE_XMM 9
    RESTORE_XMM 10
    RESTORE_XMM 11
    RESTORE_XMM 12
    add $FRAME, %rsp
    pop %rsi
    pop %rdi
#else
    add $FRAME, %rsp
#endif
    pop %r15
    pop %r14
    pop %r13
    pop %r12
    pop %rbx
    pop %rbp
    ret
#if defined(_WIN32)
    .seh_endproc
#else
    .size kelvaneSha512BlocksAvx2, .-kelvaneSha512BlocksAvx2
    .section .note.GNU-stack,"",@progbits
#endif
