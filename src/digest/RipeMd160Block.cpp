#include "RipeMd160Block.h"

#include "ByteOrder.h"

namespace kelvane {

namespace {

// One step of either line: a := rol(a + f(b, c, d) + x + k, s) + e; c := rol(c, 10).
// As in MD5, the parts that do not depend on b, the newest word, are added
// first. f4 splits into disjoint halves: (b & d) | (c & ~d) == (c & ~d) + (b & d).
#define RMD_STEP_END(a, c, e, s)                                                                   \
    a = rotl32(a, s) + (e);                                                                        \
    c = rotl32(c, 10)
#define RMD_F1(a, b, c, d, e, x, k, s)                                                             \
    a += (x) + (k);                                                                                \
    a += (b) ^ ((c) ^ (d));                                                                        \
    RMD_STEP_END(a, c, e, s)
#define RMD_F2(a, b, c, d, e, x, k, s)                                                             \
    a += (x) + (k);                                                                                \
    a += (d) ^ ((b) & ((c) ^ (d)));                                                                \
    RMD_STEP_END(a, c, e, s)
#define RMD_F3(a, b, c, d, e, x, k, s)                                                             \
    a += (x) + (k);                                                                                \
    a += ((b) | ~(c)) ^ (d);                                                                       \
    RMD_STEP_END(a, c, e, s)
#define RMD_F4(a, b, c, d, e, x, k, s)                                                             \
    a += (x) + (k);                                                                                \
    a += (c) & ~(d);                                                                               \
    a += (b) & (d);                                                                                \
    RMD_STEP_END(a, c, e, s)
#define RMD_F5(a, b, c, d, e, x, k, s)                                                             \
    a += (x) + (k);                                                                                \
    a += (b) ^ ((c) | ~(d));                                                                       \
    RMD_STEP_END(a, c, e, s)

} // namespace

// The two lines are independent until the final combination; written step by
// step side by side, their dependency chains overlap in the processor.
void ripeMd160Blocks(std::uint32_t state[5], const unsigned char* data, std::size_t blocks) {
    for (; blocks != 0; --blocks, data += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = load32le(data + 4 * i);
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        std::uint32_t aa = a, bb = b, cc = c, dd = d, ee = e;
        RMD_F1(a, b, c, d, e, x[0], 0, 11);
        RMD_F5(aa, bb, cc, dd, ee, x[5], 0x50a28be6, 8);
        RMD_F1(e, a, b, c, d, x[1], 0, 14);
        RMD_F5(ee, aa, bb, cc, dd, x[14], 0x50a28be6, 9);
        RMD_F1(d, e, a, b, c, x[2], 0, 15);
        RMD_F5(dd, ee, aa, bb, cc, x[7], 0x50a28be6, 9);
        RMD_F1(c, d, e, a, b, x[3], 0, 12);
        RMD_F5(cc, dd, ee, aa, bb, x[0], 0x50a28be6, 11);
        RMD_F1(b, c, d, e, a, x[4], 0, 5);
        RMD_F5(bb, cc, dd, ee, aa, x[9], 0x50a28be6, 13);
        RMD_F1(a, b, c, d, e, x[5], 0, 8);
        RMD_F5(aa, bb, cc, dd, ee, x[2], 0x50a28be6, 15);
        RMD_F1(e, a, b, c, d, x[6], 0, 7);
        RMD_F5(ee, aa, bb, cc, dd, x[11], 0x50a28be6, 15);
        RMD_F1(d, e, a, b, c, x[7], 0, 9);
        RMD_F5(dd, ee, aa, bb, cc, x[4], 0x50a28be6, 5);
        RMD_F1(c, d, e, a, b, x[8], 0, 11);
        RMD_F5(cc, dd, ee, aa, bb, x[13], 0x50a28be6, 7);
        RMD_F1(b, c, d, e, a, x[9], 0, 13);
        RMD_F5(bb, cc, dd, ee, aa, x[6], 0x50a28be6, 7);
        RMD_F1(a, b, c, d, e, x[10], 0, 14);
        RMD_F5(aa, bb, cc, dd, ee, x[15], 0x50a28be6, 8);
        RMD_F1(e, a, b, c, d, x[11], 0, 15);
        RMD_F5(ee, aa, bb, cc, dd, x[8], 0x50a28be6, 11);
        RMD_F1(d, e, a, b, c, x[12], 0, 6);
        RMD_F5(dd, ee, aa, bb, cc, x[1], 0x50a28be6, 14);
        RMD_F1(c, d, e, a, b, x[13], 0, 7);
        RMD_F5(cc, dd, ee, aa, bb, x[10], 0x50a28be6, 14);
        RMD_F1(b, c, d, e, a, x[14], 0, 9);
        RMD_F5(bb, cc, dd, ee, aa, x[3], 0x50a28be6, 12);
        RMD_F1(a, b, c, d, e, x[15], 0, 8);
        RMD_F5(aa, bb, cc, dd, ee, x[12], 0x50a28be6, 6);

        RMD_F2(e, a, b, c, d, x[7], 0x5a827999, 7);
        RMD_F4(ee, aa, bb, cc, dd, x[6], 0x5c4dd124, 9);
        RMD_F2(d, e, a, b, c, x[4], 0x5a827999, 6);
        RMD_F4(dd, ee, aa, bb, cc, x[11], 0x5c4dd124, 13);
        RMD_F2(c, d, e, a, b, x[13], 0x5a827999, 8);
        RMD_F4(cc, dd, ee, aa, bb, x[3], 0x5c4dd124, 15);
        RMD_F2(b, c, d, e, a, x[1], 0x5a827999, 13);
        RMD_F4(bb, cc, dd, ee, aa, x[7], 0x5c4dd124, 7);
        RMD_F2(a, b, c, d, e, x[10], 0x5a827999, 11);
        RMD_F4(aa, bb, cc, dd, ee, x[0], 0x5c4dd124, 12);
        RMD_F2(e, a, b, c, d, x[6], 0x5a827999, 9);
        RMD_F4(ee, aa, bb, cc, dd, x[13], 0x5c4dd124, 8);
        RMD_F2(d, e, a, b, c, x[15], 0x5a827999, 7);
        RMD_F4(dd, ee, aa, bb, cc, x[5], 0x5c4dd124, 9);
        RMD_F2(c, d, e, a, b, x[3], 0x5a827999, 15);
        RMD_F4(cc, dd, ee, aa, bb, x[10], 0x5c4dd124, 11);
        RMD_F2(b, c, d, e, a, x[12], 0x5a827999, 7);
        RMD_F4(bb, cc, dd, ee, aa, x[14], 0x5c4dd124, 7);
        RMD_F2(a, b, c, d, e, x[0], 0x5a827999, 12);
        RMD_F4(aa, bb, cc, dd, ee, x[15], 0x5c4dd124, 7);
        RMD_F2(e, a, b, c, d, x[9], 0x5a827999, 15);
        RMD_F4(ee, aa, bb, cc, dd, x[8], 0x5c4dd124, 12);
        RMD_F2(d, e, a, b, c, x[5], 0x5a827999, 9);
        RMD_F4(dd, ee, aa, bb, cc, x[12], 0x5c4dd124, 7);
        RMD_F2(c, d, e, a, b, x[2], 0x5a827999, 11);
        RMD_F4(cc, dd, ee, aa, bb, x[4], 0x5c4dd124, 6);
        RMD_F2(b, c, d, e, a, x[14], 0x5a827999, 7);
        RMD_F4(bb, cc, dd, ee, aa, x[9], 0x5c4dd124, 15);
        RMD_F2(a, b, c, d, e, x[11], 0x5a827999, 13);
        RMD_F4(aa, bb, cc, dd, ee, x[1], 0x5c4dd124, 13);
        RMD_F2(e, a, b, c, d, x[8], 0x5a827999, 12);
        RMD_F4(ee, aa, bb, cc, dd, x[2], 0x5c4dd124, 11);

        RMD_F3(d, e, a, b, c, x[3], 0x6ed9eba1, 11);
        RMD_F3(dd, ee, aa, bb, cc, x[15], 0x6d703ef3, 9);
        RMD_F3(c, d, e, a, b, x[10], 0x6ed9eba1, 13);
        RMD_F3(cc, dd, ee, aa, bb, x[5], 0x6d703ef3, 7);
        RMD_F3(b, c, d, e, a, x[14], 0x6ed9eba1, 6);
        RMD_F3(bb, cc, dd, ee, aa, x[1], 0x6d703ef3, 15);
        RMD_F3(a, b, c, d, e, x[4], 0x6ed9eba1, 7);
        RMD_F3(aa, bb, cc, dd, ee, x[3], 0x6d703ef3, 11);
        RMD_F3(e, a, b, c, d, x[9], 0x6ed9eba1, 14);
        RMD_F3(ee, aa, bb, cc, dd, x[7], 0x6d703ef3, 8);
        RMD_F3(d, e, a, b, c, x[15], 0x6ed9eba1, 9);
        RMD_F3(dd, ee, aa, bb, cc, x[14], 0x6d703ef3, 6);
        RMD_F3(c, d, e, a, b, x[8], 0x6ed9eba1, 13);
        RMD_F3(cc, dd, ee, aa, bb, x[6], 0x6d703ef3, 6);
        RMD_F3(b, c, d, e, a, x[1], 0x6ed9eba1, 15);
        RMD_F3(bb, cc, dd, ee, aa, x[9], 0x6d703ef3, 14);
        RMD_F3(a, b, c, d, e, x[2], 0x6ed9eba1, 14);
        RMD_F3(aa, bb, cc, dd, ee, x[11], 0x6d703ef3, 12);
        RMD_F3(e, a, b, c, d, x[7], 0x6ed9eba1, 8);
        RMD_F3(ee, aa, bb, cc, dd, x[8], 0x6d703ef3, 13);
        RMD_F3(d, e, a, b, c, x[0], 0x6ed9eba1, 13);
        RMD_F3(dd, ee, aa, bb, cc, x[12], 0x6d703ef3, 5);
        RMD_F3(c, d, e, a, b, x[6], 0x6ed9eba1, 6);
        RMD_F3(cc, dd, ee, aa, bb, x[2], 0x6d703ef3, 14);
        RMD_F3(b, c, d, e, a, x[13], 0x6ed9eba1, 5);
        RMD_F3(bb, cc, dd, ee, aa, x[10], 0x6d703ef3, 13);
        RMD_F3(a, b, c, d, e, x[11], 0x6ed9eba1, 12);
        RMD_F3(aa, bb, cc, dd, ee, x[0], 0x6d703ef3, 13);
        RMD_F3(e, a, b, c, d, x[5], 0x6ed9eba1, 7);
        RMD_F3(ee, aa, bb, cc, dd, x[4], 0x6d703ef3, 7);
        RMD_F3(d, e, a, b, c, x[12], 0x6ed9eba1, 5);
        RMD_F3(dd, ee, aa, bb, cc, x[13], 0x6d703ef3, 5);

        RMD_F4(c, d, e, a, b, x[1], 0x8f1bbcdc, 11);
        RMD_F2(cc, dd, ee, aa, bb, x[8], 0x7a6d76e9, 15);
        RMD_F4(b, c, d, e, a, x[9], 0x8f1bbcdc, 12);
        RMD_F2(bb, cc, dd, ee, aa, x[6], 0x7a6d76e9, 5);
        RMD_F4(a, b, c, d, e, x[11], 0x8f1bbcdc, 14);
        RMD_F2(aa, bb, cc, dd, ee, x[4], 0x7a6d76e9, 8);
        RMD_F4(e, a, b, c, d, x[10], 0x8f1bbcdc, 15);
        RMD_F2(ee, aa, bb, cc, dd, x[1], 0x7a6d76e9, 11);
        RMD_F4(d, e, a, b, c, x[0], 0x8f1bbcdc, 14);
        RMD_F2(dd, ee, aa, bb, cc, x[3], 0x7a6d76e9, 14);
        RMD_F4(c, d, e, a, b, x[8], 0x8f1bbcdc, 15);
        RMD_F2(cc, dd, ee, aa, bb, x[11], 0x7a6d76e9, 14);
        RMD_F4(b, c, d, e, a, x[12], 0x8f1bbcdc, 9);
        RMD_F2(bb, cc, dd, ee, aa, x[15], 0x7a6d76e9, 6);
        RMD_F4(a, b, c, d, e, x[4], 0x8f1bbcdc, 8);
        RMD_F2(aa, bb, cc, dd, ee, x[0], 0x7a6d76e9, 14);
        RMD_F4(e, a, b, c, d, x[13], 0x8f1bbcdc, 9);
        RMD_F2(ee, aa, bb, cc, dd, x[5], 0x7a6d76e9, 6);
        RMD_F4(d, e, a, b, c, x[3], 0x8f1bbcdc, 14);
        RMD_F2(dd, ee, aa, bb, cc, x[12], 0x7a6d76e9, 9);
        RMD_F4(c, d, e, a, b, x[7], 0x8f1bbcdc, 5);
        RMD_F2(cc, dd, ee, aa, bb, x[2], 0x7a6d76e9, 12);
        RMD_F4(b, c, d, e, a, x[15], 0x8f1bbcdc, 6);
        RMD_F2(bb, cc, dd, ee, aa, x[13], 0x7a6d76e9, 9);
        RMD_F4(a, b, c, d, e, x[14], 0x8f1bbcdc, 8);
        RMD_F2(aa, bb, cc, dd, ee, x[9], 0x7a6d76e9, 12);
        RMD_F4(e, a, b, c, d, x[5], 0x8f1bbcdc, 6);
        RMD_F2(ee, aa, bb, cc, dd, x[7], 0x7a6d76e9, 5);
        RMD_F4(d, e, a, b, c, x[6], 0x8f1bbcdc, 5);
        RMD_F2(dd, ee, aa, bb, cc, x[10], 0x7a6d76e9, 15);
        RMD_F4(c, d, e, a, b, x[2], 0x8f1bbcdc, 12);
        RMD_F2(cc, dd, ee, aa, bb, x[14], 0x7a6d76e9, 8);

        RMD_F5(b, c, d, e, a, x[4], 0xa953fd4e, 9);
        RMD_F1(bb, cc, dd, ee, aa, x[12], 0, 8);
        RMD_F5(a, b, c, d, e, x[0], 0xa953fd4e, 15);
        RMD_F1(aa, bb, cc, dd, ee, x[15], 0, 5);
        RMD_F5(e, a, b, c, d, x[5], 0xa953fd4e, 5);
        RMD_F1(ee, aa, bb, cc, dd, x[10], 0, 12);
        RMD_F5(d, e, a, b, c, x[9], 0xa953fd4e, 11);
        RMD_F1(dd, ee, aa, bb, cc, x[4], 0, 9);
        RMD_F5(c, d, e, a, b, x[7], 0xa953fd4e, 6);
        RMD_F1(cc, dd, ee, aa, bb, x[1], 0, 12);
        RMD_F5(b, c, d, e, a, x[12], 0xa953fd4e, 8);
        RMD_F1(bb, cc, dd, ee, aa, x[5], 0, 5);
        RMD_F5(a, b, c, d, e, x[2], 0xa953fd4e, 13);
        RMD_F1(aa, bb, cc, dd, ee, x[8], 0, 14);
        RMD_F5(e, a, b, c, d, x[10], 0xa953fd4e, 12);
        RMD_F1(ee, aa, bb, cc, dd, x[7], 0, 6);
        RMD_F5(d, e, a, b, c, x[14], 0xa953fd4e, 5);
        RMD_F1(dd, ee, aa, bb, cc, x[6], 0, 8);
        RMD_F5(c, d, e, a, b, x[1], 0xa953fd4e, 12);
        RMD_F1(cc, dd, ee, aa, bb, x[2], 0, 13);
        RMD_F5(b, c, d, e, a, x[3], 0xa953fd4e, 13);
        RMD_F1(bb, cc, dd, ee, aa, x[13], 0, 6);
        RMD_F5(a, b, c, d, e, x[8], 0xa953fd4e, 14);
        RMD_F1(aa, bb, cc, dd, ee, x[14], 0, 5);
        RMD_F5(e, a, b, c, d, x[11], 0xa953fd4e, 11);
        RMD_F1(ee, aa, bb, cc, dd, x[0], 0, 15);
        RMD_F5(d, e, a, b, c, x[6], 0xa953fd4e, 8);
        RMD_F1(dd, ee, aa, bb, cc, x[3], 0, 13);
        RMD_F5(c, d, e, a, b, x[15], 0xa953fd4e, 5);
        RMD_F1(cc, dd, ee, aa, bb, x[9], 0, 11);
        RMD_F5(b, c, d, e, a, x[13], 0xa953fd4e, 6);
        RMD_F1(bb, cc, dd, ee, aa, x[11], 0, 11);

        const std::uint32_t t = state[1] + c + dd;
        state[1] = state[2] + d + ee;
        state[2] = state[3] + e + aa;
        state[3] = state[4] + a + bb;
        state[4] = state[0] + b + cc;
        state[0] = t;
    }
}

} // namespace kelvane
