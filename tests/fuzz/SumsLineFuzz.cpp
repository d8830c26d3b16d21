// libFuzzer target: any bytes as a sums file, decoded as --check decodes it
// (split in two reads), looked through for a signed message's armour, then
// line by line through one parser.
#include "ClearSigned.h"
#include "SumsFormat.h"
#include "TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace kelvane::cli;

namespace {

void require(bool holds) {
    if (!holds)
        std::abort();
}

void requireDigests(const SumsLine& line) {
    for (const std::string& hex : line.digests) {
        require(hex.size() >= 8 && hex.size() <= 128 && hex.size() % 2 == 0);
        require(hex.find_first_not_of("0123456789abcdef") == std::string::npos);
    }
}

void checkLine(SumsParser& parser, const std::string& text) {
    const SumsLine line = parser.parse(text);
    if (line.kind == LineKind::Digest) {
        require(line.digests.size() == 1 && line.tags.empty());
        requireDigests(line);
    }
    if (line.kind != LineKind::Sum)
        return;
    require(!line.digests.empty() &&
            (line.tags.empty() || line.tags.size() == line.digests.size()));
    requireDigests(line);
    require(line.name.find('\0') == std::string::npos);
    std::string back;
    require(unescapeName(escapeName(line.name), back) && back == line.name);
}

std::string decoded(const std::string& bytes) {
    TextDecoder decoder;
    const std::size_t split =
        bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % bytes.size();
    std::string text(decoder.feed(bytes.substr(0, split)));
    text += decoder.feed(bytes.substr(split));
    text += decoder.finish();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content = decoded(std::string(reinterpret_cast<const char*>(data), size));
    SumsParser parser;
    ArmourSearch search;
    search.feed(content);
    if (search.found())
        parser.expectSignature();
    std::size_t start = 0;
    while (start <= content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        checkLine(parser, content.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
