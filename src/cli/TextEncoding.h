#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane::cli {

// A sums file's bytes as the parser reads them: UTF-16 that starts with its
// byte-order mark (as PowerShell 5.1's ">" writes it) turned into UTF-8
// without the mark; anything else passed on as it is. An unpaired surrogate
// becomes U+FFFD.
class TextDecoder {
public:
    // The text of the next bytes, valid until the next call.
    std::string_view feed(std::string_view bytes);
    // What the last bytes left: an odd byte or an unpaired high surrogate.
    std::string_view finish();

private:
    enum class Encoding { Unknown, Utf8, Utf16Le, Utf16Be };

    void decode(std::string_view bytes);
    void append(std::uint32_t codePoint);

    Encoding encoding = Encoding::Unknown;
    std::string held; // bytes not yet decoded: the first two, or an odd last one
    std::uint32_t highSurrogate = 0;
    std::string text;
};

} // namespace kelvane::cli
