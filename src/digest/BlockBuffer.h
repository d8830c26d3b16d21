#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ByteOrder.h"

namespace kelvane {

// The absorbing step of every block digest: `pending` bytes wait in the
// block buffer; it is topped up and compressed once full, further whole
// blocks are compressed straight from data, and the rest is kept. The state
// after it is the same as after filling and compressing the buffer block by
// block. `compress(data, blocks)` absorbs whole blocks into the chaining value.
template <std::size_t BlockSize, class Compress>
void absorbBlocks(unsigned char (&buffer)[BlockSize], unsigned pending, const unsigned char* data,
                  unsigned length, Compress compress) {
    if (length == 0)
        return; // data may be null, and memcpy from null is undefined even for 0 bytes
    if (pending != 0) {
        const unsigned room = BlockSize - pending;
        if (length < room) {
            std::memcpy(buffer + pending, data, length);
            return;
        }
        std::memcpy(buffer + pending, data, room);
        compress(buffer, 1);
        data += room;
        length -= room;
    }
    compress(data, length / BlockSize);
    std::memcpy(buffer, data + length / BlockSize * BlockSize, length % BlockSize);
}

// The start of the message's end: 0x80 behind the `pending` bytes, then
// zeros up to the bit count in the last eighth of the block; when they leave
// no room for it, the block is compressed and a block of zeros follows.
template <std::size_t BlockSize, class Compress>
void padToLength(unsigned char (&buffer)[BlockSize], unsigned pending, Compress compress) {
    constexpr unsigned lengthAt = BlockSize - BlockSize / 8;
    buffer[pending] = 0x80;
    if (pending >= lengthAt) {
        std::memset(buffer + pending + 1, 0, BlockSize - 1 - pending);
        compress(buffer, 1);
        std::memset(buffer, 0, lengthAt);
    } else {
        std::memset(buffer + pending + 1, 0, lengthAt - 1 - pending);
    }
}

// Ends the message of MD5 and RIPEMD-160: the 64-bit bit count, given as its
// two 32-bit halves, little-endian in the last eight bytes of the last block.
template <class Compress>
void padLittleEndian(unsigned char (&buffer)[64], unsigned pending, std::uint32_t bitsLow,
                     std::uint32_t bitsHigh, Compress compress) {
    padToLength(buffer, pending, compress);
    store32le(buffer + 56, bitsLow);
    store32le(buffer + 60, bitsHigh);
    compress(buffer, 1);
}

// Ends the message of the SHA family: the bit count big-endian in the last
// eighth of the last block, given as its two halves, each of BlockSize / 16
// bytes (32 bits for 64-byte blocks, 64 bits for 128-byte ones).
template <std::size_t BlockSize, class Compress>
void padBigEndian(unsigned char (&buffer)[BlockSize], unsigned pending, std::uint64_t bitsHigh,
                  std::uint64_t bitsLow, Compress compress) {
    static_assert(BlockSize == 64 || BlockSize == 128);
    padToLength(buffer, pending, compress);
    if constexpr (BlockSize == 64) {
        store32be(buffer + 56, static_cast<std::uint32_t>(bitsHigh));
        store32be(buffer + 60, static_cast<std::uint32_t>(bitsLow));
    } else {
        store64be(buffer + 112, bitsHigh);
        store64be(buffer + 120, bitsLow);
    }
    compress(buffer, 1);
}

} // namespace kelvane
