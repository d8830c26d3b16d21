#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "LittleEndian.h"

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

// Ends the message: 0x80, zeros, and the 64-bit bit count (given as its two
// 32-bit halves) little-endian in the last eight bytes of the last block.
template <class Compress>
void padLittleEndian(unsigned char (&buffer)[64], unsigned pending, std::uint32_t bitsLow,
                     std::uint32_t bitsHigh, Compress compress) {
    buffer[pending] = 0x80;
    if (pending >= 56) {
        std::memset(buffer + pending + 1, 0, 63 - pending);
        compress(buffer, 1);
        std::memset(buffer, 0, 56);
    } else {
        std::memset(buffer + pending + 1, 0, 55 - pending);
    }
    store32le(buffer + 56, bitsLow);
    store32le(buffer + 60, bitsHigh);
    compress(buffer, 1);
}

} // namespace kelvane
