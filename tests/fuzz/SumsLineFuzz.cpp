// libFuzzer target: any bytes as a sums file, line by line through one parser.
#include "SumsFormat.h"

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

void checkLine(SumsParser& parser, const std::string& text) {
    const SumsLine line = parser.parse(text);
    if (line.kind != LineKind::Sum)
        return;
    require(!line.digests.empty() &&
            (line.tags.empty() || line.tags.size() == line.digests.size()));
    for (const std::string& hex : line.digests) {
        require(hex.size() >= 8 && hex.size() <= 128 && hex.size() % 2 == 0);
        require(hex.find_first_not_of("0123456789abcdef") == std::string::npos);
    }
    require(line.name.find('\0') == std::string::npos);
    std::string back;
    require(unescapeName(escapeName(line.name), back) && back == line.name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    SumsParser parser;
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
