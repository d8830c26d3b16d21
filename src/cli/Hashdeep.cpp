#include "Hashdeep.h"

#include "SumsFormat.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace kelvane::cli {

namespace {

constexpr std::string_view HeaderStart = "%%%% ";

bool isOffered(const std::string& tag) {
    const std::vector<std::string>& ours = rhashOrder();
    return std::find(ours.begin(), ours.end(), tag) != ours.end();
}

// hashdeep names its columns in lower case.
std::string upper(std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool parseSize(std::string_view text, std::uint64_t& size) {
    if (text.empty())
        return false;
    size = 0;
    for (const char c : text) {
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (digit > 9 || size > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return false;
        size = size * 10 + digit;
    }
    return true;
}

} // namespace

bool Hashdeep::readHeader(std::string_view line, SumsLine& parsed) {
    if (line.substr(0, HeaderStart.size()) != HeaderStart)
        return false;
    line.remove_prefix(HeaderStart.size());
    parsed.kind = LineKind::Malformed;
    if (line == "HASHDEEP-1.0") {
        started = true;
        parsed.kind = LineKind::Skip;
        return true;
    }
    columns.clear();
    if (!started)
        return true;
    std::vector<std::string> read;
    std::vector<std::string> unread;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        const std::string_view column = line.substr(start, comma - start);
        if (comma == std::string_view::npos) {
            if (column != "filename")
                return true;
            break;
        }
        start = comma + 1;
        std::string tag = column == "size" ? std::string(column) : ourTag(upper(column));
        if (tag != "size" && !isOffered(tag)) {
            unread.emplace_back(column);
            tag.clear();
        }
        read.push_back(std::move(tag));
    }
    columns = std::move(read);
    parsed.kind = LineKind::Columns;
    parsed.unread = std::move(unread);
    return true;
}

bool Hashdeep::parse(std::string_view line, SumsLine& parsed) const {
    for (const std::string& column : columns) {
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos)
            return false;
        const std::string_view field = line.substr(0, comma);
        line.remove_prefix(comma + 1);
        if (column == "size") {
            if (!parseSize(field, parsed.size))
                return false;
            parsed.sized = true;
        } else if (!column.empty()) {
            if (!isDigest(field))
                return false;
            parsed.tags.push_back(column);
            parsed.digests.push_back(lowered(field));
        }
    }
    parsed.name = std::string(line);
    return !parsed.digests.empty() && !parsed.name.empty();
}

} // namespace kelvane::cli
