#include "TextEncoding.h"

namespace kelvane::cli {

namespace {

constexpr std::uint32_t Replacement = 0xfffd;

bool isHigh(std::uint32_t unit) {
    return unit >= 0xd800 && unit < 0xdc00;
}

bool isLow(std::uint32_t unit) {
    return unit >= 0xdc00 && unit < 0xe000;
}

} // namespace

std::string_view TextDecoder::feed(std::string_view bytes) {
    if (encoding == Encoding::Utf8)
        return bytes;
    text.clear();
    if (encoding == Encoding::Unknown) {
        held.append(bytes);
        if (held.size() < 2)
            return {};
        const std::string_view mark = std::string_view(held).substr(0, 2);
        encoding = mark == "\xff\xfe"   ? Encoding::Utf16Le
                   : mark == "\xfe\xff" ? Encoding::Utf16Be
                                        : Encoding::Utf8;
        if (encoding == Encoding::Utf8) {
            text = std::move(held);
            held.clear();
            return text;
        }
        bytes = std::string_view(held).substr(2);
        std::string first(bytes);
        held.clear();
        decode(first);
        return text;
    }
    decode(bytes);
    return text;
}

std::string_view TextDecoder::finish() {
    text.clear();
    if (encoding == Encoding::Unknown || encoding == Encoding::Utf8) {
        text = std::move(held);
    } else if (!held.empty() || highSurrogate) {
        append(Replacement);
    }
    held.clear();
    highSurrogate = 0;
    return text;
}

void TextDecoder::decode(std::string_view bytes) {
    if (bytes.empty())
        return;
    std::size_t i = 0;
    if (!held.empty()) {
        held += bytes[0];
        i = 1;
    }
    std::string_view pair = held;
    for (;;) {
        if (pair.size() < 2) {
            if (i + 2 > bytes.size())
                break;
            pair = bytes.substr(i, 2);
            i += 2;
        }
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(pair[k]); };
        const std::uint32_t unit = encoding == Encoding::Utf16Le
                                       ? byte(0) | static_cast<std::uint32_t>(byte(1)) << 8
                                       : byte(1) | static_cast<std::uint32_t>(byte(0)) << 8;
        pair = {};
        if (highSurrogate && isLow(unit)) {
            append(0x10000 + ((highSurrogate - 0xd800) << 10) + (unit - 0xdc00));
            highSurrogate = 0;
            continue;
        }
        if (highSurrogate)
            append(Replacement);
        highSurrogate = 0;
        if (isHigh(unit))
            highSurrogate = unit;
        else
            append(isLow(unit) ? Replacement : unit);
    }
    held = std::string(bytes.substr(i));
}

void TextDecoder::append(std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xc0 | codePoint >> 6);
        text += static_cast<char>(0x80 | (codePoint & 0x3f));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xe0 | codePoint >> 12);
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3f));
        text += static_cast<char>(0x80 | (codePoint & 0x3f));
    } else {
        text += static_cast<char>(0xf0 | codePoint >> 18);
        text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3f));
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3f));
        text += static_cast<char>(0x80 | (codePoint & 0x3f));
    }
}

} // namespace kelvane::cli
